// A light pool on the water: the light's colour falls off with the distance from the light, and the
// wave height field (s5) and the sea floor (s6) shape what it lights.
float4x4 mViewProj : register(c0);   // the frame's view-projection
float4 vLightPos : register(c4);      // world position, radius
float4 vWater : register(c19);        // wave density, distortion, fresnel min and max
float4 vWaveMapping : register(c25);  // u = x * z + x0, v = y * w + y0 around the wave centre
float4x4 mNodeWorld : register(c26);  // the node's world matrix, transposed

float4 pLightPos : register(c0);      // world position, radius
float4 pLightColour : register(c1);   // red, green, blue, radius
float4 pFresnel : register(c11);
float4 pEnvironment : register(c12);
float4 pFoam : register(c13);

sampler2D waveField : register(s5);
sampler2D seaFloor : register(s6);

struct VsOut {
    float4 pos : POSITION;
    float3 world : TEXCOORD0;
    float2 waveUv : TEXCOORD1;
    float4 screen : TEXCOORD2;
};

VsOut vsMain(float4 p : POSITION) {
    VsOut o;
    float4 world = mul(p, transpose(mNodeWorld));
    o.pos = mul(world, mViewProj);
    o.world = world.xyz;
    o.waveUv = world.xy * vWaveMapping.zw + vWaveMapping.xy;
    o.screen = o.pos;
    return o;
}

float4 psMain(VsOut i) : COLOR {
    float fall = saturate(1 - length(i.world - pLightPos.xyz) / max(pLightPos.w, 0.001));
    float h = tex2D(waveField, i.waveUv).r;
    float2 screenUv = i.screen.xy / i.screen.w * float2(0.5, -0.5) + 0.5;
    float4 under = tex2D(seaFloor, screenUv + h * pFresnel.x);
    float4 c = pLightColour * fall * fall * (1 + h * pEnvironment.y * 10);
    c.rgb += under.rgb * pFoam.x * fall;
    c.a = 1;
    return c;
}
