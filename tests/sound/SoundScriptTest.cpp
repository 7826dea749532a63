// The script global `sound` and the cue-end callback as scripts see them: registration with members in order
// and their documentation, and a compiled script that plays music and learns when it ends.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SoundTestSupport.h"
#include "core/LogFile.h"
#include "ossel/CPPExports.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/HostCalls.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "support/ScriptMachine.h"

namespace {

using namespace skerrow::test;

using namespace soundtest;

class SoundScriptTest : public SoundFixture {
protected:
    // Registration happens once per process. The export table is built after it, so it includes
    // the sound classes.
    void SetUp() override {
        SoundFixture::SetUp();
        RegisterScriptClassesOnce({ProvideSoundScriptClasses});
        exports.reset(ossel::BuildClassHeaderTable());
    }
    void TearDown() override {
        // The script is released first, then the export table, then garbage is collected and
        // literals cleared. Only after that does the fixture tear down the engine the script
        // pointed at.
        script.reset();
        if (exports) ossel::DestroyClassHeaderTable(exports.get());
        ossel::CollectGarbage(SharedScriptMachine());
        ossel::ClearStringLiteralTable();
        SoundFixture::TearDown();
    }

    std::int32_t CallInt(const char* function) {
        // Preset, so a call that never writes its result shows up as -12345.
        std::int32_t result = -12345;
        ossel::RInvoke<std::int32_t>(script->FindFunction(function), script.get(), SharedScriptMachine(), &result,
                                     ossel::NoArgs);
        return result;
    }

    std::unique_ptr<ossel::CPPExports> exports;
    ScriptPtr script;
};

// Lists property names, then "|", then method names, each in registration order. The marker shows
// which side is empty.
std::vector<std::string> Members(int index) {
    std::vector<std::string> out;
    const ossel::TClassRecord* record = ossel::GetClassRecord(index);
    for (auto* p : record->properties->Items()) out.push_back(p->GetName());
    out.push_back("|");
    for (auto* m : record->methods->Items()) out.push_back(m->GetName());
    return out;
}

TEST_F(SoundScriptTest, BothClassesRegisterTheirMembersInOrder) {
    const int engineIndex = ossel::ClassIndexOf<ZelmSoundEngine>();
    const int callbackIndex = ossel::ClassIndexOf<CSoundCueDestroyCallback>();
    EXPECT_EQ(ossel::GetBaseClassIndex(engineIndex), ossel::ClassIndexOf<CScriptableClass>());
    EXPECT_EQ(ossel::GetBaseClassIndex(callbackIndex), ossel::ClassIndexOf<CScriptableClass>());
    // The engine registers no properties and fourteen methods, in this order.
    EXPECT_EQ(Members(engineIndex),
              (std::vector<std::string>{"|", "StopCue", "PlayMusic", "PlayMusicWithCallback", "PlaySimple3DSound",
                                        "PlayAmbient3DSound", "SetCueVariableByName", "GetCueVariableByName",
                                        "DeleteDestroyCallback", "CreateDestroyCallback", "StopAllForegroundSounds",
                                        "StopSoundsByCategory", "SetVolumeByCategory", "PauseSoundsByCategory",
                                        "ResumeSoundsByCategory"}));
    // The callback has one property, destroyed, and no methods.
    EXPECT_EQ(Members(callbackIndex), (std::vector<std::string>{"destroyed", "|"}));

    // Each phrase only has to appear somewhere in the class documentation.
    const std::string& doc = ossel::CClassStatics<ZelmSoundEngine>::documentation;
    for (const char* text :
         {"zahra zvuk a ked skonci tak nastavi callback-", "ak taka nie je, vrati -999999", "zmaze destroy callback",
          "vytvori instanciu callbacku", "zrusi vsetky zvuky ktore niesu v background kategorii",
          "zastavi vsetky zvuky patriace do danej kategorie", "nastavi hlasitost vsetkym zvukom v danej kategorii"})
        EXPECT_NE(doc.find(text), std::string::npos) << text;
    EXPECT_NE(ossel::CClassStatics<CSoundCueDestroyCallback>::documentation.find("ci zvuk skoncil"), std::string::npos);

    // The engine answers for its class, and its members reach the engine part of the object.
    EXPECT_EQ(engine.GetType(), ossel::TypeObjectOf<ZelmSoundEngine>());
}

TEST_F(SoundScriptTest, ScriptLearnsThatItsMusicEnded) {
    Start();
    script.reset(ossel::CompileScript("music.sc",
                                      "ZelmSoundEngine sound;\n"
                                      "CSoundCueDestroyCallback callback;\n"
                                      "int Start() {\n"
                                      "    callback = sound.CreateDestroyCallback();\n"
                                      "    return sound.PlayMusicWithCallback(\"UI:MenuMove\", callback);\n"
                                      "}\n"
                                      "int State() { return callback.destroyed; }\n"
                                      "int Again() { return sound.PlayMusic(\"UI:MenuMove\"); }\n"
                                      "int Done() { sound.DeleteDestroyCallback(callback); return 0; }\n"
                                      "int Stop(int h) { return sound.StopCue(h, true); }\n",
                                      nullptr, SharedScriptMachine(), exports.get()));
    ASSERT_NE(script, nullptr);
    // Bound after compiling and before any call, so every function's sound refers to the fixture's
    // engine.
    script->SetGlobalObject("sound", &engine);
    // Start returns the handle of the played cue, 0 as the first cue.
    EXPECT_EQ(CallInt("Start"), 0);
    EXPECT_EQ(CallInt("State"), 0);
    // A second PlayMusic of the same cue while the first still plays answers -40.
    EXPECT_EQ(CallInt("Again"), -40);
    // 0.6 s runs past MenuMove's 0.5 s, so the callback's destroyed flag reads 1.
    Frame(0.6);
    EXPECT_EQ(CallInt("State"), 1);
    EXPECT_EQ(CallInt("Done"), 0);
}

// A callback is deleted once, by the engine that made it. A second delete from the script reads null, and null
// does nothing; one that the engine did not make, or an address it deleted already, is refused with a report
// and never read.
TEST_F(SoundScriptTest, ACallbackIsDeletedOnceByTheEngineThatMadeIt) {
    Start();
    script.reset(ossel::CompileScript("once.sc",
                                      "ZelmSoundEngine sound;\n"
                                      "CSoundCueDestroyCallback callback;\n"
                                      "int Once() {\n"
                                      "    callback = sound.CreateDestroyCallback();\n"
                                      "    sound.DeleteDestroyCallback(callback);\n"
                                      "    CSoundCueDestroyCallback none;\n"
                                      "    sound.DeleteDestroyCallback(none);\n"
                                      "    return 0;\n"
                                      "}\n",
                                      nullptr, SharedScriptMachine(), exports.get()));
    ASSERT_NE(script, nullptr);
    script->SetGlobalObject("sound", &engine);
    CLogCapture log;
    // Once deletes the callback it made and then a local that was never set.
    EXPECT_EQ(CallInt("Once"), 0);
    // The script's name of it reads null now.
    EXPECT_EQ(ossel::SlotToPtr<CSoundCueDestroyCallback>(script->GetGlobal("callback")), nullptr);
    // Neither delete from the script is reported: the first is valid and the second is null.
    EXPECT_EQ(log.Joined().find("DeleteDestroyCallback"), std::string::npos) << log.Joined();
    CSoundCueDestroyCallback* made = engine.CreateDestroyCallback();
    engine.DeleteDestroyCallback(made);
    // Deleting the same address a second time is refused and reported.
    engine.DeleteDestroyCallback(made);
    CSoundCueDestroyCallback stray;
    // An object the engine never made is refused and reported.
    engine.DeleteDestroyCallback(&stray);
    const std::string text = log.Joined();
    std::size_t refusals = 0;
    // Searches again from one past each match, counting every occurrence of the refusal; the two
    // refusals above make 2.
    for (std::size_t at = text.find("Trivial error: DeleteDestroyCallback: not a callback"); at != std::string::npos;
         at = text.find("Trivial error: DeleteDestroyCallback: not a callback", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 2u) << text;
}

}  // namespace
