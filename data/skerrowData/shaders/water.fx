// The sea surface: reflection (s3), scene depth (s4), the wave height field (s5) and the picture of
// what lies under the water (s6), lit by the sun and shadowed with MD_RECEIVESHADOWS (s7).
#include "common.fxh"
float4 vWater : register(c19);        // wave density, distortion, fresnel min and max
float4 vWaveMapping : register(c25);  // u = x * z + x0, v = y * w + y0 around the wave centre
float4 vWaterTime : register(c29);    // t, t^2, t^3, t^4

float4 pSun : register(c1);
float4 pWaterAmbient : register(c2);
float4 pWaterSpecular : register(c5);  // w: power
float4 pFresnel : register(c11);       // distortion, min, max, power
float4 pEnvironment : register(c12);   // fresnel mul, env power, env mul, penavlny power
float4 pFoam : register(c13);          // penavlny mul, penalode power, mul 1, mul 2
float4 pDepth : register(c14);         // shallow, deep, contrast
float4 pFloorShallow : register(c15);
float4 pFloorDeep : register(c16);
float4 pHalfTexel : register(c17);     // half a back-buffer pixel

sampler2D diffuseMap
#include "nextTexture"
sampler2D reflectionMap : register(s3);
sampler2D sceneDepth : register(s4);
sampler2D waveField : register(s5);
sampler2D seaFloor : register(s6);
#if MD_RECEIVESHADOWS
sampler2D shadowMap : register(s7);
#endif

struct VsOut {
    float4 pos : POSITION;
    float4 screen : TEXCOORD0;
    float2 waveUv : TEXCOORD1;
    float3 toEye : TEXCOORD2;
    float4 shadow : TEXCOORD3;
};

VsOut vsMain(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {
    VsOut o;
    float4 world = mul(p, transpose(mWorld));
    o.pos = mul(p, mWorldViewProj);
    o.screen = o.pos;
    o.waveUv = world.xy * vWaveMapping.zw + vWaveMapping.xy;
    o.toEye = vEyePos.xyz - world.xyz;
    o.shadow = mul(world, mShadow);
    return o;
}

float4 psMain(VsOut i) : COLOR {
    float2 screenUv = i.screen.xy / i.screen.w * float2(0.5, -0.5) + 0.5 + pHalfTexel.xy;
    // The slope of the height field bends the reflected and the refracted pictures.
    float h = tex2D(waveField, i.waveUv).r;
    float hx = tex2D(waveField, i.waveUv + float2(vWaveMapping.z, 0)).r;
    float hy = tex2D(waveField, i.waveUv + float2(0, vWaveMapping.w)).r;
    float2 slope = float2(hx - h, hy - h) * pFresnel.x * 100;
    float3 normal = normalize(float3(-slope, 1));
    float3 eye = normalize(i.toEye);

    float fresnel = pFresnel.y + (pFresnel.z - pFresnel.y) * pow(1 - saturate(dot(eye, normal)), pFresnel.w * 10);
    float4 reflected = tex2D(reflectionMap, screenUv + slope) * pEnvironment.z * 100;
    float depth = tex2D(sceneDepth, screenUv).r;
    float shallow = saturate((depth - pDepth.x) / max(pDepth.y - pDepth.x, 0.001));
    float4 under = tex2D(seaFloor, screenUv - slope);
    float4 floorColour = lerp(pFloorShallow, pFloorDeep, pow(shallow, max(pDepth.z, 0.001)));
    float4 refracted = lerp(under, floorColour, shallow);

    float sun = pow(saturate(dot(reflect(-eye, normal), -pLight.xyz)), pWaterSpecular.w);
#if MD_RECEIVESHADOWS
    sun *= tex2Dproj(shadowMap, i.shadow).r < i.shadow.z / i.shadow.w ? 0 : 1;
#endif
    float4 c = lerp(refracted, reflected, saturate(fresnel * pEnvironment.x * 10));
    c.rgb = c.rgb * (pWaterAmbient.rgb + pSun.rgb) + pWaterSpecular.rgb * sun;
    c.a = 1;
    return c;
}
