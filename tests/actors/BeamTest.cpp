// Beams: the fade in and out, the break when an end's actor dies or reloads its model (not when its
// sockets change), and the placement
// of the stretched model between the ends.

#include <cmath>
#include <string>

#include "ActorWorld.h"
#include "actors/Beam.h"
#include "core/LogFile.h"
#include "game/Game.h"

namespace {

class Beams : public actortest::ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        AddModel("ray");
        AddModel("ship", {Named("mast")});
    }
    CBeamActor* NewBeam() {
        auto* beam = Hold(new CBeamActor(""));
        beam->LoadModel("ray");
        return beam;
    }
    // The brightness the beam's model was given.
    static float Brightness(const CBeamActor& beam) { return beam.model ? beam.model->tint.x : -1.0f; }
    // The beam model's stretched y axis.
    static float YScale(const CBeamActor& beam) {
        const D3DXMATRIX& m = beam.model->Motion().GetMatrix();
        return std::sqrt(m._21 * m._21 + m._22 * m._22 + m._23 * m._23);
    }
    static CVector Point(float x, float y, float z) {
        CVector v;
        v.x = x;
        v.y = y;
        v.z = z;
        return v;
    }
};

TEST_F(Beams, ItFadesInLivesAndFadesOut) {
    CBeamActor* beam = NewBeam();
    CVector a = Point(0, 0, 0), b = Point(100, 0, 0);
    game->time = 10.0f;
    beam->InitPosPos(nullptr, &a, nullptr, &b, 2.0f, 0.5f, 0.5f);
    struct Step {
        float age, brightness;
        std::int32_t lifeStatus;
    } steps[] = {{0, 0, 0}, {0.25f, 0.5f, 0}, {0.5f, 1, 0}, {1.0f, 1, 0}, {1.5f, 1, 0}, {1.75f, 0.5f, 1}, {2.0f, 0, 1}};
    for (const Step& s : steps) {
        game->time = 10.0f + s.age;
        beam->Tick(0.0f);
        EXPECT_NEAR(Brightness(*beam), s.brightness, 1e-4f) << s.age;
        EXPECT_EQ(beam->lifeStatus, s.lifeStatus) << s.age;
    }
    game->time = 12.01f;
    beam->Tick(0.0f);
    EXPECT_EQ(beam->lifeStatus, 2);
}

TEST_F(Beams, AnEndThatDiesBreaksTheBeamAndLetsTheActorGo) {
    CBeamActor* beam = NewBeam();
    CActor* ship = NewActor();
    ship->LoadModel("ship");
    CVector far = Point(100, 0, 0);
    game->time = 0.0f;
    const std::int32_t refs = ship->GetRefCount();
    beam->InitActorPos(ship, "mast", nullptr, &far, 2.0f, 0.5f, 0.5f);
    EXPECT_EQ(ship->GetRefCount(), refs + 1);
    game->time = 1.0f;
    ship->lifeStatus = 2;
    beam->Tick(0.0f);
    EXPECT_EQ(beam->lifeStatus, 1);
    EXPECT_EQ(ship->GetRefCount(), refs);
    EXPECT_NEAR(Brightness(*beam), 1.0f, 1e-4f);
    game->time = 1.25f;
    beam->Tick(0.0f);
    EXPECT_NEAR(Brightness(*beam), 0.5f, 1e-4f);
    game->time = 1.5f;
    beam->Tick(0.0f);
    EXPECT_NEAR(Brightness(*beam), 0.0f, 1e-4f);
    game->time = 1.51f;
    beam->Tick(0.0f);
    EXPECT_EQ(beam->lifeStatus, 2);
}

TEST_F(Beams, AModelReloadBreaksASocketEndButNotAFixedOne) {
    CActor* ship = NewActor();
    ship->LoadModel("ship");
    CVector a = Point(0, 0, 0), b = Point(100, 0, 0);
    CBeamActor* socketed = NewBeam();
    socketed->InitActorPos(ship, "MAST", nullptr, &b, 5.0f, 0.0f, 0.5f);
    CBeamActor* fixed = NewBeam();
    fixed->InitPosPos(ship, &a, nullptr, &b, 5.0f, 0.0f, 0.5f);
    game->time = 1.0f;
    socketed->Tick(0.0f);
    fixed->Tick(0.0f);
    EXPECT_EQ(socketed->lifeStatus, 0);
    // The new model may even take the old one's address: the change count tells.
    ship->LoadModel("ship");
    socketed->Tick(0.0f);
    fixed->Tick(0.0f);
    EXPECT_EQ(socketed->lifeStatus, 1);
    EXPECT_EQ(fixed->lifeStatus, 0);
}

TEST_F(Beams, SocketsAddedOrDeletedLeaveTheBeamWholeAndADeletedEndFallsBackToTheModel) {
    CActor* ship = NewActor();
    ship->LoadModel("ship");
    CVector far = Point(0, 0, 0);
    CBeamActor* atMast = NewBeam();
    atMast->InitActorPos(ship, "mast", nullptr, &far, 5.0f, 0.0f, 0.5f);
    ship->AddFireSocket(0, 100, 0, 1.0f, "fire", false);
    CBeamActor* atFire = NewBeam();
    atFire->InitActorPos(ship, "fire1", nullptr, &far, 5.0f, 0.0f, 0.5f);
    ASSERT_EQ(atFire->from.node, ship->FindModelNode("fire1"));
    game->time = 1.0f;
    ship->AddEscortSocket(0, 30);
    ship->RemoveAllFireSockets();
    for (CBeamActor* beam : {atMast, atFire}) beam->Tick(0.0f);
    EXPECT_EQ(atMast->lifeStatus, 0);
    EXPECT_EQ(atFire->lifeStatus, 0);
    EXPECT_EQ(atMast->from.node, ship->FindModelNode("mast"));
    // The deleted socket's node is never read again: the whole model is that end now.
    EXPECT_EQ(atFire->from.node, ship->model);
}

TEST_F(Beams, TheModelStretchesBetweenTheEnds) {
    CBeamActor* beam = NewBeam();
    CVector a = Point(0, 0, 0), b = Point(276, 0, 0);
    beam->InitPosPos(nullptr, &a, nullptr, &b, 5.0f, 0.0f, 0.5f);
    beam->Tick(0.0f);
    EXPECT_NEAR(YScale(*beam), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(beam->position.x, 138.0f);
    const D3DXMATRIX placed = beam->model->Motion().GetMatrix();

    // Ends that meet keep the last placement.
    CVector same = Point(50, 50, 0);
    beam->InitPosPos(nullptr, &same, nullptr, &same, 5.0f, 0.0f, 0.5f);
    beam->Tick(0.0f);
    const D3DXMATRIX kept = beam->model->Motion().GetMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ((&kept._11)[i], (&placed._11)[i]) << i;
    EXPECT_FLOAT_EQ(beam->position.x, 138.0f);

    // A socket end on an actor without a model has no point: nothing is placed.
    CActor* bare = NewActor();
    beam->InitActorPos(bare, "mast", nullptr, &b, 5.0f, 0.0f, 0.5f);
    beam->Tick(0.0f);
    EXPECT_EQ(beam->lifeStatus, 0);
    EXPECT_FLOAT_EQ(beam->position.x, 138.0f);
}

TEST_F(Beams, AMissingSocketIsReportedAndTheWholeModelServes) {
    CActor* ship = NewActor();
    ship->name = "frigate";
    ship->LoadModel("ship");
    CBeamActor* beam = NewBeam();
    const std::int32_t refs = ship->GetRefCount();
    CLogCapture log;
    beam->Init(ship, "crowsnest", ship, "mast", 5.0f, 0.0f, 0.5f, "");
    // Reported at the level of a report: the beam goes on with the whole model.
    EXPECT_NE(log.Joined().find("Report: Can not find socket crowsnest on actor frigate"), std::string::npos)
        << log.Joined();
    EXPECT_EQ(log.Joined().find("Trivial error"), std::string::npos) << log.Joined();
    EXPECT_EQ(beam->from.node, ship->model);
    EXPECT_EQ(beam->to.node, ship->FindModelNode("mast"));
    EXPECT_EQ(ship->GetRefCount(), refs + 2) << "one reference for each end";
}

}  // namespace
