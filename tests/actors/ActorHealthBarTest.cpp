// The health bar of a damaged actor: where its two rectangles go on a 1280 x 720 screen, their colours,
// and when nothing is queued. The test camera projects a world point onto itself, so (0, 0, 0.5) is the
// screen's centre.

#include <gtest/gtest.h>

#include <array>

#include "actors/Actor.h"
#include "game/GameWorldFixture.h"
#include "scene/ObjectNode.h"
#include "support/ScopedValue.h"
#include "support/ScreenCapture.h"

namespace {

using skerrow::test::ScopedValue;
using skerrow::test::ScreenCapture;

// One coloured rectangle as captured, copied into plain fields so the tests compare values rather
// than render commands.
struct TRect {
    D3DCOLOR colour;
    float x, y, w, h;
};

// Keeps the order in which the rectangles were queued; the tests rely on index 0 being the dark
// background and index 1 the inner bar.
std::vector<TRect> Bars(const ScreenCapture& screen) {
    std::vector<TRect> out;
    for (const auto* r : screen.Of<CColoredRectangleRenderCommand>())
        out.push_back({r->colour, r->x, r->y, r->width, r->height});
    return out;
}

// A model root whose box spans min..max in world space (the root's world matrix is the identity).
CSceneNode* BoxModel(const D3DXVECTOR3& min, const D3DXVECTOR3& max) {
    // The caller owns the returned node; one test frees it with DeleteTree before it assigns a
    // replacement model.
    auto* root = new CObjectNode();
    root->box.owner = root;
    // Arguments go maximum corner first, then minimum.
    root->box.SetFromMinMax(max, min);
    root->hasBox = 1;
    return root;
}

// Half health at z 0.5 anchors the bar at the screen centre (640, 360), which every expected
// coordinate below is measured from.
class HealthBar : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        actor = std::make_unique<CActor>("");
        actor->position.z = 0.5f;
        actor->maxHealth = 100.0f;
        actor->health = 50.0f;
    }
    void TearDown() override {
        actor.reset();
        GameWorld::TearDown();
    }
    // A fresh capture per call, so each result holds only the rectangles queued by this one call.
    std::vector<TRect> Queue() {
        ScreenCapture screen(1280, 720);
        actor->QueueHealthBar(0.0f);
        return Bars(screen);
    }
    std::unique_ptr<CActor> actor;
    // Both clocks start at 0 for every test; the heal-timer cases overwrite gameTimeDelta per
    // case, and the player's pulse colour is read at time 0.
    ScopedValue<double> step{ei.gameTimeDelta, 0.0};
    ScopedValue<double> clock{ei.gameTime, 0.0};
};

// Background 22 × 5 centred on (640, 360): x = 640 − 11 = 629, y = 360 − 2.5 = 357.5. The bar sits
// 1 pixel inside it, so it is 3 high and at most 20 wide; half health gives 10.
TEST_F(HealthBar, BackgroundAndBarSitAroundTheProjectedAnchor) {
    const auto bars = Queue();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].colour, 0xFF000000u);
    EXPECT_FLOAT_EQ(bars[0].x, 629.0f);
    EXPECT_FLOAT_EQ(bars[0].y, 357.5f);
    EXPECT_FLOAT_EQ(bars[0].w, 22.0f);
    EXPECT_FLOAT_EQ(bars[0].h, 5.0f);
    EXPECT_EQ(bars[1].colour, 0xFFA0A0A0u);
    EXPECT_FLOAT_EQ(bars[1].x, 630.0f);
    EXPECT_FLOAT_EQ(bars[1].y, 358.5f);
    EXPECT_FLOAT_EQ(bars[1].w, 10.0f);
    EXPECT_FLOAT_EQ(bars[1].h, 3.0f);
}

TEST_F(HealthBar, ColourFollowsTheTeamAndTheFractionStaysInRange) {
    // Gives team 5 a negative relation to team 1, which is what turns the first case's bar
    // reddish.
    game->teamRelation[5][1] = -1;
    struct Case {
        std::int32_t team;
        float health;
        D3DCOLOR bar;
        float width;
    };
    // A team beyond the matrix is no enemy; health above the maximum fills the bar and no more.
    const std::array<Case, 4> cases{
        {{5, 50, 0xFFA06060u, 10}, {99, 50, 0xFFA0A0A0u, 10}, {-3, 50, 0xFFA0A0A0u, 10}, {0, 150, 0xFFA0A0A0u, 20}}};
    // The same actor serves every case, so each case sets both team and health itself. The last
    // case's 150 of 100 health stops at the full inner width of 20.
    for (const Case& c : cases) {
        actor->teamID = c.team;
        actor->health = c.health;
        const auto bars = Queue();
        ASSERT_EQ(bars.size(), 2u) << c.team;
        EXPECT_EQ(bars[1].colour, c.bar) << c.team;
        EXPECT_FLOAT_EQ(bars[1].w, c.width) << c.team;
    }
}

TEST_F(HealthBar, NothingIsQueuedWithoutSomethingToShow) {
    struct Case {
        const char* what;
        float health, maxHealth;
        std::int32_t sizeX;
        bool hidden;
        float z;
    };
    // Every case sets all five fields, so nothing carries over from the case before; each breaks
    // one condition that the fixture's defaults otherwise meet.
    const std::array<Case, 7> cases{{{"no health", 0, 100, 22, false, 0.5f},
                                     {"negative health", -5, 100, 22, false, 0.5f},
                                     {"no maximum", 50, 0, 22, false, 0.5f},
                                     {"negative maximum", 50, -10, 22, false, 0.5f},
                                     {"hidden", 50, 100, 22, true, 0.5f},
                                     {"bar narrower than a pixel", 50, 100, 0, false, 0.5f},
                                     {"anchor behind the camera", 50, 100, 22, false, -0.5f}}};
    for (const Case& c : cases) {
        actor->health = c.health;
        actor->maxHealth = c.maxHealth;
        actor->healthBarSizeX = c.sizeX;
        actor->hideHealthBar = c.hidden;
        actor->position.z = c.z;
        EXPECT_TRUE(Queue().empty()) << c.what;
    }
}

// The player's bar is 40 pixels lower: 357.5 + 40 = 397.5.
TEST_F(HealthBar, ThePlayerSitsLowerAndPulsesRedWhenLow) {
    actor->gameClassName = "player";
    auto bars = Queue();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].y, 397.5f);
    EXPECT_EQ(bars[1].colour, 0xFFA0A0A0u);
    // 20 of 100 counts as low; 0.7 × 255 = 178.5 appears as 0xB3 (179) in the red channel.
    actor->health = 20.0f;
    bars = Queue();
    ASSERT_EQ(bars.size(), 2u);
    // Brightness 0.7 at time 0.
    EXPECT_EQ(bars[1].colour, 0xFFB30000u);
    // The name must match exactly.
    actor->gameClassName = "Player";
    // With a capitalised name the bar is back at the ordinary height.
    EXPECT_FLOAT_EQ(Queue().at(0).y, 357.5f);
}

// The boss bar is 60 × 10 and drops 40 pixels: 360 − 5 + 40 = 395.
TEST_F(HealthBar, ABossGetsTheLargeBarAndSitsLowerOnlyWithoutAHealthSocket) {
    actor->isBoss = true;
    auto bars = Queue();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].w, 60.0f);
    EXPECT_FLOAT_EQ(bars[0].h, 10.0f);
    EXPECT_FLOAT_EQ(bars[0].y, 360.0f - 5.0f + 40.0f);

    // The socket is the anchor: a quarter of the screen up from the centre.
    actor->model = BoxModel({-0.9f, -0.9f, 0.4f}, {0.9f, 0.9f, 0.6f});
    // The socket hangs under the model, and its world matrix is set directly; the anchor at (640,
    // 180) puts the bar 30 left and 5 up from it, with no 40-pixel drop.
    auto* socket = new CObjectNode();
    actor->model->AddChild(socket);
    D3DXMatrixTranslation(&socket->world, 0.0f, 0.5f, 0.5f);
    actor->healthSocket = socket;
    bars = Queue();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].x, 640.0f - 30.0f);
    EXPECT_FLOAT_EQ(bars[0].y, 180.0f - 5.0f);

    // Other sizes are kept.
    actor->healthBarSizeX = 30;
    actor->healthBarSizeY = 7;
    bars = Queue();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].w, 30.0f);
    EXPECT_FLOAT_EQ(bars[0].h, 7.0f);
}

TEST_F(HealthBar, AModelBoxPlacesTheBarWithinItsScreenBox) {
    actor->model = BoxModel({-0.5f, -0.5f, 0.4f}, {0.5f, 0.5f, 0.6f});
    // Position 0, 0 anchors the bar at the screen box's top-left corner, so the bar is centred
    // there: 320 − 11, 180 − 2.5.
    actor->healthBarPosX = 0.0f;
    actor->healthBarPosY = 0.0f;
    auto bars = Queue();
    ASSERT_EQ(bars.size(), 2u);
    // The box's top-left corner on screen is (320, 180).
    EXPECT_FLOAT_EQ(bars[0].x, 320.0f - 11.0f);
    EXPECT_FLOAT_EQ(bars[0].y, 180.0f - 2.5f);

    // One corner behind the camera: no bar, though the centre is in front.
    actor->model->DeleteTree();
    actor->model = BoxModel({-0.5f, -0.5f, -0.1f}, {0.5f, 0.5f, 0.6f});
    EXPECT_TRUE(Queue().empty());
}

// Each queue takes gameTimeDelta off healTimer and stops at 0. A step of 0 leaves the timer as
// set, so the colour is read at exactly that value; 0.1 − 0.5 stops at 0 and gives black.
TEST_F(HealthBar, AHealedActorsBackgroundFlashesGreenAsTheTimerRunsDown) {
    struct Case {
        float timer, step;
        D3DCOLOR background;
        float left;
    };
    const std::array<Case, 5> cases{{{0.8f, 0.05f, 0xFF000000u, 0.75f},
                                     {0.5625f, 0.0f, 0xFF40FF40u, 0.5625f},
                                     {0.6562f, 0.0f, 0xFF208020u, 0.6562f},
                                     {0.01f, 0.0f, 0xFF010501u, 0.01f},
                                     {0.1f, 0.5f, 0xFF000000u, 0.0f}}};
    for (const Case& c : cases) {
        actor->healTimer = c.timer;
        ei.gameTimeDelta = c.step;
        const auto bars = Queue();
        ASSERT_EQ(bars.size(), 2u) << c.timer;
        EXPECT_EQ(bars[0].colour, c.background) << c.timer;
        EXPECT_FLOAT_EQ(actor->healTimer, c.left) << c.timer;
    }
}

}  // namespace
