// Sounds that follow actors, through the program's real sound engine: the cue's reference on the actor,
// the stops at the game's three sites, the silence while a cutscene is skipped, and the death cues.

#include <algorithm>

#include "actors/Actor.h"
#include "game/GameWorldFixture.h"
#include "platform/sound/XACT3StandIn.h"
#include "sound/ZelmSoundEngine.h"

namespace {

class ActorSounds : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        xact_standin::Reset();
        engine.SetWaitServices({[this] { return waitClock; },
                                [this](DWORD ms) {
                                    waitClock += ms / 1000.0;
                                    xact_standin::AdvanceClock(ms / 1000.0);
                                }});
        banks.Write("xactp1.xgs", "xgs 1\nchannels 2\nvariable SpeedOfSound 343.5\ncategory Sounds\ncategory Voices\n");
        banks.Write("units.xsb", "xsb 1\ncue Move Sounds loop release 0.5\ncue Boom Sounds 0.5\n");
        banks.Write("player.xsb", "xsb 1\ncue Player_Death Voices 3\n");
        banks.Write("misc.xsb", "xsb 1\ncue Crash Sounds 0.5\n");
        std::string dir = banks.Str();
        std::replace(dir.begin(), dir.end(), '/', '\\');
        ASSERT_EQ(engine.Init(dir, "xactp1", nullptr, 0), 0);
        for (const char* bank : {"units", "player", "misc"}) ASSERT_GE(engine.LoadSoundBank(dir, bank, nullptr, 0), 0);
        // The program's engine outlives each test: a name started by an earlier one must not count here.
        engine.ClearStartedCueNames();
    }
    void TearDown() override {
        engine.Destroy();
        xact_standin::Reset();
        GameWorld::TearDown();
    }

    // A held actor outside the game, with no script.
    CActor* NewActor() {
        auto* actor = new CActor("");
        actor->AddRef();
        return actor;
    }
    // Moves the cue clock and runs one frame of the engine.
    void Frame(double seconds) {
        xact_standin::AdvanceClock(seconds);
        engine.Update();
        engine.ClearStartedCueNames();
    }

    ZelmSoundEngine& engine = TheSoundEngine();
    skerrow::test::TempDir banks;
    double waitClock = 100.0;
};

TEST_F(ActorSounds, ACueHoldsItsActorUntilItEnds) {
    CActor* actor = NewActor();
    const std::int32_t handle = actor->AttachSound("Units:Boom");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(actor->attachedSounds, std::vector<std::int32_t>{handle});
    EXPECT_EQ(actor->GetRefCount(), 2);
    // A cue that cannot start is not listed and holds nothing.
    engine.ClearStartedCueNames();
    EXPECT_LT(actor->AttachSound("Units:Nothing"), 0);
    EXPECT_EQ(actor->attachedSounds.size(), 1u);
    Frame(1.0);
    EXPECT_TRUE(actor->attachedSounds.empty());
    EXPECT_EQ(actor->GetRefCount(), 1);
    actor->Release();
}

TEST_F(ActorSounds, MovementCuesAreForUnitsAndStopAsAuthored) {
    CActor* ship = NewActor();
    ship->soundMovement = "Move";
    ship->StartMovementSound();
    EXPECT_EQ(ship->movementSound, 0);  // not a unit: untouched
    EXPECT_TRUE(ship->attachedSounds.empty());
    ship->isUnit = true;
    ship->StartMovementSound();
    ASSERT_GE(ship->movementSound, 0);
    EXPECT_EQ(ship->attachedSounds, std::vector<std::int32_t>{ship->movementSound});
    // A looping cue plays on until stopped; then its release runs out and it leaves the list.
    Frame(10.0);
    EXPECT_EQ(ship->attachedSounds.size(), 1u);
    ship->StopMovementSound();
    Frame(0.1);
    EXPECT_EQ(ship->attachedSounds.size(), 1u);
    Frame(1.0);
    EXPECT_TRUE(ship->attachedSounds.empty());
    // The engine cue, by the same rule, and its handle forgotten.
    ship->engineSound = ship->AttachSound("Units:Move");
    ship->StopEngineSound();
    EXPECT_EQ(ship->engineSound, -1);
    Frame(1.0);
    EXPECT_TRUE(ship->attachedSounds.empty());
    EXPECT_EQ(ship->GetRefCount(), 1);
    ship->Release();
}

TEST_F(ActorSounds, StopAllAttachedSoundsEndsWhateverTheEngineAnswers) {
    struct Case {
        const char* what;
        bool engineOn;
        std::vector<std::int32_t> stale;  // handles listed that no cue of the actor has
    } cases[] = {
        {"live cues", true, {}},
        {"stale handles", true, {-5, 40, 2}},
        {"engine off", false, {3, 7}},
    };
    for (const Case& c : cases) {
        CActor* actor = NewActor();
        if (c.engineOn) {
            actor->engineSound = actor->AttachSound("Units:Move");
            actor->engineSound2 = actor->AttachSound("Units:Boom");
            ASSERT_GE(actor->engineSound2, 0) << c.what;
        } else {
            engine.Destroy();
        }
        actor->attachedSounds.insert(actor->attachedSounds.end(), c.stale.begin(), c.stale.end());
        actor->StopAllAttachedSounds();
        EXPECT_TRUE(actor->attachedSounds.empty()) << c.what;
        EXPECT_EQ(actor->engineSound, -1) << c.what;
        EXPECT_EQ(actor->engineSound2, -1) << c.what;
        EXPECT_EQ(actor->GetRefCount(), 1) << c.what;
        actor->Release();
        Frame(1.0);
    }
}

TEST_F(ActorSounds, TheGameLeavesNoCueHoldingAnActorItLetsGo) {
    // Each site, with an actor that the test also holds: afterwards the test's is its only reference.
    enum Site { DeadRemoval, Teardown, GameEnd };
    for (Site site : {DeadRemoval, Teardown, GameEnd}) {
        if (!game) {
            game = std::make_unique<CGame>();
            gameScript = game->GetGameScript();
        }
        CActor* actor = NewActor();
        actor->gameClassName = "player";
        if (site == GameEnd)
            game->SetPlayer(0, actor);
        else
            game->AddActor(actor);
        ASSERT_GE(actor->AttachSound("Units:Move"), 0);
        engine.ClearStartedCueNames();
        switch (site) {
            case DeadRemoval:
                actor->SetDead();
                game->RemoveDeadActors();
                break;
            case Teardown:
                game->TearDownMission();
                break;
            case GameEnd:
                game.reset();
                break;
        }
        EXPECT_TRUE(actor->attachedSounds.empty()) << site;
        EXPECT_EQ(actor->GetRefCount(), 1) << site;
        actor->Release();
    }
    game = std::make_unique<CGame>();
    gameScript = game->GetGameScript();
}

TEST_F(ActorSounds, NoCueFollowsAnActorWhileACutsceneIsSkipped) {
    CActor* actor = NewActor();
    game->skippingCutscene = true;
    EXPECT_EQ(actor->AttachSound("Units:Boom"), -1);
    EXPECT_TRUE(actor->attachedSounds.empty());
    game->skippingCutscene = false;
    EXPECT_GE(actor->AttachSound("Units:Boom"), 0);
    actor->StopAllAttachedSounds();
    actor->Release();
}

TEST_F(ActorSounds, TheDeathCueDependsOnWhoDies) {
    struct Case {
        const char* gameClass;
        bool isUnit;
        const char* soundDeath;
        const char* cue;
        bool attached;
    } cases[] = {
        {"PLAYER", false, "Boom", "Player:Player_Death", true},
        {"boat", true, "Boom", "Units:Boom", false},
        {"GotheanTurret_big", false, "Boom", "Units:Boom", false},
        {"empereanturret", false, "Boom", "Units:Boom", false},
        {"boat", false, "Misc:Crash", "Misc:Crash", false},
    };
    for (const Case& c : cases) {
        CActor* actor = NewActor();
        actor->gameClassName = c.gameClass;
        actor->isUnit = c.isUnit;
        actor->soundDeath = c.soundDeath;
        actor->PlayDestructionSound();
        EXPECT_EQ(engine.StartedCueNames(), std::vector<std::string>{c.cue}) << c.gameClass;
        EXPECT_EQ(actor->attachedSounds.size(), c.attached ? 1u : 0u) << c.gameClass;
        actor->StopAllAttachedSounds();
        actor->Release();
        Frame(0.0);
    }
}

// A boat like the sample's enemy boat whose "OnDestroy" plays its death: it sinks when its damage sets it dead,
// and the game's removal of the dead takes it out of the game and lets it go. Its end plays the death cue once,
// where it sank, held by nothing, and nothing is refused. A player is not held by its death cue either.
TEST_F(ActorSounds, ASunkActorsOnDestroyPlaysItsDeathCueOnceWhereItSank) {
    struct Case {
        const char* gameClass;
        const char* cue;
    } cases[] = {{"enemyBoat", "Units:Boom"}, {"player", "Player:Player_Death"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameClass);
        AddClassScript("_" + std::string(c.gameClass) + ".sc",
                       gametest::DyingBoatScript(c.gameClass, "this.isUnit = true; this.soundDeath = \"Boom\";"));
        CActor* boat = game->CreateActor(c.gameClass);
        ASSERT_NE(boat, nullptr);
        engine.ClearStartedCueNames();
        const std::string reports = gametest::SinkAndRemove(*game, *boat, 120.0f, -40.0f);
        EXPECT_EQ(reports.find("is being destroyed"), std::string::npos) << reports;
        EXPECT_EQ(reports.find("has left the game"), std::string::npos) << reports;
        EXPECT_EQ(engine.StartedCueNames(), std::vector<std::string>{c.cue});
        std::vector<Cue3DParams> live;
        for (std::int32_t handle = 0; handle < 16; ++handle)
            if (Cue3DParams params; engine.GetCue3DParams(handle, params) == 0) live.push_back(params);
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0].position.x, 120.0f);
        EXPECT_EQ(live[0].position.y, -40.0f);
        EXPECT_EQ(live[0].owner.kind, TCueOwner::Kind::None);
        Frame(5.0);
    }
}

}  // namespace
