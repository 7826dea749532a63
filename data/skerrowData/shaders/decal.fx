// Screen-space decals: the scene depth turns each pixel back into a world point inside the box.
float4 vScreen : register(c0);
float4x4 mViewRay : register(c1);
sampler2D decalMap
#include "nextTexture"
sampler2D sceneDepth
#include "nextTexture"
float4 pColour : register(c0);
float4 pCentre : register(c1);
float4 pShape : register(c2);   // radius, angle, sin, cos
float4 pEye : register(c3);

struct VsOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 ray : TEXCOORD1;
};

VsOut vsMain(float4 p : POSITION, float2 uv : TEXCOORD0) {
    VsOut o;
    o.pos = float4(p.xy, 0, 1);
    o.uv = uv;
    o.ray = mul(float4(p.x, p.y, 0, 1), transpose(mViewRay)).xyz;
    return o;
}

float4 psMain(VsOut i) : COLOR {
    float depth = tex2D(sceneDepth, i.uv).r;
    float3 world = pEye.xyz + i.ray * depth - pCentre.xyz;
    float2 local = float2(world.x * pShape.w + world.y * pShape.z, world.y * pShape.w - world.x * pShape.z);
    float2 uv = local / pShape.x * 0.5 + 0.5;
    clip(float4(uv, 1 - uv));
    return tex2D(decalMap, uv) * pColour;
}
