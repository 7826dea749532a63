// Shader sources from untrusted text through the compiler stand-in: preprocessing with includes and
// defines, the entry-point check and the constant table.

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/d3d/D3DX9Shader.h"

namespace {

// Answers every include with a fixed text, and "self" with an include of itself (the depth limit
// must stop it).
struct Include : ID3DXInclude {
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
        const char* text = std::strcmp(name, "self") == 0 ? "#include \"self\"\n" : ": register(s3);";
        *data = text;
        *bytes = static_cast<UINT>(std::strlen(text));
        return S_OK;
    }
    HRESULT Close(const void*) override { return S_OK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    Include include;
    const D3DXMACRO defines[] = {{"SHADOWMAP_SIZE", "1024"}, {"MD_MAP_DIFFUSE", "1"}, {nullptr, nullptr}};
    for (const char* entry : {"vsMain", "psMain"}) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        ID3DXConstantTable* table = nullptr;
        D3DXCompileShader(reinterpret_cast<const char*>(data), static_cast<UINT>(size), defines, &include, entry,
                          entry[0] == 'v' ? "vs_3_0" : "ps_3_0", 0, &code, &errors, &table);
        if (table) {
            D3DXCONSTANTTABLE_DESC desc{};
            table->GetDesc(&desc);
            for (UINT i = 0; i < desc.Constants; ++i) {
                D3DXCONSTANT_DESC c{};
                UINT n = 1;
                table->GetConstantDesc(table->GetConstant(nullptr, i), &c, &n);
            }
            table->Release();
        }
        if (code) code->Release();
        if (errors) errors->Release();
    }
    return 0;
}
