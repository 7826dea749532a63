// Effects that game objects start through the real particle manager, with the game as its host.

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "game/GameWorldFixture.h"
#include "game/LocatedNamedObject.h"
#include "particles/ZelmParticleFixture.h"

namespace {

// A minimal located named object reporting TYPE_WEAPON, enough to carry a model whose sockets the
// effects start on.
class CPlaced : public CLocatedNamedObject {
public:
    CPlaced() : CLocatedNamedObject("") {}
    std::int32_t GetTypeCode() override { return TYPE_WEAPON; }
};

class GameParticles : public ParticleTest::ZelmParticleTest {
protected:
    void SetUp() override {
        ZelmParticleTest::SetUp();
        // Stops if the base setup already failed fatally, before any file is written.
        if (HasFatalFailure()) return;
        gametest::EnsureGameClasses();
        // Both effect files hold the smoke prototype; the second one carries the name the
        // projectile test expects.
        WriteSystem("fx/smoke.gdps", *ParticleTest::MakeSmoke(prototypes));
        WriteSystem("fx/exp_WaterImpact.gdps", *ParticleTest::MakeSmoke(prototypes));
        Write("game.sc", "int unused = 0;\n");
        Start();
        manager->Initialize();
        // The game is made after the manager is initialised, and TearDown destroys it before the
        // base teardown runs.
        game = std::make_unique<CGame>();
    }
    void TearDown() override {
        game.reset();
        ZelmParticleTest::TearDown();
    }

    std::unique_ptr<CGame> game;
};

TEST_F(GameParticles, AnEffectOnASocketStartsThereScaledButStaysBehind) {
    CPlaced object;
    object.model = new CSceneNode();
    auto* socket = new CSceneNode();
    socket->name = "Gun";
    object.model->AddChild(socket);
    D3DXMatrixRotationZ(&socket->world, 1.5707964f);
    socket->world._41 = 10;
    socket->world._42 = 20;
    socket->world._43 = 30;

    // The socket is looked up as "gun" although it is named "Gun".
    const std::int32_t key = object.CreateParticlesOnSocket("smoke", "gun", 2.0f);
    ASSERT_NE(key, 0);
    auto* effect = dynamic_cast<CZelmParticleNode*>(engine->root->children.back());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->id, key);
    // The effect hangs under the engine root, not under the socket, so it does not follow the
    // socket after it starts.
    EXPECT_NE(effect->parent, socket);
    // The socket's turn, each rotation row times the scale, and its place unscaled.
    const D3DXMATRIX& m = effect->Motion().GetMatrix();
    EXPECT_NEAR(m._11, 0.0f, 1e-5f);
    // With the 90-degree turn about z, row one is (0, 1, 0) and row two (-1, 0, 0); times 2 they
    // give 2 and -2.
    EXPECT_NEAR(m._12, 2.0f, 1e-5f);
    EXPECT_NEAR(m._21, -2.0f, 1e-5f);
    EXPECT_NEAR(m._33, 2.0f, 1e-5f);
    EXPECT_EQ(m._41, 10.0f);
    EXPECT_EQ(m._43, 30.0f);

    // A scale of exactly 1 means the file's own size, 100.
    ASSERT_NE(object.CreateParticlesOnSocket("smoke", "", 1.0f), 0);
    effect = dynamic_cast<CZelmParticleNode*>(engine->root->children.back());
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(effect->Motion().GetMatrix()._11, 100.0f, 1e-3f);

    // An unknown socket gives 0, as does any start while particles are disabled.
    EXPECT_EQ(object.CreateParticlesOnSocket("smoke", "nosocket", 2.0f), 0);
    game->particlesEnabled = false;
    EXPECT_EQ(object.CreateParticlesOnSocket("smoke", "gun", 2.0f), 0);
}

TEST_F(GameParticles, SpawnedEffectsHangUnderTheLevelOnceThereIsOne) {
    auto* level = new CSceneNode();
    engine->root->AddChild(level);
    // With a level set, spawned effects go under it.
    game->level = level;
    CZelmParticleNode* node = nullptr;
    ASSERT_NE(manager->SpawnParticleSystem(&node, "smoke", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f), 0);
    EXPECT_EQ(node->parent, level);
    // level is cleared before teardown, here and in the other tests that set it.
    game->level = nullptr;
}

TEST_F(GameParticles, ADeathParticleStartsAtTheActorScaledByItsRadius) {
    CActor actor("");
    actor.position.x = 10;
    actor.position.y = 20;
    actor.radius = 7.0f;
    actor.CreateDestructionParticle();  // none named
    const std::size_t before = engine->root->children.size();
    actor.deathParticle = "SMOKE";
    // The name is found although it is written in capitals.
    actor.CreateDestructionParticle();
    ASSERT_EQ(engine->root->children.size(), before + 1);
    auto* effect = dynamic_cast<CZelmParticleNode*>(engine->root->children.back());
    ASSERT_NE(effect, nullptr);
    const D3DXMATRIX& m = effect->Motion().GetMatrix();
    // One effect, at the actor's x and y, with scale 7 from the radius.
    EXPECT_NEAR(m._11, 7.0f, 1e-4f);
    EXPECT_EQ(m._41, 10.0f);
    EXPECT_EQ(m._42, 20.0f);
    game->particlesEnabled = false;
    actor.CreateDestructionParticle();
    // Disabled particles start nothing.
    EXPECT_EQ(engine->root->children.size(), before + 1);
}

TEST_F(GameParticles, FreeEffectsStartInTheLevelAndAKeyFindsThemAgain) {
    auto* level = new CSceneNode();
    engine->root->AddChild(level);
    game->level = level;
    CVector at;
    at.x = 10;
    at.y = 20;
    at.z = 3;
    // An empty name, a missing file and a null position each give key 0.
    EXPECT_EQ(game->CreateParticlesNew(&at, 0.0f, 5.0f, ""), 0);
    EXPECT_EQ(game->CreateParticlesNew(&at, 0.0f, 5.0f, "nosuchfile"), 0);
    EXPECT_EQ(game->CreateParticlesNew(nullptr, 0.0f, 5.0f, "smoke"), 0);
    const std::int32_t key = game->CreateParticlesNew(&at, 0.0f, 5.0f, "smoke");
    ASSERT_NE(key, 0);
    auto* effect = dynamic_cast<CZelmParticleNode*>(level->children.back());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->id, key);
    const D3DXMATRIX& m = effect->Motion().GetMatrix();
    EXPECT_NEAR(m._11, 5.0f, 1e-4f);
    EXPECT_EQ(m._41, 10.0f);
    EXPECT_EQ(m._43, 3.0f);

    // Key 0 and an unknown key find nothing.
    EXPECT_FALSE(game->StopParticlesNew(0));
    EXPECT_FALSE(game->StopParticlesNew(key + 1));
    // A fade records its time on the effect; a stop sets its stop state to 1.
    EXPECT_TRUE(game->FadeOffParticles(key, 2.0f));
    EXPECT_EQ(effect->pendingFadeOut, 2.0f);
    EXPECT_TRUE(game->StopParticlesNew(key));
    EXPECT_EQ(effect->stopState.load(), 1);

    game->particlesEnabled = false;
    EXPECT_EQ(game->CreateParticlesNew(&at, 0.0f, 5.0f, "smoke"), 0);
    // While particles are disabled, even the live key can be neither stopped nor faded.
    EXPECT_FALSE(game->StopParticlesNew(key));
    EXPECT_FALSE(game->FadeOffParticles(key, 1.0f));
    game->particlesEnabled = true;
    game->level = nullptr;
    // With the level cleared, the stop fails even though particles are enabled again.
    EXPECT_FALSE(game->StopParticlesNew(key)) << "without a level";
}

TEST_F(GameParticles, AProjectileAtTheEndOfItsLifeFallsIntoTheSea) {
    CProjectile shell("");
    shell.position.x = 40;
    // A negative life span is past its end, so one tick ends the shell.
    shell.lifeSpan = -2.0f;
    const std::size_t before = engine->root->children.size();
    shell.Tick(0.1f);
    EXPECT_EQ(shell.lifeStatus, 2);
    // The tick starts exp_WaterImpact under the root, at the shell's x, scaled to 50.
    ASSERT_EQ(engine->root->children.size(), before + 1);
    auto* effect = dynamic_cast<CZelmParticleNode*>(engine->root->children.back());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->name, "exp_WaterImpact");
    EXPECT_NEAR(effect->Motion().GetMatrix()._11, 50.0f, 1e-4f);
    EXPECT_EQ(effect->Motion().GetMatrix()._41, 40.0f);
}

// A boat like the sample's enemy boat whose "OnDestroy" plays its death: it sinks when its damage sets it dead,
// and the game's removal of the dead takes it out of the game and lets it go. Its end starts its death effect
// in the level where it sank, scaled by its radius, and nothing is refused; the effect keeps nothing of it.
TEST_F(GameParticles, ASunkBoatsOnDestroyStartsItsDeathEffectWhereItSank) {
    auto* level = new CSceneNode();
    engine->root->AddChild(level);
    game->level = level;
    // The class script's extra line sets the boat's deathParticle to smoke.
    game->RegisterClassScript(
        game->GetScript("_enemyBoat.sc", gametest::DyingBoatScript("enemyBoat", "this.deathParticle = \"smoke\";")),
        "_enemyBoat.sc");
    CActor* boat = game->CreateActor("enemyBoat");
    ASSERT_NE(boat, nullptr);
    boat->radius = 7.0f;
    // SinkAndRemove returns the reports; neither refusal message may appear in them.
    const std::string reports = gametest::SinkAndRemove(*game, *boat, 120.0f, -40.0f);
    EXPECT_EQ(reports.find("is being destroyed"), std::string::npos) << reports;
    EXPECT_EQ(reports.find("has left the game"), std::string::npos) << reports;
    // The level's only child is the death effect, at the sinking point and scaled by the radius 7.
    ASSERT_EQ(level->children.size(), 1u);
    auto* effect = dynamic_cast<CZelmParticleNode*>(level->children.back());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->name, "smoke");
    const D3DXMATRIX& m = effect->Motion().GetMatrix();
    EXPECT_NEAR(m._11, 7.0f, 1e-4f);
    EXPECT_EQ(m._41, 120.0f);
    EXPECT_EQ(m._42, -40.0f);
    game->level = nullptr;
}

}  // namespace
