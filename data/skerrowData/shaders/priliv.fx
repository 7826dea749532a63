// The tide line: a foam band (s1) scrolled along the coast and broken by a drifting cloud (s0). The
// strip's second texture coordinate carries the fade along the band (0 .. 0.25 over the first end,
// 0.75 .. 1 over the last) and the side (0 shore edge, 1 sea edge).
float4x4 mViewProj : register(c0);
float4 vRandom : register(c27);
float4 vScroll : register(c28);   // u and v speeds
float4 vTime : register(c29);     // t, t^2, t^3, t^4

float4 pColour : register(c0);
float4 pOpacity : register(c30);  // w: opacity
float4 pGlow : register(c31);     // glow, glow / 2

sampler2D cloud
#include "nextTexture"
sampler2D foam : register(s1);

struct VsOut {
    float4 pos : POSITION;
    float2 foamUv : TEXCOORD0;
    float2 cloudUv : TEXCOORD1;
    float2 fadeSide : TEXCOORD2;
};

VsOut vsMain(float3 p : POSITION, float2 uv : TEXCOORD0, float2 fadeSide : TEXCOORD1) {
    VsOut o;
    o.pos = mul(float4(p, 1), mViewProj);
    // Each tide starts its scrolling at its own phase.
    o.foamUv = uv + vScroll.xy * (vTime.x + vRandom.x * 17);
    o.cloudUv = p.xy * 0.004 + vScroll.yx * vTime.x * 0.25;
    o.fadeSide = fadeSide;
    return o;
}

float4 psMain(VsOut i) : COLOR {
    // Both ends fade out: 0 and 1 are the ends, 0.25 and 0.75 full strength.
    float along = i.fadeSide.x < 0.5 ? saturate(i.fadeSide.x * 4) : saturate((1 - i.fadeSide.x) * 4);
    float4 c = tex2D(foam, i.foamUv) * pColour;
    c.a *= along * (0.6 + 0.4 * tex2D(cloud, i.cloudUv).r) * pOpacity.w;
    c.rgb += pGlow.x * c.a;
    return c;
}
