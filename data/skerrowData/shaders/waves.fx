// One step of the wave height field. The full-screen quad reads the previous field on sampler 0 and
// the one before on sampler 1, each already shifted by the camera's move (texture sets 0 and 1); both
// read zero outside their target. Heights are stored around 0.5 in red, so the field can go negative.
sampler2D previousField : register(s0);
sampler2D olderField : register(s1);

static const float kTexel = 1.0 / 1024.0;
static const float kDamping = 0.985;

struct VsOut {
    float4 pos : POSITION;
    float2 uvPrevious : TEXCOORD0;
    float2 uvOlder : TEXCOORD1;
};

VsOut vsMain(float4 p : POSITION, float2 t0 : TEXCOORD0, float2 t1 : TEXCOORD1) {
    VsOut o;
    o.pos = float4(p.xyz, 1);
    o.uvPrevious = t0;
    o.uvOlder = t1;
    return o;
}

float Height(sampler2D field, float2 uv) { return tex2D(field, uv).r - 0.5; }

float4 psMain(VsOut i) : COLOR {
    // The discrete wave equation at its stable step: half the sum of the four neighbours less the older
    // height, damped so that ripples die out.
    float around = Height(previousField, i.uvPrevious + float2(kTexel, 0)) +
                   Height(previousField, i.uvPrevious - float2(kTexel, 0)) +
                   Height(previousField, i.uvPrevious + float2(0, kTexel)) +
                   Height(previousField, i.uvPrevious - float2(0, kTexel));
    float next = (around * 0.5 - Height(olderField, i.uvOlder)) * kDamping;
    return float4(saturate(next + 0.5).xxx, 1);
}
