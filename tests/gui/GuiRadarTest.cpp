// The radar through a game view double: what the frame's strip holds (land, ships, the player's
// arrowhead), the group blips, the room check of a block, and the two commands as the device sees them.

#include "gui/GuiRadar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "GuiFixture.h"
#include "core/RenderThread.h"
#include "gui/GuiGameView.h"
#include "render/ShadeCreator.h"
#include "render/TextureManager.h"
#include "scene/Polygon2D.h"

namespace {

using guitest::GuiTest;

// An entry of the game double. `view` is what visitors receive. `shapes` is what
// `ForEachShapePolygon` yields for it. `stamp` is the storage the view's `radarStamp` points at.
// The two class names are copied into the view on every visit.
struct Object {
    TRadarObjectView view;
    std::vector<std::vector<D3DXVECTOR2>> shapes;
    // Kept in the Object rather than in the view, so that `radarStamp` points at storage that
    // lasts as long as the entry. It starts at 0 for every new Ship or Island.
    std::int32_t stamp = 0;
    std::string nativeClass, gameClass;
};

// A game of a few objects around the origin, all within every walk.
struct RadarGameView : IGuiGameView {
    std::string GetMissionLoadingTip() override { return {}; }
    bool IsSkippingCutscene() override { return false; }
    D3DXVECTOR2 GetCameraFocus() override { return focus; }
    TRenderTarget* GetRadarRenderTarget() override { return target; }
    CTerrainCollision* GetTerrainCollision() override { return nullptr; }
    // The centre and range arguments are ignored. Every entry of `objects` is visited on every
    // walk, so what a picture shows depends only on what the radar itself filters out.
    void WalkGrid(float, float, float, CCallbackRef<void(TRadarObjectView&)> visit) override {
        for (Object& o : objects) visit(Prepared(o));
    }
    // Matches the object by address: the `object` pointer that `Prepared` stored in the view. Each
    // shape becomes a closed polygon, with every vertex given 0 as its second argument.
    void ForEachShapePolygon(const void* object, CCallbackRef<void(const CPolygon2D&)> visit) override {
        for (Object& o : objects) {
            if (&o != object) continue;
            for (const auto& shape : o.shapes) {
                CPolygon2D polygon;
                for (const D3DXVECTOR2& v : shape) polygon.AddVertex(v, 0);
                polygon.Close();
                visit(polygon);
            }
        }
    }
    void ForEachPlayer(CCallbackRef<void(TRadarObjectView&)> visit) override {
        for (Object& o : players) visit(Prepared(o));
    }
    // The int argument is ignored. The test's groups are copied out, and the answer is false only
    // when there are none.
    bool CollectRadarGroups(std::int32_t, std::vector<TRadarGroupView>& out) override {
        out = groups;
        return !groups.empty();
    }

    // Re-points the view at its own Object on every visit, because assigning `objects` or
    // `players` moves entries to new addresses between pictures. A pointer set once would then
    // dangle. The class names are copied in again for the same reason.
    TRadarObjectView& Prepared(Object& o) {
        o.view.radarStamp = &o.stamp;
        o.view.object = &o;
        o.view.nativeClass = o.nativeClass;
        o.view.gameClass = o.gameClass;
        return o.view;
    }

    D3DXVECTOR2 focus{0, 0};
    TRenderTarget* target = nullptr;
    std::vector<Object> objects;
    std::vector<Object> players;
    std::vector<TRadarGroupView> groups;
};

// A visible ship at (x, y) whose heading is the model rotation. `relation` is -1 for the red
// enemy, 1 for the blue ally and 0 for a neutral, as the tests use them. A colour of 0 leaves the
// relation's colour in place, and any other value replaces it.
Object Ship(float x, float y, std::int32_t relation, std::uint32_t colour = 0, float heading = 0) {
    Object o;
    o.view.typeCode = 3;
    o.view.position = {x, y, 0};
    o.view.modelRotation = heading;
    o.view.radarColor = colour;
    o.view.visibleOnRadar = true;
    o.view.teamRelation = relation;
    o.nativeClass = "cactor";
    o.gameClass = "boat";
    return o;
}

// A land object of type 8 with height layer 2 and radius 100. Setting the layer to 4, as the
// island test does, makes it no longer count as land.
Object Island(std::vector<std::vector<D3DXVECTOR2>> shapes) {
    Object o;
    o.view.typeCode = 8;
    o.view.heightLayer = 2;
    o.view.radius = 100;
    o.shapes = std::move(shapes);
    return o;
}

// Corners run (x,y), (x+size,y), (x+size,y+size), (x,y+size). This order is A0..A3 in the island
// test's expected strip.
std::vector<D3DXVECTOR2> Square(float x, float y, float size) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

class GuiRadarTest : public GuiTest {
protected:
    // Rebuilds the engine over freshly written material and shader files, so that the radar's two
    // materials exist. A 512×512 render target is registered as the picture's target. Recording
    // starts last, so the commands PreRender pushes are read back from `sink`.
    void SetUp() override {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;
        // An engine over the data folder, so that the radar's materials and shaders are made for real.
        Write("default0.mtl", "");
        Write("radar.mtl", "shader = \"screen\"\ndefine = TEXTURED 1\n");
        Write("radarIsland.mtl", "shader = \"screen\"\n");
        Write("screen.fx", "float4 vsMain() : POSITION { return 0; }\nfloat4 psMain() : COLOR { return 0; }\n");
        // The old engine goes before the shade creator is replaced and the new engine is built
        // over the same loader and device.
        engine.reset();
        shadeCreator = new CRkShadeCreator;
        engine = std::make_unique<CEngine3D>(loader.get(), device, d3d);
        ASSERT_NE(gMaterialManager, nullptr);
        target = new TRenderTarget;
        target->width = 512.0f;
        target->height = 512.0f;
        target->format = D3DFMT_A8R8G8B8;
        ASSERT_EQ(target->Create(), D3D_OK);
        target->owned = true;
        RegisterLocalTexture(target);
        game.target = target;
        SetGuiGameView(&game);
        radar = std::make_unique<CGuiRadar>();
        // Both materials resolved from the files written above. Every test compares commands
        // against these ids.
        ASSERT_NE(radar->islandMaterial, 0u);
        ASSERT_NE(radar->radarMaterial, 0u);
        // At (100, 50) with a 256-pixel side. The faint-radar test expects the drawn quad at 99.5,
        // 49.5 with width 256.
        radar->SetPositionInPixels(100, 50);
        radar->SetSizeInPixels(256, 256);
        Record();
    }
    void TearDown() override {
        radar.reset();
        SetGuiGameView(nullptr);
        ReleaseTexture(target);
        GuiTest::TearDown();
    }

    // The picture command of one PreRender, or null when none was queued.
    CRadarRenderCommand* Picture() {
        // Cleared first, so the front command found is the one this PreRender queued. Clearing
        // also deletes the commands of earlier calls, and with them their hold on the ring's
        // blocks.
        sink.Clear();
        radar->PreRender();
        auto found = sink.Of<CRadarRenderCommand>();
        return found.empty() ? nullptr : found.front();
    }
    static std::vector<TVertexPosCol> Strip(const CRadarRenderCommand& c) {
        // A strip of n triangles has n + 2 vertices. Joins made of repeated vertices count as
        // triangles too.
        return {c.vertices, c.vertices + c.triangleCount + 2};
    }

    TRenderTarget* target = nullptr;
    RadarGameView game;
    std::unique_ptr<CGuiRadar> radar;
};

TEST_F(GuiRadarTest, AnEnemyIsARedTriangleAlongItsHeadingAndAnAllyBlue) {
    game.objects = {Ship(1000, 0, -1)};
    CRadarRenderCommand* c = Picture();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->renderTarget, target);
    EXPECT_EQ(c->material, radar->islandMaterial);
    const auto v = Strip(*c);
    ASSERT_EQ(v.size(), 4u);
    // 2000 world units map to 256 pixels from the centre at 256. x = 1000 lands at 384. The tip is
    // 9 pixels ahead along heading 0 (393), and the base is 6 behind (378) at ±4.5 in y.
    const float expected[3][2] = {{393, 256}, {378, 260.5f}, {378, 251.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-3f) << i;
        EXPECT_EQ(v[i].colour, 0xFFFF0000u);
    }

    // Allies are blue, neutrals and hidden ships absent, a set colour wins, a squadron is larger.
    Object neutral = Ship(0, 0, 0), hidden = Ship(0, 0, -1);
    hidden.view.visibleOnRadar = false;
    Object squadron = Ship(0, 0, 1, 0xFF00FF00u);
    squadron.gameClass = "SquadronFighters";
    // Neutral and hidden ships add nothing. The ally's 4 vertices plus the squadron's make 9.
    game.objects = {Ship(0, 0, 1), neutral, hidden, squadron};
    c = Picture();
    ASSERT_NE(c, nullptr);
    const auto w = Strip(*c);
    ASSERT_EQ(w.size(), 9u);  // two triangles, joined
    EXPECT_EQ(w[0].colour, 0xFF8080FFu);
    EXPECT_EQ(w[5].colour, 0xFF00FF00u);
    // Both ships sit at the centre. The squadron's tip is the ship's 9 pixels scaled by 1.3, so
    // 256 + 11.7.
    EXPECT_NEAR(w[5].x, 256 + 9 * 1.3f, 1e-3f);
}

TEST_F(GuiRadarTest, IslandsAreJoinedGreyStripsOfAlphaZeroAndAPlayerOnlyItsArrowhead) {
    game.objects = {Island({Square(-100, -100, 50)}), Island({Square(100, 100, 50)})};
    CRadarRenderCommand* c = Picture();
    ASSERT_NE(c, nullptr);
    const auto v = Strip(*c);
    // Each quad is zig-zagged as 0, 3, 1, 2 with its last vertex repeated. Every quad after the
    // first also repeats its first vertex. Two quads therefore give 5 + 6 = 11 vertices and 9
    // triangles.
    ASSERT_EQ(v.size(), 11u);
    EXPECT_EQ(c->triangleCount, 9);
    // A0, A3, A1, A2, A2, B0, B0, B3, B1, B2, B2
    const auto at = [](float x, float y) { return D3DXVECTOR2(256 + 256 * x / 2000, 256 - 256 * y / 2000); };
    const D3DXVECTOR2 expected[] = {at(-100, -100), at(-100, -50), at(-50, -100), at(-50, -50),
                                    at(-50, -50),   at(100, 100),  at(100, 100),  at(100, 150),
                                    at(150, 100),   at(150, 150),  at(150, 150)};
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(v[i].x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(v[i].y, expected[i].y, 1e-3f) << i;
        EXPECT_EQ(v[i].colour, 0x00303030u) << i;
    }
    // An island without a colour and without the land bit is not land.
    game.objects[0].view.heightLayer = 4;
    c = Picture();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Strip(*c).size(), 5u);

    // The player is in the grid too, as an allied actor of class "cplayer": only its arrowhead shows.
    Object player = Ship(0, 0, 1);
    player.nativeClass = "cplayer";
    game.objects = {player};
    game.players = {player};
    c = Picture();
    ASSERT_NE(c, nullptr);
    const auto p = Strip(*c);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].colour, 0xFFFFFFFFu);
    // The arrowhead's tip is 14.4 pixels ahead along heading 0. The ally triangle this actor would
    // otherwise get in the grid is not drawn.
    EXPECT_NEAR(p[0].x, 256 + 14.4f, 1e-3f);
    EXPECT_NEAR(p[0].y, 256, 1e-3f);

    // Nothing near: no picture this frame.
    game.objects.clear();
    game.players.clear();
    EXPECT_EQ(Picture(), nullptr);
}

TEST_F(GuiRadarTest, LandBeyondABlockIsLeftOutWholeWithOneReport) {
    // 7000 vertices of land: 1750 quads of four, five with the joins.
    std::vector<std::vector<D3DXVECTOR2>> shapes;
    // 1750 quads of 4 vertices each. Joined, they would need 1750 × 6 − 1 = 10499 vertices, more
    // than one block. Positions repeat every 40 quads and only the count matters.
    for (int i = 0; i < 1750; ++i) shapes.push_back(Square(static_cast<float>(i % 40) * 10, 0, 5));
    game.objects = {Island(shapes)};
    CLogCapture log;
    CRadarRenderCommand* c = Picture();
    ASSERT_NE(c, nullptr);
    const std::int32_t count = c->triangleCount + 2;
    EXPECT_LE(count, CRadarVertexRing::kBlockVertices);
    // Whole quads only: 4 + 1 for the first, 4 + 2 for every other.
    EXPECT_EQ((count - 5) % 6, 0);
    std::size_t reports = 0;
    for (const std::string& text : log.Texts())
        if (text.find("Expression 'vertexCount<=6000'") == 0) ++reports;
    EXPECT_EQ(reports, 1u) << log.Joined();
}

TEST_F(GuiRadarTest, ABlockStaysWithItsCommandUntilTheCommandIsDeleted) {
    game.objects = {Ship(1000, 0, -1)};
    // The ring is shared by every radar, hence one reference taken before the pictures.
    CRadarVertexRing& ring = RadarVertexRing();
    // Twenty-five pictures whose commands all still wait: more than the ring's ten blocks.
    std::set<const TVertexPosCol*> blocks;
    // The sink is not cleared in between, so all 25 commands stay alive and each must hold a block
    // of its own.
    for (int frame = 0; frame < 25; ++frame) radar->PreRender();
    for (CRadarRenderCommand* c : sink.Of<CRadarRenderCommand>()) blocks.insert(c->vertices);
    EXPECT_EQ(blocks.size(), 25u);
    const std::size_t grown = ring.BlockCount();
    EXPECT_GE(grown, 25u);

    // Once they are gone their blocks serve again, and the ring stays as it is.
    sink.Clear();
    // Each Picture clears the sink first, so at most one command is alive at a time. Every block
    // it gets must be one of the 25 already made.
    for (int frame = 0; frame < 40; ++frame) {
        CRadarRenderCommand* c = Picture();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(blocks.count(c->vertices), 1u);
    }
    EXPECT_EQ(ring.BlockCount(), grown);
}

// Executes pushed commands in order on a thread of its own, the render thread while it lives, at most
// two frames behind the main thread as the application's queue keeps it.
class RadarRenderThread final : public IRenderCommandSink {
public:
    // Queued after a frame's commands. Its execution on the render thread marks that frame as
    // done.
    struct FrameEnd : CRenderCommand {
        explicit FrameEnd(RadarRenderThread& thread_) : thread(thread_) {}
        void Execute() override { thread.FrameDone(); }
        RadarRenderThread& thread;
    };

    // Waits until the thread has published its id, so `gRenderThreadID` is valid before this
    // object becomes the command sink. The sink it replaces is kept for the destructor.
    RadarRenderThread() {
        thread_ = std::thread([this] { Run(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return threadId_ != 0; });
        gRenderThreadID = threadId_;
        previous_ = SetRenderCommandSink(this);
    }
    // Run returns only once the queue is empty, so every pushed command is executed before the
    // join returns and the previous sink is put back.
    ~RadarRenderThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
        SetRenderCommandSink(previous_);
        gRenderThreadID = 0;
    }

    void Push(std::unique_ptr<CRenderCommand> command) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(command));
        }
        changed_.notify_all();
    }
    // Ends the main thread's frame `frame` (from 0) and waits until the render thread is done with
    // frame - 2.
    void EndFrame(int frame) {
        Push(std::make_unique<FrameEnd>(*this));
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return framesDone_ >= frame - 1; });
    }
    int Executed() {
        std::lock_guard lock(mutex_);
        return executed_;
    }

private:
    void FrameDone() {
        {
            std::lock_guard lock(mutex_);
            ++framesDone_;
        }
        changed_.notify_all();
    }
    // Takes one command at a time under the lock and executes it outside the lock, so the main
    // thread can keep pushing meanwhile.
    void Run() {
        {
            std::lock_guard lock(mutex_);
            threadId_ = GetCurrentThreadId();
        }
        changed_.notify_all();
        for (;;) {
            std::unique_ptr<CRenderCommand> command;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                // Reached only when stopping with nothing left, because the wait wakes on either
                // condition.
                if (queue_.empty()) return;
                command = std::move(queue_.front());
                queue_.pop_front();
            }
            // Only radar pictures are checked and counted. FrameEnd and any other command are
            // simply executed.
            if (auto* picture = dynamic_cast<CRadarRenderCommand*>(command.get())) {
                // What the draw reads of the block, checked as well: the strip of one ship.
                float sum = 0.0f;
                // The ships in this test map to pixel x values of 384 and 192, both within the 512
                // target, so a sum that is not positive means the block no longer holds this
                // command's strip. A NaN sum fails the check as well. Abort is used because a
                // gtest expectation on this thread would not stop the test.
                for (std::int32_t i = 0; i < picture->triangleCount + 2; ++i) sum += picture->vertices[i].x;
                if (!(sum > 0.0f)) std::abort();
                std::lock_guard lock(mutex_);
                ++executed_;
            }
            command->Execute();
            command.reset();
        }
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<CRenderCommand>> queue_;
    std::uint32_t threadId_ = 0;
    bool stop_ = false;
    int framesDone_ = 0;
    int executed_ = 0;
    IRenderCommandSink* previous_ = nullptr;
};

TEST_F(GuiRadarTest, SixRadarsAFrameNeverWriteABlockTheRenderThreadMayStillRead) {
    // An enemy and an ally, so every picture's strip is two joined triangles with positive x
    // throughout.
    game.objects = {Ship(1000, 0, -1), Ship(-500, 300, 1)};
    std::vector<std::unique_ptr<CGuiRadar>> radars;
    for (int i = 0; i < 6; ++i) radars.push_back(std::make_unique<CGuiRadar>());
    // Recording stops so that pushed commands go to the render thread installed below.
    StopRecording();
    constexpr int kFrames = 300;
    {
        RadarRenderThread renderThread;
        for (int frame = 0; frame < kFrames; ++frame) {
            for (auto& r : radars) r->PreRender();
            renderThread.EndFrame(frame);
        }
        // Pushes one more FrameEnd and waits for 300 done. All 300 FrameEnds have then run, and
        // with them every radar command queued before them.
        renderThread.EndFrame(kFrames + 1);
        EXPECT_EQ(renderThread.Executed(), 6 * kFrames);
    }
    radars.clear();
}

TEST_F(GuiRadarTest, GroupsBlipAtTheirMedianAndDistantOnesOnTheRim) {
    game.objects = {Ship(1000, 0, -1)};
    TRadarGroupView near, far;
    // The median x of 0, 100 and 1000 is 100, which maps to 256 + 12.8 = 268.8. The far group at
    // 5000 lies past the range and is drawn on the rim at 217.6 pixels, 0.85 of 256.
    near.positions = {{0, 0}, {100, 0}, {1000, 0}};
    near.color = 0xFFFFFFFFu;
    far.positions = {{5000, 0}};
    far.color = 0xFF00FF00u;
    game.groups = {near, far};
    // Game time drives the blip's alpha. Render time, set below, drives the circles.
    ei.gameTime = 0.0;
    CRadarRenderCommand* c = Picture();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->blips.size(), 2u);
    EXPECT_NEAR(c->blips[0].x, 268.8f, 1e-3f);
    EXPECT_NEAR(c->blips[0].y, 256.0f, 1e-3f);
    EXPECT_NEAR(c->blips[0].a, 0.5f, 1e-5f);  // sin(0) pulses half way
    EXPECT_NEAR(c->blips[1].x - 256.0f, 217.6f, 1e-3f);
    EXPECT_EQ(c->blips[1].g, 1.0f);
    EXPECT_EQ(c->blips[1].r, 0.0f);

    // The picture's circles at engine time pi/4, where the pulse is 0.
    control->ClearLog();
    ei.renderTime = 3.14159265 / 4.0;
    // Executed by hand while the sink still owns the command. Only line strips are kept, with each
    // circle's offset from the blip taken at its first vertex.
    c->Execute();
    std::vector<std::pair<UINT, float>> circles;
    for (const D3DCallRecord& r : control->Log()) {
        if (r.call != D3DCall::DrawPrimitiveUP || r.draw.type != D3DPT_LINESTRIP) continue;
        const auto v = Vertices<TVertexPosCol>(r);
        circles.emplace_back(r.draw.primitiveCount, v[0].x - c->blips[0].x);
    }
    ASSERT_EQ(circles.size(), 4u);
    EXPECT_EQ(circles[0].first, 12u);
    EXPECT_NEAR(circles[0].second, 16.0f, 1e-3f);
    EXPECT_EQ(circles[1].first, 10u);
    EXPECT_NEAR(circles[1].second, 8.0f, 1e-3f);
    // Put back, because `ei` outlives the test.
    ei.renderTime = 0;
}

// Coordinates of every kind of group, each against the middle of the sorted values: the sort the blip once
// took (plain order) wherever every value is a number, and bit for bit the sort in the median's own order
// (not-a-number last, -0 before +0). Odd and even counts, equal values (one value throughout, two values,
// zeros of both signs), values already in order or reversed, infinities, and values that are not numbers.
TEST(RadarMedian, TheMedianIsTheMiddleOfTheSortedValues) {
    // A fixed seed, so every run draws the same values.
    std::mt19937 random(89);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto pick = [&](std::initializer_list<float> from) {
        return *(from.begin() + static_cast<std::ptrdiff_t>(random() % from.size()));
    };
    struct Kind {
        const char* what;
        std::function<float(std::size_t i, std::size_t n)> value;
    };
    std::uniform_real_distribution<float> spread(-3000.0f, 3000.0f);
    const Kind kinds[] = {
        {"scattered", [&](std::size_t, std::size_t) { return spread(random); }},
        {"one value", [&](std::size_t, std::size_t) { return 7.5f; }},
        {"two values",
         [&](std::size_t, std::size_t) {
             return pick({-2.0f, 9.0f});
         }},
        {"zeros of both signs",
         [&](std::size_t, std::size_t) {
             return pick({0.0f, -0.0f, 0.0f, -0.0f, 1.0f});
         }},
        {"ascending", [&](std::size_t i, std::size_t) { return static_cast<float>(i) * 0.5f; }},
        {"descending", [&](std::size_t i, std::size_t n) { return static_cast<float>(n - i); }},
        {"few distinct", [&](std::size_t, std::size_t) { return static_cast<float>(random() % 4); }},
        {"infinities",
         [&](std::size_t, std::size_t) {
             return random() % 3 == 0 ? pick({inf, -inf}) : spread(random);
         }},
        {"not numbers", [&](std::size_t, std::size_t) { return random() % 3 == 0 ? nan : spread(random); }},
        {"mostly not numbers", [&](std::size_t, std::size_t) { return random() % 4 != 0 ? nan : spread(random); }},
    };
    // Strict order with NaN after every number and -0 before +0, matching the order RadarMedian is
    // compared against.
    const auto order = [](float a, float b) {
        if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
        return a < b || (a == b && std::signbit(a) && !std::signbit(b));
    };
    const auto middle = [](const std::vector<float>& sorted) {
        const std::size_t n = sorted.size();
        // Odd counts take the middle value. Even counts average the two middle values: 1, 2, 3, 4
        // gives (2 + 3) × 0.5 = 2.5.
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) * 0.5f;
    };
    // Compared by bits, so that -0 and +0 are told apart.
    const auto bits = [](float v) {
        std::uint32_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        for (const std::size_t n : {1u, 2u, 3u, 4u, 5u, 8u, 17u, 64u, 65u, 1000u, 1001u}) {
            for (int round = 0; round < 4; ++round) {
                std::vector<float> values(n);
                for (std::size_t i = 0; i < n; ++i) values[i] = kind.value(i, n);
                std::vector<float> ordered = values;
                std::sort(ordered.begin(), ordered.end(), order);
                const float expected = middle(ordered);
                std::vector<float> work = values;
                const float got = RadarMedian(work);
                // Any NaN is accepted where NaN is expected, since NaN bit patterns may differ.
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(got)) << n;
                else
                    EXPECT_EQ(bits(got), bits(expected)) << n << ": " << got << " for " << expected;
                // The values are only reordered.
                std::sort(work.begin(), work.end(), order);
                EXPECT_TRUE(std::equal(work.begin(), work.end(), ordered.begin(), ordered.end(),
                                       [&](float a, float b) { return bits(a) == bits(b); }));
                // Plain `<` leaves -0 and +0 unordered against each other. `EXPECT_EQ` on floats
                // treats them as equal, so this check holds whichever zero comes first.
                if (std::none_of(values.begin(), values.end(), [](float v) { return std::isnan(v); })) {
                    std::sort(values.begin(), values.end());
                    EXPECT_EQ(got, middle(values)) << n;
                }
            }
        }
    }
    std::vector<float> none;
    // An empty input gives 0.
    EXPECT_EQ(RadarMedian(none), 0.0f);
}

TEST_F(GuiRadarTest, ThePictureIsRenderedEvenWhenTheRadarIsTooFaintToShow) {
    game.objects = {Ship(1000, 0, -1)};
    // Drawn alpha 0.003: at the visible limit, so not shown.
    radar->color = 0xFFFFFFFFu;
    // Alpha 0.003 is below what the radar draws. The picture is still queued, but no quad shows
    // it.
    radar->finalColor = {1, 1, 1, 0.003f};
    sink.Clear();
    radar->Render();
    EXPECT_EQ(sink.Of<CRadarRenderCommand>().size(), 1u);
    EXPECT_TRUE(sink.Of<CRenderRadarTextureRenderCommand>().empty());

    radar->color = 0xFFFFFFFFu;
    radar->finalColor = {1, 1, 1, 0.5f};
    sink.Clear();
    radar->Render();
    auto quads = sink.Of<CRenderRadarTextureRenderCommand>();
    ASSERT_EQ(quads.size(), 1u);
    CRenderRadarTextureRenderCommand* quad = quads.front();
    EXPECT_FLOAT_EQ(quad->left, 99.5f);
    EXPECT_FLOAT_EQ(quad->top, 49.5f);
    EXPECT_EQ(quad->width, 256.0f);
    // 0.5 × 255 = 127.5, stored as 0x80.
    EXPECT_EQ(quad->color, 0x80FFFFFFu);

    control->ClearLog();
    quad->Execute();
    std::vector<std::string> addressing;
    bool sawConstant = false;
    for (const D3DCallRecord& r : control->Log()) {
        if (r.call == D3DCall::SetVertexShaderConstantF && r.index == 0) {
            ASSERT_GE(r.floats.size(), 4u);
            // Screen mapping for 1280×720 with y flipped: x' = 2x/1280 − 1, y' = 1 − 2y/720.
            EXPECT_FLOAT_EQ(r.floats[0], 2.0f / 1280.0f);
            EXPECT_FLOAT_EQ(r.floats[1], -2.0f / 720.0f);
            EXPECT_EQ(r.floats[2], -1.0f);
            EXPECT_EQ(r.floats[3], 1.0f);
            sawConstant = true;
        }
        if (r.call == D3DCall::SetSamplerState && r.state == D3DSAMP_ADDRESSU)
            addressing.push_back(r.value == D3DTADDRESS_CLAMP ? "clamp" : "wrap");
        if (r.call == D3DCall::DrawPrimitiveUP) {
            const auto v = Vertices<TVertexPosTex>(r);
            ASSERT_EQ(v.size(), 4u);
            // The first vertex is the bottom-right corner, with texture coordinates (1, 1) at x =
            // 99.5 + 256.
            EXPECT_EQ(v[0].u, 1.0f);
            EXPECT_EQ(v[0].v, 1.0f);
            EXPECT_FLOAT_EQ(v[0].x, 99.5f + 256.0f);
            EXPECT_EQ(r.draw.textures[0], target->texture.Get());
        }
    }
    EXPECT_TRUE(sawConstant);
    EXPECT_EQ(addressing, (std::vector<std::string>{"clamp", "wrap"}));
}

TEST_F(GuiRadarTest, AMissingImageIsReportedAndAnsweredFalse) {
    WriteImage("radar_fg", 8, 8);
    // An 8×8 image exists under this name. The extra height is stored as given.
    EXPECT_TRUE(radar->SetForegroundTexture("radar_fg", 10, 20));
    EXPECT_EQ(radar->foregroundExtraHeight, 20);
    // An empty name is accepted as no shine.
    EXPECT_TRUE(radar->SetShineTexture(""));
    CLogCapture log;
    EXPECT_FALSE(radar->SetShineTexture("no_such_shine"));
    EXPECT_NE(log.Joined().find("ERROR: can not find texture for GUI: no_such_shine"), std::string::npos)
        << log.Joined();
    // The failed load leaves the shine texture empty without touching the foreground texture.
    EXPECT_FALSE(radar->shineTexture);
    EXPECT_TRUE(radar->foreGroundTexture);
}

}  // namespace
