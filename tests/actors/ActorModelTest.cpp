#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <ode/ode.h>

#include "ActorWorld.h"
#include "core/LogFile.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

namespace {

using actortest::ActorWorld;
using actortest::Rectangle;

// "boat": a 100 × 40 hull outline of layer 2 and two small ones of layers 4 and 8, all three children
// named "shape2D" of the node "hull"; a health anchor and two effect nodes; a 100 × 40 × 10 box.
class ActorModels : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        CObjectNode* boat =
            AddModel("boat", {Named("hull", {NewShape(Rectangle(100, 40), 2), NewShape(Rectangle(20, 10), 4),
                                             NewShape(Rectangle(10, 10, 20, 0), 8)}),
                              Named("health"), Named("wavesource"), Named("particle_exp_trail")});
        boat->box.SetFromMinMax({50, 20, 5}, {-50, -20, -5});
        boat->hasBox = 1;
        // A model with outline nodes that carry no outline, and one that is flat along x.
        AddModel("ghost", {Named("shape2d")});
        CObjectNode* plank = AddModel("plank", {NewShape(Rectangle(4, 4), 6)});
        plank->box.SetFromMinMax({0, 2, 1}, {0, -2, -1});
        plank->hasBox = 1;
        AddModel("square", {NewShape(Rectangle(100, 100), 6)});
    }

    static dMass MassOf(const CActor& actor) {
        dMass mass;
        dBodyGetMass(actor.odeBody, &mass);
        return mass;
    }
};

TEST_F(ActorModels, LoadingTakesLayersExtentsNodesAndABodyFromTheModel) {
    CActor* actor = NewActor();
    actor->SetPosition(300, 400);
    const std::uint32_t changes = actor->modelChangeCount;
    actor->LoadModel("boat_root");
    ASSERT_NE(actor->model, nullptr);
    EXPECT_EQ(actor->modelName, "boat");
    EXPECT_EQ(actor->modelChangeCount, changes + 1);
    EXPECT_EQ(actor->heightLayer, 14u);
    ASSERT_EQ(actor->shapeNodes.size(), 3u);
    EXPECT_FLOAT_EQ(actor->width, 100.0f);
    EXPECT_FLOAT_EQ(actor->length, 40.0f);
    EXPECT_NEAR(actor->radius, std::hypot(50.0f, 20.0f), 1e-3f);
    EXPECT_FLOAT_EQ(actor->centerOffsetX, 0.0f);
    ASSERT_NE(actor->healthSocket, nullptr);
    EXPECT_EQ(actor->healthSocket->name, "health");
    ASSERT_EQ(actor->effectNodes.size(), 2u);
    EXPECT_EQ(actor->effectNodes[0]->name, "wavesource");
    EXPECT_EQ(actor->effectNodes[1]->name, "particle_exp_trail");

    ASSERT_NE(actor->odeBody, nullptr);
    const dMass mass = MassOf(*actor);
    EXPECT_NEAR(mass.mass, 100.0, 1e-3);
    EXPECT_NEAR(mass.I[0], 100.0 / 12 * (40 * 40 + 1), 1e-2);  // about x: the y side and the height
    EXPECT_NEAR(mass.I[5], 100.0 / 12 * (100 * 100 + 1), 1e-2);
    EXPECT_NEAR(mass.I[10], 100.0 / 12 * (100 * 100 + 40 * 40), 1e-2);
    const dReal* at = dBodyGetPosition(actor->odeBody);
    EXPECT_EQ((std::vector<dReal>{at[0], at[1], at[2]}), (std::vector<dReal>{300, 400, 0}));

    // Layers by index among the children named exactly "shape2D" of the first node of that name.
    CLogCapture log;
    actor->SetHeightLayerByIndex("HULL", 1, 1);
    EXPECT_EQ(actor->heightLayer, 11u);
    actor->SetHeightLayerByIndex("hull", 3, 16);
    EXPECT_EQ(actor->heightLayer, 11u);
    EXPECT_NE(log.Joined().find("SetHeightLayerByIndex - neexistuje shape2D s danym indexom"), std::string::npos);
    log.Clear();
    actor->SetHeightLayerByIndex("nothing", 0, 16);
    EXPECT_EQ(log.Joined(), "") << "a missing node changes nothing and says nothing";

    // A socket added moves the count; a reload drops every node of the old model.
    actor->AddEscortSocket(0, 30);
    EXPECT_EQ(actor->modelChangeCount, changes + 2);
    actor->LoadModel("ghost");
    EXPECT_EQ(actor->modelChangeCount, changes + 3);
    EXPECT_EQ(actor->healthSocket, nullptr);
    EXPECT_TRUE(actor->effectNodes.empty());
    ASSERT_EQ(actor->shapeNodes.size(), 1u);
    EXPECT_EQ(actor->shapeNodes[0]->parent, actor->model);
    // Outline nodes without an outline: no body, and the extents stay the circle's.
    EXPECT_EQ(actor->odeBody, nullptr);
    EXPECT_FLOAT_EQ(actor->width, actor->radius);
    EXPECT_FLOAT_EQ(actor->length, actor->radius);
    EXPECT_TRUE(std::isfinite(actor->radius));

    // A model that does not exist leaves no model, no body, and the extents the circle's.
    actor->LoadModel("boat");
    ASSERT_NE(actor->odeBody, nullptr);
    actor->LoadModel("missing");
    EXPECT_EQ(actor->model, nullptr);
    EXPECT_EQ(actor->odeBody, nullptr);
    EXPECT_TRUE(actor->shapeNodes.empty());
    log.Clear();
    actor->SetHeightLayerByIndex("hull", 0, 1);
    EXPECT_NE(log.Joined().find("SetHeightLayerByIndex - actor nema model"), std::string::npos);
}

TEST_F(ActorModels, NamesEndingInRootLoseTheEndingOnlyWhenSomethingIsLeft) {
    struct Case {
        const char* requested;
        const char* loaded;
    } cases[] = {{"boat_root", "boat"}, {"boat", "boat"}, {"_root", "_root"}, {"boat_ROOT", "boat_root"}};
    for (const Case& c : cases) {
        CActor* actor = NewActor();
        actor->LoadModel(c.requested);
        EXPECT_EQ(actor->modelName, c.loaded) << c.requested;
    }
}

TEST_F(ActorModels, BodiesAlwaysGetAMassThePhysicsCanTake) {
    struct Case {
        const char* what;
        const char* model;
        float weight;
        double mass;
    } cases[] = {{"weightless", "boat", 0.0f, 1.0},
                 {"negative", "boat", -5.0f, 1.0},
                 {"not a number", "boat", NAN, 1.0},
                 {"flat box", "plank", 50.0f, 50.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CActor* actor = NewActor();
        actor->weight = c.weight;
        actor->LoadModel(c.model);
        ASSERT_NE(actor->odeBody, nullptr);
        const dMass mass = MassOf(*actor);
        EXPECT_NEAR(mass.mass, c.mass, 1e-6);
        for (int i : {0, 5, 10}) {
            EXPECT_GT(mass.I[i], 0.0);
            EXPECT_TRUE(std::isfinite(mass.I[i]));
        }
    }
    // A static actor gets no body, and loses the one it had.
    CActor* fixed = NewActor();
    fixed->LoadModel("boat");
    ASSERT_NE(fixed->odeBody, nullptr);
    fixed->staticActor = 1;
    fixed->LoadModel("boat");
    EXPECT_EQ(fixed->odeBody, nullptr);
}

// An actor that leaves the game while something keeps it (a global of the application's script or of a menu,
// which outlive the game) gives up its body as it leaves: the game's world frees every body it holds when the
// game goes, before the keeper lets the actor go, and until then it would go on stepping a body that no
// actor reads. The actor still stands where it stood, and a model loaded later gives it no body.
TEST_F(ActorModels, AnActorThatLeavesTheGameGivesUpItsBodyBeforeTheWorldGoes) {
    struct Way {
        const char* name;
        void (*leave)(CGame&, CActor&);
    };
    const Way ways[] = {
        {"sunk",
         [](CGame& g, CActor& a) {
             a.SetDead();
             g.RemoveDeadActors();
         }},
        {"with its mission", [](CGame& g, CActor&) { g.TearDownMission(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto* actor = new CActor("");
        actor->AddRef();  // the keeper's
        actor->SetPosition(300, 400);
        actor->SetRotation(0.5f);
        actor->LoadModel("boat");
        game->AddActor(actor);
        ASSERT_NE(actor->odeBody, nullptr);
        way.leave(*game, *actor);
        ASSERT_TRUE(actor->LeftGame());
        // Kept, the body would be freed with the world below, and the keeper's release would free it again.
        ASSERT_EQ(actor->odeBody, nullptr);
        EXPECT_FLOAT_EQ(actor->position.x, 300.0f);
        EXPECT_FLOAT_EQ(actor->position.y, 400.0f);
        EXPECT_FLOAT_EQ(actor->GetRotation(), 0.5f);
        actor->LoadModel("boat");
        EXPECT_NE(actor->model, nullptr);
        EXPECT_EQ(actor->odeBody, nullptr);

        // The game goes, with its world, and the next one comes; then the keeper lets go.
        game.reset();
        game = std::make_unique<CGame>();
        gameScript = game->GetGameScript();
        gameScript->SetGlobalObject("app", &app);
        actor->Release();
    }
}

TEST_F(ActorModels, PointsHitTheCircleTheBoxOrTheOutline) {
    // Without shapes or box: the circle of radius, widened by the margin.
    CActor* round = NewActor();
    round->SetPosition(10, 10);
    EXPECT_TRUE(round->HitTestPoint(10 + 55, 10, 6, 5));
    EXPECT_FALSE(round->HitTestPoint(10 + 55.5f, 10, 6, 5));
    EXPECT_EQ(round->IsPointInside(10 + 50, 10, 6), 1);
    EXPECT_EQ(round->IsPointInside(10 + 50, 10, 8), 0) << "no layer in common";

    // With shapes: the circle first, then the triangles. The square 100 × 100 reaches 50·√2.
    CActor* square = NewActor();
    square->LoadModel("square");
    const float r = square->radius;
    ASSERT_NEAR(r, 50.0f * std::sqrt(2.0f), 1e-3f);
    struct Case {
        float x, y, margin;
        bool hit;
    } cases[] = {
        {10, -20, 0, true},
        {r, 0, 0, false},                        // on the circle, outside the square
        {r * 0.7071f, r * 0.7071f, 0.5f, true},  // on the circle at a corner, within the band
        {51, 0, 0, false},
        {51, 0, 2, true},      // beside an edge, and within the margin
        {200, 0, 100, false},  // beyond the circle even with its margin
    };
    for (const Case& c : cases)
        EXPECT_EQ(square->HitTestPoint(c.x, c.y, 6, c.margin), c.hit) << c.x << ", " << c.y << " ~" << c.margin;

    // A model box without shapes: the point against the box, at the box's height.
    CActor* boxed = NewActor();
    AddModel("crate")->hasBox = 0;
    boxed->LoadModel("crate");
    ASSERT_NE(boxed->model, nullptr);
    boxed->model->box.SetFromCentreAxes({10, 5, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    boxed->model->hasBox = 1;
    EXPECT_TRUE(boxed->HitTestPoint(9, 4, 6, 0));
    EXPECT_FALSE(boxed->HitTestPoint(9, 6, 6, 0));
    EXPECT_TRUE(boxed->HitTestPoint(9, 6, 6, 1));
    EXPECT_FALSE(boxed->HitTestPoint(30, 0, 6, 0)) << "the box decides, not the circle of radius 50";
}

TEST_F(ActorModels, ActorsCollideWhereTheirShapesOverlapOnSharedLayers) {
    CActor* a = NewActor();
    CActor* b = NewActor();
    a->LoadModel("square");
    b->SetPosition(90, 0);
    b->LoadModel("square");
    EXPECT_TRUE(a->CheckCollisionWithActor(b, 6));
    EXPECT_TRUE(a->CheckCollisionWithActor(b, 2));
    EXPECT_FALSE(a->CheckCollisionWithActor(b, 1)) << "disjoint layers";
    EXPECT_FALSE(a->CheckCollisionWithActor(a, 6)) << "never with itself";
    EXPECT_FALSE(a->CheckCollisionWithActor(nullptr, 6));
    // The other's collision layer, when set, stands for its shapes' layers.
    b->collisionHeightLayer = 1;
    EXPECT_TRUE(a->CheckCollisionWithActor(b, 1));
    EXPECT_FALSE(a->CheckCollisionWithActor(b, 6));
    b->collisionHeightLayer = 0xFFFFFFFFu;
    // Apart: first the shapes stop overlapping, then the other lies beyond twice its radius.
    b->LoadModel("square");
    b->SetPosition(120, 0);
    b->UpdateModel();
    EXPECT_FALSE(a->CheckCollisionWithActor(b, 6));
    b->SetPosition(2 * b->radius + 1, 0);
    EXPECT_FALSE(a->CheckCollisionWithActor(b, 6));
    // Model queries.
    EXPECT_FLOAT_EQ(a->GetModelHeight(), 0.0f) << "no box";
    CActor* boat = NewActor();
    boat->LoadModel("boat");
    EXPECT_FLOAT_EQ(boat->GetModelHeight(), 5.0f);
    boat->FlatCollision(false);
    for (CSceneNode* node : boat->shapeNodes) EXPECT_TRUE(static_cast<CShape2DNode*>(node)->flatCollision);
}

// A main camera 1000 behind and 1000 above the origin, looking at it.
class AttackedPoints : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        Look({0, -1000, 1000});
        previousCamera = ei.mainCamera;
        ei.mainCamera = &camera;
    }
    void TearDown() override {
        ei.mainCamera = previousCamera;
        ActorWorld::TearDown();
    }
    void Look(const D3DXVECTOR3& eye) {
        camera.eye = eye;
        camera.target = {0, 0, 0};
        camera.SetClipPlanes(50, 40000);
        camera.UpdateAll();
    }
    CCameraTarget camera;
    CCamera* previousCamera = nullptr;
};

TEST_F(AttackedPoints, TheCameraPointIsTakenOncePerFrameAndOnlyWhenNear) {
    CActor* actor = NewActor();
    EXPECT_EQ(actor->GetAttackedPoint(), &actor->position) << "without check3DPosition";
    actor->check3DPosition = true;
    ei.gameTime = 0.0;
    CVector* point = actor->GetAttackedPoint();
    ASSERT_EQ(point, actor->attackedPoint);
    // At 45 degrees the plane 20 above the water meets the ray 20 behind the actor.
    EXPECT_NEAR(point->y, -20.0f, 0.05f);
    EXPECT_NEAR(point->z, 20.0f, 0.05f);
    // The same frame answers the same point, wherever the actor went meanwhile.
    actor->SetPosition(100, 0);
    EXPECT_NEAR(actor->GetAttackedPoint()->x, 0.0f, 0.01f);
    ei.gameTime = 0.5;
    // The ray to (100, 0, 0) reaches height 20 at 98 % of its way from the eye.
    EXPECT_NEAR(actor->GetAttackedPoint()->x, 98.0f, 0.05f);

    // A flat look meets the plane far behind the actor: the position, and nothing kept.
    CActor* far = NewActor();
    far->check3DPosition = true;
    Look({0, -20000, 100});
    EXPECT_EQ(far->GetAttackedPoint(), &far->position);
    EXPECT_EQ(far->attackedPointTime, -1.0);
    // A look along the water never meets the plane.
    Look({0, -1000, 0});
    EXPECT_EQ(far->GetAttackedPoint(), &far->position);
    EXPECT_EQ(far->attackedPointTime, -1.0);
}

}  // namespace
