// An oil or acid stain floating on the water: its texture tinted by the node colour, lit by the level's
// water sun and ambient, with an environment sheen that grows at grazing angles.
float4x4 mWorldViewProj : register(c0);
float4 vWater : register(c19);        // x: wave density
float4x4 mNodeWorld : register(c26);  // the node's world matrix, transposed
float4 vStainTint : register(c28);

float4 pSun : register(c1);
float4 pWaterAmbient : register(c2);
float4 pWaterSpecular : register(c5);  // w: power
float4 pStainTint : register(c6);
float4 pEnvironment : register(c12);  // y: env power, z: env mul
float4 pForward : register(c14);      // the camera's forward vector

sampler2D stain
#include "nextTexture"

struct VsOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 normal : TEXCOORD1;
};

VsOut vsMain(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {
    VsOut o;
    o.pos = mul(p, mWorldViewProj);
    o.uv = uv;
    o.normal = mul(n, (float3x3)transpose(mNodeWorld));
    return o;
}

float4 psMain(VsOut i) : COLOR {
    float4 c = tex2D(stain, i.uv) * pStainTint;
    float grazing = 1 - saturate(abs(dot(normalize(i.normal), pForward.xyz)));
    float sheen = pow(grazing, max(pEnvironment.y * 100, 1)) * pEnvironment.z * 100;
    c.rgb = c.rgb * (pSun.rgb + pWaterAmbient.rgb) + pWaterSpecular.rgb * sheen;
    return c;
}
