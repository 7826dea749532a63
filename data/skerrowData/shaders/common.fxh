// Constant registers shared by the engine's shaders (the shader manager fills them per draw).
float4x4 mWorldViewProj : register(c0);   // object: world x view-projection; frame: view-projection
float4 vLight : register(c4);             // light vector (object or world space)
float4 vObjectPos : register(c5);
float4 vEyePos : register(c6);            // camera position, w 1
float4x4 mWorld : register(c7);
float4 vTime : register(c13);             // t, t^2, t^3
float4 vShadowLight : register(c14);
float4x4 mShadow : register(c15);         // world to shadow-map texture space
float4 vRandom : register(c27);
float4 vTint : register(c28);

float4 pLight : register(c0);
float4 pDiffuse : register(c1);           // w: half the light's range
float4 pAmbient : register(c2);
float4 pSpecular : register(c3);
float4 pMaterial[3] : register(c4);       // diffuse, specular (w power), 1
