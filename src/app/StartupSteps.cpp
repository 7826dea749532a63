/*
 * Draws a start-up logo directly through Direct3D 9 before the engine is loaded, and holds the
 * small steps around start-up. Those steps print the gathered loading times, compile every script
 * in a folder as a check, create the application object and split the command line into options.
 * ShowLogo reads the logo file, builds its own shader pair and vertex declaration, draws one
 * frame, presents it and unbinds what it set. CheckAllScripts swaps in a fresh virtual machine and
 * loader for its run, then restores the previous ones, also after a script error. CreateApp must
 * run before anything reads gApp as GUI host, input host or render value source.
 */
#include "app/StartupSteps.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "app/App.h"
#include "app/LoadingMenus.h"
#include "app/LoadingTimes.h"
#include "app/Multithreading.h"
#include "core/Check.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/Timer.h"
#include "gui/GuiHost.h"
#include "ossel/Compiler.h"
#include "ossel/Script.h"
#include "ossel/ScriptLoader.h"
#include "platform/d3d/D3DX9Shader.h"
#include "platform/d3d/D3DX9Tex.h"
#include "platform/windows/ComPtr.h"
#include "platform/windows/FileIO.h"
#include "platform/windows/WinUser.h"
#include "render/ShadeCreator.h"
#include "render/TextureManager.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"

namespace {

// The logo's shaders: pixel positions to clip space through c0, and the texture as it is.
constexpr char kLogoShaderSource[] =
    "float4 posModifier : register(c0);\n"
    "sampler tex : register(s0);\n"
    "struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };\n"
    "VS_OUT vsMain(float3 pos : POSITION, float2 uv : TEXCOORD0) {\n"
    "    VS_OUT o;\n"
    "    o.pos = float4(pos.xy * posModifier.xy + posModifier.zw, pos.z, 1);\n"
    "    o.uv = uv;\n"
    "    return o;\n"
    "}\n"
    "float4 psMain(float2 uv : TEXCOORD0) : COLOR { return tex2D(tex, uv); }\n";

// One logo corner: pixel position, then texture coordinate, matching DrawLogo's declaration at
// offsets 0 and 12. The assert keeps the 20-byte stride passed to DrawPrimitiveUP right.
struct TLogoVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(TLogoVertex) == 20);

// The whole file, or empty when it cannot be opened or read.
bool ReadLogoFile(const char* name, std::vector<std::uint8_t>& out) {
    // The name is opened relative to the current directory, not through the game's loader.
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // ftell gives the size after the seek to the end; a failed seek or a negative size stops the
    // read.
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<std::size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    // A failed close also counts as failure. out may already be filled when false is returned,
    // which is why the caller clears it.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace

ComPtr<IDirect3DTexture9> LoadLogoTexture(IDirect3DDevice9* device) {
    std::vector<std::uint8_t> data;
    // logo.dds is preferred; logo.tga is tried only when the dds cannot be read.
    bool fromDds = ReadLogoFile("logo.dds", data);
    if (!fromDds) {
        data.clear();
        if (!ReadLogoFile("logo.tga", data)) return nullptr;
    }
    // Only the dds data goes through UnscrambleZlmImage before decoding; the tga bytes are used as
    // read.
    if (fromDds) UnscrambleZlmImage(data.data(), data.size());
    ComPtr<IDirect3DTexture9> texture;
    // One mip level in DXT1, managed pool, no filtering, size taken from the file. Any failure
    // gives null, and ShowLogo then skips the draw.
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        device, data.data(), static_cast<UINT>(data.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_DXT1,
        D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, texture.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return nullptr;
    return texture;
}

namespace {

ComPtr<ID3DXBuffer> CompileLogoShader(const char* function, const char* profile) {
    ComPtr<ID3DXBuffer> code;
    ComPtr<ID3DXBuffer> errors;
    ComPtr<ID3DXConstantTable> constants;
    // The length leaves out the closing zero. Compile errors and the constant table are dropped,
    // so a failed compile only returns null.
    const HRESULT hr = D3DXCompileShader(kLogoShaderSource, sizeof kLogoShaderSource - 1, nullptr, nullptr, function,
                                         profile, D3DXSHADER_OPTIMIZATION_LEVEL3, code.ReleaseAndGetAddressOf(),
                                         errors.ReleaseAndGetAddressOf(), constants.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return nullptr;
    return code;
}

void DrawLogo(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    ComPtr<IDirect3DVertexDeclaration9> declaration;
    // A failure to build the declaration, compile or create a shader returns without drawing; the
    // ComPtrs free what was made.
    if (FAILED(device->CreateVertexDeclaration(elements, declaration.ReleaseAndGetAddressOf()))) return;
    ComPtr<ID3DXBuffer> vsCode = CompileLogoShader("vsMain", "vs_3_0");
    ComPtr<ID3DXBuffer> psCode = CompileLogoShader("psMain", "ps_3_0");
    if (!vsCode || !psCode) return;
    ComPtr<IDirect3DVertexShader9> vertexShader;
    ComPtr<IDirect3DPixelShader9> pixelShader;
    if (FAILED(device->CreateVertexShader(static_cast<const DWORD*>(vsCode->GetBufferPointer()),
                                          vertexShader.ReleaseAndGetAddressOf())) ||
        FAILED(device->CreatePixelShader(static_cast<const DWORD*>(psCode->GetBufferPointer()),
                                         pixelShader.ReleaseAndGetAddressOf()))) {
        return;
    }

    device->SetPixelShader(pixelShader.Get());
    device->SetVertexShader(vertexShader.Get());
    device->SetVertexDeclaration(declaration.Get());
    device->SetTexture(0, texture);

    // The back buffer's size in whole pixels.
    int w = ei.screenWidth;
    int h = ei.screenHeight;
    ComPtr<IDirect3DSurface9> backBuffer;
    D3DSURFACE_DESC desc{};
    // The back buffer's own size wins over ei's values when it can be read.
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.ReleaseAndGetAddressOf())) &&
        SUCCEEDED(backBuffer->GetDesc(&desc))) {
        w = static_cast<int>(desc.Width);
        h = static_cast<int>(desc.Height);
    }
    // c0 maps pixels to clip space as x·2/w − 1 and y·(−2/h) + 1. With w = 1280, x 0 goes to −1
    // and x 1280 to +1; y 0 is the top, +1.
    const float c0[4] = {2.0f / static_cast<float>(w), -2.0f / static_cast<float>(h), -1.0f, 1.0f};
    device->SetVertexShaderConstantF(0, c0, 1);

    // The quad is 1024×512 pixels around the centre, shifted half a pixel so texels meet pixels in
    // Direct3D 9. At 1280×720, cx = 639.5 and cy = 359.5, so x spans 127.5–1151.5 and y spans
    // 103.5–615.5. Odd sizes round the centre down.
    const float cx = static_cast<float>(w / 2) - 0.5f;
    const float cy = static_cast<float>(h / 2) - 0.5f;
    const TLogoVertex quad[4] = {
        {cx + 512, cy + 256, 0, 1, 1},
        {cx + 512, cy - 256, 0, 1, 0},
        {cx - 512, cy - 256, 0, 0, 0},
        {cx - 512, cy + 256, 0, 0, 1},
    };
    // Two triangles fan out from the lower-right corner; v = 0 is the top edge.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TLogoVertex));
}

}  // namespace

std::int32_t ShowLogo() {
    EngSetDefaultRenderStates();
    IDirect3DDevice9* device = ei.pd3dDevice;
    // Without a device nothing is drawn and 0 is returned, as on success.
    if (device == nullptr) return 0;
    device->BeginScene();
    // The screen is cleared to white, and the logo is drawn only when its texture loaded; the
    // texture is freed at the end of that statement.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    if (ComPtr<IDirect3DTexture9> texture = LoadLogoTexture(device)) DrawLogo(device, texture.Get());
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // The texture and shaders are unbound so that the engine's later draws do not use the logo's.
    device->SetTexture(0, nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    // A bound declaration would stay alive on the device after the logo released its own reference.
    device->SetVertexDeclaration(nullptr);
    return 0;
}

void PrintLoadingTimes() {
    LogPrintf("****************\n");
    LogPrintf("* Loading times:\n");
    for (const TLoadingTime& entry : GetLoadingTimes())
        LogPrintf("* %s   %.1f s\n", entry.name.c_str(), entry.milliseconds / 1000.0);
    LogPrintf("****************\n");
    LogPrintf(" total time: %.4f s\n", GetLoadingTime());
    LogPrintf("****************\n");
    int count = 0;
    double load = 0.0;
    double compile = 0.0;
    // Shader counts and times are read only from a CRkShaderService; any other service prints
    // zeros.
    if (auto* service = dynamic_cast<CRkShaderService*>(ei.shaders)) {
        count = static_cast<int>(service->impl.Shaders().size());
        load = service->impl.loadTime;
        compile = service->impl.compileTime;
    }
    LogPrintf(" shaders(%i): load %.4f   compile %.4fs\n", count, load, compile);
    LogPrintf("****************\n");
    // The list is emptied, so a later print starts afresh.
    ClearLoadingTimes();
}

ossel::CScript* LoadScriptOrThrow(const std::string& name, ossel::CScript* base) {
    std::string source;
    if (ei.dirLoader == nullptr || !ossel::LoadScriptSource(*ei.dirLoader, name, source))
        throw CRuntimeError("Nepodarilo sa naloadovat script " + name);
    // Compiles directly on base, with no mission-script redirect and no renaming, unlike
    // loadScript2.
    return ossel::CompileScript(name, source, base);
}

void LoadScriptsInFolder(const std::string& folder, ossel::CScript* base) {
    // Every entry of folder is listed, so folder must end in a separator for the pattern to look
    // inside it.
    const std::string pattern = folder + "*.*";
    WIN32_FIND_DATAA data{};
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (!(SOFT_CHECK(REPORT_TRIVIAL, search != INVALID_HANDLE_VALUE) << "cannot search " << pattern).Ok()) return;
    // Closes the search also when a script throws.
    const CFindCloser closer(search);
    do {
        const std::string name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // Names starting with a dot, such as . and .., are not entered; other folders are
            // searched with "//" appended.
            if (!name.empty() && name[0] != '.') LoadScriptsInFolder(folder + name + "//", base);
            continue;
        }
        const std::size_t dot = name.find_last_of('.');
        // Only an extension of exactly "sc" (case-sensitive) is compiled: "a.sc" is, while "a.SC"
        // and "a.scx" are not.
        if (dot == std::string::npos || name.compare(dot + 1, std::string::npos, "sc") != 0) continue;
        // Scripts are looked up by bare file name through ei.dirLoader, compiled on base and freed
        // at once, so only compile errors matter. A throw ends the whole walk.
        ossel::ScriptPtr(LoadScriptOrThrow(name, base));
    } while (FindNextFileA(search, &data));
}

void CheckAllScripts(const std::string& folder) {
    TVirtualMachineHolder* const previousHolder = gVirtualMachineHolder;
    CDirLoader* const previousLoader = ei.dirLoader;
    // A fresh virtual machine, plus a loader over the current directory and folder, replace the
    // global ones for the check.
    gVirtualMachineHolder = CreateVirtualMachine(new TVirtualMachineHolder());
    InitScriptTypes();
    CDirLoader loader;
    std::error_code error;
    // If current_path fails, error is set and an empty path is added.
    loader.AddDirectory(std::filesystem::current_path(error).string(), false);
    loader.AddDirectory(folder, true);
    ei.dirLoader = &loader;

    // Each compiled on the one before; freed in the reverse order.
    ossel::ScriptPtr app, game, cheats;
    // The first script that fails to load or compile is shown, and the remaining ones are not
    // tried.
    try {
        app.reset(LoadScriptOrThrow("app.sc", nullptr));
        game.reset(LoadScriptOrThrow("game.sc", app.get()));
        cheats.reset(LoadScriptOrThrow("cheats.sc", game.get()));
        LoadScriptsInFolder(folder + "\\", game.get());
    } catch (const std::exception& e) {
        ShowException(e);
    }
    cheats.reset();
    game.reset();
    app.reset();
    // The scripts are freed before the machine is destroyed, and then the previous holder is put
    // back.
    DestroyVirtualMachine();
    delete gVirtualMachineHolder;
    gVirtualMachineHolder = previousHolder;
    // The local loader dies here: ei must not keep pointing at it.
    ei.dirLoader = previousLoader;
}

CTimer& LoadingScreenTimer() {
    // Made on first use and shared by every caller.
    static CTimer timer;
    return timer;
}

// Restarts the shared timer from 0.
void ResetLoadingScreenTimer() { LoadingScreenTimer().Reset(0.0); }

void CreateApp() {
    // gApp serves as GUI host, text measure, input host and source of render, water and terrain
    // values; CreateGameInputDevices checks the inputHost set here.
    gApp = new CApp();
    SetGuiHost(gApp);
    SetTextMeasure(gApp);
    gApp->inputHost = gApp;
    SetGuiServices(&TheLoadingMenuServices());
    SetAppRenderValues(gApp);
    SetAppWaterValues(gApp);
    SetAppTerrainValues(gApp);
}

std::map<std::string, std::string> ParseCommandLineOptions(std::string_view commandLine) {
    std::vector<std::string_view> words;
    constexpr std::string_view kBlanks = " \t\r\n";
    // Words are split on spaces, tabs and line breaks, with no quoting.
    for (std::size_t at = commandLine.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        const std::size_t end = commandLine.find_first_of(kBlanks, at);
        words.push_back(commandLine.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? end : commandLine.find_first_not_of(kBlanks, end);
    }
    std::map<std::string, std::string> options;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // A word that is not a dash followed by at least one character is reported and dropped, as
        // is a lone dash.
        if (word.size() < 2 || word.front() != '-') {
            (SOFT_CHECK(REPORT_TRIVIAL, 0) << "Ignored command-line word: " << word).Verify();
            continue;
        }
        std::string value;
        // The next word becomes the value unless it starts with a dash, and the key drops its
        // leading dash. Example: "-w 1280 -full -log a b" gives w=1280, full with an empty value
        // and log=a, while b is reported. A later repeat of a key replaces the earlier value.
        if (i + 1 < words.size() && words[i + 1].front() != '-') value = words[++i];
        options.insert_or_assign(std::string(word.substr(1)), std::move(value));
    }
    return options;
}
