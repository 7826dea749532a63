// One layer of the terrain: drawn once per layer a patch uses, alpha-blended over the layers before it.
// Vertex weights arrive as two colours (layers 0-3 and 4-7, red green blue alpha); c24/c25 pick this
// layer's weight and c26/c27 mark the layers already drawn, so the blend weight is this layer's share of
// everything drawn so far and the finished pixel is the weighted mean of all its layers. Flat ground
// shows the top texture, slopes the side texture; MD_MAP_NORMALMAP adds their normal maps.
#include "common.fxh"
float4 vLayerLow : register(c24);
float4 vLayerHigh : register(c25);

float4 pLayerLow : register(c24);
float4 pLayerHigh : register(c25);
float4 pDrawnLow : register(c26);
float4 pDrawnHigh : register(c27);

sampler2D topMap
#include "nextTexture"
sampler2D sideMap
#include "nextTexture"
#if MD_MAP_NORMALMAP
sampler2D topNormalMap
#include "nextTexture"
sampler2D sideNormalMap
#include "nextTexture"
#endif
#if MD_RECEIVESHADOWS
sampler2D shadowMap : register(s7);
#endif

struct VsOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float4 weightsLow : TEXCOORD2;
    float4 weightsHigh : TEXCOORD3;
    float4 shadow : TEXCOORD4;
};

VsOut vsMain(float4 p : POSITION, float3 n : NORMAL, float4 low : COLOR0, float4 high : TEXCOORD0) {
    VsOut o;
    o.pos = mul(p, mWorldViewProj);
    o.uv = p.xy * 0.01;
    o.normal = n;
    o.weightsLow = low.zyxw;  // D3DCOLOR arrives as b g r a: put layer 4k+0 in x
    o.weightsHigh = high.zyxw;
    o.shadow = mul(mul(p, transpose(mWorld)), mShadow);
    return o;
}

float4 psMain(VsOut i) : COLOR {
    float own = dot(i.weightsLow, pLayerLow) + dot(i.weightsHigh, pLayerHigh);
    float drawn = dot(i.weightsLow, pDrawnLow) + dot(i.weightsHigh, pDrawnHigh);
    float3 n = normalize(i.normal);
    float steep = saturate((0.8 - n.z) * 4.0);
    float4 c = lerp(tex2D(topMap, i.uv), tex2D(sideMap, i.uv), steep);
#if MD_MAP_NORMALMAP
    float3 bump = lerp(tex2D(topNormalMap, i.uv).xyz, tex2D(sideNormalMap, i.uv).xyz, steep) * 2 - 1;
    n = normalize(n + float3(bump.xy, 0));
#endif
    float light = saturate(dot(n, -pLight.xyz));
#if MD_RECEIVESHADOWS
    float depth = tex2Dproj(shadowMap, i.shadow).r;
    light *= depth < i.shadow.z / i.shadow.w ? 0.4 : 1.0;
#endif
    c.rgb *= pAmbient.rgb + pDiffuse.rgb * light;
    c.a = own / max(own + drawn, 1.0 / 255.0);
    return c;
}
