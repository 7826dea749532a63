/*
 * Drives the shader compiler through a single Compile helper. It passes one source with macros, an
 * optional include handler, an entry point and a profile, then copies the error text, the DWORD
 * token stream and every constant-table entry (name to register set and index) into a Result,
 * releasing each buffer. The tests then check where explicit and implicit constants land, how
 * defines steer the preprocessor, how includes reach the handler and what a failed compile
 * reports.
 */
#include "platform/d3d/D3DX9Shader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Serves include files from the files map. A name it lacks is still recorded in opened before
// E_FAIL is returned. The returned pointer points into the map's string, so files must stay
// unchanged while a compile runs.
struct Includes : ID3DXInclude {
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
        opened.push_back(name);
        const auto it = files.find(name);
        if (it == files.end()) return E_FAIL;
        *data = it->second.data();
        *bytes = static_cast<UINT>(it->second.size());
        return S_OK;
    }
    HRESULT Close(const void*) override {
        ++closed;
        return S_OK;
    }
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
    int closed = 0;
};

struct Result {
    HRESULT hr = E_FAIL;
    std::map<std::string, std::pair<D3DXREGISTER_SET, UINT>> constants;
    std::vector<DWORD> code;
    std::string errors;
};

Result Compile(const std::string& source, const std::vector<D3DXMACRO>& defines = {}, ID3DXInclude* include = nullptr,
               const char* entry = "vsMain", const char* profile = "vs_3_0") {
    std::vector<D3DXMACRO> list = defines;
    // The compiler reads the macro list up to an entry with null name and definition. Appending it
    // to a copy leaves the caller's vector as it was.
    list.push_back({nullptr, nullptr});
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    Result r;
    r.hr = D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), list.data(), include, entry, profile,
                             D3DXSHADER_OPTIMIZATION_LEVEL3, &code, &errors, &table);
    // The text and code are copied out before Release, so a Result holds no reference to compiler
    // buffers.
    if (errors) {
        r.errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    if (code) {
        // The token stream is made of 32-bit tokens, so the byte size divided by 4 gives the token
        // count.
        r.code.resize(code->GetBufferSize() / 4);
        std::memcpy(r.code.data(), code->GetBufferPointer(), code->GetBufferSize());
        code->Release();
    }
    if (table) {
        D3DXCONSTANTTABLE_DESC desc{};
        table->GetDesc(&desc);
        for (UINT i = 0; i < desc.Constants; ++i) {
            D3DXCONSTANT_DESC c{};
            UINT n = 1;
            table->GetConstantDesc(table->GetConstant(nullptr, i), &c, &n);
            // Keyed by name, so a later constant with the same name would overwrite an earlier
            // one.
            r.constants[c.Name] = {c.RegisterSet, c.RegisterIndex};
        }
        // Every successful compile also checks that an unknown name looks up as null.
        EXPECT_EQ(table->GetConstantByName(nullptr, "nothing"), nullptr);
        table->Release();
    }
    return r;
}

TEST(D3DXShader, ConstantsKeepTheirRegistersAndTheRestFillTheGaps) {
    const Result r = Compile(R"(
        // float4 commented : register(c99);
        float4x4 world : register(c4);
        float4 colour;
        float3x4 rows[2];
        row_major float3x4 rowsRowMajor;
        static float4 notAConstant = float4(0, 0, 0, 0);
        struct Out { float4 p : POSITION; };
        sampler2D tex : register(s2);
        sampler2D other;
        bool flag;
        uniform float scale = 1.0;
        float4 helper(float4 x) { return x; }
        float4 vsMain() : POSITION { return helper(colour); }
    )");
    ASSERT_EQ(r.hr, D3D_OK) << r.errors;
    using P = std::pair<D3DXREGISTER_SET, UINT>;
    // Free registers are handed out in declaration order around the pinned c4..c7 of world. colour
    // takes c0, and the three-register rowsRowMajor fits in c1..c3. The eight-register rows cannot
    // fit anywhere before c8, so it runs c8..c15, which leaves c16 for scale.
    EXPECT_EQ(r.constants.at("world"), P(D3DXRS_FLOAT4, 4));
    EXPECT_EQ(r.constants.at("colour"), P(D3DXRS_FLOAT4, 0));
    EXPECT_EQ(r.constants.at("rows"), P(D3DXRS_FLOAT4, 8));          // 2 x 4 columns: c0..c3 hold colour, world
    EXPECT_EQ(r.constants.at("rowsRowMajor"), P(D3DXRS_FLOAT4, 1));  // 3 rows fit in c1..c3
    EXPECT_EQ(r.constants.at("tex"), P(D3DXRS_SAMPLER, 2));
    EXPECT_EQ(r.constants.at("other"), P(D3DXRS_SAMPLER, 0));
    EXPECT_EQ(r.constants.at("flag"), P(D3DXRS_BOOL, 0));
    EXPECT_EQ(r.constants.at("scale"), P(D3DXRS_FLOAT4, 16));
    EXPECT_EQ(r.constants.count("notAConstant"), 0u);
    EXPECT_EQ(r.constants.count("commented"), 0u);
    EXPECT_EQ(r.constants.count("helper"), 0u);
    // A token stream the device accepts: version, comment, end.
    ASSERT_GE(r.code.size(), 3u);
    // High word FFFE marks a vertex shader and low word 0300 marks version 3.0. The pixel cases
    // below expect FFFF instead.
    EXPECT_EQ(r.code.front(), 0xFFFE0300u);
    EXPECT_EQ(r.code.back(), D3DSIO_END);
}

TEST(D3DXShader, DefinesAndConditionsSelectTheDeclarations) {
    const std::string source = R"(
        #define LOCAL_SIZE (SIZE * 2)
        #if defined(FOG) && LOCAL_SIZE >= 8
        float4 fogColour[LOCAL_SIZE];
        #elif SIZE == 1
        float4 single;
        #else
        float4 fallback;
        #endif
        #ifndef FOG
        float4 noFog;
        #endif
        float4 psMain() : COLOR { return 0; }
    )";
    struct Case {
        std::vector<D3DXMACRO> defines;
        const char* present;
        const char* absent;
    };
    // With FOG=1 and SIZE=4, LOCAL_SIZE is 8, so fogColour is declared. With only SIZE=1, the
    // #elif picks single. With FOG empty and SIZE=2, LOCAL_SIZE is 4, so the #else branch declares
    // fallback; FOG still counts as defined.
    const std::array<Case, 3> cases = {{
        {{{"FOG", "1"}, {"SIZE", "4"}}, "fogColour", "noFog"},
        {{{"SIZE", "1"}}, "single", "fogColour"},
        {{{"FOG", ""}, {"SIZE", "2"}}, "fallback", "single"},
    }};
    std::vector<std::vector<DWORD>> codes;
    for (const Case& c : cases) {
        const Result r = Compile(source, c.defines, nullptr, "psMain", "ps_3_0");
        ASSERT_EQ(r.hr, D3D_OK) << r.errors;
        EXPECT_EQ(r.constants.count(c.present), 1u) << c.present;
        EXPECT_EQ(r.constants.count(c.absent), 0u) << c.absent;
        EXPECT_EQ(r.code.front(), 0xFFFF0300u);
        codes.push_back(r.code);
    }
    // The first two cases declare different constants, so their token streams must differ too.
    EXPECT_NE(codes[0], codes[1]);
}

TEST(D3DXShader, IncludesGoThroughTheHandlerAndErrorsExplainThemselves) {
    Includes inc;
    inc.files["common.h"] = "#define HAVE_COMMON 1\nfloat4 shared;\n";
    inc.files["reg"] = ": register(c9);";
    // The reg file finishes the half-written declaration of bound, so included text is spliced in
    // mid-line. HAVE_COMMON from common.h stays defined after the include.
    const Result r = Compile(
        "#include \"common.h\"\nfloat4 bound\n#include <reg>\n#if HAVE_COMMON\nfloat4 vsMain() : POSITION { return 0; "
        "}\n#endif\n",
        {}, &inc);
    ASSERT_EQ(r.hr, D3D_OK) << r.errors;
    EXPECT_EQ(inc.opened, (std::vector<std::string>{"common.h", "reg"}));
    // Two opens succeeded, so Close must run once for each of them.
    EXPECT_EQ(inc.closed, 2);
    EXPECT_EQ(r.constants.at("bound").second, 9u);

    struct Case {
        std::string source;
        const char* error;
    };
    const std::array<Case, 6> failures = {{
        {"#include \"missing.h\"\n", "failed to open source file: 'missing.h'"},
        {"#error broken on purpose\n", "#error broken on purpose"},
        {"float4 psMain() : COLOR { return 0; }\n", "'vsMain': entrypoint not found"},
        {"#if 1\nfloat4 vsMain() : POSITION { return 0; }\n", "unterminated conditional"},
        {"#endif\n", "unexpected #endif"},
        {"float4 vsMainly() { return 0; }\n", "entrypoint not found"},
    }};
    for (const Case& c : failures) {
        const Result f = Compile(c.source, {}, &inc);
        EXPECT_TRUE(FAILED(f.hr)) << c.source;
        EXPECT_NE(f.errors.find(c.error), std::string::npos) << f.errors;
        EXPECT_TRUE(f.code.empty());
    }
    // Asking for the fx_2_0 profile makes this compile call fail.
    EXPECT_TRUE(FAILED(Compile("float4 vsMain() { return 0; }", {}, nullptr, "vsMain", "fx_2_0").hr));
}

}  // namespace
