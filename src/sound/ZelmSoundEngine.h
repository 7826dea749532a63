#pragma once

// The sound engine that the program and the scripts use: the script global `sound`, and the one concrete
// SoundEngine. On top of the engine it plays cues by "bank:cue" name at most once per frame per name,
// silences every play call while sound is disabled or a cutscene is being skipped, keeps actors alive
// while cues follow them, and tells scripts through CSoundCueDestroyCallback when their cue has ended.

#include "ossel/ScriptableClass.h"
#include "platform/d3d/D3DX9Math.h"
#include "sound/SoundEngine.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CVector;

// A script's handle on the end of its cue: -1 new, 0 while the cue plays, 1 once it has ended, failed to
// start or was detached. Scripts create and delete it through the sound engine; nothing else deletes it.
class ZelmSoundEngine;

class CSoundCueDestroyCallback : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CSoundCueDestroyCallback)

public:
    // A script's DeleteObject goes through DeleteDestroyCallback of the engine that made the callback (the
    // program's engine for one made otherwise), which first detaches it from the cues that would write
    // into it when they end.
    void DeleteByScript() override;

    std::int32_t destroyed = -1;

private:
    friend class ZelmSoundEngine;
    ZelmSoundEngine* engine_ = nullptr;
};

class ZelmSoundEngine : public CScriptableClass, public SoundEngine {
    OSSEL_SCRIPT_CLASS(ZelmSoundEngine)

public:
    ZelmSoundEngine();
    ~ZelmSoundEngine() override;

    // Results of the play operations besides a handle and the engine's codes.
    static constexpr std::int32_t kSilenced = -1;
    static constexpr std::int32_t kNoColon = -10;
    static constexpr std::int32_t kNoSuchBank = -20;
    static constexpr std::int32_t kNoSuchCue = -30;
    static constexpr std::int32_t kAlreadyStarted = -40;
    // The longest bank part and cue part of a name; longer ones are refused as unknown.
    static constexpr std::size_t kMaxNamePart = 255;

    // Plays "bank:cue" (bank and cue without regard to case); the exact name starts at most once between
    // two ClearStartedCueNames unless allowRepeat is set. Does not look at the silence gate.
    std::int32_t PlayCueByName(std::string_view name, bool positional, const Cue3DParams* params, bool allowRepeat);
    // A positional cue that follows the actor; the actor gets one reference until the cue ends or is
    // detached. The caller enters the handle in the actor's attached sounds.
    std::int32_t PlayActorSound(ISoundActor* actor, std::string_view name);
    std::int32_t PlaySimple3DSound(std::string_view name, const CVector* position);
    std::int32_t PlayAmbient3DSound(std::string_view name, const CVector* position);
    std::int32_t PlayMusic(std::string_view name);
    std::int32_t PlayMusicWithCallback(std::string_view name, CSoundCueDestroyCallback* callback);
    // -100 not initialised; -1 bad handle; -2 free slot; 0 otherwise. The cue plays on.
    std::int32_t DetachCueOwner(std::int32_t handle);

    void SetListenerFrame(const D3DXVECTOR3& position, const D3DXVECTOR3& forward, const D3DXVECTOR3& up);
    void ClearStartedCueNames();
    // The names started since the last ClearStartedCueNames, sorted.
    std::vector<std::string> StartedCueNames();

    // 0 or SetCueVariable's code; -99 bad handle, -98 free slot, -97 no such variable.
    std::int32_t SetCueVariableByName(std::int32_t handle, const char* name, float value);
    // The value, or -999999.0 when the cue or the variable cannot be read.
    float GetCueVariableByName(std::int32_t handle, const char* name);

    CSoundCueDestroyCallback* CreateDestroyCallback();
    // Detaches the callback from every cue that names it, then deletes it. Nothing for null (also what a
    // script's name of a deleted callback reads); a callback that this engine did not make is refused with
    // a trivial report and never read.
    void DeleteDestroyCallback(CSoundCueDestroyCallback* callback);
    void StopAllForegroundSounds() {}

    void SetVolumeByCategory(const char* category, float volume) override;

    // Installed by the game world: true while a cutscene is being skipped. None installed: false.
    void SetCutsceneSkipQuery(std::function<bool()> query);
    // True while a query is installed.
    bool HasCutsceneSkipQuery();

    // Set by the application when the global settings are missing or the engine cannot start; every play
    // operation but PlayCueByName then answers -1. Read by the loading-screen thread too.
    std::atomic<bool> soundDisabled{false};

protected:
    void DestroyCueRecord(std::unique_ptr<CueRecord> record, std::int32_t handle) override;
    void UpdateCueEmitter(Cue3DParams& params, std::int32_t handle) override;
    void GetDefaultOrientation(X3DAUDIO_VECTOR& front, X3DAUDIO_VECTOR& top) override;
    void GetListenerFrame(X3DAUDIO_VECTOR& position, X3DAUDIO_VECTOR& front, X3DAUDIO_VECTOR& top) override;

private:
    // True when a play operation must stay silent.
    bool Silenced();
    Cue3DParams PositionalParams(const X3DAUDIO_VECTOR& position, TCueOwner owner);
    // Tells an owner that its cue is gone (ended or detached); an actor owner is released and cleared.
    void ReleaseOwner(TCueOwner& owner, std::int32_t handle);

    X3DAUDIO_VECTOR listenerPosition_{};
    X3DAUDIO_VECTOR listenerForward_{};
    X3DAUDIO_VECTOR listenerUp_{};
    std::unordered_set<std::string> startedCueNames_;
    std::function<bool()> cutsceneSkipQuery_;
    // The callbacks CreateDestroyCallback made that DeleteDestroyCallback has not deleted.
    std::vector<const CSoundCueDestroyCallback*> madeCallbacks_;
};

// The program's one sound engine, constructed on first use and destroyed at process exit.
ZelmSoundEngine& TheSoundEngine();

// Hands the definition functions of ZelmSoundEngine and CSoundCueDestroyCallback to the class
// registration; start-up calls it before ossel::RegisterScriptClasses.
void ProvideSoundScriptClasses();
