// A soft glow sprite that fades where it nears the scene behind it (its animator binds the scene depth
// to stage 1 and the half-texel offsets to c17).
#include "common.fxh"
sampler2D haloMap
#include "nextTexture"
sampler2D sceneDepth
#include "nextTexture"
float4 pHalfTexel : register(c17);

struct VsOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float4 screen : TEXCOORD1;
};

VsOut vsMain(float4 p : POSITION, float2 uv : TEXCOORD0) {
    VsOut o;
    o.pos = mul(p, mWorldViewProj);
    o.uv = uv;
    o.screen = o.pos;
    return o;
}

float4 psMain(VsOut i) : COLOR {
    float2 uv = i.screen.xy / i.screen.w * float2(0.5, -0.5) + 0.5 + pHalfTexel.xy;
    float room = saturate((tex2D(sceneDepth, uv).r - i.screen.w) * 0.1);
    return tex2D(haloMap, i.uv) * pMaterial[0] * room;
}
