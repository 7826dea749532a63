/*
 * Play calls build Cue3DParams with an owner and pass them to PlayCueByName. It records the name,
 * splits "bank:cue", lower-cases both parts, looks up the bank and the cue, and hands over to the
 * base PlayCue. When the base engine drops a record, DestroyCueRecord passes its owner to
 * ReleaseOwner: an actor is told and its reference let go, and a callback gets destroyed = 1.
 * During updates UpdateCueEmitter moves actor-owned emitters, and GetListenerFrame supplies the
 * frame stored by SetListenerFrame. Every public method takes the recursive lock, so nested calls
 * such as PlayActorSound into PlayCueByName re-enter it safely.
 */
#include "sound/ZelmSoundEngine.h"

#include "core/Check.h"
#include "core/StringUtils.h"
#include "ossel/ScriptVector.h"
#include "sound/ISoundActor.h"

#include <algorithm>

namespace {

X3DAUDIO_VECTOR ToX3D(const D3DXVECTOR3& v) { return {v.x, v.y, v.z}; }

}  // namespace

ZelmSoundEngine::ZelmSoundEngine() = default;
ZelmSoundEngine::~ZelmSoundEngine() = default;

// A function-local static is constructed once, on the first call, even when threads race.
ZelmSoundEngine& TheSoundEngine() {
    static ZelmSoundEngine engine;
    return engine;
}

// Callers hold Lock(), so the skip query runs under it. The atomic flag is checked first and needs
// no lock.
bool ZelmSoundEngine::Silenced() {
    if (soundDisabled.load()) return true;
    return cutsceneSkipQuery_ && cutsceneSkipQuery_();
}

void ZelmSoundEngine::SetCutsceneSkipQuery(std::function<bool()> query) {
    std::lock_guard guard(Lock());
    cutsceneSkipQuery_ = std::move(query);
}

bool ZelmSoundEngine::HasCutsceneSkipQuery() {
    std::lock_guard guard(Lock());
    return static_cast<bool>(cutsceneSkipQuery_);
}

std::int32_t ZelmSoundEngine::PlayCueByName(std::string_view name, bool positional, const Cue3DParams* params,
                                            bool allowRepeat) {
    std::lock_guard guard(Lock());
    std::string key(name);
    if (!allowRepeat && startedCueNames_.count(key)) return kAlreadyStarted;
    // Entered also when a later step fails, so a bad name is refused once per frame like a good one.
    startedCueNames_.insert(key);

    // The split is at the first colon: "UI:Click:2" gives bank "UI" and cue "Click:2", which
    // become "ui" and "click:2" after lower-casing.
    std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return kNoColon;
    std::string_view bankPart = name.substr(0, colon);
    std::string_view cuePart = name.substr(colon + 1);
    // Parts longer than any bank or cue name are refused whole, never cut to a shorter name.
    if (bankPart.size() > kMaxNamePart) return kNoSuchBank;
    if (cuePart.size() > kMaxNamePart) return kNoSuchCue;
    std::string bank(bankPart), cue(cuePart);
    StrToLower(bank);
    StrToLower(cue);

    std::int32_t bankSlot = FindSoundBank(bank);
    if (bankSlot < 0) return kNoSuchBank;
    std::int32_t cueIndex = FindCue(bankSlot, cue);
    if (cueIndex < 0) return kNoSuchCue;
    // A non-positional cue is played as 2D, and the cue starts with no time offset.
    return PlayCue(bankSlot, cueIndex, !positional, params, 0.0f);
}

// Velocity stays zero. The inner radius of 10000 and the channel radius of 1 apply to every
// positional play built here.
Cue3DParams ZelmSoundEngine::PositionalParams(const X3DAUDIO_VECTOR& position, TCueOwner owner) {
    Cue3DParams params;
    GetDefaultOrientation(params.front, params.top);
    params.position = position;
    params.innerRadius = 10000.0f;
    params.channelRadius = 1.0f;
    params.owner = owner;
    return params;
}

std::int32_t ZelmSoundEngine::PlayActorSound(ISoundActor* actor, std::string_view name) {
    std::lock_guard guard(Lock());
    if (Silenced() || !actor) return kSilenced;
    // TCueOwner::Actor retains the actor, and that reference is copied into the cue record through
    // params.
    Cue3DParams params = PositionalParams(ToX3D(actor->GetSoundPosition()), TCueOwner::Actor(actor));
    // The cue's record keeps the owner's reference to the actor until the record goes or the owner is detached.
    return PlayCueByName(name, true, &params, false);
}

std::int32_t ZelmSoundEngine::PlaySimple3DSound(std::string_view name, const CVector* position) {
    std::lock_guard guard(Lock());
    if (Silenced() || !position) return kSilenced;
    Cue3DParams params = PositionalParams({position->x, position->y, position->z}, TCueOwner{});
    return PlayCueByName(name, true, &params, false);
}

std::int32_t ZelmSoundEngine::PlayAmbient3DSound(std::string_view name, const CVector* position) {
    std::lock_guard guard(Lock());
    if (Silenced() || !position) return kSilenced;
    Cue3DParams params = PositionalParams({position->x, position->y, position->z}, TCueOwner{});
    return PlayCueByName(name, true, &params, true);
}

std::int32_t ZelmSoundEngine::PlayMusic(std::string_view name) {
    std::lock_guard guard(Lock());
    if (Silenced()) return kSilenced;
    return PlayCueByName(name, false, nullptr, false);
}

std::int32_t ZelmSoundEngine::PlayMusicWithCallback(std::string_view name, CSoundCueDestroyCallback* callback) {
    std::lock_guard guard(Lock());
    // A null callback gets nothing written, while a silenced call still marks a valid callback
    // ended so its script does not wait.
    if (!callback) return kSilenced;
    if (Silenced()) {
        callback->destroyed = 1;
        return kSilenced;
    }
    callback->destroyed = 0;
    Cue3DParams params;
    GetDefaultOrientation(params.front, params.top);
    params.channelRadius = 1.0f;
    params.owner = TCueOwner::Callback(callback);
    std::int32_t handle = PlayCueByName(name, false, &params, false);
    // Every failure, kAlreadyStarted included, marks the callback ended at once.
    if (handle < 0) callback->destroyed = 1;
    return handle;
}

void ZelmSoundEngine::ReleaseOwner(TCueOwner& owner, std::int32_t handle) {
    switch (owner.kind) {
        case TCueOwner::Kind::Actor: {
            // Told before its reference goes, which may be the last.
            const ComPtr<ISoundActor> actor = std::move(owner.actor);
            // The owner is cleared first, so a later ReleaseOwner on the same record does nothing
            // for an actor. For example, DetachCueOwner followed by the end of the cue tells the
            // actor only once.
            owner = TCueOwner{};
            if (actor) actor->RemoveAttachedSound(handle);
            break;
        }
        case TCueOwner::Kind::Callback:
            // The callback owner is not cleared, so a detach followed by the end of the cue writes
            // 1 twice.
            if (owner.callback) owner.callback->destroyed = 1;
            break;
        case TCueOwner::Kind::None:
            break;
    }
}

// The base version is not called. The record is freed when the unique_ptr leaves this scope, after
// the owner has been told.
void ZelmSoundEngine::DestroyCueRecord(std::unique_ptr<CueRecord> record, std::int32_t handle) {
    if (record) ReleaseOwner(record->owner, handle);
}

std::int32_t ZelmSoundEngine::DetachCueOwner(std::int32_t handle) {
    std::lock_guard guard(Lock());
    if (!IsInitialized()) return -100;
    auto& table = CueTable();
    if (handle < 0 || static_cast<std::size_t>(handle) >= table.size()) return -1;
    CueRecord* record = table[static_cast<std::size_t>(handle)].get();
    if (!record) return -2;
    // A callback stays the owner (it only learns that its cue is gone); an actor is let go.
    ReleaseOwner(record->owner, handle);
    return 0;
}

// The emitter follows the actor's current position at each update. Velocity is set to zero rather
// than derived from the movement.
void ZelmSoundEngine::UpdateCueEmitter(Cue3DParams& params, std::int32_t /*handle*/) {
    if (params.owner.kind == TCueOwner::Kind::Actor && params.owner.actor) {
        params.position = ToX3D(params.owner.actor->GetSoundPosition());
        params.velocity = X3DAUDIO_VECTOR{};
    }
}

// Front is +Y and top is +Z.
void ZelmSoundEngine::GetDefaultOrientation(X3DAUDIO_VECTOR& front, X3DAUDIO_VECTOR& top) {
    front = {0.0f, 1.0f, 0.0f};
    top = {0.0f, 0.0f, 1.0f};
}

void ZelmSoundEngine::GetListenerFrame(X3DAUDIO_VECTOR& position, X3DAUDIO_VECTOR& front, X3DAUDIO_VECTOR& top) {
    position = listenerPosition_;
    front = listenerForward_;
    // The stored up vector is negated: an up of (0,0,1) gives a listener top of (0,0,-1).
    top = {-listenerUp_.x, -listenerUp_.y, -listenerUp_.z};
}

void ZelmSoundEngine::SetListenerFrame(const D3DXVECTOR3& position, const D3DXVECTOR3& forward, const D3DXVECTOR3& up) {
    std::lock_guard guard(Lock());
    listenerPosition_ = ToX3D(position);
    listenerForward_ = ToX3D(forward);
    listenerUp_ = ToX3D(up);
}

void ZelmSoundEngine::ClearStartedCueNames() {
    std::lock_guard guard(Lock());
    startedCueNames_.clear();
}

// The names are copied and sorted because an unordered_set has no stable order.
std::vector<std::string> ZelmSoundEngine::StartedCueNames() {
    std::lock_guard guard(Lock());
    std::vector<std::string> names(startedCueNames_.begin(), startedCueNames_.end());
    std::sort(names.begin(), names.end());
    return names;
}

std::int32_t ZelmSoundEngine::SetCueVariableByName(std::int32_t handle, const char* name, float value) {
    std::lock_guard guard(Lock());
    std::int32_t index = GetCueVariableIndex(handle, name);
    // The index codes shift by this formula: -1 becomes -99, -2 becomes -98 and -3 becomes -97.
    // SetCueVariable's own codes pass through unchanged.
    if (index < 0) return -100 - index;
    return SetCueVariable(handle, index, value);
}

float ZelmSoundEngine::GetCueVariableByName(std::int32_t handle, const char* name) {
    std::lock_guard guard(Lock());
    std::int32_t index = GetCueVariableIndex(handle, name);
    float value = 0.0f;
    if (index < 0 || GetCueVariable(handle, index, value) < 0) return -999999.0f;
    return value;
}

// A callback whose engine_ was never set goes to TheSoundEngine, which refuses it unless that
// engine made it.
void CSoundCueDestroyCallback::DeleteByScript() { (engine_ ? *engine_ : TheSoundEngine()).DeleteDestroyCallback(this); }

CSoundCueDestroyCallback* ZelmSoundEngine::CreateDestroyCallback() {
    auto* callback = new CSoundCueDestroyCallback;
    // engine_ is set before the lock is taken because no other thread can see the new object yet.
    callback->engine_ = this;
    std::lock_guard guard(Lock());
    madeCallbacks_.push_back(callback);
    return callback;
}

void ZelmSoundEngine::DeleteDestroyCallback(CSoundCueDestroyCallback* callback) {
    // Null does nothing: also what a script's name of a callback that a delete ended reads.
    if (callback == nullptr) return;
    std::lock_guard guard(Lock());
    // By address, before the object is read: a script may name one that was deleted already.
    const auto made = std::find(madeCallbacks_.begin(), madeCallbacks_.end(), callback);
    // A pointer that is not found is only compared, never read, so a stale address from a script
    // is refused with a report.
    if (!(SOFT_CHECK(REPORT_TRIVIAL, made != madeCallbacks_.end())
          << "DeleteDestroyCallback: not a callback that the sound engine made and still holds")
             .Ok())
        return;
    madeCallbacks_.erase(made);
    // A cue that still plays must not reach the deleted object when it ends.
    for (auto& record : CueTable())
        if (record && record->owner.kind == TCueOwner::Kind::Callback && record->owner.callback == callback)
            record->owner = TCueOwner{};
    delete callback;
}

// This override only forwards to the base engine.
void ZelmSoundEngine::SetVolumeByCategory(const char* category, float volume) {
    SoundEngine::SetVolumeByCategory(category, volume);
}
