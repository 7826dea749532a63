/*
 * Builds the radar picture each frame on the main thread and hands it to the render thread as
 * commands. PreRender starts a frame in the shared vertex ring and appends land outlines, island
 * shapes, ship and aeroplane triangles and player arrowheads as one triangle strip in 512 x 512
 * texture pixels. It then gathers group blips at their members' median positions and pushes a
 * CRadarRenderCommand that borrows the ring's block and draws into the game's radar render target.
 * Render calls PreRender, then queues the background, a CRenderRadarTextureRenderCommand that puts
 * that target on the screen, and the foreground and shine images.
 */
#include "gui/GuiRadar.h"

#include <algorithm>
#include <cmath>

#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/StringUtils.h"
#include "gui/GuiGameView.h"
#include "gui/GuiRenderCommands.h"
#include "platform/windows/ComPtr.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/TerrainCollision.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/Polygon2D.h"
#include "scene/RenderServices.h"

namespace {

constexpr std::uint32_t kLandColour = 0xFF303030u;
constexpr std::uint32_t kEnemyColour = 0xFFFF0000u;
constexpr std::uint32_t kAllyColour = 0xFF8080FFu;
constexpr std::uint32_t kPlaneColour = 0xFFFF7F00u;
constexpr std::uint32_t kPlayerColour = 0xFFFFFFFFu;
constexpr std::uint32_t kSquadronColour = 0xFF00FF00u;
// Codes compared with the walked objects' typeCode and heightLayer; kLandMask picks terrain
// polygons in GatherInCircle and decides which uncoloured islands count as land.
constexpr std::int32_t kTypeActor = 3;
constexpr std::int32_t kTypeIsland = 8;
constexpr std::int32_t kPlaneLayer = 8;
constexpr std::uint32_t kLandMask = 2;
// Terrain outlines are gathered only within this radius, short of kRange, while islands are walked
// out to kRange.
constexpr float kTerrainRange = 1800.0f;
// The blips of distant groups sit on this fraction of the radius.
constexpr float kRim = 0.85f;

// kRange world units become 256 pixels from the centre column; e.g. centre.x 1000 and worldX 2000
// give 256 + 256 * 1000 / 2000 = 384.
float PixelsX(float worldX, const D3DXVECTOR2& centre) {
    return 256.0f + 256.0f * (worldX - centre.x) / CGuiRadar::kRange;
}
// The sign flips so that greater world y goes up the picture; worldY = centre.y + 500 gives 256 -
// 64 = 192.
float PixelsY(float worldY, const D3DXVECTOR2& centre) {
    return 256.0f - 256.0f * (worldY - centre.y) / CGuiRadar::kRange;
}

// Only x and y count; height is ignored.
float Distance(const D3DXVECTOR3& p, const D3DXVECTOR2& centre) {
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    return std::sqrt(dx * dx + dy * dy);
}

// A convex polygon as a strip: vertices 0, n-1, 1, n-2, 2, ...
// `strip` is the caller's scratch list, kept from call to call.
void AppendPolygon(CRadarVertexRing& ring, std::vector<TVertexPosCol>& strip, const CPolygon2D& polygon,
                   const D3DXVECTOR2& centre, std::uint32_t colour) {
    const std::vector<D3DXVECTOR2>& world = polygon.worldVertices;
    const std::size_t n = world.size();
    if (n == 0) return;
    // Land is drawn with alpha 0: the picture's alpha marks the markers only.
    const std::uint32_t c = colour & 0x00FFFFFFu;
    // The scratch list is emptied but keeps its capacity, so steady frames do not allocate here.
    strip.clear();
    // low and high walk inward from both ends in turn. For n = 5 the strip is 0, 4, 1, 3, 2,
    // giving triangles (0,4,1), (4,1,3) and (1,3,2), which cover a convex polygon. The loop stops
    // after exactly n pushes, so the two indices never cross.
    std::size_t low = 0, high = n - 1;
    bool fromLow = true;
    while (strip.size() < n) {
        const D3DXVECTOR2& v = world[fromLow ? low++ : high--];
        strip.push_back({PixelsX(v.x, centre), PixelsY(v.y, centre), 0.0f, c});
        fromLow = !fromLow;
    }
    // A polygon that does not fit the rest of the block is left out of this frame whole.
    ring.AppendShape(strip.data(), static_cast<std::int32_t>(strip.size()));
}

// Markers keep their full colour, alpha included, unlike land, so they are the parts of the
// picture with alpha.
void AppendTriangle(CRadarVertexRing& ring, D3DXVECTOR2 a, D3DXVECTOR2 b, D3DXVECTOR2 c, std::uint32_t colour) {
    const TVertexPosCol v[3] = {{a.x, a.y, 0, colour}, {b.x, b.y, 0, colour}, {c.x, c.y, 0, colour}};
    ring.AppendShape(v, 3);
}

// A new material of that script and name, its shader fetched before (`shaderFirst`) or after it is
// registered with the manager. False when there is no manager or no script file.
bool MakeMaterial(const char* script, const char* name, bool shaderFirst, std::uint32_t& material,
                  std::int32_t& shader) {
    // Without a loader of its own, the engine interface's texture loader is asked for the script.
    CDirLoader* loader = ei.dirLoader ? ei.dirLoader : TextureDirLoader();
    // Returns before anything is created, so the caller's material and shader keep their values.
    if (!gMaterialManager || !loader || !loader->FindFile(script).Valid()) return false;
    auto* made = new CMaterial;
    made->SetScript(script);
    made->name = name;
    std::string shaderName;
    // Here the shader is asked of the new material itself, before AddMaterial takes it.
    if (shaderFirst) {
        made->GetShaderName(shaderName);
        // Without a shader table, shader keeps the caller's value.
        if (gMaterialManager->shaders)
            shader = gMaterialManager->shaders->GetShader(shaderName, 0, made->GetShaderDefines());
        material = gMaterialManager->AddMaterial(made);
        return true;
    }
    // AddMaterial may delete the new material in favour of an equal one: the shader is asked of the one
    // it registered.
    material = gMaterialManager->AddMaterial(made);
    if (CMaterial* registered = gMaterialManager->Get(material)) {
        registered->GetShaderName(shaderName);
        if (gMaterialManager->shaders)
            shader = gMaterialManager->shaders->GetShader(shaderName, 0, registered->GetShaderDefines());
    }
    return true;
}

// The shader is given back first, its signed id used as the table's unsigned handle, then the
// material.
void ReleaseMaterial(std::uint32_t material, std::int32_t shader) {
    if (!gMaterialManager) return;
    if (gMaterialManager->shaders) {
        auto handle = static_cast<std::uint32_t>(shader);
        gMaterialManager->shaders->Release(handle);
    }
    gMaterialManager->Release(material);
}

// Draws a closed line strip of segments + 1 points; the point at k = segments lies on the first
// one. Radius 10 or more uses 12 segments; smaller ones use radius + 2, at least 3. For example,
// radius 8 gives 10 segments and radius 0.5 gives 3. The 13-slot array holds the largest case.
void DrawCircle(IDirect3DDevice9* dev, float x, float y, float radius, D3DCOLOR colour) {
    // Screen drawing state sized to the 512 x 512 picture; it is set again for each circle.
    if (ei.eng) ei.eng->SetScreenDrawState(512, 512);
    std::int32_t segments = 12;
    if (radius < 10.0f) segments = std::max(3, static_cast<std::int32_t>(radius + 2.0f));
    std::array<TVertexPosCol, 13> v{};
    for (std::int32_t k = 0; k <= segments; ++k) {
        const float angle = 2.0f * 3.14159265f * static_cast<float>(k) / static_cast<float>(segments);
        v[static_cast<std::size_t>(k)] = {x + radius * std::cos(angle), y + radius * std::sin(angle), 0.0f, colour};
    }
    dev->DrawPrimitiveUP(D3DPT_LINESTRIP, static_cast<UINT>(segments), v.data(), sizeof(TVertexPosCol));
}

// Oscillates between 0 and 1 with angular rate 6, so one cycle lasts about 1.05 time units; time 0
// gives 0.5.
float Pulse(double time) { return static_cast<float>(std::sin(6.0 * time) * 0.5 + 0.5); }

}  // namespace

float RadarMedian(std::vector<float>& values) {
    if (values.empty()) return 0.0f;
    // Values that are not numbers go last, out of the comparisons.
    const auto numbers = std::partition(values.begin(), values.end(), [](float v) { return !std::isnan(v); });
    const std::size_t n = values.size();
    // The upper middle place: index 2 for both n = 4 and n = 5.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    // Selection runs only among the numbers. When the middle place lies in the NaN tail, no
    // selection is needed and *middle is a NaN, because NaNs count as greater than everything.
    // Example: {3, NaN, 1} becomes 1, 3 | NaN and gives 3.
    if (middle < numbers) std::nth_element(values.begin(), middle, numbers);
    // The value at a place of the ascending order, which the selection gives up to the sign of a zero: -0
    // orders before +0, so that which of two equal values lands there never depends on how the selection
    // went. The numbers below the zeros and -0 are those with the sign bit.
    const auto at = [&](std::vector<float>::iterator place, float value) {
        if (value != 0.0f) return value;
        // Counts the numbers with the sign bit, -0 included. In ascending order these fill the
        // first places, so a zero at a place below that count is -0. For {-0, +0}, the count is 1,
        // place 0 gives -0 and place 1 gives +0.
        const auto negative = std::count_if(values.begin(), numbers, [](float v) { return std::signbit(v); });
        return place - values.begin() < negative ? -0.0f : 0.0f;
    };
    // A middle place in the NaN tail yields NaN as is.
    const float upper = middle < numbers ? at(middle, *middle) : *middle;
    if (n % 2 == 1) return upper;
    // The lower middle value is the greatest of those the selection put before the upper one.
    const float lower = middle <= numbers ? at(middle - 1, *std::max_element(values.begin(), middle)) : *(middle - 1);
    // For example, {4, 1, 3, 2}: the upper value is 3 and the lower is max{1, 2} = 2, giving 2.5.
    return (lower + upper) * 0.5f;
}

// ---- the vertex ring ------------------------------------------------------------------------------------------

CRadarVertexRing::CRadarVertexRing() {
    // All kBlocks blocks are made up front. Each block sits behind its own pointer, so growing the
    // vector never moves vertices already lent to a command.
    for (std::int32_t i = 0; i < kBlocks; ++i) blocks_.push_back(std::make_unique<TBlock>());
    // The constructor starts writing into block 0; BeginFrame chooses blocks from then on.
    currentBlock_ = blocks_.front().get();
    current_ = currentBlock_->vertices.get();
}

void CRadarVertexRing::BeginFrame() {
    // The acquire pairs with the command's release: what the render thread read of a block given back
    // comes before this frame's writes.
    std::size_t index = blockIndex_;
    std::size_t tried = 0;
    while (tried < blocks_.size() && blocks_[index]->lent.load(std::memory_order_acquire)) {
        index = (index + 1) % blocks_.size();
        ++tried;
    }
    if (tried == blocks_.size()) {
        // Every block is still with a command: more radars a frame than the ring was made for.
        index = blocks_.size();
        blocks_.push_back(std::make_unique<TBlock>());
    }
    currentBlock_ = blocks_[index].get();
    current_ = currentBlock_->vertices.get();
    // The next frame searches from the block after this one. With 11 blocks after growth and index
    // 10 taken, the next search starts at 0.
    blockIndex_ = (index + 1) % blocks_.size();
    // Objects that carry this stamp are recognised as already drawn or seen this frame.
    ++stamp_;
    count_ = 0;
    joinPending_ = false;
    overflowReported_ = false;
}

std::atomic<bool>* CRadarVertexRing::LendBlock() {
    // Set before the command is pushed, so every later BeginFrame skips this block until the
    // command's destructor clears the flag.
    currentBlock_->lent.store(true, std::memory_order_relaxed);
    return &currentBlock_->lent;
}

bool CRadarVertexRing::AppendShape(const TVertexPosCol* vertices, std::int32_t count) {
    if (count <= 0) return true;
    // The shape, its doubled first vertex when joining, and its repeated last vertex.
    const std::int32_t needed = count + (joinPending_ ? 1 : 0) + 1;
    // Compared with the room left, so count_ never exceeds kBlockVertices.
    if (needed > kBlockVertices - count_) {
        if (!overflowReported_) {
            overflowReported_ = true;
            (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "vertexCount<=6000", "guiRadar")
             << "radar: the frame's land and markers need more than " << kBlockVertices << " vertices")
                .Verify();
        }
        // joinPending_ is untouched, so a later shape that fits still joins correctly.
        return false;
    }
    if (joinPending_) current_[count_++] = vertices[0];
    for (std::int32_t i = 0; i < count; ++i) current_[count_++] = vertices[i];
    current_[count_++] = vertices[count - 1];
    joinPending_ = true;
    return true;
}

CRadarVertexRing& RadarVertexRing() {
    // Built on first use and kept for the life of the program.
    static CRadarVertexRing ring;
    return ring;
}

// ---- render commands --------------------------------------------------------------------------------------------

CRadarRenderCommand::~CRadarRenderCommand() {
    // The blip list goes back to the kept lists so that a later Take can reuse its storage.
    CKeptLists<TRadarBlip>::Give(std::move(blips));
    // The command has run, or never will: the block may be written again.
    if (blockLent) blockLent->store(false, std::memory_order_release);
}

void CRadarRenderCommand::Execute() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    IDirect3DTexture9* texture = renderTarget ? renderTarget->Tex() : nullptr;
    if (!dev || !texture) return;
    ComPtr<IDirect3DSurface9> savedTarget, savedDepth, surface;
    // The current target and depth surface are held and put back at the end, so the frame's own
    // drawing continues unaffected.
    dev->GetRenderTarget(0, savedTarget.ReleaseAndGetAddressOf());
    dev->GetDepthStencilSurface(savedDepth.ReleaseAndGetAddressOf());
    // On failure the command returns before it changes any target.
    if (FAILED(texture->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf()))) return;
    dev->SetRenderTarget(0, surface.Get());
    // The picture is drawn without depth.
    dev->SetDepthStencilSurface(nullptr);
    // Clears to all zeros, so every place left undrawn has no colour and no alpha.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);

    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (ei.mats) ei.mats->ApplyMaterial(material, shader);
    // Scale and offset per axis: x * 1/256 - 1 takes pixel 0 to -1 and pixel 512 to +1, and y is
    // flipped the same way; pixel (256, 256) lands at the middle.
    const float toClip[4] = {1.0f / 256.0f, -1.0f / 256.0f, -1.0f, 1.0f};
    dev->SetVertexShaderConstantF(0, toClip, 1);
    if (ei.eng) dev->SetVertexDeclaration(ei.eng->vdPosColor.Get());
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // A strip of Count vertices holds Count - 2 triangles, the degenerate joins included.
    if (vertices && triangleCount > 0)
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, static_cast<UINT>(triangleCount), vertices, sizeof(TVertexPosCol));
    // Back-face culling is off only for the strip, whose alternating winding would otherwise lose
    // triangles.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);

    for (const TRadarBlip& blip : blips) {
        // The radius pulses between 16 and 21 pixels with render time, with a second circle at
        // half that size. The blip alpha also carries PreRender's game-time pulse.
        const float radius = 16.0f + 5.0f * Pulse(ei.renderTime);
        const D3DCOLOR colour = PackGuiColor({blip.r, blip.g, blip.b, blip.a});
        DrawCircle(dev, blip.x, blip.y, radius, colour);
        DrawCircle(dev, blip.x, blip.y, radius / 2.0f, colour);
    }

    // Depth writes and the saved targets are put back.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderTarget(0, savedTarget.Get());
    dev->SetDepthStencilSurface(savedDepth.Get());
}

void CRenderRadarTextureRenderCommand::Execute() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    // Additive blending: the picture's cleared black adds nothing to the screen behind it.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    if (ei.mats) ei.mats->ApplyMaterial(material, shader);
    dev->SetTexture(0, renderTarget ? renderTarget->texture.Get() : nullptr);
    // Screen pixels to clip space, in the same form as the picture's constant but sized to the
    // screen.
    const float toClip[4] = {2.0f / static_cast<float>(ei.screenWidth), -2.0f / static_cast<float>(ei.screenHeight),
                             -1.0f, 1.0f};
    dev->SetVertexShaderConstantF(0, toClip, 1);
    const TGuiColor c = UnpackGuiColor(color);
    const float tint[4] = {c.r, c.g, c.b, c.a};
    // The element's final colour goes to the pixel shader as a tint.
    dev->SetPixelShaderConstantF(0, tint, 1);
    if (ei.eng) dev->SetVertexDeclaration(ei.eng->vdPosTex.Get());
    // Clamped so the quad's edges do not sample the opposite side.
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    const float right = left + width, bottom = top + height;
    // Right-bottom, right-top, left-bottom, left-top: two triangles over the whole target, with
    // coordinates 0 to 1.
    const TVertexPosTex v[4] = {
        {right, bottom, 0, 1, 1}, {right, top, 0, 1, 0}, {left, bottom, 0, 0, 1}, {left, top, 0, 0, 0}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TVertexPosTex));
    // Restores wrap addressing and the alpha blend that the other GUI commands draw with.
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// ---- the element ------------------------------------------------------------------------------------------------

CGuiRadar::CGuiRadar() {
    canGetFocus = false;
    // The radar shader is asked of the registered material; the island shader is asked of the new
    // one before registration.
    hasRadarMaterial_ = MakeMaterial("radar.mtl", "textured2DMaterial", false, radarMaterial, radarShader);
    hasIslandMaterial_ = MakeMaterial("radarIsland.mtl", "radarIsland", true, islandMaterial, islandShader);
}

CGuiRadar::~CGuiRadar() {
    // Only the materials that MakeMaterial actually made are given back.
    if (hasRadarMaterial_) ReleaseMaterial(radarMaterial, radarShader);
    if (hasIslandMaterial_) ReleaseMaterial(islandMaterial, islandShader);
}

bool CGuiRadar::SetForegroundTexture(const std::string& name, std::int32_t extraWidth, std::int32_t extraHeight) {
    foregroundExtraWidth = extraWidth;
    foregroundExtraHeight = extraHeight;
    // The old image is dropped first, so a failed load leaves no foreground.
    foreGroundTexture.Reset();
    if (name.empty()) return true;
    foreGroundTexture.Reset(LoadTexture(name, true));
    // A missing texture is reported through the soft check, and its outcome is the answer.
    return (SOFT_CHECK_SITE(REPORT_INFO, foreGroundTexture.get() != nullptr, "foreGroundTexture", "guiRadar", 154)
            << "ERROR: can not find texture for GUI: " << name)
        .Ok();
}

bool CGuiRadar::SetShineTexture(const std::string& name) {
    // As with the foreground, the old image goes before the new one loads.
    shineTexture.Reset();
    if (name.empty()) return true;
    shineTexture.Reset(LoadTexture(name, true));
    return (SOFT_CHECK_SITE(REPORT_INFO, shineTexture.get() != nullptr, "shineTexture", "guiRadar", 138)
            << "ERROR: can not find texture for GUI: " << name)
        .Ok();
}

void CGuiRadar::PreRender() {
    // A hidden radar takes no block and pushes nothing.
    if (hidden) return;
    CRadarVertexRing& ring = RadarVertexRing();
    // Each call takes a fresh block, so two radars in one frame never share vertices.
    ring.BeginFrame();
    const std::int32_t stamp = ring.Stamp();
    IGuiGameView* game = GuiGameView();
    // Without a game view, the frame stays empty and no command is pushed.
    if (!game) return;
    const D3DXVECTOR2 centre = game->GetCameraFocus();

    // Land: the terrain's outlines, then the islands.
    if (CTerrainCollision* terrain = game->GetTerrainCollision()) {
        std::vector<CPolygon2D*>& found = landScratch_;
        found.clear();
        // Only polygons that carry the land bit are gathered.
        terrain->GatherInCircle(found, centre.x, centre.y, kTerrainRange, kLandMask);
        for (const CPolygon2D* polygon : found)
            if (polygon) AppendPolygon(ring, stripScratch_, *polygon, centre, kLandColour);
    }
    game->WalkGrid(centre.x, centre.y, kRange, [&](TRadarObjectView& o) {
        if (o.typeCode != kTypeIsland) return;
        // An island counts when its nearest edge is in range. For example, distance 2300 with
        // radius 400 gives 1900, which is drawn.
        if (Distance(o.position, centre) - o.radius > kRange) return;
        // An island without a radar colour of its own is drawn only if its height layer has the
        // land bit.
        if (o.radarColor == 0 && (o.heightLayer & static_cast<std::int32_t>(kLandMask)) == 0) return;
        const std::uint32_t colour = o.radarColor != 0 ? o.radarColor : kLandColour;
        // Stamped so that the ship walk below skips this object.
        if (o.radarStamp) *o.radarStamp = stamp;
        game->ForEachShapePolygon(
            o.object, [&](const CPolygon2D& polygon) { AppendPolygon(ring, stripScratch_, polygon, centre, colour); });
    });

    // Ships of either side.
    game->WalkGrid(centre.x, centre.y, kRange, [&](TRadarObjectView& o) {
        // The player is an arrowhead of its own, never a ship triangle.
        if (!o.visibleOnRadar || o.typeCode != kTypeActor || o.nativeClass == "cplayer") return;
        // Only relations -1 and 1 are drawn; any other value is not.
        if (o.teamRelation != -1 && o.teamRelation != 1) return;
        if (o.radarStamp && *o.radarStamp == stamp) return;
        const bool ally = o.teamRelation == 1;
        std::uint32_t colour = o.radarColor != 0 ? o.radarColor : (ally ? kAllyColour : kEnemyColour);
        // Squadrons grow by 1.3 only when they carry the squadron colour and their game class
        // starts with "squadron".
        const float s = o.radarColor == kSquadronColour && StartsWithNoCase(o.gameClass, "squadron") ? 1.3f : 1.0f;
        // Stamped before the range test, so a ship out of range still counts as seen this frame.
        if (o.radarStamp) *o.radarStamp = stamp;
        if (Distance(o.position, centre) > kRange) return;
        const D3DXVECTOR2 p(PixelsX(o.position.x, centre), PixelsY(o.position.y, centre));
        // f is the heading in texture space, with y flipped, and q is perpendicular to it.
        // Rotation 0 points f to the right and q down.
        const float a = o.modelRotation;
        const D3DXVECTOR2 f(std::cos(a), -std::sin(a));
        const D3DXVECTOR2 q(std::sin(a), std::cos(a));
        const bool plane = o.heightLayer == kPlaneLayer;
        // Tip front pixels ahead, base back pixels behind, halfWidth either side. At scale 1.3
        // these become 11.7, 7.8 and 5.85.
        float halfWidth = 4.5f * s, front = 9.0f * s, back = 6.0f * s;
        // Aeroplanes ignore the squadron scale and their own radar colour, and get a longer tail.
        if (plane) {
            halfWidth = 4.5f;
            front = 9.0f;
            back = 18.0f;
            colour = ally ? kAllyColour : kPlaneColour;
        }
        AppendTriangle(ring, p + front * f, p - back * f + halfWidth * q, p - back * f - halfWidth * q, colour);
        // Wings: a second triangle from the centre back 10 pixels and 15 either side.
        if (plane) AppendTriangle(ring, p, p - 10.0f * f + 15.0f * q, p - 10.0f * f - 15.0f * q, colour);
    });

    // The players' arrowheads.
    game->ForEachPlayer([&](TRadarObjectView& o) {
        // Every player is stamped, in range or not.
        if (o.radarStamp) *o.radarStamp = stamp;
        if (Distance(o.position, centre) > kRange) return;
        const D3DXVECTOR2 p(PixelsX(o.position.x, centre), PixelsY(o.position.y, centre));
        const auto D = [](float t) { return D3DXVECTOR2(std::cos(t), -std::sin(t)); };
        const float a = o.modelRotation;
        constexpr float kThird = 2.0943952f;
        // Tip 14.4 pixels ahead; the two base corners lie 9.6 pixels out at ±120 degrees, shifted
        // 9.6 back along the heading.
        AppendTriangle(ring, p + 14.4f * D(a), p + 9.6f * D(a + kThird) - 9.6f * D(a),
                       p + 9.6f * D(a - kThird) - 9.6f * D(a), kPlayerColour);
    });

    // Group blips. The list travels with the command and comes back to the kept lists when it goes.
    std::vector<TRadarBlip> blips = CKeptLists<TRadarBlip>::Take(groupScratch_.size());
    std::vector<TRadarGroupView>& groups = groupScratch_;
    // The stamp goes with the request, so the view can tell which members were seen this frame.
    if (game->CollectRadarGroups(stamp, groups)) {
        const float pulse = Pulse(ei.gameTime);
        for (TRadarGroupView& group : groups) {
            if (group.positions.empty()) continue;
            std::vector<float>& xs = xScratch_;
            std::vector<float>& ys = yScratch_;
            xs.clear();
            ys.clear();
            for (const D3DXVECTOR2& m : group.positions) {
                xs.push_back(m.x);
                ys.push_back(m.y);
            }
            // Median position relative to the centre, in kRange units. Example: a median 3000 east
            // gives d = (1.5, 0), which is clamped to (0.85, 0), so the blip sits at x = 256 +
            // 217.6 = 473.6.
            D3DXVECTOR2 d((RadarMedian(xs) - centre.x) / kRange, (RadarMedian(ys) - centre.y) / kRange);
            const float length = std::sqrt(d.x * d.x + d.y * d.y);
            // Groups inside the rim keep their true place; only farther ones are pulled in to it.
            if (length > kRim) d *= kRim / length;
            const TGuiColor c = UnpackGuiColor(group.color);
            // Alpha carries the game-time pulse.
            blips.push_back({256.0f + 256.0f * d.x, 256.0f - 256.0f * d.y, c.r, c.g, c.b, c.a * pulse});
        }
    }

    TRenderTarget* target = game->GetRadarRenderTarget();
    // At least 3 vertices are needed for one triangle. Without them, the blips are not drawn
    // either, and their list goes straight back.
    if (ring.Count() < 3 || !target || !hasIslandMaterial_) {
        CKeptLists<TRadarBlip>::Give(std::move(blips));
        return;
    }
    auto command = std::make_unique<CRadarRenderCommand>();
    command->vertices = ring.Block();
    // The block stays lent until the command is deleted.
    command->blockLent = ring.LendBlock();
    command->triangleCount = ring.Count() - 2;
    command->blips = std::move(blips);
    command->renderTarget = target;
    command->shader = islandShader;
    command->material = islandMaterial;
    // The command now owns the blips and the lent block until it is deleted.
    PushRenderCommand(std::move(command));
}

void CGuiRadar::Render() {
    if (hidden) return;
    // The picture command is queued before any of the on-screen images.
    PreRender();
    TGuiColor background = ElementColor();
    // Focus clears the green and blue of the background.
    if (IsFocused()) background.g = background.b = 0;
    // A background below the visible alpha stops everything else, the screen quad included; the
    // picture command has already been pushed.
    if (background.a <= kGuiMinVisibleAlpha) return;

    // Half-pixel shift, as in the other GUI rectangles.
    const float x = GetPosX() * GuiScreenWidth() - 0.5f;
    const float y = GetPosY() * GuiScreenHeight() - 0.5f;
    const auto w = static_cast<float>(GetSizeXInPixels());
    const auto h = static_cast<float>(GetSizeYInPixels());
    const auto offX = static_cast<float>(textureOffsetX), offY = static_cast<float>(textureOffsetY);
    if (backgroundTexture)
        QueueGuiTexturedRectangle(backgroundTexture.get(), x, y, w, h, PackGuiColor(background), offX, offY,
                                  clipTexture, false, 0);

    IGuiGameView* game = GuiGameView();
    TRenderTarget* target = game ? game->GetRadarRenderTarget() : nullptr;
    if (target && hasRadarMaterial_) {
        auto quad = std::make_unique<CRenderRadarTextureRenderCommand>();
        quad->renderTarget = target;
        quad->left = x;
        quad->top = y;
        // The quad is 256 x 256 pixels whatever the element's size, half the picture's texture
        // size.
        quad->width = 256.0f;
        quad->height = 256.0f;
        quad->color = PackGuiColor(finalColor);
        quad->material = radarMaterial;
        quad->shader = radarShader;
        PushRenderCommand(std::move(quad));
    }
    // The foreground is enlarged by the extra sizes and always clipped to its texture offset.
    if (foreGroundTexture)
        QueueGuiTexturedRectangle(foreGroundTexture.get(), x, y, w + static_cast<float>(foregroundExtraWidth),
                                  h + static_cast<float>(foregroundExtraHeight), PackGuiColor(finalColor), offX, offY,
                                  true, false, 0);
    // The shine uses the composed border colour.
    if (shineTexture)
        QueueGuiTexturedRectangle(shineTexture.get(), x, y, w, h, PackGuiColor(Composed(borderColor)), offX, offY, true,
                                  false, 0);
}
