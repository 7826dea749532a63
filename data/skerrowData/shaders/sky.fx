// The sky box, centred under the camera (vertex c10 holds the camera position).
#include "common.fxh"
float4 vCamera : register(c10);
sampler2D skyTop
#include "nextTexture"
sampler2D skySide
#include "nextTexture"

struct VsOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float up : TEXCOORD1;
};

VsOut vsMain(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {
    VsOut o;
    o.pos = mul(p, mWorldViewProj).xyww;
    o.uv = uv;
    o.up = n.z;
    return o;
}

float4 psMain(VsOut i) : COLOR {
    return i.up > 0.7 ? tex2D(skyTop, i.uv) : tex2D(skySide, i.uv);
}
