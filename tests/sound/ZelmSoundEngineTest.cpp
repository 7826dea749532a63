// Cues by name, the once-per-frame rule, the silence gate, cue owners (actors and callbacks), the listener
// and cue variables by name.

#include <gtest/gtest.h>

#include <array>

#include "SoundTestSupport.h"
#include "ossel/ScriptVector.h"

namespace {

using namespace soundtest;
using xact_standin::Call;

class ZelmSoundEngineTest : public SoundFixture {};

// No Frame runs between the steps, so all of them fall in one frame and each name can start only
// once unless repeats are allowed.
TEST_F(ZelmSoundEngineTest, CuesByNameOncePerFrame) {
    Start();
    struct Step {
        const char* name;
        std::int32_t expected;  // -1000: any handle
    };
    // The value -1000 is only a marker in the table: a step that expects it passes with any
    // non-negative handle.
    constexpr std::int32_t kHandle = -1000;
    // Failed names are entered too: "NoColon" gives -10 on its first try and -40 on its second, so
    // the name is recorded before it is split at the colon.
    const std::array<Step, 9> steps{{
        {"UI:MenuMove", kHandle},
        {"UI:MenuMove", -40},
        {"ui:menumove", kHandle},  // the started names compare exactly; bank and cue do not
        {"NoColon", -10},
        {"NoColon", -40},
        {":x", -20},
        {"UI:", -30},
        {"Units:Fire", -20},
        {"UI:a:b", kHandle},  // the cue part keeps the second colon
    }};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::int32_t result = engine.PlayCueByName(step.name, false, nullptr, false);
        if (step.expected == kHandle)
            EXPECT_GE(result, 0);
        else
            EXPECT_EQ(result, step.expected);
    }
    // Every attempted name appears once, in sorted order: ':' sorts before letters and uppercase
    // before lowercase, which puts ":x" first and "ui:menumove" last.
    EXPECT_EQ(engine.StartedCueNames(),
              (std::vector<std::string>{":x", "NoColon", "UI:", "UI:MenuMove", "UI:a:b", "Units:Fire", "ui:menumove"}));
    // Clearing the names is what lets "UI:MenuMove" start again in the next call.
    engine.ClearStartedCueNames();
    EXPECT_GE(engine.PlayCueByName("UI:MenuMove", false, nullptr, false), 0);
    // The allow-repeat flag plays again and still enters the name.
    EXPECT_GE(engine.PlayCueByName("UI:MenuSelect", false, nullptr, true), 0);
    // With the allow-repeat flag the second start also succeeds, but the name is still entered, so
    // the call without the flag is then refused.
    EXPECT_GE(engine.PlayCueByName("UI:MenuSelect", false, nullptr, true), 0);
    EXPECT_EQ(engine.PlayCueByName("UI:MenuSelect", false, nullptr, false), -40);
}

TEST_F(ZelmSoundEngineTest, OverlongNamePartsAreRefusedWhole) {
    Start();
    const std::string longPart(256, 'u');
    // A 256-character bank part gives -20, the same result as an unknown bank, so it is not cut
    // down and matched.
    EXPECT_EQ(engine.PlayCueByName(longPart + ":MenuMove", false, nullptr, false), -20);
    EXPECT_EQ(engine.PlayCueByName("UI:" + longPart, false, nullptr, false), -30);
    // Cut to 255 the cue part would still be a different, unknown name; the limit is the part's length.
    EXPECT_EQ(engine.PlayCueByName("UI:" + std::string(255, 'u'), false, nullptr, false), -30);
}

TEST_F(ZelmSoundEngineTest, AmbientThenSimpleOfTheSameNameInOneFrame) {
    Start();
    CVector at;
    EXPECT_GE(engine.PlayAmbient3DSound("Player:Fire", &at), 0);
    // A second ambient start under the same name succeeds. The name is still entered, though, so
    // the simple 3D sound and the music of that name are then refused with -40.
    EXPECT_GE(engine.PlayAmbient3DSound("Player:Fire", &at), 0);
    EXPECT_EQ(engine.PlaySimple3DSound("Player:Fire", &at), -40);
    EXPECT_EQ(engine.PlayMusic("Player:Fire"), -40);
}

TEST_F(ZelmSoundEngineTest, SilenceGateAndNullArguments) {
    Start();
    CountingActor actor;
    CVector at;
    auto callback = std::make_unique<CSoundCueDestroyCallback>();
    engine.soundDisabled = true;
    EXPECT_EQ(engine.PlayMusicWithCallback("UI:Theme", callback.get()), -1);
    // While sound is disabled, the callback is marked as ended at once, so its owner is not left
    // waiting on a cue that never started.
    EXPECT_EQ(callback->destroyed, 1);
    EXPECT_EQ(engine.PlayActorSound(&actor, "Player:Fire"), -1);
    // A refused actor sound takes no reference on the actor, so its count stays at the 1 it
    // started with.
    EXPECT_EQ(actor.refs, 1);
    EXPECT_EQ(engine.PlaySimple3DSound("Player:Fire", &at), -1);
    EXPECT_EQ(engine.PlayAmbient3DSound("Player:Fire", &at), -1);
    EXPECT_EQ(engine.PlayMusic("UI:Theme"), -1);
    // Only PlayCueByName is not gated.
    EXPECT_GE(engine.PlayCueByName("UI:Theme", false, nullptr, false), 0);
    engine.soundDisabled = false;

    bool skipping = true;
    // The cutscene-skip query gates music in the same way the disabled flag does.
    engine.SetCutsceneSkipQuery([&] { return skipping; });
    EXPECT_EQ(engine.PlayMusic("UI:MenuMove"), -1);
    skipping = false;
    EXPECT_GE(engine.PlayMusic("UI:MenuMove"), 0);
    // The query is cleared before `skipping` goes out of scope, because the lambda captures that
    // variable by reference.
    engine.SetCutsceneSkipQuery(nullptr);

    // Even with the gates open, a null position, callback or actor gives -1.
    EXPECT_EQ(engine.PlaySimple3DSound("Player:Fire", nullptr), -1);
    EXPECT_EQ(engine.PlayAmbient3DSound("Player:Fire", nullptr), -1);
    EXPECT_EQ(engine.PlayMusicWithCallback("UI:Theme", nullptr), -1);
    EXPECT_EQ(engine.PlayActorSound(nullptr, "Player:Fire"), -1);
}

TEST_F(ZelmSoundEngineTest, ActorCueFollowsTheActorAndReleasesItAtItsEnd) {
    Start();
    CountingActor actor;
    actor.position = D3DXVECTOR3(30.0f, 40.0f, 0.0f);
    engine.SetListenerFrame(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, -1));
    // Playing on the actor adds one reference, which the cue holds until it ends.
    std::int32_t handle = engine.PlayActorSound(&actor, "Player:Fire");  // 0.5 s
    ASSERT_GE(handle, 0);
    EXPECT_EQ(actor.refs, 2);
    // The actor is at (30, 40, 0) and the listener is at the origin, so the distance is sqrt(900 +
    // 1600) = 50.
    EXPECT_FLOAT_EQ(Variable(handle, "Distance"), 50.0f);
    EXPECT_FLOAT_EQ(Variable(handle, "DopplerPitchScalar"), 1.0f);

    actor.position = D3DXVECTOR3(0.0f, 10.0f, 0.0f);
    // The clock moves 0.1 s, inside the cue's 0.5 s, so the cue still plays and the actor is not
    // told anything yet.
    Frame(0.1);
    EXPECT_FLOAT_EQ(Variable(handle, "Distance"), 10.0f);
    // Facing (0, 1, 0) with the listener behind it.
    EXPECT_NEAR(Variable(handle, "OrientationAngle"), 180.0f, 1e-3f);
    EXPECT_TRUE(actor.removed.empty());

    // The clock now stands at 0.6 s, past the cue's end. The actor is told the handle once and its
    // reference is released, taking refs from 2 back to 1.
    Frame(0.5);
    EXPECT_EQ(actor.removed, (std::vector<int>{handle}));
    EXPECT_EQ(actor.refs, 1);
    // A later frame neither releases the actor again nor tells it a second time.
    Frame(1.0);
    EXPECT_EQ(actor.refs, 1);
}

// The listener's front and top reach the 3D calculation: an emitter on the listener's right is heard on
// the right only, and turning the listener round, or over, moves it to the left.
TEST_F(ZelmSoundEngineTest, TheListenersTurnDecidesWhichSideACueIsHeardOn) {
    Start();
    CVector at(D3DXVECTOR3(100.0f, 0.0f, 0.0f));
    // The Engine cue loops, so the same handle stays live through every case in the loop.
    const std::int32_t handle = engine.PlaySimple3DSound("Player:Engine", &at);  // loops
    ASSERT_GE(handle, 0);
    const struct {
        const char* what;
        D3DXVECTOR3 forward, up;
        bool heardLeft, heardRight;
    } cases[] = {
        {"facing +y", {0, 1, 0}, {0, 0, 1}, false, true},
        {"turned by 180 degrees", {0, -1, 0}, {0, 0, 1}, true, false},
        {"upside down", {0, 1, 0}, {0, 0, -1}, true, false},
        {"facing away from it", {-1, 0, 0}, {0, 0, 1}, true, true},
    };
    for (const auto& c : cases) {
        engine.SetListenerFrame(D3DXVECTOR3(0, 0, 0), c.forward, c.up);
        // A zero-second frame only runs Update, which applies the new listener frame to the cue's
        // matrix.
        Frame();
        const CueRecord* record = engine.GetCueRecord(handle);
        ASSERT_NE(record, nullptr);
        // Two source channels into two: [source * 2 + side].
        const float* m = record->matrixCoefficients;
        const float left = m[0] + m[2], right = m[1] + m[3];
        EXPECT_EQ(left > 0.0f, c.heardLeft) << c.what << ": " << left;
        EXPECT_EQ(right > 0.0f, c.heardRight) << c.what << ": " << right;
        // With the emitter straight behind the listener, the two sides must carry equal weight.
        if (c.heardLeft && c.heardRight) {
            EXPECT_FLOAT_EQ(left, right) << c.what;
        }
    }
}

TEST_F(ZelmSoundEngineTest, ACueHandedToAnotherActorMovesItsReference) {
    Start();
    CountingActor first, second;
    const std::int32_t handle = engine.PlayActorSound(&first, "Player:Fire");  // 0.5 s
    ASSERT_GE(handle, 0);
    {
        Cue3DParams params;
        ASSERT_EQ(engine.GetCue3DParams(handle, params), 0);
        params.owner = TCueOwner::Actor(&second);
        // Setting the new owner moves the reference: the first actor drops back to 1 and the
        // second rises to 2.
        ASSERT_EQ(engine.SetCue3DParams(handle, params), 0);
    }
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(second.refs, 2);
    Frame(1.0);
    EXPECT_TRUE(first.removed.empty());
    // When the cue ends, only the current owner is told and released.
    EXPECT_EQ(second.removed, (std::vector<int>{handle}));
    EXPECT_EQ(second.refs, 1);
}

TEST_F(ZelmSoundEngineTest, FlatCuesUseTheFixedTwoDimensionalSet) {
    Start();
    engine.SetListenerFrame(D3DXVECTOR3(500, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, -1));
    Frame();
    std::int32_t music = engine.PlayMusic("UI:Theme");
    ASSERT_GE(music, 0);
    // Music is flat, so its distance stays 0 whatever the listener's position (500, 0, 0).
    EXPECT_FLOAT_EQ(Variable(music, "Distance"), 0.0f);
    Frame(1.0);
    EXPECT_FLOAT_EQ(Variable(music, "Distance"), 0.0f);
    CVector at;
    at.x = 503.0f;
    at.y = 4.0f;
    std::int32_t shot = engine.PlaySimple3DSound("Player:Fire", &at);
    Frame();
    // The shot at (503, 4) is 3 and 4 away from the listener at (500, 0), which gives a distance
    // of 5.
    EXPECT_FLOAT_EQ(Variable(shot, "Distance"), 5.0f);
}

TEST_F(ZelmSoundEngineTest, DetachCueOwnerCodes) {
    ZelmSoundEngine idle;
    // An engine that was never initialized gives -100 before it checks the handle.
    EXPECT_EQ(idle.DetachCueOwner(0), -100);

    Start();
    CountingActor actor;
    CVector at;
    std::int32_t plain = engine.PlaySimple3DSound("Player:Fire", &at);
    std::int32_t followed = engine.PlayActorSound(&actor, "Player:Engine");
    // Handles count up from 0 after a fresh Start.
    ASSERT_EQ(plain, 0);
    ASSERT_EQ(followed, 1);
    // Handles outside the live range, -1 and 2, give -1.
    EXPECT_EQ(engine.DetachCueOwner(-1), -1);
    EXPECT_EQ(engine.DetachCueOwner(2), -1);
    // Detaching a cue with no owner succeeds and leaves the other cue's actor untouched.
    EXPECT_EQ(engine.DetachCueOwner(plain), 0);
    EXPECT_EQ(actor.refs, 2);

    // The actor is let go; the cue plays on and its end tells nobody.
    EXPECT_EQ(engine.StopCue(followed, true), 0);
    // The first detach releases the actor and tells it the handle. The second detach finds no
    // owner and changes nothing.
    EXPECT_EQ(engine.DetachCueOwner(followed), 0);
    EXPECT_EQ(actor.refs, 1);
    EXPECT_EQ(actor.removed, (std::vector<int>{followed}));
    EXPECT_EQ(engine.DetachCueOwner(followed), 0);
    EXPECT_EQ(actor.refs, 1);
    Frame();
    EXPECT_EQ(actor.refs, 1);
    EXPECT_EQ(actor.removed.size(), 1u);
    // Once the cue has ended and been cleared by Frame, its handle gives -2.
    EXPECT_EQ(engine.DetachCueOwner(followed), -2);

    // A callback owner is told and stays the owner.
    auto callback = std::make_unique<CSoundCueDestroyCallback>();
    std::int32_t music = engine.PlayMusicWithCallback("UI:Theme", callback.get());
    EXPECT_EQ(callback->destroyed, 0);
    EXPECT_EQ(engine.DetachCueOwner(music), 0);
    EXPECT_EQ(callback->destroyed, 1);
    // The mark is reset here so the next check shows that the cue's end reaches the callback
    // again.
    callback->destroyed = 0;
    engine.StopCue(music, true);
    Frame();
    EXPECT_EQ(callback->destroyed, 1);
}

TEST_F(ZelmSoundEngineTest, CallbackLifeAndDeletionWhileItsCuePlays) {
    Start();
    CSoundCueDestroyCallback* callback = engine.CreateDestroyCallback();
    // A new callback starts at -1, moves to 0 while a cue plays, and becomes 1 when that cue ends.
    EXPECT_EQ(callback->destroyed, -1);
    std::int32_t handle = engine.PlayMusicWithCallback("UI:MenuMove", callback);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(callback->destroyed, 0);
    // MenuMove lasts 0.3 s, so 0.6 s ends it.
    Frame(0.6);
    EXPECT_EQ(callback->destroyed, 1);

    // A used callback may be handed in again; a failed start marks it at once.
    EXPECT_EQ(engine.PlayMusicWithCallback("UI:Nope", callback), -30);
    EXPECT_EQ(callback->destroyed, 1);

    // Deleted while its cue plays: the cue's end must not reach it (the sanitizer would see it).
    EXPECT_GE(engine.PlayMusicWithCallback("UI:Theme", callback), 0);
    engine.DeleteDestroyCallback(callback);
    // Deleting null is accepted and does nothing.
    engine.DeleteDestroyCallback(nullptr);
    // Stopping the Music category ends Theme. The following frame then clears it without reaching
    // the deleted callback.
    engine.StopSoundsByCategory("Music", true);
    Frame();
    EXPECT_EQ(engine.CountLiveCues(), 0);
}

TEST_F(ZelmSoundEngineTest, AScriptsDeleteOfACallbackWhoseCuePlaysGoesThroughItsEngine) {
    Start();
    CSoundCueDestroyCallback* callback = engine.CreateDestroyCallback();
    const std::int32_t handle = engine.PlayMusicWithCallback("UI:Theme", callback);
    ASSERT_GE(handle, 0);
    // What the application's DeleteObject does with it: the cue plays on, and its end reaches nothing.
    static_cast<CScriptableClass*>(callback)->DeleteByScript();
    // The script's delete does not stop the cue; it stays live until it is stopped and cleared by
    // a frame.
    EXPECT_EQ(engine.CountLiveCues(), 1);
    engine.StopCue(handle, true);
    Frame(0.6);
    EXPECT_EQ(engine.CountLiveCues(), 0);
}

TEST_F(ZelmSoundEngineTest, CueVariablesByName) {
    Start();
    std::int32_t fire = engine.PlayMusic("Player:Fire");
    ASSERT_GE(fire, 0);
    // RPM is a variable declared in the Fire cue's bank line, so setting it succeeds and the value
    // reads back.
    EXPECT_EQ(engine.SetCueVariableByName(fire, "RPM", 900.0f), 0);
    EXPECT_EQ(Variable(fire, "RPM"), 900.0f);
    // An unknown variable gives -97 and an unknown handle gives -99. Reading an unknown variable
    // gives -999999.
    EXPECT_EQ(engine.SetCueVariableByName(fire, "Nope", 1.0f), -97);
    EXPECT_EQ(engine.SetCueVariableByName(-5, "RPM", 1.0f), -99);
    EXPECT_EQ(Variable(fire, "Nope"), -999999.0f);
    xact_standin::SetFails(Call::CueSetVariable, true);
    EXPECT_EQ(engine.SetCueVariableByName(fire, "RPM", 1.0f), -4);
    xact_standin::SetFails(Call::CueSetVariable, false);

    // Fire lasts 0.5 s. After it ends, reads give -999999 and sets give -98.
    Frame(0.6);
    EXPECT_EQ(Variable(fire, "RPM"), -999999.0f);
    EXPECT_EQ(engine.SetCueVariableByName(fire, "RPM", 1.0f), -98);
}

TEST_F(ZelmSoundEngineTest, TheProgramHasOneEngine) {
    // This test never calls Start: TheSoundEngine is a separate object from the fixture's engine
    // and starts uninitialized with sound enabled.
    EXPECT_EQ(&TheSoundEngine(), &TheSoundEngine());
    EXPECT_FALSE(TheSoundEngine().soundDisabled);
    EXPECT_FALSE(TheSoundEngine().IsInitialized());
}

}  // namespace
