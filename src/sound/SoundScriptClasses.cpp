// The script interfaces of the sound engine (the global `sound`) and of its cue-end callback: members in
// registration order with their documentation texts, all in the default section, each class with
// CScriptableClass as its script base. The engine members act on the engine part of the same object.

#include "ossel/InterfaceDefinition.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/RegisterClasses.h"
#include "ossel/ScriptVector.h"
#include "sound/ZelmSoundEngine.h"

#include <string>

using namespace ossel;

namespace {

using Z = ZelmSoundEngine;
using Callback = CSoundCueDestroyCallback;

// Script strings arrive as std::string (a null string as an empty one) and go on as views.
std::int32_t ScriptPlayMusic(Z* e, std::string name) { return e->PlayMusic(name); }
// The callback pointer goes through unchanged. PlayMusicWithCallback ignores a null one and
// answers kSilenced, and otherwise writes its destroyed field before returning.
std::int32_t ScriptPlayMusicWithCallback(Z* e, std::string name, Callback* callback) {
    return e->PlayMusicWithCallback(name, callback);
}
// A script can pass no position. PlaySimple3DSound then answers kSilenced (-1) without touching
// the cue name table.
std::int32_t ScriptPlaySimple3DSound(Z* e, std::string name, CVector* position) {
    return e->PlaySimple3DSound(name, position);
}
// This differs from the simple 3D sound only in allowing a repeat, so the same name can start
// several times between two ClearStartedCueNames.
std::int32_t ScriptPlayAmbient3DSound(Z* e, std::string name, CVector* position) {
    return e->PlayAmbient3DSound(name, position);
}
// The std::string parameter lives until the wrapper returns, so the c_str pointer stays valid for
// the whole engine call.
std::int32_t ScriptSetCueVariableByName(Z* e, std::int32_t handle, std::string name, float value) {
    return e->SetCueVariableByName(handle, name.c_str(), value);
}
// A missing cue or variable comes back as -999999.0, not as a code, because the script result is a
// float.
float ScriptGetCueVariableByName(Z* e, std::int32_t handle, std::string name) {
    return e->GetCueVariableByName(handle, name.c_str());
}
// Category strings are converted the same way here and in the three wrappers below, since the
// engine's category calls take a C string.
void ScriptStopSoundsByCategory(Z* e, std::string category, bool immediate) {
    e->StopSoundsByCategory(category.c_str(), immediate);
}
void ScriptSetVolumeByCategory(Z* e, std::string category, float volume) {
    e->SetVolumeByCategory(category.c_str(), volume);
}
void ScriptPauseSoundsByCategory(Z* e, std::string category) { e->PauseSoundsByCategory(category.c_str()); }
void ScriptResumeSoundsByCategory(Z* e, std::string category) { e->ResumeSoundsByCategory(category.c_str()); }

}  // namespace

// Each Method call adds its member and documentation text in the order written here. WriteDocXml
// therefore comes after all of them, and the base class index is set last, from CScriptableClass.
void ZelmSoundEngine::DefineScriptInterface() {
    CInterfaceDefinition<Z> def;
    // StopCue, DeleteDestroyCallback, CreateDestroyCallback and StopAllForegroundSounds take no
    // strings, so they are bound directly instead of through a wrapper.
    def.Method("StopCue", &SoundEngine::StopCue, "");
    def.Method("PlayMusic", &ScriptPlayMusic, "");
    def.Method("PlayMusicWithCallback", &ScriptPlayMusicWithCallback,
               "zahra zvuk a ked skonci tak nastavi callback->destroyed = 1");
    def.Method("PlaySimple3DSound", &ScriptPlaySimple3DSound, "");
    def.Method("PlayAmbient3DSound", &ScriptPlayAmbient3DSound, "");
    def.Method("SetCueVariableByName", &ScriptSetCueVariableByName, "");
    def.Method("GetCueVariableByName", &ScriptGetCueVariableByName, "ak taka nie je, vrati -999999");
    def.Method("DeleteDestroyCallback", &Z::DeleteDestroyCallback, "zmaze destroy callback");
    def.Method("CreateDestroyCallback", &Z::CreateDestroyCallback, "vytvori instanciu callbacku");
    def.Method("StopAllForegroundSounds", &Z::StopAllForegroundSounds,
               "zrusi vsetky zvuky ktore niesu v background kategorii");
    def.Method("StopSoundsByCategory", &ScriptStopSoundsByCategory, "zastavi vsetky zvuky patriace do danej kategorie");
    def.Method("SetVolumeByCategory", &ScriptSetVolumeByCategory, "nastavi hlasitost vsetkym zvukom v danej kategorii");
    def.Method("PauseSoundsByCategory", &ScriptPauseSoundsByCategory, "");
    def.Method("ResumeSoundsByCategory", &ScriptResumeSoundsByCategory, "");
    def.WriteDocXml(CClassStatics<Z>::documentation);
    SetBaseClassIndex(ClassIndexOf<Z>(), ClassIndexOf<CScriptableClass>());
}

void CSoundCueDestroyCallback::DefineScriptInterface() {
    CInterfaceDefinition<Callback> def;
    // Scripts poll this field after PlayMusicWithCallback to learn whether the cue has ended.
    def.Property("destroyed", &Callback::destroyed, "ci zvuk skoncil");
    def.WriteDocXml(CClassStatics<Callback>::documentation);
    SetBaseClassIndex(ClassIndexOf<Callback>(), ClassIndexOf<CScriptableClass>());
}

// Each string is the class name under which scripts see the class.
void ProvideSoundScriptClasses() {
    ProvideScriptClass<CSoundCueDestroyCallback>("CSoundCueDestroyCallback");
    ProvideScriptClass<ZelmSoundEngine>("ZelmSoundEngine");
}
