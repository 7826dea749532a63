float4x4 mViewProj : register(c0);
#if MD_MAP_DIFFUSE && SHADOWMAP_SIZE >= 1024
float4 diffuse[4];
#else
bool off;
#endif
sampler2D waves
#include "nextTexture"
float4 vsMain(float4 p : POSITION) : POSITION { return mul(p, mViewProj); }
float4 psMain() : COLOR { return tex2D(waves, 0); }
