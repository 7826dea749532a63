// Shader cache images from untrusted bytes: every record read, its byte code handed to the device only
// when whole, and every restored shader looked up and bound.

#include <cstdint>

#include "render/Shaders.h"
#include "headless/HeadlessDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    IDirect3DDevice9* dev = skerrow::headless::SharedDevice();
    CRkShaders shaders;
    shaders.Add(new CShader);
    shaders.ReadShaderCache(data, size);
    for (std::uint32_t i = 1; i < shaders.GetCount(); ++i) {
        CShader* s = shaders.Get(i);
        s->GetVSConstantRegister("mViewProj");
        shaders.GetShader(s->GetName(), s->GetFlags(), &s->defines);
        if (s->GetVertexShader()) dev->SetVertexShader(s->GetVertexShader());
    }
    dev->SetVertexShader(nullptr);
    return 0;
}
