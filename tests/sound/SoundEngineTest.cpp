// The engine over the stand-in: start-up and its failures, banks in their tables, the cue life cycle,
// cue variables, categories and the wait for all cues at shutdown.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <dirent.h>
#include <functional>

#include "SoundTestSupport.h"
#include "core/LogFile.h"

namespace {

using namespace soundtest;
using xact_standin::Call;

class SoundEngineTest : public SoundFixture {};

// Counts the entries of /proc/self/fd, which include "." and ".." and the descriptor opendir holds
// while reading, so only differences between two counts mean anything. Where the folder cannot be
// opened it returns 0, and every comparison then passes trivially.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Each row makes one step of Init fail, then checks the code returned, that nothing is left held,
// and that every later call is refused with -100.
TEST_F(SoundEngineTest, InitFailsAtEachStepAndLeavesEveryOperationRefused) {
    struct Row {
        const char* what;
        // Runs before Init to switch on the failure that this row is about.
        std::function<void(soundtest::SoundFixture&)> arrange;
        std::string_view settings;  // empty: read "xactp1.xgs" from the folder
        std::int32_t expected;
    };
    // The codes climb with the step reached: -1 reading the file, -2 COM start-up, -3 engine
    // creation, -4 Initialize or settings it cannot read, -5 notification, -6 3D set-up or
    // settings without a speed of sound.
    const std::array<Row, 8> rows{{
        {"missing settings file", [](auto&) {}, "", -1},
        {"CoInitializeEx", [](auto&) { com_standin::SetInitializeFails(true); }, kSettings, -2},
        {"engine creation", [](auto&) { xact_standin::SetFails(Call::CreateEngine, true); }, kSettings, -3},
        {"Initialize", [](auto&) { xact_standin::SetFails(Call::Initialize, true); }, kSettings, -4},
        {"unreadable settings", [](auto&) {}, "xgs 2\n", -4},
        {"notification", [](auto&) { xact_standin::SetFails(Call::RegisterNotification, true); }, kSettings, -5},
        {"3D initialisation", [](auto&) { xact_standin::SetFails(Call::X3DInitialize, true); }, kSettings, -6},
        {"no speed of sound", [](auto&) {}, "xgs 1\ncategory Music\n", -6},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new engine for each row, so no earlier row's state carries over and the fixture's
        // engine stays untouched.
        ZelmSoundEngine fresh;
        // Cleared before arrange, so only this row's failure is switched on.
        xact_standin::Reset();
        com_standin::SetInitializeFails(false);
        row.arrange(*this);
        std::int32_t result;
        // An empty settings text sends the name "missing", so reading the file fails and the row
        // expects -1.
        if (row.settings.empty()) {
            result = fresh.Init(Dir(), "missing", nullptr, 0);
        } else {
            // Init takes the buffer by move and owns it from the call on, whatever it returns.
            auto buffer = std::make_unique<std::uint8_t[]>(row.settings.size());
            std::copy(row.settings.begin(), row.settings.end(), buffer.get());
            result = fresh.Init(Dir(), "xactp1", std::move(buffer), static_cast<DWORD>(row.settings.size()));
        }
        EXPECT_EQ(result, row.expected);
        EXPECT_FALSE(fresh.IsInitialized());
        // An engine created on the way was given back.
        EXPECT_EQ(xact_standin::LiveEngines(), 0);
        // Failures are switched off again, so the -100 answers below come from the engine being
        // uninitialised, not from a failing call.
        xact_standin::Reset();
        com_standin::SetInitializeFails(false);

        EXPECT_EQ(fresh.LoadSoundBank(Dir(), "ui", nullptr, 0), -100);
        EXPECT_EQ(fresh.LoadWaveBank(Dir(), "ui", false), -100);
        EXPECT_EQ(fresh.LoadWaveBank(Dir(), "ui", true), -100);
        EXPECT_EQ(fresh.UnloadSoundBank(0), -100);
        EXPECT_EQ(fresh.UnloadSoundBankByName("ui"), -100);
        EXPECT_EQ(fresh.UnloadWaveBank(0), -100);
        EXPECT_EQ(fresh.UnloadWaveBankByName("ui"), -100);
        EXPECT_EQ(fresh.PlayCue(0, 0, true, nullptr, 0.0f), -100);
        EXPECT_EQ(fresh.StopCue(0, true), -100);
        EXPECT_EQ(fresh.PauseCue(0, true), -100);
        EXPECT_EQ(fresh.DetachCueOwner(0), -100);
        // These return nothing; they are checked only to run without harm on an uninitialised
        // engine.
        fresh.StopSoundsByCategory("Music", true);
        fresh.SetVolumeByCategory("Music", 0.5f);
        fresh.PauseSoundsByCategory("Music");
        fresh.ResumeSoundsByCategory("Music");
        fresh.Update();
        fresh.Destroy();
        // Destroy on an engine that never finished Init must leave no COM initialisation open.
        EXPECT_EQ(com_standin::OpenInitializations(), 0);
    }
}

TEST_F(SoundEngineTest, InitReadsTheSettingsFileAndDestroyGivesEverythingBack) {
    CLogCapture log;
    ASSERT_EQ(Init(), 0);
    EXPECT_TRUE(engine.IsInitialized());
    EXPECT_EQ(xact_standin::LiveEngines(), 1);
    EXPECT_EQ(com_standin::OpenInitializations(), 1);
    // A bank is loaded first, so Destroy is tested with something to give back, not on an empty
    // engine.
    EXPECT_EQ(engine.LoadWaveBank(Dir(), "ui", false), 0);
    engine.Destroy();
    EXPECT_FALSE(engine.IsInitialized());
    EXPECT_EQ(xact_standin::LiveEngines(), 0);
    EXPECT_EQ(com_standin::OpenInitializations(), 0);
    // The messages are matched as exact text, newline included.
    EXPECT_NE(log.Joined().find("SoundEngine::Init: OK\n"), std::string::npos);
    EXPECT_NE(log.Joined().find("SoundEngine::Destroy: destroying global settings\n"), std::string::npos);
    // A second Destroy finds nothing to do.
    engine.Destroy();
    EXPECT_EQ(com_standin::OpenInitializations(), 0);
}

TEST_F(SoundEngineTest, PathsLongerThanTheBufferAreRefusedNotCut) {
    // "<dir>\<name>.xgs" of exactly 259 characters is read; one more is refused.
    std::string base = Dir() + "\\";
    // Subtracting the four characters of ".xgs" makes the settings path exactly 259 characters
    // long. For example, a 40-character base gives a 215-character name: 40 + 215 + 4 = 259.
    std::size_t nameLength = 259 - base.size() - 4;
    std::string name(nameLength, 'n');
    // All three files are written, so the longer names are refused because of their length, not
    // because the files are absent.
    dir.Write(name + ".xgs", kSettings);
    dir.Write(name + "x.xsb", kUiBank);
    dir.Write(name + "x.xwb", kWaveBank);
    ZelmSoundEngine longer;
    // name + "x" makes the path 260 characters long, and Init refuses it with the same -1 as a
    // missing file.
    EXPECT_EQ(longer.Init(Dir(), name + "x", nullptr, 0), -1);
    ASSERT_EQ(engine.Init(Dir(), name, nullptr, 0), 0);
    // The codes match those for missing files: -2 for a sound bank or an in-memory wave bank, -4
    // for a streamed one.
    EXPECT_EQ(engine.LoadSoundBank(Dir(), name + "x", nullptr, 0), -2);
    EXPECT_EQ(engine.LoadWaveBank(Dir(), name + "x", false), -2);
    EXPECT_EQ(engine.LoadWaveBank(Dir(), name + "x", true), -4);
}

TEST_F(SoundEngineTest, BanksAreFoundWithoutRegardToCaseAndSlotsAreReused) {
    Start();
    // After Start the ui bank is in slot 0 and player in slot 1; lookups ignore case.
    EXPECT_EQ(engine.FindSoundBank("UI"), 0);
    EXPECT_EQ(engine.FindSoundBank("Player"), 1);
    EXPECT_EQ(engine.FindSoundBank("units"), -1);
    // Names are kept in lower case. Cue names keep the bank's order and may contain a colon, as
    // "a:b" shows.
    EXPECT_EQ(engine.GetSoundBank(0)->name, "ui");
    EXPECT_EQ(engine.GetSoundBank(0)->cueNames, (std::vector<std::string>{"MenuMove", "MenuSelect", "a:b", "Theme"}));
    EXPECT_EQ(engine.GetSoundBank(-1), nullptr);
    EXPECT_EQ(engine.GetSoundBank(2), nullptr);
    // Cue lookup also ignores case. An unknown cue in a valid bank gives -2, while an invalid bank
    // gives -1.
    EXPECT_EQ(engine.FindCue(0, "MENUMOVE"), 0);
    EXPECT_EQ(engine.FindCue(0, "theme"), 3);
    EXPECT_EQ(engine.FindCue(0, "Fire"), -2);
    EXPECT_EQ(engine.FindCue(5, "Fire"), -1);

    // Unloading by an unknown name gives -11, while an empty or out-of-range slot by index gives
    // -1.
    EXPECT_EQ(engine.UnloadSoundBankByName("units"), -11);
    EXPECT_EQ(engine.UnloadSoundBankByName("UI"), 0);
    EXPECT_EQ(engine.GetSoundBank(0), nullptr);
    EXPECT_EQ(engine.UnloadSoundBank(0), -1);
    EXPECT_EQ(engine.UnloadSoundBank(7), -1);
    // Freeing slot 0 does not shift the player bank down.
    EXPECT_EQ(engine.FindSoundBank("player"), 1);
    // The freed slot is taken again before the table grows.
    EXPECT_EQ(Load("ui"), 0);

    EXPECT_EQ(engine.LoadWaveBank(Dir(), "ui", false), 0);
    EXPECT_EQ(engine.FindWaveBank("UI"), 0);
    EXPECT_EQ(engine.UnloadWaveBankByName("nope"), -11);
    // Wave bank unloads report an empty or negative slot as -2, unlike sound banks, which give -1.
    EXPECT_EQ(engine.UnloadWaveBank(0), 0);
    EXPECT_EQ(engine.UnloadWaveBank(0), -2);
    EXPECT_EQ(engine.UnloadWaveBank(-1), -2);
}

TEST_F(SoundEngineTest, SoundBankFailures) {
    ASSERT_EQ(Init(), 0);
    // A missing file and an empty file both give -2; a file that reads but does not parse gives
    // -3.
    EXPECT_EQ(Load("missing"), -2);
    dir.Write("empty.xsb", "");
    EXPECT_EQ(Load("empty"), -2);
    // The cue line has a name and nothing after it, which parsing refuses.
    dir.Write("broken.xsb", "xsb 1\ncue OnlyAName\n");
    EXPECT_EQ(Load("broken"), -3);

    // A handed-in image is the engine's from the call on, taken or refused.
    const std::string_view text = kUiBank;
    auto image = std::make_unique<std::uint8_t[]>(text.size());
    std::copy(text.begin(), text.end(), image.get());
    EXPECT_EQ(engine.LoadSoundBank(Dir(), "Memory", std::move(image), static_cast<DWORD>(text.size())), 0);
    // The name given as "Memory" is stored lower-cased, in slot 0 as the first bank loaded.
    EXPECT_EQ(engine.GetSoundBank(0)->name, "memory");

    // A bank whose cue count cannot be read loads with no cue names.
    xact_standin::SetFails(Call::GetNumCues, true);
    // The GetNumCues failure stays switched on here. Slot 1 follows because the in-memory bank
    // holds slot 0.
    std::int32_t slot = Load("player");
    ASSERT_EQ(slot, 1);
    EXPECT_TRUE(engine.GetSoundBank(slot)->cueNames.empty());
    EXPECT_EQ(engine.FindCue(slot, "Fire"), -2);
}

TEST_F(SoundEngineTest, WaveBanksInMemoryAndStreamed) {
    ASSERT_EQ(Init(), 0);
    dir.Write("bad.xwb", kFailingWaveBank);
    // The same name loads twice, once in memory and once streamed, into slots 0 and 1; names are
    // not checked for duplicates.
    EXPECT_EQ(engine.LoadWaveBank(Dir(), "ui", false), 0);
    EXPECT_EQ(engine.LoadWaveBank(Dir(), "ui", true), 1);
    EXPECT_EQ(engine.LoadWaveBank(Dir(), "missing", false), -2);
    EXPECT_EQ(engine.LoadWaveBank(Dir(), "missing", true), -4);
    // The failing bank text is refused in memory with -3.
    EXPECT_EQ(engine.LoadWaveBank(Dir(), "bad", false), -3);
    const int before = OpenDescriptors();
    // Each of the three calls made while preparing a streamed bank is failed in turn. Every one
    // gives -5 and leaves no file descriptor open.
    for (Call failing : {Call::CreateStreamingWaveBank, Call::DoWork, Call::WaveBankGetState}) {
        xact_standin::SetFails(failing, true);
        EXPECT_EQ(engine.LoadWaveBank(Dir(), "ui", true), -5);
        EXPECT_EQ(OpenDescriptors(), before);
        // Switched off again, so the next pass fails at only one call.
        xact_standin::SetFails(failing, false);
    }
}

TEST_F(SoundEngineTest, StreamedBankThatFailsPreparationIsReportedClosedAndRefused) {
    ASSERT_EQ(Init(), 0);
    dir.Write("bad.xwb", kFailingWaveBank);
    CLogCapture log;
    const int before = OpenDescriptors();
    // The bank fails preparation on its own, without an injected failure, and is neither kept in
    // the table nor left with an open descriptor.
    EXPECT_EQ(engine.LoadWaveBank(Dir(), "bad", true), -5);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(engine.FindWaveBank("bad"), -1);
    // The log text is matched word for word, its location part included.
    EXPECT_NE(log.Joined().find("Expression '~dwState & XACT_STATE_PREPAREFAILED' failed in 'sound', line: 367"),
              std::string::npos);
}

TEST_F(SoundEngineTest, FinishedCueIsFreedByTheNextUpdateAndItsHandleReused) {
    Start();
    std::int32_t first = engine.PlayCue(0, 0, true, nullptr, 0.0f);   // MenuMove, 0.5 s
    std::int32_t second = engine.PlayCue(0, 3, true, nullptr, 0.0f);  // Theme, looped
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    // At 0.49 s the 0.5 s cue is still held.
    Frame(0.49);
    EXPECT_NE(engine.GetCueRecord(first), nullptr);
    // Moves the clock past the cue's end without an Update, so the cue has finished but its record
    // is still there.
    xact_standin::AdvanceClock(0.02);
    // Stopped but not yet collected: the handle still answers.
    EXPECT_EQ(engine.StopCue(first, false), 0);
    engine.Update();
    EXPECT_EQ(engine.GetCueRecord(first), nullptr);
    // Once collected, the handle gives -2 for a freed slot.
    EXPECT_EQ(engine.StopCue(first, true), -2);
    EXPECT_EQ(engine.PauseCue(first, true), -2);
    EXPECT_EQ(engine.StopCue(-1, true), -1);
    // Only handles 0 and 1 were given out, so 2 is out of range and gives -1, not the -2 of a
    // freed slot.
    EXPECT_EQ(engine.StopCue(2, true), -1);
    EXPECT_EQ(engine.PlayCue(0, 1, true, nullptr, 0.0f), first);
    // The reused handle and the looped Theme.
    EXPECT_EQ(engine.CountLiveCues(), 2);
}

TEST_F(SoundEngineTest, StopWithReleasePauseAndRefusals) {
    Start();
    std::int32_t theme = engine.PlayCue(0, 3, true, nullptr, 0.0f);  // looped, 2 s release
    ASSERT_GE(theme, 0);
    EXPECT_EQ(engine.StopCue(theme, false), 0);
    // A stop that is not immediate lets the 2 s release run: the cue is held at 1.9 s and gone by
    // 2.1 s.
    Frame(1.9);
    EXPECT_NE(engine.GetCueRecord(theme), nullptr);
    Frame(0.2);
    EXPECT_EQ(engine.GetCueRecord(theme), nullptr);

    // A paused cue keeps its place on the clock.
    std::int32_t move = engine.PlayCue(0, 0, true, nullptr, 0.0f);
    EXPECT_EQ(engine.PauseCue(move, true), 0);
    // Ten seconds pass while paused, yet after resuming the cue still needs more than its 0.5 s to
    // end.
    Frame(10.0);
    EXPECT_NE(engine.GetCueRecord(move), nullptr);
    EXPECT_EQ(engine.PauseCue(move, false), 0);
    Frame(0.6);
    EXPECT_EQ(engine.GetCueRecord(move), nullptr);

    std::int32_t stuck = engine.PlayCue(0, 3, true, nullptr, 0.0f);
    xact_standin::SetFails(Call::CueStop, true);
    xact_standin::SetFails(Call::CuePause, true);
    // When the engine's stop or pause call fails, the cue reports -3 and stays live.
    EXPECT_EQ(engine.StopCue(stuck, true), -3);
    EXPECT_EQ(engine.PauseCue(stuck, true), -3);
}

TEST_F(SoundEngineTest, PlayCueFailures) {
    Start();
    // Taken so the count of cues the XACT engine still holds can be read directly.
    IXACT3Engine* xact = engine.GetXactEngine();
    EXPECT_EQ(engine.PlayCue(9, 0, true, nullptr, 0.0f), -1);
    EXPECT_EQ(engine.PlayCue(-1, 0, true, nullptr, 0.0f), -1);
    // An unknown cue index and a failed Prepare both give -2.
    EXPECT_EQ(engine.PlayCue(0, 99, true, nullptr, 0.0f), -2);
    xact_standin::SetFails(Call::Prepare, true);
    EXPECT_EQ(engine.PlayCue(0, 0, true, nullptr, 0.0f), -2);
    xact_standin::SetFails(Call::Prepare, false);
    // A cue that will not play is destroyed, not kept.
    xact_standin::SetFails(Call::CuePlay, true);
    EXPECT_EQ(engine.PlayCue(0, 0, true, nullptr, 0.0f), -3);
    EXPECT_EQ(xact_standin::LiveCues(xact), 0);
    EXPECT_EQ(engine.CountLiveCues(), 0);
}

TEST_F(SoundEngineTest, StartCueWithANullCueReportsAndRefuses) {
    Start();
    CLogCapture log;
    Cue3DParams params;
    // A default Cue3DParams is enough, since the null cue is refused before the parameters matter.
    EXPECT_EQ(engine.StartCue(nullptr, true, params, 0.0f), -3);
    EXPECT_EQ(engine.CountLiveCues(), 0);
    // Matched word for word, location included.
    EXPECT_NE(log.Joined().find("Expression 'xcue' failed in 'sound', line: 778"), std::string::npos);
}

TEST_F(SoundEngineTest, CueVariablesAndTheirCodes) {
    Start();
    // Bank 1, cue 0, played as a cue that is not music.
    std::int32_t fire = engine.PlayCue(1, 0, false, nullptr, 0.0f);
    ASSERT_GE(fire, 0);
    std::int32_t rpm = engine.GetCueVariableIndex(fire, "RPM");
    ASSERT_GE(rpm, 0);
    EXPECT_EQ(engine.GetCueVariableIndex(fire, "Nope"), -3);
    // No cue has the handle fire + 1, so the handle is refused with -1.
    EXPECT_EQ(engine.GetCueVariableIndex(fire + 1, "RPM"), -1);
    EXPECT_EQ(engine.SetCueVariable(fire, rpm, 1200.0f), 0);
    float value = 0.0f;
    EXPECT_EQ(engine.GetCueVariable(fire, rpm, value), 0);
    EXPECT_EQ(value, 1200.0f);
    // Any variable index out of range, negative included, gives -3, the same as an unknown name.
    EXPECT_EQ(engine.SetCueVariable(fire, 77, 1.0f), -3);
    EXPECT_EQ(engine.SetCueVariable(fire, -1, 1.0f), -3);
    EXPECT_EQ(engine.GetCueVariable(fire, 77, value), -3);
    xact_standin::SetFails(Call::CueSetVariable, true);
    xact_standin::SetFails(Call::CueGetVariable, true);
    // A failing set gives -4, but a failing get gives -3, the code for a bad index.
    EXPECT_EQ(engine.SetCueVariable(fire, rpm, 1.0f), -4);
    EXPECT_EQ(engine.GetCueVariable(fire, rpm, value), -3);
}

TEST_F(SoundEngineTest, CategoriesStopPauseAndTakeVolumes) {
    Start();
    std::int32_t engineLoop = engine.PlayCue(1, 1, false, nullptr, 0.0f);  // Sounds, looped
    std::int32_t theme = engine.PlayCue(0, 3, true, nullptr, 0.0f);        // Music, looped
    engine.StopSoundsByCategory("Sounds", true);
    // The stop removes the cue's record only at the next update, so a Frame is needed before
    // checking.
    Frame();
    EXPECT_EQ(engine.GetCueRecord(engineLoop), nullptr);
    EXPECT_NE(engine.GetCueRecord(theme), nullptr);

    // A name the settings do not define changes nothing.
    engine.StopSoundsByCategory("Ambience", true);
    engine.SetVolumeByCategory("Ambience", 0.1f);
    engine.PauseSoundsByCategory("Ambience");
    // Thirty seconds on, the looped Music cue is still live; nothing touched it.
    Frame(30.0);
    EXPECT_NE(engine.GetCueRecord(theme), nullptr);

    engine.SetVolumeByCategory("Music", 0.25f);
    EXPECT_EQ(xact_standin::CategoryVolume(engine.GetXactEngine(), "Music"), 0.25f);
    // Categories left alone keep a volume of 1.0.
    EXPECT_EQ(xact_standin::CategoryVolume(engine.GetXactEngine(), "Sounds"), 1.0f);

    std::int32_t speech = engine.PlayCue(1, 2, true, nullptr, 0.0f);  // Voices, 3 s
    engine.PauseSoundsByCategory("Voices");
    EXPECT_TRUE(xact_standin::CategoryPaused(engine.GetXactEngine(), "Voices"));
    // The 3 s Voices cue outlives 5 s while paused, then ends 3.1 s after resuming.
    Frame(5.0);
    EXPECT_NE(engine.GetCueRecord(speech), nullptr);
    engine.ResumeSoundsByCategory("Voices");
    Frame(3.1);
    EXPECT_EQ(engine.GetCueRecord(speech), nullptr);

    // A stop that is not immediate lets the cue release.
    engine.StopSoundsByCategory("Music", false);
    // Like StopCue, the looped Music cue releases for 2 s: it is held at 1.0 s and gone by 2.1 s.
    Frame(1.0);
    EXPECT_NE(engine.GetCueRecord(theme), nullptr);
    Frame(1.1);
    EXPECT_EQ(engine.GetCueRecord(theme), nullptr);
}

TEST_F(SoundEngineTest, StopAllCuesAndWaitUsesTheEnginesClock) {
    Start();
    CLogCapture log;
    // With no live cues the wait returns 0 passes and never sleeps.
    EXPECT_EQ(StopAllCuesAndWait(engine), 0);
    EXPECT_EQ(sleeps, 0);

    engine.PlayCue(0, 3, true, nullptr, 0.0f);
    engine.PlayCue(0, 0, true, nullptr, 0.0f);
    // Both cues go in one pass, and the step count is logged.
    EXPECT_EQ(StopAllCuesAndWait(engine), 1);
    EXPECT_EQ(engine.CountLiveCues(), 0);
    EXPECT_NE(log.Joined().find("Sounds stopped in 1 steps\n"), std::string::npos);

    // A cue that refuses to stop is waited on for 5 s of the clock, no longer.
    engine.PlayCue(0, 3, true, nullptr, 0.0f);
    xact_standin::SetFails(Call::CueStop, true);
    const double start = waitClock;
    int passes = StopAllCuesAndWait(engine);
    // The bounds fit about 0.05 s of waitClock per pass: 101 passes reach 5.05 s.
    EXPECT_GE(waitClock - start, 5.0);
    EXPECT_LT(waitClock - start, 5.1);
    EXPECT_GE(passes, 101);
    EXPECT_LE(passes, 102);
    // The cue that would not stop is left live. The failure is then switched off so teardown can
    // stop it.
    EXPECT_EQ(engine.CountLiveCues(), 1);
    xact_standin::SetFails(Call::CueStop, false);
}

TEST_F(SoundEngineTest, OneThreadPlaysWhileAnotherLoadsBanks) {
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(Load("ui"), 0);
    std::atomic<bool> done{false};
    // Both threads use the one engine: this one plays and clears names by cue name, while the main
    // thread loads banks and updates.
    std::thread loadingScreen([&] {
        while (!done.load()) {
            engine.PlayMusic("UI:MenuMove");
            engine.PlayCueByName("UI:MenuSelect", false, nullptr, true);
            engine.ClearStartedCueNames();
            // Each pass leaves a cue behind; pausing between passes keeps their number bounded however
            // slowly the loading side runs, so tearing them down stays quick on a loaded machine.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 60; ++i) {
        std::string name = "bank" + std::to_string(i);
        dir.Write(name + ".xsb", kPlayerBank);
        // Each new name loads into its own slot, so 60 banks sit in the table by the end.
        EXPECT_GE(Load(name.c_str()), 0);
        Frame(0.01);
    }
    // Joined before the test ends, so the engine outlives every call from the thread.
    done = true;
    loadingScreen.join();
}

}  // namespace
