// The frame's final pass: blend between the start and end colours, desaturate, add the glow.
float4 vScreen : register(c0);
sampler2D frame
#include "nextTexture"
#if GLOW
sampler2D glow
#include "nextTexture"
float4 pGlowColour : register(c3);
#endif
float4 pEndColour : register(c0);
float4 pStartColour : register(c1);
float4 pDesaturation : register(c2);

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
    float3 c = tex2D(frame, i.uv).rgb;
    float grey = dot(c, float3(0.299, 0.587, 0.114));
    c = lerp(c, grey.xxx, pDesaturation.x);
    c = lerp(pStartColour.rgb, pEndColour.rgb, c);
#if GLOW
    c += tex2D(glow, i.uv).rgb * pGlowColour.rgb;
#endif
    return float4(c, 1);
}
