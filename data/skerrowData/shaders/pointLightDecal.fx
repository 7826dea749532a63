// A point light splashed onto the scene: the scene depth turns each covered pixel back into a world
// point, lit by distance from the light (its animator fills c4..c7, c17, c18 and c19).
#include "common.fxh"
float4x4 mViewRay : register(c4);
sampler2D sceneDepth
#include "nextTexture"
float4 pHalfTexel : register(c17);
float4 pEye : register(c18);
float4 pPointLight : register(c19);  // position, radius

struct VsOut {
    float4 pos : POSITION;
    float4 screen : TEXCOORD0;
    float3 ray : TEXCOORD1;
};

VsOut vsMain(float4 p : POSITION) {
    VsOut o;
    o.pos = mul(p, mWorldViewProj);
    o.screen = o.pos;
    o.ray = mul(float4(o.pos.x / o.pos.w, o.pos.y / o.pos.w, 1, 0), transpose(mViewRay)).xyz;
    return o;
}

float4 psMain(VsOut i) : COLOR {
    float2 uv = i.screen.xy / i.screen.w * float2(0.5, -0.5) + 0.5 + pHalfTexel.xy;
    float3 world = pEye.xyz + i.ray * tex2D(sceneDepth, uv).r;
    float fall = saturate(1 - length(world - pPointLight.xyz) / pPointLight.w);
    return pMaterial[0] * fall * fall;
}
