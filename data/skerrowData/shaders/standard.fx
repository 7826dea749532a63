// Lit, textured geometry; receives the sun's shadow with MD_RECEIVESHADOWS.
#include "common.fxh"
sampler2D diffuseMap
#include "nextTexture"
#if MD_RECEIVESHADOWS
sampler2D shadowMap : register(s7);
#endif

struct VsOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float4 shadow : TEXCOORD2;
};

VsOut vsMain(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {
    VsOut o;
    o.pos = mul(p, mWorldViewProj);
    o.uv = uv;
    o.normal = n;
    o.shadow = mul(mul(p, transpose(mWorld)), mShadow);
    return o;
}

float4 psMain(VsOut i) : COLOR {
    float light = saturate(dot(normalize(i.normal), -pLight.xyz));
    float4 c = tex2D(diffuseMap, i.uv) * pMaterial[0];
#if MD_RECEIVESHADOWS
    float depth = tex2Dproj(shadowMap, i.shadow).r;
    light *= depth < i.shadow.z / i.shadow.w ? 0.4 : 1.0;
#endif
    c.rgb *= pAmbient.rgb + pDiffuse.rgb * light;
    return c;
}
