#include "render/RenderCommand.h"

#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "core/KeptBlocks.h"
#include "render/BitmapFont.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "scene/Camera.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"

namespace {
IRenderCommandSink* gSink = nullptr;

// The kept command blocks, one list per size class of 64 bytes. Never destroyed: a command deleted during
// the process's exit still finds its list, and the kept blocks stay reachable to the very end, where the
// leak check looks.
CKeptBlocks& KeptCommandBlocks() {
    static CKeptBlocks& kept =
        *new CKeptBlocks(64, CRenderCommand::kKeptCommandSize, CRenderCommand::kKeptBlocksPerSize);
    return kept;
}

}  // namespace

void* CRenderCommand::operator new(std::size_t size) { return KeptCommandBlocks().Take(size); }

void CRenderCommand::operator delete(void* block, std::size_t size) noexcept { KeptCommandBlocks().Give(block, size); }

IRenderCommandSink* SetRenderCommandSink(IRenderCommandSink* sink) {
    IRenderCommandSink* previous = gSink;
    gSink = sink;
    return previous;
}

IRenderCommandSink* GetRenderCommandSink() { return gSink; }

void PushRenderCommand(std::unique_ptr<CRenderCommand> command) {
    if (!command) return;
    if (gSink) {
        gSink->Push(std::move(command));
        return;
    }
    command->Execute();
}

namespace {

// Records go back to a few kept for reuse rather than to the heap: every frame makes one, and the frame
// path allocates nothing once running. Any thread may make or delete one (tests do it on the main thread).
std::mutex gFrameRecordsMutex;
constexpr std::size_t kKeptFrameRecords = 4;
// Never destroyed: the kept records stay reachable to the very end of the process, after static
// destructors, where the leak check looks.
std::vector<TFrameRecord*>& gFreeFrameRecords = *new std::vector<TFrameRecord*>();

}  // namespace

TFrameRecord* NewFrameViewRecord(CCamera* camera, std::uint32_t frameNumber) {
    TFrameRecord* record = nullptr;
    {
        std::lock_guard lock(gFrameRecordsMutex);
        if (!gFreeFrameRecords.empty()) {
            record = gFreeFrameRecords.back();
            gFreeFrameRecords.pop_back();
        }
    }
    if (record)
        *record = TFrameRecord();
    else
        record = new TFrameRecord;
    record->frameNumber = frameNumber;
    record->camera = camera;
    record->heldCamera = camera;
    if (camera) camera->AddPoolRef();
    return record;
}

void DeleteFrameViewRecord(TFrameRecord* record) {
    if (!record) return;
    if (ei.frameData == record) ei.frameData = nullptr;
    if (record->heldCamera) {
        // Back to the main thread, which queues into it again when the pool hands it out.
        record->heldCamera->renderSide = false;
        record->heldCamera->ReleasePoolRef();
    }
    std::lock_guard lock(gFrameRecordsMutex);
    if (gFreeFrameRecords.size() < kKeptFrameRecords) {
        if (gFreeFrameRecords.capacity() < kKeptFrameRecords) gFreeFrameRecords.reserve(kKeptFrameRecords);
        gFreeFrameRecords.push_back(record);
        return;
    }
    delete record;
}

void CSetTimeCommand::Execute() {
    ei.renderTime = time;
    ei.renderTimeDelta = step;
}

void CBeginSceneCommand::Execute() {
    if (ei.pd3dDevice) ei.pd3dDevice->BeginScene();
}

void CEndSceneCommand::Execute() {
    if (ei.pd3dDevice) ei.pd3dDevice->EndScene();
}

CPresentRenderCommand::~CPresentRenderCommand() {
    if (ei.frameData) DeleteFrameViewRecord(ei.frameData);
}

void CPresentRenderCommand::Execute() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    if (ei.frameData) DeleteFrameViewRecord(ei.frameData);
    // The managers' memory of what is bound must not outlive the unbinding below: end the current
    // material (its states restored) first, so the next frame binds everything again.
    if (gMaterialManager) gMaterialManager->ResetCurrentMaterial();
    for (DWORD stage = 0; stage < 16; ++stage) dev->SetTexture(stage, nullptr);
    dev->SetIndices(nullptr);
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetVertexShader(nullptr);
    dev->SetPixelShader(nullptr);
    if (gMaterialManager)
        if (auto* rk = dynamic_cast<CRkShaders*>(gMaterialManager->shaders)) rk->InvalidateCurrent();
}

CTextRenderCommand::CTextRenderCommand(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                       std::int32_t flags, std::string text, float r, float g, float b, float a,
                                       CBitmapFont* font)
    : x(x),
      y(y),
      width(width),
      height(height),
      flags(flags),
      text(std::move(text)),
      r(r),
      g(g),
      b(b),
      a(a),
      font(font) {}

CTextRenderCommand::~CTextRenderCommand() { CKeptTexts::Give(std::move(text)); }

void CTextRenderCommand::Execute() {
    if (font) font->RenderText(x, y, width, height, flags, r, g, b, a, text.c_str());
}

CWTextRenderCommand::CWTextRenderCommand(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                         std::u16string text, std::int32_t flags, float r, float g, float b, float a,
                                         CBitmapFont* font)
    : x(x),
      y(y),
      width(width),
      height(height),
      text(std::move(text)),
      flags(flags),
      r(r),
      g(g),
      b(b),
      a(a),
      font(font) {}

CWTextRenderCommand::~CWTextRenderCommand() { CKeptWideTexts::Give(std::move(text)); }

void CWTextRenderCommand::Execute() {
    if (font) font->RenderTextW(x, y, width, height, flags, r, g, b, a, text.c_str());
}

void CColoredRectangleRenderCommand::Execute() {
    if (!ei.pd3dDevice) return;
    if (ei.eng) ei.eng->SetScreenDrawState(ei.screenWidth, ei.screenHeight);
    const TVertexPosCol v[4] = {
        {x + width, y + height, 0, colour},
        {x + width, y, 0, colour},
        {x, y + height, 0, colour},
        {x, y, 0, colour},
    };
    ei.pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TVertexPosCol));
}

void C2DWireframeRectRenderCommand::Execute() { DrawScreenRect(x, y, width, height, colour); }

void CPointRenderCommand::Execute() { DrawScreenCircleXY(x, y, size, colour, depth); }

void CCircleRenderCommand::Execute() {
    if (!ei.pd3dDevice) return;
    if (ei.eng) ei.eng->SetWorldDrawState();
    TVertexPosCol v[33];
    // Stepping an even counter by two over 0..64 gives the 33 vertices of 32 segments.
    for (int i = 0; i <= 64; i += 2) {
        const float angle = static_cast<float>(i) * 3.1415927f * 0.03125f;
        v[i / 2] = {x + radius * std::cos(angle), y + radius * std::sin(angle), z, colour};
    }
    ei.pd3dDevice->DrawPrimitiveUP(D3DPT_LINESTRIP, 32, v, sizeof(TVertexPosCol));
}

void CLineListRenderCommand::Execute() {
    if (!ei.pd3dDevice) return;
    for (const TLineRecord& line : lines) {
        if (ei.eng) ei.eng->SetWorldDrawState();
        const TVertexPosCol v[2] = {{line.start[0], line.start[1], line.start[2], line.startColour},
                                    {line.end[0], line.end[1], line.end[2], line.endColour}};
        ei.pd3dDevice->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(TVertexPosCol));
    }
}

void DrawDebugCircle(const float* centre, float radius, D3DCOLOR colour, float z) {
    if (!centre) return;
    PushRenderCommand(std::make_unique<CCircleRenderCommand>(centre[0], centre[1], z, radius, colour));
}

void DrawDebugPoint3D(const float* point, float size, D3DCOLOR colour) {
    if (!point || !ei.mainCamera) return;
    const D3DXVECTOR3 p(point[0], point[1], point[2]);
    D3DXVECTOR3 s;
    D3DXVec3TransformCoord(&s, &p, &ei.mainCamera->viewProj);
    if (s.z < 0.0f || s.z > 1.0f || std::isnan(s.z)) return;
    const float xs = (s.x * 0.5f + 0.5f) * static_cast<float>(ei.screenWidth);
    const float ys = (0.5f - s.y * 0.5f) * static_cast<float>(ei.screenHeight);
    PushRenderCommand(std::make_unique<CPointRenderCommand>(xs, ys, s.z, size, colour));
}

void DrawDebugPoint3DAt(D3DCOLOR colour, float x, float y, float z, float size) {
    const float p[3] = {x, y, z};
    DrawDebugPoint3D(p, size, colour);
}

void DrawDebugPoint2D(float x, float y, float size, D3DCOLOR colour) {
    PushRenderCommand(std::make_unique<CPointRenderCommand>(x, y, 0.0f, size, colour));
}
