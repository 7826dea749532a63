/*
 * Tests model loading, animation timing, particle attaching and particle detaching on located
 * named objects in a game world with an application. For each test the fixture points gApp at its
 * own CApp, filled with two animations and two meshes. Afterwards it deletes the mesh trees itself
 * and restores the old pointer. Objects load models by name, time their animations from
 * game->time, and move particle nodes between their model and the game's level.
 */
#include "app/App.h"
#include "game/GameWorldFixture.h"
#include "game/LocatedNamedObject.h"
#include "particles/ZelmParticleNode.h"
#include "scene/AnimNode.h"
#include "scene/SceneNode.h"

namespace {

using gametest::GameWorld;

// Minimal concrete object with an empty script name and the weapon type code.
class CModelObject : public CLocatedNamedObject {
public:
    CModelObject() : CLocatedNamedObject("") {}
    std::int32_t GetTypeCode() override { return TYPE_WEAPON; }
};

// An application with one 60-frame animation and one model "hull" (a root with one child).
class GameWithApp : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        // The previous gApp is saved so that TearDown can put it back.
        previous = gApp;
        gApp = &app;
        auto* spin = new CAnimNode("spin");
        // With no duration given, 60 frames are expected to play in 2 seconds, as the first test
        // checks.
        spin->frames = 60;
        app.animations["spin.ani"].reset(spin);
        auto* ambient = new CAnimNode("hull_ambient");
        ambient->frames = 90;
        app.animations["hull_ambient.ani"].reset(ambient);
        auto* root = new CSceneNode();
        root->name = "hull_root";
        auto* child = new CSceneNode();
        child->name = "deck";
        root->AddChild(child);
        // hull_root has one child, "deck", which serves as the socket and as the node animations
        // play on; bare_root has no children.
        app.objectMeshes["hull_root"] = root;
        auto* bare = new CSceneNode();
        bare->name = "bare_root";
        app.objectMeshes["bare_root"] = bare;
    }
    void TearDown() override {
        // The application leaves its stored models to whoever stored them.
        for (auto& [key, mesh] : app.objectMeshes) mesh->DeleteTree();
        app.objectMeshes.clear();
        gApp = previous;
        GameWorld::TearDown();
    }

    CApp app;
    CApp* previous = nullptr;
};

TEST_F(GameWithApp, AnAnimationWithoutDurationTakesItsOwnLength) {
    CModelObject object;
    EXPECT_FLOAT_EQ(object.SetModelAnimationCustom("spin", -1.0f, 0.0f, false, 0.0f), 0.0f);  // no model
    // "HULL" finds the mesh stored as hull_root, and modelName becomes "hull".
    object.LoadModel("HULL");
    ASSERT_NE(object.model, nullptr);
    EXPECT_EQ(object.modelName, "hull");
    object.tickable = false;
    game->time = 5.0f;
    // Starting an animation makes the object tickable again and records game->time, 5, as
    // animStart. A negative duration gives the animation's own 60 frames, that is 2 seconds.
    EXPECT_FLOAT_EQ(object.SetModelAnimationCustom("spin", -1.0f, 0.0f, false, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(object.animStart, 5.0f);
    EXPECT_FLOAT_EQ(object.animDuration, 2.0f);
    EXPECT_TRUE(object.tickable);
    // With 3 in the third argument the call returns 3 rather than the animation's length.
    EXPECT_FLOAT_EQ(object.SetModelAnimationCustom("spin", 0.0f, 3.0f, true, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(object.SetModelAnimation("missing"), 0.0f);
    // Socket animations need a child of that name: an unknown socket returns 0, and "deck" returns
    // the 1.5 given.
    EXPECT_FLOAT_EQ(object.SetSocketAnimationCustom("spin", "nosocket", 0, 1, false, 0), 0.0f);
    EXPECT_FLOAT_EQ(object.SetSocketAnimationCustom("spin", "deck", 0, 1.5f, false, 0), 1.5f);
    object.RemoveModelAnimation();
    // A model without a child has nothing to play on: nothing happens.
    object.LoadModel("bare");
    ASSERT_NE(object.model, nullptr);
    EXPECT_FLOAT_EQ(object.SetModelAnimation("spin"), 0.0f);
    object.RemoveModelAnimation();
}

TEST_F(GameWithApp, AMissingModelLeavesNoneAndPostLoadModelStillRuns) {
    // The class script adds to inits on each PostLoadModel, so the count of 2 covers both loads,
    // the failing one included.
    AddClassScript("_post.sc", "void PostLoadModel() { inits = inits + 1; }\n");
    struct CScripted : CLocatedNamedObject {
        CScripted() : CLocatedNamedObject("_post.sc") {}
        std::int32_t GetTypeCode() override { return TYPE_WEAPON; }
    } object;
    object.LoadModel("hull");
    ASSERT_NE(object.model, nullptr);
    // The failed load below takes the old model away, and with it the escort socket added here.
    object.AddEscortSocket(0, 0);
    object.LoadModel("nothing");
    EXPECT_EQ(object.model, nullptr);
    EXPECT_EQ(object.GetSocketCount(), 0);
    EXPECT_EQ(GameInt("inits"), 2);
}

TEST_F(GameWithApp, ParticlesOffStartNothing) {
    CModelObject object;
    object.LoadModel("hull");
    // With particles disabled, AttachParticlesNew returns 0 and StartFireOnBoard leaves the fire
    // socket's effectKey at 0.
    game->particlesEnabled = false;
    EXPECT_EQ(object.AttachParticlesNew("smoke", "", 1.0f), 0);
    object.AddFireSocket(0, 0, 0, 1.0f, "fire", false);
    object.StartFireOnBoard();
    EXPECT_EQ(object.fireSockets[0].effectKey, 0);
    game->particlesEnabled = true;
    // No particle manager exists here: still no effect, and no socket means 0 as well.
    EXPECT_EQ(object.AttachParticlesNew("smoke", "nosocket", 1.0f), 0);
}

TEST_F(GameWithApp, ANewActorPlaysItsModelsAmbientAnimationForOneSecondLooping) {
    AddClassScript("_ship.sc",
                   "CActor this;\n"
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"ship\"; }\n"
                   "void Init() { this.LoadModel(\"hull\"); }\n");
    AddClassScript("_raft.sc",
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"raft\"; }\n");
    game->time = 7.0f;
    // The ship's Init loads hull, and creation then starts hull's ambient animation at game->time,
    // 7.
    CActor* ship = game->CreateActor("ship");
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->model, nullptr);
    // Not the animation's own three seconds: the ambient pass lasts one.
    EXPECT_FLOAT_EQ(ship->animDuration, 1.0f);
    EXPECT_TRUE(ship->animLoop);
    EXPECT_FLOAT_EQ(ship->animStart, 7.0f);
    // Without a model there is nothing to play.
    CActor* raft = game->CreateActor("raft");
    ASSERT_NE(raft, nullptr);
    // animStart of -1 means no animation was started.
    EXPECT_FLOAT_EQ(raft->animStart, -1.0f);
}

// Effects of one key leave the model for the level, where they stop emitting and die out; the others
// stay until everything is detached.
TEST_F(GameWithApp, DetachingByKeyMovesOnlyThatKeysEffectsToTheLevel) {
    CModelObject object;
    object.LoadModel("hull");
    ASSERT_NE(object.model, nullptr);
    CSceneNode* deck = object.model->children.front();
    // Each effect is a particle node whose id is its key; it is owned by the model root wherever
    // it hangs.
    auto effect = [&](CSceneNode* parent, std::int32_t key) {
        auto* node = new CZelmParticleNode();
        node->id = key;
        parent->AddChild(node);
        node->SetOwner(object.model);
        return node;
    };
    CZelmParticleNode* smoke = effect(object.model, 4);
    CZelmParticleNode* deckSmoke = effect(deck, 4);
    CZelmParticleNode* fire = effect(deck, 9);
    auto* level = new CSceneNode();
    // Detached effects are re-parented to game->level, so a level has to exist first.
    game->level = level;

    object.DetachAllParticles(5);  // no effect of that key
    EXPECT_EQ(level->NumChildren(), 0);
    object.DetachAllParticles(4);
    for (CZelmParticleNode* gone : {smoke, deckSmoke}) {
        EXPECT_EQ(gone->parent, level);
        EXPECT_EQ(gone->owner, gone) << "a node without owner owns itself";
        EXPECT_EQ(gone->stopState.load(), 1);
    }
    EXPECT_EQ(fire->parent, deck);
    EXPECT_EQ(fire->owner, object.model);
    EXPECT_EQ(fire->stopState.load(), 0);
    // With no argument, every remaining key is detached.
    object.DetachAllParticles();
    EXPECT_EQ(fire->parent, level);
    EXPECT_EQ(fire->stopState.load(), 1);

    // The level is unhooked from the game before its tree is deleted, so the game is left holding
    // no pointer to it.
    game->level = nullptr;
    level->DeleteTree();
}

}  // namespace
