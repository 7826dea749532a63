/*
 * Checks the shared base behaviour of located named objects through CTestObject, a bare subclass
 * that adds only a type code. Most tests use the GameWorld fixture, which supplies the `game`
 * these objects report to: its moved-object list, its clock and its mission teardown. Node builds
 * small scene trees under `model` for the socket and animation tests. The emitter-name tests need
 * no world and call the free parsing functions directly.
 */
#include <cmath>

#include "game/GameWorldFixture.h"
#include "game/LocatedNamedObject.h"
#include "scene/SceneNode.h"

namespace {

using gametest::GameWorld;

// A located object of no particular kind.
class CTestObject : public CLocatedNamedObject {
public:
    explicit CTestObject(const std::string& scriptName = "") : CLocatedNamedObject(scriptName) {}
    // The only override, so every other result below comes from CLocatedNamedObject itself.
    std::int32_t GetTypeCode() override { return TYPE_WEAPON; }
};

// Without a parent the node is a root, which the tests assign to `model`; with one it is attached
// as a child, so a chain of calls builds a tree.
CSceneNode* Node(const char* name, CSceneNode* parent = nullptr) {
    auto* node = new CSceneNode();
    node->name = name;
    if (parent) parent->AddChild(node);
    return node;
}

// The reference count starts at 0, so a stack object is never released, and each construction
// takes the next serial number.
TEST_F(GameWorld, ANewObjectHasTheBaseDefaults) {
    CTestObject object;
    EXPECT_EQ(object.name, "gameclass");
    EXPECT_EQ(object.teamID, 4);
    EXPECT_EQ(object.lifeStatus, 0);
    EXPECT_TRUE(object.attackable);
    EXPECT_EQ(object.collisionHeightLayer, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(object.animDuration, 0.1f);
    EXPECT_FLOAT_EQ(object.animStart, -1.0f);
    EXPECT_TRUE(object.tickable);
    EXPECT_FALSE(object.ownsScript);
    EXPECT_TRUE(object.scriptFileName.empty());
    EXPECT_GE(object.randomValue, 0.0f);
    EXPECT_LT(object.randomValue, 1.0f);
    EXPECT_EQ(object.GetRefCount(), 0);
    CTestObject next;
    EXPECT_EQ(next.serial, object.serial + 1);
}

// Kept on the heap with its own reference, because registering a move adds a second reference that
// TearDownMission later gives back.
TEST_F(GameWorld, TheCentreFollowsTheHeadingOnlyWhenThePositionChanges) {
    auto* object = new CTestObject;
    object->AddRef();
    object->centerOffsetY = 10.0f;
    object->SetRotation(static_cast<float>(M_PI / 2));
    // Turning alone leaves the centre where it was.
    EXPECT_FLOAT_EQ(object->center.x, 0.0f);
    EXPECT_FLOAT_EQ(object->center.y, 0.0f);
    // The position setter recomputes the centre with the heading already set: at pi/2 the Y offset
    // 10 lies along +y, so (5, 5) gives (5, 15).
    object->SetPosition3(5.0f, 5.0f, 1.0f);
    EXPECT_NEAR(object->center.x, 5.0f, 1e-5f);
    EXPECT_NEAR(object->center.y, 15.0f, 1e-5f);
    EXPECT_FLOAT_EQ(object->center.z, 1.0f);
    object->centerOffsetX = 3.0f;  // across the heading: -x at pi/2
    // At (6, 5), X offset 3 maps to -3 in x and Y offset 10 to +10 in y, giving (3, 15).
    object->SetPosition(6.0f, 5.0f);
    EXPECT_NEAR(object->center.x, 3.0f, 1e-5f);
    EXPECT_NEAR(object->center.y, 15.0f, 1e-5f);
    // Moved once, however often it moves; the list holds a reference.
    ASSERT_EQ(game->movedObjects.size(), 1u);
    EXPECT_EQ(game->movedObjects[0], object);
    // One reference is the test's and one is the moved list's.
    EXPECT_EQ(object->GetRefCount(), 2);
    game->TearDownMission();  // gives the moved list's reference back
    EXPECT_FALSE(object->moved);
    EXPECT_EQ(object->GetRefCount(), 1);
    // The same position again is no move.
    object->SetPosition3(6.0f, 5.0f, 1.0f);
    EXPECT_TRUE(game->movedObjects.empty());
    object->Release();
}

// A name is split as file_scale_delay. Scale defaults to 100 and the delay is a count divided by
// 30, so 15 gives 0.5 s and 30 gives 1 s.
TEST(EmitterNames, TrailingNumbersGiveScaleAndDelay) {
    struct Case {
        const char* name;  // after the prefix
        const char* file;
        float scale;
        float delay;
    } cases[] = {
        {"smoke", "smoke", 100.0f, 0.0f},
        {"smoke_50", "smoke", 50.0f, 0.0f},
        {"smoke_50_15", "smoke", 50.0f, 0.5f},
        {"fire_50_30", "fire", 50.0f, 1.0f},
        {"fire_200", "fire", 200.0f, 0.0f},
        {"big_fire", "big_fire", 100.0f, 0.0f},                  // a word is no number
        {"50", "50", 100.0f, 0.0f},                              // digits up to the start are no number
        {"fire__7", "fire", 0.0f, 7.0f / 30.0f},                 // an empty digit run is 0
        {"fire_99999999999", "fire_99999999999", 100.0f, 0.0f},  // too long to be a number
    };
    for (const Case& c : cases) {
        const TEmitterName parsed = ParseEmitterName(c.name);
        EXPECT_EQ(parsed.particleFileName, c.file) << c.name;
        EXPECT_FLOAT_EQ(parsed.scale, c.scale) << c.name;
        EXPECT_FLOAT_EQ(parsed.delaySeconds, c.delay) << c.name;
    }
    // When the digits run to the start of the string, -1 is returned and the string is left whole.
    std::string digitsOnly = "50";
    EXPECT_EQ(TakeTrailingNumber(digitsOnly), -1);
    EXPECT_EQ(digitsOnly, "50");
}

// Sockets return their number, not their index. With escort1 and escort3 already in the model, the
// first free number is 2; after that 1, 2 and 3 are taken, so the next is 4.
TEST_F(GameWorld, EscortAndFireSocketsTakeTheLowestFreeNumber) {
    CTestObject object;
    EXPECT_EQ(object.AddEscortSocket(1.0f, 2.0f), -1);  // no model: nothing
    EXPECT_EQ(object.AddFireSocket(0, 0, 0, 1.0f, "fire", false), -1);
    EXPECT_EQ(object.GetSocketIndex("escort1"), -1);
    object.model = Node("root");
    Node("escort1", object.model);
    Node("escort3", object.model);
    EXPECT_EQ(object.AddEscortSocket(7.0f, 8.0f), 2);
    ASSERT_EQ(object.GetSocketCount(), 1);
    EXPECT_EQ(object.sockets[0]->name, "escort2");
    EXPECT_EQ(object.sockets[0]->visible, 0);
    EXPECT_FLOAT_EQ(object.sockets[0]->Motion().GetPosition().x, 7.0f);
    EXPECT_EQ(object.AddEscortSocket(0.0f, 0.0f), 4);
    // Found by any letter case, and added to the list once.
    EXPECT_EQ(object.GetSocketIndex("ESCORT1"), 2);
    EXPECT_EQ(object.GetSocketIndex("Escort1"), 2);
    // The second call fails because escort5_1 already exists.
    EXPECT_TRUE(object.AddEscortSocketOld(5, 1, 0, 0));
    EXPECT_FALSE(object.AddEscortSocketOld(5, 1, 0, 0));
    EXPECT_TRUE(object.CheckSocket("escort5_1"));

    // A fire socket returns its index in `sockets`: here the last one.
    const std::int32_t first = object.AddFireSocket(1, 1, 1, 2.0f, "fire", false);
    EXPECT_EQ(first, object.GetSocketCount() - 1);
    const std::int32_t kept = object.AddFireSocket(2, 2, 2, 3.0f, "smoke", true);
    // Replacing removes the older fire socket but keeps the new one.
    EXPECT_FALSE(object.CheckSocket("fire1"));
    ASSERT_TRUE(object.CheckSocket("fire2"));
    EXPECT_EQ(object.sockets[static_cast<std::size_t>(kept)]->name, "fire2");
    ASSERT_EQ(object.fireSockets.size(), 1u);
    EXPECT_EQ(object.fireSockets[0].particleFileName, "smoke");

    // Only fire2 survives, so the count drops to 1.
    object.RemoveAllEscortSockets();
    for (CSceneNode* socket : object.sockets) EXPECT_NE(socket->name.substr(0, 6), "escort");
    EXPECT_FALSE(object.CheckSocket("escort2"));
    EXPECT_EQ(object.GetSocketCount(), 1);
}

// GetSocketIndex stops at NODE_OBJECT nodes, while CheckSocket searches the whole tree.
TEST_F(GameWorld, SocketSearchSkipsNestedObjectNodesButCheckSocketDoesNot) {
    CTestObject object;
    object.model = Node("root");
    // An object node's subtree belongs to another object.
    struct CObjectKind : CSceneNode {
        std::int32_t GetType() const override { return NODE_OBJECT; }
    };
    CSceneNode* nested = new CObjectKind();
    nested->name = "turret";
    object.model->AddChild(nested);
    Node("gun", nested);
    EXPECT_EQ(object.GetSocketIndex("gun"), -1);
    EXPECT_TRUE(object.CheckSocket("gun"));
}

// The position is (time - start) / duration. At time 3 with duration 2 that is 1.5: past the end
// it gives -1, but a looping animation keeps the fraction 0.5. At duration 0.001 the value is
// 1000, which is past the end again.
TEST_F(GameWorld, AnimationPositionIsTheFractionOfThePass) {
    CTestObject object;
    object.animStart = 0.0f;
    object.animDuration = 2.0f;
    game->time = 3.0f;
    EXPECT_FLOAT_EQ(object.GetAnimationPosition(), -1.0f);  // no model
    object.model = Node("root");
    EXPECT_FLOAT_EQ(object.GetAnimationPosition(), -1.0f);  // ran past its end
    object.animLoop = true;
    EXPECT_FLOAT_EQ(object.GetAnimationPosition(), 0.5f);
    game->time = 1.0f;
    object.animLoop = false;
    EXPECT_FLOAT_EQ(object.GetAnimationPosition(), 0.5f);
    object.animDuration = 0.001f;
    EXPECT_FLOAT_EQ(object.GetAnimationPosition(), -1.0f);
}

// Layers are bits: 4 | 2 = 6. A check returns 1 when any bit is shared, so 6 & 8 = 0 but 6 & 10 =
// 2.
TEST_F(GameWorld, HeightLayersShareBits) {
    CTestObject object;
    object.SetHeightLayer(4);
    object.AddHeightLayer(2);
    EXPECT_EQ(object.GetHeightLayer(), 6u);
    EXPECT_EQ(object.CheckHeightLayer(8), 0);
    EXPECT_EQ(object.CheckHeightLayer(10), 1);
}

TEST_F(GameWorld, TheLastReleaseRunsOnDestroyOnceAndDeletes) {
    // `destroyed` is a script global that GameInt reads back, so it counts how often OnDestroy
    // runs.
    AddClassScript("_counted.sc", "void OnDestroy() { destroyed = destroyed + 1; }\n");
    auto* object = new CTestObject("_counted.sc");
    ASSERT_TRUE(object->ownsScript);
    EXPECT_EQ(object->scriptFileName, "_counted.sc");
    object->AddRef();
    object->AddRef();
    // Dropping from two references to one must not run OnDestroy.
    object->Release();
    EXPECT_EQ(GameInt("destroyed"), 0);
    object->Release();  // deleted here; the leak check sees the rest
    EXPECT_EQ(GameInt("destroyed"), 1);
    // Without OnDestroy the object just goes.
    auto* plain = new CTestObject;
    plain->AddRef();
    plain->Release();
}

TEST_F(GameWorld, IsGameClassIgnoresCase) {
    CTestObject object;
    object.gameClassName = "player";
    // The whole name is compared ignoring case, so the prefix "play" does not match.
    EXPECT_TRUE(object.IsGameClass("Player"));
    EXPECT_FALSE(object.IsGameClass("play"));
}

}  // namespace
