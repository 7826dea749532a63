/*
 * Runs the sound interfaces in memory with no audio output. An engine made by XACT3CreateEngine
 * parses its global settings in Initialize, then owns each sound bank, wave bank and cue it
 * creates through vectors of unique_ptr, and each object's Destroy asks the engine to erase it.
 * Cues step through PREPARED, PLAYING, STOPPING and STOPPED by the time Now() reports since they
 * were last advanced, and that advance happens when a cue is played, queried, stopped or paused
 * and for all cues on DoWork and on a category stop or pause. Process-wide controls switch between
 * a manual clock and the main thread's counter and make any listed call fail.
 */
#include "platform/sound/XACT3StandIn.h"

#include "platform/sound/X3DAudio.h"
#include "platform/sound/XactBankFormats.h"
#include "platform/windows/FileIO.h"
#include "platform/windows/IUnknown.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace xact_standin {
namespace {

// One record for the whole process, under its own mutex, which Now and Fails take while the engine
// lock is already held. fails holds one flag per Call value, and the manual clock stays off until
// Reset.
struct TControls {
    std::mutex lock;
    bool manualClock = false;
    double manualNow = 0.0;
    std::array<bool, static_cast<std::size_t>(Call::Count)> fails{};
};

// A function-local static, so the controls exist from the first call on, whichever thread makes
// it.
TControls& Controls() {
    static TControls controls;
    return controls;
}

// Raised by each CEngine constructor and lowered by each destructor, so LiveEngines reports
// engines not yet destroyed.
std::atomic<int> liveEngines{0};

// The main thread's clock: with the fixed step, cues play out in the frames' virtual time.
double MainClockSeconds() { return static_cast<double>(MainThreadPerformanceCounter()) * 1e-9; }

// The largest streamed wave bank the stand-in reads; its banks are a few lines.
constexpr DWORD kMaxStreamedBankSize = 1u << 20;

// The cue variables that every cue has, ahead of its authored ones; XACT3DApply writes them.
constexpr std::array<const char*, 3> kStandardCueVariables = {"Distance", "DopplerPitchScalar", "OrientationAngle"};

class CEngine;

// A cue keeps its own copy of the definition it was prepared from, so it stays usable after its
// sound bank is destroyed.
class CCue final : public IXACT3Cue {
public:
    CCue(CEngine* engine, const void* bank, const TCueDefinition& definition, XACTCATEGORY category)
        : engine_(engine), bank_(bank), definition_(definition), category_(category) {
        // The three standard variables take indexes 0 to 2 and the authored ones follow: a cue
        // with one authored variable has it at index 3.
        for (const char* name : kStandardCueVariables) variables_.push_back({name, 0.0f});
        for (const TCueVariable& v : definition.variables) variables_.push_back(v);
    }

    HRESULT Play() override;
    HRESULT Stop(DWORD flags) override;
    HRESULT GetState(DWORD* state) override;
    HRESULT Destroy() override;
    HRESULT SetMatrixCoefficients(std::uint32_t srcChannels, std::uint32_t dstChannels,
                                  const float* coefficients) override;
    XACTVARIABLEINDEX GetVariableIndex(const char* name) override;
    HRESULT SetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE value) override;
    HRESULT GetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) override;
    HRESULT Pause(BOOL pause) override;

    // Moves the cue along the clock up to `now`; a paused cue or category holds its place.
    void Advance(double now, bool categoryPaused);
    // The stop of the cue itself or of its category.
    void StopNow(bool immediate);
    // The bank the cue came from was destroyed: the cue stops and stays a valid object until its Destroy.
    void Orphan() {
        state_ = XACT_STATE_STOPPED;
        // bank_ is only compared in RemoveSoundBank; clearing it keeps a bank created later at the
        // same address from matching this cue.
        bank_ = nullptr;
    }
    const void* Bank() const { return bank_; }

    XACTCATEGORY Category() const { return category_; }
    const std::string& CategoryName() const { return definition_.category; }

private:
    CEngine* engine_;
    const void* bank_;
    TCueDefinition definition_;
    XACTCATEGORY category_;
    // Only Play moves a cue out of PREPARED, into PLAYING.
    DWORD state_ = XACT_STATE_PREPARED;
    bool paused_ = false;
    // The clock reading consumed by the last advance; played_ counts seconds of play and
    // releaseLeft_ the seconds of release still to run while STOPPING.
    double lastAdvance_ = 0.0;
    double played_ = 0.0;
    double releaseLeft_ = 0.0;
    std::vector<TCueVariable> variables_;
    // The latest coefficients from SetMatrixCoefficients, at most 16 of them.
    std::array<float, X3DAUDIO_MAX_MATRIX_COEFFICIENTS> matrix_{};
};

class CSoundBank final : public IXACT3SoundBank {
public:
    CSoundBank(CEngine* engine, TSoundBankDefinition definition)
        : engine_(engine), definition_(std::move(definition)) {}

    XACTINDEX GetCueIndex(const char* friendlyName) override;
    HRESULT GetNumCues(XACTINDEX* count) override;
    HRESULT GetCueProperties(XACTINDEX index, XACT_CUE_PROPERTIES* properties) override;
    HRESULT Prepare(XACTINDEX cueIndex, DWORD flags, XACTTIME timeOffset, IXACT3Cue** cue) override;
    HRESULT Destroy() override;

private:
    CEngine* engine_;
    TSoundBankDefinition definition_;
};

class CWaveBank final : public IXACT3WaveBank {
public:
    // An in-memory bank starts PREPARED; a streamed one starts PREPARING and learns its outcome at
    // the next DoWork.
    CWaveBank(CEngine* engine, bool streamed, bool prepareFails)
        : engine_(engine), prepareFails_(prepareFails), state_(streamed ? XACT_STATE_PREPARING : XACT_STATE_PREPARED) {}

    HRESULT GetState(DWORD* state) override;
    HRESULT Destroy() override;

    // A streamed bank learns whether it can play at the first DoWork after its creation.
    void Work() {
        if (state_ == XACT_STATE_PREPARING) state_ = prepareFails_ ? XACT_STATE_PREPAREFAILED : XACT_STATE_PREPARED;
    }

private:
    CEngine* engine_;
    bool prepareFails_;
    DWORD state_;
};

class CEngine final : public RefCounted<IXACT3Engine> {
public:
    CEngine() { liveEngines.fetch_add(1); }
    ~CEngine() override {
        // Destroys every cue and bank the engine still owns before the count drops.
        ShutDownLocked();
        liveEngines.fetch_sub(1);
    }

    HRESULT GetFinalMixFormat(WAVEFORMATEXTENSIBLE* format) override;
    HRESULT Initialize(const XACT_RUNTIME_PARAMETERS* parameters) override;
    HRESULT ShutDown() override {
        std::lock_guard guard(lock);
        ShutDownLocked();
        return S_OK;
    }
    HRESULT DoWork() override;
    HRESULT CreateSoundBank(const void* buffer, DWORD size, DWORD flags, DWORD allocAttributes,
                            IXACT3SoundBank** soundBank) override;
    HRESULT CreateInMemoryWaveBank(const void* buffer, DWORD size, DWORD flags, DWORD allocAttributes,
                                   IXACT3WaveBank** waveBank) override;
    HRESULT CreateStreamingWaveBank(const XACT_WAVEBANK_STREAMING_PARAMETERS* parameters,
                                    IXACT3WaveBank** waveBank) override;
    HRESULT RegisterNotification(const XACT_NOTIFICATION_DESCRIPTION* description) override;
    XACTCATEGORY GetCategory(const char* friendlyName) override;
    HRESULT Stop(XACTCATEGORY category, DWORD flags) override;
    HRESULT SetVolume(XACTCATEGORY category, XACTVARIABLEVALUE volume) override;
    HRESULT Pause(XACTCATEGORY category, BOOL pause) override;
    XACTVARIABLEINDEX GetGlobalVariableIndex(const char* friendlyName) override;
    HRESULT GetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) override;

    bool CategoryPausedLocked(XACTCATEGORY category) const {
        // An out-of-range index, XACTCATEGORY_INVALID included, counts as not paused.
        return category < categories_.size() && categories_[category].paused;
    }
    void AdvanceCue(CCue& cue) { cue.Advance(Now(), CategoryPausedLocked(cue.Category())); }
    void AdvanceAllLocked() {
        for (auto& cue : cues_) AdvanceCue(*cue);
    }
    XACTCATEGORY FindCategoryLocked(const std::string& name) const {
        for (std::size_t i = 0; i < categories_.size(); ++i)
            if (categories_[i].name == name) return static_cast<XACTCATEGORY>(i);
        return XACTCATEGORY_INVALID;
    }

    CCue* AddCue(const void* bank, const TCueDefinition& definition) {
        // The category is looked up by name when the cue is prepared; a name the settings lack
        // gives XACTCATEGORY_INVALID, which no category stop or pause reaches.
        cues_.push_back(std::make_unique<CCue>(this, bank, definition, FindCategoryLocked(definition.category)));
        return cues_.back().get();
    }
    void RemoveCue(CCue* cue) {
        // Erasing the unique_ptr deletes the cue, so the caller must not touch it afterwards.
        std::erase_if(cues_, [cue](const std::unique_ptr<CCue>& c) { return c.get() == cue; });
    }
    void RemoveSoundBank(CSoundBank* bank) {
        // The bank's cues are stopped and kept before the bank itself is erased, so cue pointers
        // held by callers stay valid.
        for (auto& cue : cues_)
            if (cue->Bank() == bank) cue->Orphan();
        std::erase_if(soundBanks_, [bank](const std::unique_ptr<CSoundBank>& b) { return b.get() == bank; });
    }
    void RemoveWaveBank(CWaveBank* bank) {
        std::erase_if(waveBanks_, [bank](const std::unique_ptr<CWaveBank>& b) { return b.get() == bank; });
    }
    bool Initialized() const { return initialized_; }
    int CueCount() const { return static_cast<int>(cues_.size()); }

    float CategoryVolume(const std::string& name) {
        XACTCATEGORY c = FindCategoryLocked(name);
        // -1 marks a name no category has.
        return c == XACTCATEGORY_INVALID ? -1.0f : categories_[c].volume;
    }
    bool CategoryPaused(const std::string& name) {
        XACTCATEGORY c = FindCategoryLocked(name);
        return c != XACTCATEGORY_INVALID && categories_[c].paused;
    }

    // One lock over the engine and everything it made: the loading screen plays from its own thread.
    std::recursive_mutex lock;

private:
    struct TCategory {
        std::string name;
        float volume = 1.0f;
        bool paused = false;
    };

    void ShutDownLocked() {
        // Everything the engine made is deleted; the settings stay, but initialized_ is cleared,
        // so creation calls are refused and Initialize is accepted again.
        cues_.clear();
        soundBanks_.clear();
        waveBanks_.clear();
        initialized_ = false;
    }

    bool initialized_ = false;
    TGlobalSettings settings_;
    std::vector<TCategory> categories_;
    std::vector<std::unique_ptr<CCue>> cues_;
    std::vector<std::unique_ptr<CSoundBank>> soundBanks_;
    std::vector<std::unique_ptr<CWaveBank>> waveBanks_;
};

// ---- cue --------------------------------------------------------------------------------------------------

void CCue::Advance(double now, bool categoryPaused) {
    // lastAdvance_ moves even when nothing else does, so time spent paused, in a paused category
    // or still PREPARED is consumed and never counted later.
    double dt = now - lastAdvance_;
    lastAdvance_ = now;
    if (dt <= 0.0 || paused_ || categoryPaused) return;
    if (state_ == XACT_STATE_PLAYING) {
        played_ += dt;
        // A looped cue plays until stopped. Example: length 2.0, played at 0, advanced at 1.5
        // stays PLAYING; advanced at 2.5 reaches played 2.5 and is STOPPED.
        if (!definition_.looped && played_ >= definition_.length) state_ = XACT_STATE_STOPPED;
    } else if (state_ == XACT_STATE_STOPPING) {
        releaseLeft_ -= dt;
        // Example: release 0.5 begun at 1.0; DoWork at 1.3 leaves 0.2, DoWork at 1.6 leaves -0.1
        // and the cue is STOPPED.
        if (releaseLeft_ <= 0.0) state_ = XACT_STATE_STOPPED;
    }
}

void CCue::StopNow(bool immediate) {
    // Stopping twice changes nothing; a non-immediate stop of a cue already in release leaves its
    // release running.
    if (state_ == XACT_STATE_STOPPED) return;
    // An immediate stop, a cue without a release or one never played ends at once; an immediate
    // stop also cuts a running release short.
    if (immediate || definition_.release <= 0.0f || state_ == XACT_STATE_PREPARED) {
        state_ = XACT_STATE_STOPPED;
    } else if (state_ == XACT_STATE_PLAYING) {
        state_ = XACT_STATE_STOPPING;
        releaseLeft_ = definition_.release;
    }
}

HRESULT CCue::Play() {
    std::lock_guard guard(engine_->lock);
    if (Fails(Call::CuePlay)) return E_FAIL;
    // Both a playing and a finished cue are refused, so a cue cannot be replayed.
    if (state_ != XACT_STATE_PREPARED) return XACTENGINE_E_NOTREADY;
    state_ = XACT_STATE_PLAYING;
    // Play counts from now and not from whenever the cue was prepared.
    lastAdvance_ = Now();
    played_ = 0.0;
    // A cue of length 0 is over as soon as the clock is read.
    engine_->AdvanceCue(*this);
    if (!definition_.looped && definition_.length <= 0.0f) state_ = XACT_STATE_STOPPED;
    return S_OK;
}

HRESULT CCue::Stop(DWORD flags) {
    std::lock_guard guard(engine_->lock);
    if (Fails(Call::CueStop)) return E_FAIL;
    // Advancing first lets a cue that already ran out end STOPPED instead of entering its release.
    engine_->AdvanceCue(*this);
    StopNow((flags & XACT_FLAG_CUE_STOP_IMMEDIATE) != 0);
    return S_OK;
}

HRESULT CCue::GetState(DWORD* state) {
    std::lock_guard guard(engine_->lock);
    if (!state) return E_POINTER;
    if (Fails(Call::CueGetState)) return E_FAIL;
    // The state as of now; the PAUSED bit reflects the cue's own pause only, not its category's.
    engine_->AdvanceCue(*this);
    *state = state_ | (paused_ ? XACT_STATE_PAUSED : 0u);
    return S_OK;
}

HRESULT CCue::Destroy() {
    std::lock_guard guard(engine_->lock);
    engine_->RemoveCue(this);  // deletes this
    return S_OK;
}

HRESULT CCue::SetMatrixCoefficients(std::uint32_t srcChannels, std::uint32_t dstChannels, const float* coefficients) {
    std::lock_guard guard(engine_->lock);
    std::uint64_t count = std::uint64_t{srcChannels} * dstChannels;
    // Example: 2 x 2 copies 4 coefficients; 3 x 8 asks for 24, more than the 16 held, and is
    // refused.
    if (!coefficients || count == 0 || count > matrix_.size()) return E_INVALIDARG;
    std::copy(coefficients, coefficients + count, matrix_.begin());
    return S_OK;
}

XACTVARIABLEINDEX CCue::GetVariableIndex(const char* name) {
    std::lock_guard guard(engine_->lock);
    if (!name) return XACTVARIABLEINDEX_INVALID;
    // The first match wins, so an authored variable named like one of the three standard ones is
    // never found by name.
    for (std::size_t i = 0; i < variables_.size(); ++i)
        if (variables_[i].name == name) return static_cast<XACTVARIABLEINDEX>(i);
    return XACTVARIABLEINDEX_INVALID;
}

HRESULT CCue::SetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE value) {
    std::lock_guard guard(engine_->lock);
    if (Fails(Call::CueSetVariable)) return E_FAIL;
    if (index >= variables_.size()) return XACTENGINE_E_INVALIDVARIABLEINDEX;
    variables_[index].value = value;
    return S_OK;
}

HRESULT CCue::GetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) {
    std::lock_guard guard(engine_->lock);
    if (!value) return E_POINTER;
    if (Fails(Call::CueGetVariable)) return E_FAIL;
    if (index >= variables_.size()) return XACTENGINE_E_INVALIDVARIABLEINDEX;
    *value = variables_[index].value;
    return S_OK;
}

HRESULT CCue::Pause(BOOL pause) {
    std::lock_guard guard(engine_->lock);
    if (Fails(Call::CuePause)) return E_FAIL;
    // Advancing before the flag flips makes a pause count the play up to now, and a resume consume
    // the paused span uncounted.
    engine_->AdvanceCue(*this);
    paused_ = pause != FALSE;
    return S_OK;
}

// ---- banks ------------------------------------------------------------------------------------------------

XACTINDEX CSoundBank::GetCueIndex(const char* friendlyName) {
    std::lock_guard guard(engine_->lock);
    if (!friendlyName) return XACTINDEX_INVALID;
    for (std::size_t i = 0; i < definition_.cues.size(); ++i)
        if (definition_.cues[i].name == friendlyName) return static_cast<XACTINDEX>(i);
    return XACTINDEX_INVALID;
}

HRESULT CSoundBank::GetNumCues(XACTINDEX* count) {
    std::lock_guard guard(engine_->lock);
    if (!count) return E_POINTER;
    if (Fails(Call::GetNumCues)) return E_FAIL;
    *count = static_cast<XACTINDEX>(definition_.cues.size());
    return S_OK;
}

HRESULT CSoundBank::GetCueProperties(XACTINDEX index, XACT_CUE_PROPERTIES* properties) {
    std::lock_guard guard(engine_->lock);
    if (!properties) return E_POINTER;
    if (Fails(Call::GetCueProperties)) return E_FAIL;
    if (index >= definition_.cues.size()) return E_INVALIDARG;
    *properties = XACT_CUE_PROPERTIES{};
    const std::string& name = definition_.cues[index].name;
    // The reader refuses longer names; the copy is bounded all the same.
    std::size_t n = std::min<std::size_t>(name.size(), XACT_CUE_NAME_LENGTH - 1);
    std::memcpy(properties->friendlyName, name.data(), n);
    properties->friendlyName[n] = '\0';
    // Fixed answers: one variation and up to 255 instances for every cue.
    properties->numVariations = 1;
    properties->maxInstances = 255;
    return S_OK;
}

HRESULT CSoundBank::Prepare(XACTINDEX cueIndex, DWORD /*flags*/, XACTTIME timeOffset, IXACT3Cue** cue) {
    std::lock_guard guard(engine_->lock);
    if (!cue) return E_POINTER;
    *cue = nullptr;
    if (Fails(Call::Prepare)) return E_FAIL;
    // The flags are not read, and a non-negative offset is accepted while the cue still starts
    // from zero.
    if (cueIndex >= definition_.cues.size() || timeOffset < 0) return E_INVALIDARG;
    *cue = engine_->AddCue(this, definition_.cues[cueIndex]);
    return S_OK;
}

HRESULT CSoundBank::Destroy() {
    std::lock_guard guard(engine_->lock);
    engine_->RemoveSoundBank(this);  // deletes this
    return S_OK;
}

HRESULT CWaveBank::GetState(DWORD* state) {
    std::lock_guard guard(engine_->lock);
    if (!state) return E_POINTER;
    if (Fails(Call::WaveBankGetState)) return E_FAIL;
    *state = state_;
    return S_OK;
}

HRESULT CWaveBank::Destroy() {
    std::lock_guard guard(engine_->lock);
    engine_->RemoveWaveBank(this);  // deletes this
    return S_OK;
}

// ---- engine -----------------------------------------------------------------------------------------------

HRESULT CEngine::GetFinalMixFormat(WAVEFORMATEXTENSIBLE* format) {
    std::lock_guard guard(lock);
    if (!format) return E_POINTER;
    // Refused until Initialize has succeeded, since the channel count comes from the parsed
    // settings.
    if (Fails(Call::GetFinalMixFormat) || !initialized_) return E_FAIL;
    *format = WAVEFORMATEXTENSIBLE{};
    WAVEFORMATEX& f = format->Format;
    f.wFormatTag = 0xFFFE;  // extensible
    f.nChannels = static_cast<WORD>(settings_.mixChannels);
    f.nSamplesPerSec = 48000;
    f.wBitsPerSample = 32;
    // Example: 2 mix channels give a block of 2 x 32 / 8 = 8 bytes, 48000 x 8 = 384000 bytes a
    // second and a channel mask of (1 << 2) - 1 = 3.
    f.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 22;
    format->wValidBitsPerSample = 32;
    format->dwChannelMask = (1u << settings_.mixChannels) - 1u;
    return S_OK;
}

HRESULT CEngine::Initialize(const XACT_RUNTIME_PARAMETERS* parameters) {
    std::lock_guard guard(lock);
    // A second Initialize is refused until ShutDown clears initialized_.
    if (!parameters || initialized_) return E_INVALIDARG;
    if (Fails(Call::Initialize)) return E_FAIL;
    std::string error;
    if (!ReadGlobalSettings(parameters->pGlobalSettingsBuffer, parameters->globalSettingsBufferSize, settings_, error))
        return XACTENGINE_E_INVALIDDATA;
    // Categories are rebuilt in settings order at full volume and unpaused, so a category index
    // equals its position in the settings.
    categories_.clear();
    for (const std::string& name : settings_.categories) categories_.push_back({name});
    initialized_ = true;
    return S_OK;
}

HRESULT CEngine::DoWork() {
    std::lock_guard guard(lock);
    if (Fails(Call::DoWork)) return E_FAIL;
    // Cues first, then banks: a streamed bank created since the last DoWork settles here.
    AdvanceAllLocked();
    for (auto& bank : waveBanks_) bank->Work();
    return S_OK;
}

HRESULT CEngine::CreateSoundBank(const void* buffer, DWORD size, DWORD /*flags*/, DWORD /*allocAttributes*/,
                                 IXACT3SoundBank** soundBank) {
    std::lock_guard guard(lock);
    if (!soundBank) return E_POINTER;
    *soundBank = nullptr;
    if (!initialized_ || !buffer) return E_INVALIDARG;
    if (Fails(Call::CreateSoundBank)) return E_FAIL;
    TSoundBankDefinition definition;
    std::string error;
    if (!ReadSoundBank(buffer, size, definition, error)) return XACTENGINE_E_INVALIDDATA;
    soundBanks_.push_back(std::make_unique<CSoundBank>(this, std::move(definition)));
    *soundBank = soundBanks_.back().get();
    return S_OK;
}

HRESULT CEngine::CreateInMemoryWaveBank(const void* buffer, DWORD size, DWORD /*flags*/, DWORD /*allocAttributes*/,
                                        IXACT3WaveBank** waveBank) {
    std::lock_guard guard(lock);
    if (!waveBank) return E_POINTER;
    *waveBank = nullptr;
    if (!initialized_ || !buffer) return E_INVALIDARG;
    if (Fails(Call::CreateInMemoryWaveBank)) return E_FAIL;
    TWaveBankDefinition definition;
    std::string error;
    if (!ReadWaveBank(buffer, size, definition, error)) return XACTENGINE_E_INVALIDDATA;
    // An in-memory bank is ready or refused at once.
    if (definition.prepareFails) return E_FAIL;
    waveBanks_.push_back(std::make_unique<CWaveBank>(this, false, false));
    *waveBank = waveBanks_.back().get();
    return S_OK;
}

HRESULT CEngine::CreateStreamingWaveBank(const XACT_WAVEBANK_STREAMING_PARAMETERS* parameters,
                                         IXACT3WaveBank** waveBank) {
    std::lock_guard guard(lock);
    if (!waveBank) return E_POINTER;
    *waveBank = nullptr;
    // An uninitialized engine, a missing record, an invalid handle or a zero packet size is
    // refused before any read.
    if (!initialized_ || !parameters || parameters->file == INVALID_HANDLE_VALUE || parameters->packetSize == 0)
        return E_INVALIDARG;
    if (Fails(Call::CreateStreamingWaveBank)) return E_FAIL;
    // The stand-in reads the bank's description through the handle at once; playing streams nothing.
    DWORD size = GetFileSize(parameters->file, nullptr);
    // The bank is read from offset to the end of the file. Example: a 300-byte file at offset 100
    // gives 200 bytes; an offset past the end or more than 1 MiB left is refused.
    if (size == INVALID_FILE_SIZE || size < parameters->offset || size - parameters->offset > kMaxStreamedBankSize)
        return XACTENGINE_E_INVALIDDATA;
    if (SetFilePointer(parameters->file, static_cast<LONG>(parameters->offset), nullptr, FILE_BEGIN) ==
        INVALID_SET_FILE_POINTER)
        return E_FAIL;
    std::vector<char> bytes(size - parameters->offset);
    DWORD read = 0;
    // A short read fails the whole creation and adds no bank.
    if (!ReadFile(parameters->file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size())
        return E_FAIL;
    TWaveBankDefinition definition;
    std::string error;
    if (!ReadWaveBank(bytes.data(), bytes.size(), definition, error)) return XACTENGINE_E_INVALIDDATA;
    // Whether preparation fails comes from the bank's parsed definition and shows only after the
    // next DoWork.
    waveBanks_.push_back(std::make_unique<CWaveBank>(this, true, definition.prepareFails));
    *waveBank = waveBanks_.back().get();
    return S_OK;
}

HRESULT CEngine::RegisterNotification(const XACT_NOTIFICATION_DESCRIPTION* description) {
    std::lock_guard guard(lock);
    if (!description || !initialized_) return E_INVALIDARG;
    if (Fails(Call::RegisterNotification)) return E_FAIL;
    // Nothing is ever notified: the engine's users poll the cue states.
    return S_OK;
}

XACTCATEGORY CEngine::GetCategory(const char* friendlyName) {
    std::lock_guard guard(lock);
    if (!friendlyName || Fails(Call::GetCategory)) return XACTCATEGORY_INVALID;
    // Unlike the other calls, a forced failure here returns XACTCATEGORY_INVALID rather than an
    // HRESULT.
    return FindCategoryLocked(friendlyName);
}

HRESULT CEngine::Stop(XACTCATEGORY category, DWORD flags) {
    std::lock_guard guard(lock);
    if (Fails(Call::CategoryStop)) return E_FAIL;
    if (category >= categories_.size()) return E_INVALIDARG;
    // All cues are advanced first so those that already ran out end STOPPED instead of entering
    // their release.
    AdvanceAllLocked();
    for (auto& cue : cues_)
        if (cue->Category() == category) cue->StopNow((flags & XACT_FLAG_ENGINE_STOP_IMMEDIATE) != 0);
    return S_OK;
}

HRESULT CEngine::SetVolume(XACTCATEGORY category, XACTVARIABLEVALUE volume) {
    std::lock_guard guard(lock);
    if (Fails(Call::CategorySetVolume)) return E_FAIL;
    if (category >= categories_.size()) return E_INVALIDARG;
    // The volume is stored as given and does not reach the cues.
    categories_[category].volume = volume;
    return S_OK;
}

HRESULT CEngine::Pause(XACTCATEGORY category, BOOL pause) {
    std::lock_guard guard(lock);
    if (Fails(Call::CategoryPause)) return E_FAIL;
    if (category >= categories_.size()) return E_INVALIDARG;
    // Advancing with the old flag counts play up to now on a pause and consumes the paused span on
    // a resume, as a cue's own Pause does.
    AdvanceAllLocked();
    categories_[category].paused = pause != FALSE;
    return S_OK;
}

XACTVARIABLEINDEX CEngine::GetGlobalVariableIndex(const char* friendlyName) {
    std::lock_guard guard(lock);
    if (!friendlyName) return XACTVARIABLEINDEX_INVALID;
    for (std::size_t i = 0; i < settings_.variables.size(); ++i)
        if (settings_.variables[i].name == friendlyName) return static_cast<XACTVARIABLEINDEX>(i);
    return XACTVARIABLEINDEX_INVALID;
}

HRESULT CEngine::GetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) {
    std::lock_guard guard(lock);
    if (!value) return E_POINTER;
    if (index >= settings_.variables.size()) return XACTENGINE_E_INVALIDVARIABLEINDEX;
    *value = settings_.variables[index].value;
    return S_OK;
}

// Null for any other implementation of the interface, which the queries below treat as no engine.
CEngine* AsStandIn(IXACT3Engine* engine) { return dynamic_cast<CEngine*>(engine); }

}  // namespace

// ---- controls ---------------------------------------------------------------------------------------------

void Reset() {
    TControls& c = Controls();
    std::lock_guard guard(c.lock);
    // Reset switches to the manual clock at zero and clears every forced failure; before any
    // Reset, Now reads the main thread's counter.
    c.manualClock = true;
    c.manualNow = 0.0;
    c.fails.fill(false);
}

void UseSteadyClock() {
    TControls& c = Controls();
    std::lock_guard guard(c.lock);
    c.manualClock = false;
}

void AdvanceClock(double seconds) {
    TControls& c = Controls();
    std::lock_guard guard(c.lock);
    // Zero and negative steps are ignored, so the manual clock never runs backward.
    if (seconds > 0.0) c.manualNow += seconds;
}

double Now() {
    TControls& c = Controls();
    std::lock_guard guard(c.lock);
    // Each cue's timing rests on this reading, taken under the engine lock.
    return c.manualClock ? c.manualNow : MainClockSeconds();
}

void SetFails(Call call, bool fails) {
    TControls& c = Controls();
    std::lock_guard guard(c.lock);
    c.fails[static_cast<std::size_t>(call)] = fails;
}

bool Fails(Call call) {
    TControls& c = Controls();
    std::lock_guard guard(c.lock);
    return c.fails[static_cast<std::size_t>(call)];
}

int LiveEngines() { return liveEngines.load(); }

float CategoryVolume(IXACT3Engine* engine, const char* category) {
    CEngine* e = AsStandIn(engine);
    // -1 for a null name or an engine not made here, as for an unknown category.
    if (!e || !category) return -1.0f;
    std::lock_guard guard(e->lock);
    return e->CategoryVolume(category);
}

bool CategoryPaused(IXACT3Engine* engine, const char* category) {
    CEngine* e = AsStandIn(engine);
    if (!e || !category) return false;
    std::lock_guard guard(e->lock);
    return e->CategoryPaused(category);
}

int LiveCues(IXACT3Engine* engine) {
    CEngine* e = AsStandIn(engine);
    if (!e) return 0;
    std::lock_guard guard(e->lock);
    return e->CueCount();
}

std::string CueCategory(IXACT3Cue* cue) {
    CCue* c = dynamic_cast<CCue*>(cue);
    // The category name comes from the cue's definition, even when the engine has no such
    // category; a cue not made here gives an empty string.
    return c ? c->CategoryName() : std::string();
}

}  // namespace xact_standin

// The creation flags are not read; the new engine starts uninitialized and raises the live-engine
// count.
HRESULT XACT3CreateEngine(DWORD /*creationFlags*/, IXACT3Engine** engine) {
    if (!engine) return E_POINTER;
    *engine = nullptr;
    if (xact_standin::Fails(xact_standin::Call::CreateEngine)) return E_FAIL;
    *engine = new xact_standin::CEngine();
    return S_OK;
}
