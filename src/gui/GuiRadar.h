#pragma once

// The radar: a GUI element that shows the surroundings of the game camera's focus within 2000 world units
// (land in grey, the players as white arrowheads, enemy and allied ships as coloured triangles, aeroplanes
// with wings, pulsing circles for the scripts' radar groups). The picture is drawn into the game's
// 512 x 512 render target by one command per frame and put on the screen by a second; background,
// foreground and shine images around it are ordinary textured rectangles.
//
// Texture space of the picture: 512 x 512 pixels, origin top-left, y down; a world point w maps to
// (256 + 256 dx / 2000, 256 - 256 dy / 2000) with (dx, dy) = w - centre.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiGameView.h"
#include "gui/GuiObject.h"
#include "render/RenderCommand.h"
#include "scene/DebugDraw.h"

struct TRenderTarget;
class CPolygon2D;

// The median of a radar group's coordinates, where its blip goes: the middle value in ascending order, or
// the mean of the two middle ones for an even count. Values that are not numbers count as greater than all
// others. Reorders the values; linear in their number. 0 for none.
float RadarMedian(std::vector<float>& values);

// One group blip: its position in texture pixels and its colour (each channel 0 to 1).
struct TRadarBlip {
    float x = 0, y = 0;
    float r = 0, g = 0, b = 0, a = 0;
};

// The radar's drawing state, one per program, main thread only: a ring of vertex blocks that the
// frames take in turn. A block handed to a command is lent to it until the command is deleted (after it
// ran, on the render thread); the ring skips blocks still lent and grows a block when every one is, so a
// block is never rewritten while the render thread may read it, however many radars draw a frame.
class CRadarVertexRing {
public:
    static constexpr std::int32_t kBlocks = 10;
    static constexpr std::int32_t kBlockVertices = 6000;

    CRadarVertexRing();

    // Starts a frame in the next block not lent to a command: no vertices, no join pending, a new frame
    // stamp.
    void BeginFrame();
    // Appends a shape as part of the frame's one triangle strip, joined to what came before by
    // degenerate triangles. A shape that does not fit the block whole is left out (false); the first
    // one of a frame is reported.
    bool AppendShape(const TVertexPosCol* vertices, std::int32_t count);
    // Lends the frame's block to a command, which gives it back by clearing the flag (release) when it is
    // deleted; the ring does not take the block again before that.
    std::atomic<bool>* LendBlock();

    const TVertexPosCol* Block() const { return current_; }
    std::int32_t Count() const { return count_; }
    std::int32_t Stamp() const { return stamp_; }
    std::size_t BlockCount() const { return blocks_.size(); }

private:
    struct TBlock {
        std::unique_ptr<TVertexPosCol[]> vertices = std::make_unique<TVertexPosCol[]>(kBlockVertices);
        std::atomic<bool> lent{false};
    };
    std::vector<std::unique_ptr<TBlock>> blocks_;
    std::size_t blockIndex_ = 0;
    TBlock* currentBlock_ = nullptr;
    TVertexPosCol* current_ = nullptr;
    std::int32_t count_ = 0;
    bool joinPending_ = false;
    bool overflowReported_ = false;
    std::int32_t stamp_ = 0;
};

// The program's ring.
CRadarVertexRing& RadarVertexRing();

// Fills the radar's render target: clears it, draws the frame's strip, then the blips' circles.
class CRadarRenderCommand : public CRenderCommand {
public:
    // Gives the blip list back to the kept lists and the vertex block back to the ring.
    ~CRadarRenderCommand() override;
    void Execute() override;

    const TVertexPosCol* vertices = nullptr;  // a block of the ring
    std::atomic<bool>* blockLent = nullptr;   // the block's lent flag, cleared when the command goes
    std::int32_t triangleCount = 0;
    std::vector<TRadarBlip> blips;
    TRenderTarget* renderTarget = nullptr;
    std::int32_t shader = 0;
    std::uint32_t material = 0;
};

// Puts the radar's render target on the screen as an additive quad.
class CRenderRadarTextureRenderCommand : public CRenderCommand {
public:
    void Execute() override;

    TRenderTarget* renderTarget = nullptr;
    float left = 0, top = 0, width = 0, height = 0;
    std::uint32_t color = 0;
    std::uint32_t material = 0;
    std::int32_t shader = 0;
};

class CGuiRadar : public CGuiObject {
    OSSEL_SCRIPT_CLASS(CGuiRadar)

public:
    // Makes the two materials: "textured2DMaterial" from "radar.mtl" for the screen quad and
    // "radarIsland" from "radarIsland.mtl" for the picture. Without a material manager, or without a
    // script file, the radar has no material and draws nothing of its own.
    CGuiRadar();
    // Gives back both materials, both shaders and both textures.
    ~CGuiRadar() override;

    void Render() override;
    void PreRender() override;

    // Script members: an empty name leaves no image and answers true; a name not found is reported and
    // answers false.
    bool SetForegroundTexture(const std::string& name, std::int32_t extraWidth, std::int32_t extraHeight);
    bool SetShineTexture(const std::string& name);

    // Centre and half-size of the shown area in world units.
    static constexpr float kRange = 2000.0f;

    CGuiTexture foreGroundTexture;
    CGuiTexture shineTexture;
    std::int32_t foregroundExtraWidth = 0;
    std::int32_t foregroundExtraHeight = 0;
    std::uint32_t radarMaterial = 0;
    std::int32_t radarShader = 0;
    std::uint32_t islandMaterial = 0;
    std::int32_t islandShader = 0;

private:
    bool hasRadarMaterial_ = false;
    bool hasIslandMaterial_ = false;
    // The terrain outlines PreRender gathers, kept from frame to frame so a steady frame allocates nothing.
    std::vector<CPolygon2D*> landScratch_;
    // Likewise the strip of one polygon, the groups and one group's coordinates for their medians.
    std::vector<TVertexPosCol> stripScratch_;
    std::vector<TRadarGroupView> groupScratch_;
    std::vector<float> xScratch_, yScratch_;
};
