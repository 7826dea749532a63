// The glow chain: a threshold pass (GLOW_FIRST) and sixteen-tap directional blurs.
float4 vScreen : register(c0);   // 2 / width, -2 / height, -1, 1
sampler2D source
#include "nextTexture"
#if GLOW_FIRST
float4 pThreshold : register(c0);   // E, E - 1: maps glowmin..1 onto 0..1
#else
float4 pIntensity : register(c0);
float4 pKernel[16] : register(c1);  // offset u, offset v, weight
#endif

struct VsOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
};

VsOut vsMain(float4 p : POSITION, float2 uv : TEXCOORD0) {
    VsOut o;
    o.pos = float4(p.xy * vScreen.xy + vScreen.zw * float2(1, -1), 0, 1);
    o.uv = uv;
    return o;
}

float4 psMain(VsOut i) : COLOR {
#if GLOW_FIRST
    float4 c = tex2D(source, i.uv);
    return saturate(c * pThreshold.x - pThreshold.y);
#else
    float4 sum = 0;
    float total = 0;
    for (int k = 0; k < 16; ++k) {
        sum += tex2D(source, i.uv + pKernel[k].xy) * pKernel[k].z;
        total += pKernel[k].z;
    }
    return sum / total * pIntensity.x;
#endif
}
