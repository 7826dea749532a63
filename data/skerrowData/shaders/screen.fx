// Immediate drawing: coloured or textured primitives in screen pixels or world space.
float4x4 mTransform : register(c0);
float4 vColour : register(c4);
#if TEXTURED
sampler2D image
#include "nextTexture"
#endif

struct VsOut {
    float4 pos : POSITION;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

VsOut vsMain(float4 p : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
    VsOut o;
    o.pos = mul(p, mTransform);
    o.colour = colour * vColour;
    o.uv = uv;
    return o;
}

float4 psMain(VsOut i) : COLOR {
#if TEXTURED
    return tex2D(image, i.uv) * i.colour;
#else
    return i.colour;
#endif
}
