// Casters write their depth in the sun's map; receivers compare with it.
#include "common.fxh"
#if MD_MAP_DIFFUSE
sampler2D alphaMap
#include "nextTexture"
#endif

struct VsOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float depth : TEXCOORD1;
};

VsOut vsMain(float4 p : POSITION, float2 uv : TEXCOORD0) {
    VsOut o;
    o.pos = mul(p, mWorldViewProj);
    o.uv = uv;
    o.depth = o.pos.z / o.pos.w;
    return o;
}

float4 psMain(VsOut i) : COLOR {
#if MD_MAP_DIFFUSE
    clip(tex2D(alphaMap, i.uv).a - 0.5);
#endif
    return float4(i.depth, i.depth, i.depth, 1);
}
