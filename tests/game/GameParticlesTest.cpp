// Effects that game objects start through the real particle manager, with the game as its host.

#include "actors/Actor.h"
#include "game/GameWorldFixture.h"
#include "game/LocatedNamedObject.h"
#include "particles/ZelmParticleFixture.h"

namespace {

class CPlaced : public CLocatedNamedObject {
public:
    CPlaced() : CLocatedNamedObject("") {}
    std::int32_t GetTypeCode() override { return TYPE_WEAPON; }
};

class GameParticles : public ParticleTest::ZelmParticleTest {
protected:
    void SetUp() override {
        ZelmParticleTest::SetUp();
        if (HasFatalFailure()) return;
        gametest::EnsureGameClasses();
        WriteSystem("fx/smoke.gdps", *ParticleTest::MakeSmoke(prototypes));
        Write("game.sc", "int unused = 0;\n");
        Start();
        manager->Initialize();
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

    const std::int32_t key = object.CreateParticlesOnSocket("smoke", "gun", 2.0f);
    ASSERT_NE(key, 0);
    auto* effect = dynamic_cast<CZelmParticleNode*>(engine->root->children.back());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->id, key);
    EXPECT_NE(effect->parent, socket);
    // The socket's turn, each rotation row times the scale, and its place unscaled.
    const D3DXMATRIX& m = effect->Motion().GetMatrix();
    EXPECT_NEAR(m._11, 0.0f, 1e-5f);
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

    EXPECT_EQ(object.CreateParticlesOnSocket("smoke", "nosocket", 2.0f), 0);
    game->particlesEnabled = false;
    EXPECT_EQ(object.CreateParticlesOnSocket("smoke", "gun", 2.0f), 0);
}

TEST_F(GameParticles, SpawnedEffectsHangUnderTheLevelOnceThereIsOne) {
    auto* level = new CSceneNode();
    engine->root->AddChild(level);
    game->level = level;
    CZelmParticleNode* node = nullptr;
    ASSERT_NE(manager->SpawnParticleSystem(&node, "smoke", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f), 0);
    EXPECT_EQ(node->parent, level);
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
    actor.CreateDestructionParticle();
    ASSERT_EQ(engine->root->children.size(), before + 1);
    auto* effect = dynamic_cast<CZelmParticleNode*>(engine->root->children.back());
    ASSERT_NE(effect, nullptr);
    const D3DXMATRIX& m = effect->Motion().GetMatrix();
    EXPECT_NEAR(m._11, 7.0f, 1e-4f);
    EXPECT_EQ(m._41, 10.0f);
    EXPECT_EQ(m._42, 20.0f);
    game->particlesEnabled = false;
    actor.CreateDestructionParticle();
    EXPECT_EQ(engine->root->children.size(), before + 1);
}

}  // namespace
