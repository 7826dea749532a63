// Bitmap text: glyph quads given in screen pixels and texel coordinates. The vertex stage maps pixels to
// clip space with c0 (2 / width, -2 / height, -1, 1) and texels to the unit square with c1 (the texture's
// extent); the pixel stage tints the glyph's coverage with the text colour in its own c0.
float4 posModifier : register(c0);
float4 textureExtent : register(c1);
sampler2D glyphs
#include "nextTexture"

struct VsOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
};

VsOut vsMain(float2 p : POSITION, float2 texel : TEXCOORD0) {
    VsOut o;
    o.pos = float4(p * posModifier.xy + posModifier.zw, 0, 1);
    o.uv = texel / textureExtent.xy;
    return o;
}

float4 psMain(VsOut i) : COLOR {
    // The colour shares register c0 with the vertex stage's modifier: each stage has its own registers.
    return tex2D(glyphs, i.uv) * posModifier;
}
