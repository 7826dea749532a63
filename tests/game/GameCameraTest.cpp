// The game camera: following the players, blending to one object and back, the shake, the cutscene
// camera's jump, blend and exported camera, and the sea points under the screen.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "actors/GameObjects.h"
#include "actors/Player.h"
#include "game/GameWorldFixture.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

namespace {

using gametest::GameWorld;

constexpr float kNear = 0.01f;

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = kNear) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class GameCamera : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        savedStep = ei.gameTimeDelta;
        ei.gameTimeDelta = 1.0 / 60.0;
    }
    void TearDown() override {
        ei.mainCamera = nullptr;
        ei.gameTimeDelta = savedStep;
        GameWorld::TearDown();
    }

    // A ship of the game at (x, y) in the player slot.
    CActor* Player(std::int32_t slot, float x, float y) {
        auto* ship = new CActorSimple("");
        game->AddActor(ship);
        ship->SetPosition(x, y);
        game->SetPlayer(slot, ship);
        return ship;
    }
    CActor* Ship(float x, float y) {
        auto* ship = new CActorSimple("");
        game->AddActor(ship);
        ship->SetPosition(x, y);
        return ship;
    }
    void Frames(int count, double step) {
        ei.gameTimeDelta = step;
        for (int i = 0; i < count; ++i) game->UpdateCamera();
    }

    double savedStep = 0.0;
};

TEST_F(GameCamera, TheFollowCameraLooksDownAtItsAngleAndFindsTheSeaUnderTheScreen) {
    Player(0, 0, 0);
    game->SetCameraParameters(1.0f, 1000.0f);
    game->UpdateCamera();
    ExpectNear(game->cameraFocus, D3DXVECTOR3(0, 0, 0));
    ExpectNear(game->camera.eye - game->cameraFocus, D3DXVECTOR3(0, -540.30f, 841.47f));
    ExpectNear(game->cameraEyePoint - game->cameraFocus, D3DXVECTOR3(0, -540.30f, 841.47f));
    EXPECT_EQ(ei.mainCamera, &game->camera);
    // The screen's centre lies on the focus; the right corners to its right, the bottom one nearer.
    ExpectNear(*game->screenCenter, game->cameraFocus, 0.5f);
    EXPECT_GT(game->screenCornerBottomRight->x, 0.0f);
    EXPECT_GT(game->screenCornerTopRight->x, game->screenCornerBottomRight->x);
    EXPECT_LT(game->screenCornerBottomRight->y, 0.0f);
    EXPECT_GT(game->screenCornerTopRight->y, 0.0f);
    EXPECT_NEAR(game->screenCornerTopRight->z, 0.0f, kNear);
}

TEST_F(GameCamera, TheFocusGlidesAfterThePlayersAndNeverPastThem) {
    CActor* ship = Player(0, 0, 0);
    game->UpdateCamera();
    ship->SetPosition(300, 0);
    struct Row {
        double step;
        float expectedX;
        const char* why;
    };
    const Row rows[] = {
        {0.001, 0.0f, "a frame of 1 ms keeps the focus"},
        {1.0 / 60.0, 100.0f, "a third of the way at 1/60 s"},
        // 1 / (180 * 0.003) is above 1: the focus stops at the ship instead of overshooting.
        {0.003, 300.0f, "a short frame reaches the ship"},
    };
    for (const Row& row : rows) {
        Frames(1, row.step);
        EXPECT_NEAR(game->cameraFocus.x, row.expectedX, 0.05f) << row.why;
    }
}

TEST_F(GameCamera, SeveralPlayersKeepTheEyePointCloseAndEmptySlotsDoNotCount) {
    Player(0, -2000, 0);
    Player(1, 2000, 0);
    game->SetCameraParameters(1.0f, 2000.0f);
    Frames(1, 1.0 / 60.0);
    ExpectNear(game->cameraFocus, D3DXVECTOR3(0, 0, 0));
    const float c = std::cos(1.0f), s = std::sin(1.0f);
    ExpectNear(game->cameraEyePoint - game->cameraFocus, D3DXVECTOR3(0, -c * 1150.0f, s * 1150.0f));
    ExpectNear(game->camera.eye - game->cameraFocus, D3DXVECTOR3(0, -c * 2000.0f, s * 2000.0f));

    // Slots 0 and 1 emptied; a lone player in slot 2 of three is the whole mean.
    game->SetPlayer(0, nullptr);
    game->SetPlayer(0, nullptr);
    Player(2, 600, 0);
    ASSERT_EQ(game->numPlayers, 3);
    Frames(200, 1.0 / 60.0);
    ExpectNear(game->cameraFocus, D3DXVECTOR3(600, 0, 0), 1.0f);
    ExpectNear(game->cameraEyePoint - game->cameraFocus, D3DXVECTOR3(0, -c * 2000.0f, s * 2000.0f), 1.0f);
}

TEST_F(GameCamera, ACameraTargetBlendEasesThereAndHoldsTheObject) {
    Player(0, 0, 0);
    CActor* rock = Ship(1000, 400);
    game->UpdateCamera();
    const std::int32_t refs = rock->GetRefCount();
    game->MoveGameCameraTo(rock, 2.0f);
    EXPECT_EQ(rock->GetRefCount(), refs + 1);
    Frames(10, 0.1);
    EXPECT_NEAR(game->cameraFocus.x, 500.0f, 1.0f) << "halfway after 1 s";
    EXPECT_NEAR(game->cameraFocus.y, 200.0f, 1.0f);
    Frames(10, 0.1);
    EXPECT_NEAR(game->cameraFocus.x, 1000.0f, 1.0f);
    Frames(3, 0.1);
    ExpectNear(game->cameraFocus, D3DXVECTOR3(1000, 400, 0), 0.5f);
    EXPECT_EQ(game->cameraTarget, rock);

    game->ResetCameraPosition();
    EXPECT_EQ(game->cameraTarget, nullptr);
    EXPECT_EQ(rock->GetRefCount(), refs);
}

TEST_F(GameCamera, EveryReferenceTheCameraTargetTakesIsGivenBackOnce) {
    CActor* first = Player(0, 0, 0);
    const std::int32_t refs = first->GetRefCount();
    game->MoveGameCameraTo(first, 1.0f);
    game->MoveGameCameraTo(first, 1.0f);
    game->ResetCameraPosition();
    EXPECT_EQ(first->GetRefCount(), refs);

    // A blend back to the first player ends by itself and lets it go.
    game->MoveGameCameraTo(first, 0.2f);
    Frames(5, 0.1);
    EXPECT_EQ(game->cameraTarget, nullptr);
    EXPECT_EQ(first->GetRefCount(), refs);

    // SetCameraPositionToTarget lets the held object go and puts the target point in front of it.
    CActor* rock = Ship(100, 100);
    const std::int32_t rockRefs = rock->GetRefCount();
    game->MoveGameCameraTo(rock, 1.0f);
    game->SetCameraPositionToTarget(rock);
    EXPECT_EQ(rock->GetRefCount(), rockRefs);
    ExpectNear(game->camera.target, D3DXVECTOR3(100, 100 - 200 * std::cos(game->cameraAngle), 0));

    // The teardown gives back what a blend holds.
    game->MoveGameCameraTo(rock, 1.0f);
    rock->AddRef();
    game->TearDownMission();
    EXPECT_EQ(rock->GetRefCount(), 1);
    rock->Release();
}

TEST_F(GameCamera, AShakeFadesAndLeavesTheCameraLevel) {
    Player(0, 0, 0);
    CVector none;
    CVector up(D3DXVECTOR3(0, 0, 10));
    CVector slow(D3DXVECTOR3(0, 0, 0.25f));
    game->SetShakingCamera(&none, &none, &up, &slow, 0.1f, 0.25f, 1.0f);
    Frames(30, 1.0 / 60.0);
    EXPECT_GT(game->camera.roll, 0.0f);
    EXPECT_GT(game->camera.target.z, 0.5f);
    Frames(31, 1.0 / 60.0);
    EXPECT_EQ(game->camera.roll, 0.0f);
    EXPECT_EQ(game->shake.duration, 0.0);
    Frames(1, 1.0 / 60.0);
    EXPECT_EQ(game->camera.target.z, 0.0f);

    // Stopped early, the shake sets the roll back too.
    game->SetShakingCamera(&none, &none, &none, &none, 0.1f, 0.25f, 1.0f);
    Frames(30, 1.0 / 60.0);
    ASSERT_NE(game->camera.roll, 0.0f);
    game->SetShakingCamera(&none, &none, &none, &none, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(game->camera.roll, 0.0f);
}

TEST_F(GameCamera, TheCutsceneCameraJumpsOrBlendsTheShortWayRound) {
    constexpr float kPi = std::numbers::pi_v<float>;
    // Looking north and 45 degrees down from 1000 above the point (0, -1000).
    game->SetCutsceneCamera(0, -1000, 1000, kPi / 2, -kPi / 4, 0);
    game->UpdateCamera();
    ExpectNear(game->camera.eye, D3DXVECTOR3(0, -1000, 1000));
    ExpectNear(game->cameraFocus, D3DXVECTOR3(0, 0, 0), 0.1f);
    ExpectNear(game->cameraEyePoint, game->cameraFocus);
    ExpectNear(*game->screenCenter, D3DXVECTOR3(0, 0, 0), 0.5f);

    // While active, a blend of 2 s from 3 towards -3 turns the short way, through pi.
    game->SetCutsceneCamera(0, 0, 1000, 3.0f, -1.0f, 0);
    game->SetCutsceneCamera(2000, 0, 1000, -3.0f, -1.0f, 2.0f);
    EXPECT_NEAR(game->cutscene.target.yaw, -3.0f + 2 * kPi, 0.001f);
    Frames(60, 1.0 / 60.0);
    EXPECT_NEAR(game->camera.eye.x, 1000.0f, 0.5f) << "no easing: halfway after half the time";
    Frames(61, 1.0 / 60.0);
    ExpectNear(game->camera.eye, D3DXVECTOR3(2000, 0, 1000), 0.5f);
    EXPECT_EQ(game->cutscene.blendRate, 0.0f);

    game->SetCutsceneCameraAccel(0.7f, 3.0f);
    EXPECT_EQ(game->cutscene.accel, 0.5f);
    EXPECT_EQ(game->cutscene.accelFactor, 3.0f);

    // A mission load switches it off.
    game->TearDownMission();
    EXPECT_FALSE(game->cutscene.active);
}

TEST(CutsceneEasing, StartsAndEndsSlowlyAndJoinsTheStraightPiece) {
    struct Row {
        float t, accel, factor, expected;
    };
    const Row rows[] = {
        {0.3f, 0.0f, 2.5f, 0.3f},       {0.1f, 0.25f, 2.5f, 0.025f}, {0.25f, 0.25f, 2.5f, 0.15625f},
        {0.5f, 0.25f, 2.5f, 0.5f},      {0.9f, 0.25f, 2.5f, 0.975f}, {1.0f, 0.25f, 2.5f, 1.0f},
        {0.75f, 0.25f, 2.5f, 0.84375f},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(EaseCutsceneBlend(row.t, row.accel, row.factor), row.expected, 1e-5f) << row.t;
}

TEST_F(GameCamera, AnExportedCameraPlaysWhileTheLevelHasIt) {
    CCameraGroup cameras;
    auto* exported = new CCameraDescent();
    exported->name = "intro";
    exported->SetPosition(D3DXVECTOR3(5, 6, 700));
    cameras.Add(exported);
    CCameraGroup* saved = ei.cameraGroup;
    ei.cameraGroup = &cameras;
    const float vertical = gViewTangentVertical, horizontal = gViewTangentHorizontal;

    // Without a length the animation holds its start instead of dividing by zero.
    game->SetCutsceneCameraExported("intro", 0.0f, 0.0f);
    game->UpdateCamera();
    EXPECT_EQ(ei.mainCamera, exported);
    EXPECT_EQ(exported->nearPlane, 50.0f);
    EXPECT_EQ(exported->farPlane, 20000.0f);
    EXPECT_TRUE(game->cutscene.active);

    game->SetCutsceneCameraExported("outro", 0.0f, 1.0f);
    game->UpdateCamera();
    EXPECT_FALSE(game->cutscene.active);
    EXPECT_EQ(ei.mainCamera, &game->camera);
    ei.cameraGroup = saved;
    gViewTangentVertical = vertical;
    gViewTangentHorizontal = horizontal;
}

TEST_F(GameCamera, ALonePlayerTurnsTheCameraTowardsItsHeading) {
    constexpr float kPi = std::numbers::pi_v<float>;
    auto* player = new CPlayer("");
    game->AddActor(player);
    game->SetPlayer(0, player);
    player->rotation = kPi / 2;  // the camera's heading wants 0
    player->cameraRotatesWithPlayer = true;
    game->cameraRotationSpeed = 1.0f;
    game->rotatedCameraOffset = 2.0f;
    struct Row {
        float heading, expected;
        const char* why;
    };
    const Row rows[] = {
        {0.5f, 0.45f, "a tenth of the way at speed 1 in 0.1 s"},
        {0.5f + 2 * kPi, 0.45f, "whole turns are taken off first"},
        {-0.5f, -0.45f, "from the other side"},
    };
    for (const Row& row : rows) {
        player->cameraHeading = row.heading;
        Frames(1, 0.1);
        EXPECT_NEAR(std::remainder(player->cameraHeading - row.expected, 2 * kPi), 0.0f, 1e-4f) << row.why;
    }
    // The offset points along the ship (offset type 1), and the eye swings round by the heading.
    ExpectNear(game->cameraFocus, D3DXVECTOR3(0, 200, 0));
    const D3DXVECTOR3 eye = game->camera.eye - game->cameraFocus;
    const float back = 1000.0f * std::cos(1.0f);
    ExpectNear(eye, D3DXVECTOR3(back * std::sin(-0.45f), -back * std::cos(-0.45f), 1000.0f * std::sin(1.0f)), 0.05f);

    // Another actor in the only slot has no camera heading: the camera does not turn.
    game->SetPlayer(0, Ship(0, 0));
    Frames(1, 0.1);
    EXPECT_NEAR(game->camera.eye.x - game->cameraFocus.x, 0.0f, kNear);
}

}  // namespace
