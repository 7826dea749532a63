// Particles as quads. Each particle arrives as four vertices that differ only in their corner row; the
// corner tables place the corner in the plane of the emitter's orientation, and PARTICLE_MODE turns it:
// 0 faces the screen, 1 keeps the orientation, 2-4 turn about the x, y or z axis of the effect's frame
// toward the camera. Soft particles fade where they meet the scene behind them.
#include "common.fxh"

#ifndef PARTICLE_MODE
#define PARTICLE_MODE 0
#endif
#ifndef PARTICLE_TEXTURE_ADDRESS_MODE
#define PARTICLE_TEXTURE_ADDRESS_MODE 0
#endif
#ifndef PARTICLE_TEXTURE_BLEND
#define PARTICLE_TEXTURE_BLEND 0
#endif

float4x4 mViewProj;
float4x4 mViewInverse;
float4 vScreenX;
float4 vScreenY;
float4 vScreenZ;
float4 vParticleOffset;
float4 vParticleUp;
float4 vParticleRight;
float4 vParticleFront;
float4 vParticleVelocity;
float4 avQuadOffsets[12];
float4 avQuadUvs[12];

sampler2D particleMap
#include "nextTexture"
#ifdef PARTICLE_SOFT
sampler2D depthTexture
#include "nextTexture"
float4 pDepthTextureOffset;
#endif
float4 pTime : register(c10);

struct VsIn {
    float3 position : TEXCOORD0;
    float3 size : TEXCOORD1;
    float3 rotation : TEXCOORD2;
    float2 cornerAndTexture : TEXCOORD3;
    float4 colour : COLOR0;
};

struct VsOut {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float4 colour : TEXCOORD1;
    float4 screen : TEXCOORD2;
};

float3 Turn(float3 corner, float angle) {
    float s = sin(angle);
    float c = cos(angle);
    return float3(corner.x * c - corner.y * s, corner.x * s + corner.y * c, corner.z);
}

VsOut vsMain(VsIn v) {
    VsOut o;
    float4 offset = avQuadOffsets[v.cornerAndTexture.x];
    float3 corner = Turn(offset.xyz, v.rotation.z) * v.size;
#if PARTICLE_MODE == 0
    float3 world = corner.x * vScreenX.xyz + corner.z * vScreenZ.xyz + corner.y * vScreenY.xyz;
#elif PARTICLE_MODE == 1
    float3 world = corner.x * vParticleRight.xyz + corner.y * vParticleFront.xyz + corner.z * vParticleUp.xyz;
#elif PARTICLE_MODE == 2
    float3 world = corner.x * vParticleRight.xyz + corner.z * normalize(cross(vParticleRight.xyz, vScreenY.xyz));
#elif PARTICLE_MODE == 3
    float3 world = corner.y * vParticleFront.xyz + corner.z * normalize(cross(vParticleFront.xyz, vScreenY.xyz));
#else
    float3 world = corner.z * vParticleUp.xyz + corner.x * normalize(cross(vParticleUp.xyz, vScreenY.xyz));
#endif
    float3 p = v.position + vParticleOffset.xyz + world;
    o.pos = mul(float4(p, 1), mViewProj);
    o.uv = avQuadUvs[v.cornerAndTexture.x].xy;
    o.colour = v.colour;
    o.screen = o.pos;
    return o;
}

float4 psMain(VsOut i) : COLOR {
#if PARTICLE_TEXTURE_ADDRESS_MODE
    float2 uv = frac(i.uv + pTime.x * PARTICLE_TEXTURE_BLEND);
#else
    float2 uv = i.uv;
#endif
    float4 c = tex2D(particleMap, uv) * i.colour;
#ifdef PARTICLE_SOFT
    float2 at = i.screen.xy / i.screen.w * float2(0.5, -0.5) + 0.5 + pDepthTextureOffset.xy;
    c.a *= saturate((tex2D(depthTexture, at).r - i.screen.w) * 0.1);
#endif
    return c;
}
