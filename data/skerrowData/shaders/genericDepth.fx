// The depth pre-pass: view depth into the screen-sized depth texture.
#include "common.fxh"
float4 pFar : register(c0);

struct VsOut {
    float4 pos : POSITION;
    float depth : TEXCOORD0;
};

VsOut vsMain(float4 p : POSITION) {
    VsOut o;
    o.pos = mul(p, mWorldViewProj);
    o.depth = o.pos.w;
    return o;
}

float4 psMain(VsOut i) : COLOR { return float4(i.depth, 0, 0, 1); }
