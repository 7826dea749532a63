// What an object looks like through the main camera: its screen position, whether its model is seen,
// and the point at a height on the camera's ray through it.

#include <cmath>

#include "game/GameWorldFixture.h"
#include "game/HeightPointReach.h"
#include "game/LocatedNamedObject.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/SceneNode.h"

namespace {

using gametest::GameWorld;

class CPlaced : public CLocatedNamedObject {
public:
    CPlaced() : CLocatedNamedObject("") {}
    std::int32_t GetTypeCode() override { return TYPE_WEAPON; }
};

// A main camera 1000 behind and 1000 above the origin, looking at it, on a 640x480 screen.
class SeenByCamera : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        camera.eye = {0, -1000, 1000};
        camera.target = {0, 0, 0};
        camera.SetClipPlanes(50, 20000);
        camera.UpdateAll();
        previousCamera = ei.mainCamera;
        ei.mainCamera = &camera;
        ei.screenWidth = 640;
        ei.screenHeight = 480;
    }
    void TearDown() override {
        // The moved list holds references too: it goes first.
        game->TearDownMission();
        for (CPlaced* object : held) object->Release();
        ei.mainCamera = previousCamera;
        ei.screenWidth = ei.screenHeight = 100;
        GameWorld::TearDown();
    }

    // A new object that the test holds a reference to.
    CPlaced& Make() {
        held.push_back(new CPlaced);
        held.back()->AddRef();
        return *held.back();
    }

    CCameraTarget camera;
    CCamera* previousCamera = nullptr;
    std::vector<CPlaced*> held;
};

TEST_F(SeenByCamera, ThePointAtAHeightLiesOnTheCameraRayUnlessItIsTooFar) {
    // The ray through the origin runs along (0, 1, -1): at height h it meets the plane h behind and above
    // the origin, sqrt(2)·h away.
    struct Case {
        float height;
        bool ownPoint;  // false: the position itself comes back
        float y, z;
    } cases[] = {{0.0f, true, 0.0f, 0.0f},
                 {100.0f, true, -100.0f, 100.0f},
                 {300.0f, true, -300.0f, 300.0f},
                 {400.0f, false, 0, 0}};  // 566 away
    game->Tick(0.0f);                     // a new frame: nothing reached yet
    for (const Case& c : cases) {
        CPlaced& object = Make();
        CVector* point = object.GetAttackedPointAtHeight(c.height);
        if (!c.ownPoint) {
            EXPECT_EQ(point, &object.position) << c.height;
            continue;
        }
        ASSERT_EQ(point, &object.heightPoint) << c.height;
        EXPECT_NEAR(point->x, 0.0f, 0.01f) << c.height;
        EXPECT_NEAR(point->y, c.y, 0.05f) << c.height;
        EXPECT_NEAR(point->z, c.z, 0.05f) << c.height;
    }
    // The frame's reach grew to the farthest point handed out, the one at 300.
    EXPECT_NEAR(HeightPointReach(), 300.0f * std::sqrt(2.0f), 0.1f);
}

TEST_F(SeenByCamera, ScreenPositionsAreInPixelsWithTheDepthKept) {
    CPlaced& object = Make();
    CVector out;
    object.GetScreenPosition(&out);
    EXPECT_NEAR(out.x, 320.0f, 0.01f);
    EXPECT_NEAR(out.y, 240.0f, 0.01f);
    EXPECT_GT(out.z, 0.0f);
    EXPECT_LT(out.z, 1.0f);
    // Further up the screen (smaller y) as the object moves away from the camera; to the right along +x.
    object.SetPosition(100, 500);
    object.GetScreenPosition(&out);
    EXPECT_GT(out.x, 320.0f);
    EXPECT_LT(out.y, 240.0f);
}

TEST_F(SeenByCamera, AModelIsSeenByItsBoxOrElseByThePosition) {
    CPlaced& object = Make();
    EXPECT_FALSE(object.IsModelVisible());  // no model
    object.model = new CSceneNode();
    EXPECT_TRUE(object.IsModelVisible());
    object.SetPosition(0, -3000);  // behind the camera
    EXPECT_FALSE(object.IsModelVisible());
    // A box in front of the camera decides over the position behind it.
    object.model->box.SetFromCentreAxes({10, 10, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    object.model->hasBox = true;
    EXPECT_TRUE(object.IsModelVisible());
    object.model->box.SetFromCentreAxes({10, 10, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                        {0, -3000, 3000});  // behind the camera
    EXPECT_FALSE(object.IsModelVisible());
}

}  // namespace
