#pragma once

// The one owner of the cue-based sound engine and of 3D positioning: global settings, sound banks, wave
// banks and every started cue, each addressed by an integer slot (the index of its record in its table).
//
// Tables never shrink before Destroy: an unloaded bank or a finished cue leaves a null entry, and an
// insertion takes the lowest free slot, so slot numbers are reused.
//
// One lock (Lock()) covers the tables: the start-up loading screen plays its cues from its own thread
// while the main thread loads banks. Every operation takes it; the derived engine takes it for its own
// state, so the two never disagree.

#include "platform/sound/X3DAudio.h"
#include "platform/sound/XACT3.h"
#include "platform/windows/ComPtr.h"
#include "platform/windows/Win32.h"
#include "sound/ISoundActor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CSoundCueDestroyCallback;

// Who is told when a cue ends. The base engine only stores and copies it; the derived engine acts on it.
struct TCueOwner {
    enum class Kind : std::uint8_t { None, Actor, Callback };

    // An actor owner holds a reference to the actor, so every copy keeps it alive.
    static TCueOwner Actor(ISoundActor* a) { return {Kind::Actor, ComPtr<ISoundActor>::Retain(a), nullptr}; }
    static TCueOwner Callback(CSoundCueDestroyCallback* c) { return {Kind::Callback, nullptr, c}; }

    Kind kind = Kind::None;
    ComPtr<ISoundActor> actor;
    CSoundCueDestroyCallback* callback = nullptr;

    bool operator==(const TCueOwner&) const = default;
};

// The 3D parameters of a cue, handed to PlayCue and exchanged by GetCue3DParams and SetCue3DParams.
struct Cue3DParams {
    X3DAUDIO_VECTOR front{};
    X3DAUDIO_VECTOR top{};
    X3DAUDIO_VECTOR position{};
    X3DAUDIO_VECTOR velocity{};
    float innerRadius = 0.0f;
    float channelRadius = 0.0f;
    TCueOwner owner;
};

// Banks end with their Destroy.
struct XactDestroy {
    template <class T>
    void operator()(T* object) const {
        object->Destroy();
    }
};
using SoundBankHandle = std::unique_ptr<IXACT3SoundBank, XactDestroy>;
using WaveBankHandle = std::unique_ptr<IXACT3WaveBank, XactDestroy>;

// A file opened for a streamed wave bank, closed with its owner.
class CStreamedFile {
public:
    CStreamedFile() = default;
    explicit CStreamedFile(HANDLE file) : file_(file) {}
    ~CStreamedFile();
    CStreamedFile(const CStreamedFile&) = delete;
    CStreamedFile& operator=(const CStreamedFile&) = delete;
    HANDLE Get() const { return file_; }
    // Closes the file held before.
    void Reset(HANDLE file);

private:
    HANDLE file_ = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));  // INVALID_HANDLE_VALUE
};

// The bank is declared after the buffer and the file it reads, so it is destroyed before them.
struct SoundBankRecord {
    std::string name;                        // lower-cased file name without extension
    std::string directory;                   // lower-cased
    std::unique_ptr<std::uint8_t[]> buffer;  // the engine reads the bank from it in place
    DWORD size = 0;
    SoundBankHandle bank;
    std::vector<std::string> cueNames;  // friendly names in cue-index order
};

struct WaveBankRecord {
    std::string name;
    std::string directory;
    std::unique_ptr<std::uint8_t[]> buffer;  // null for a streamed bank
    DWORD size = 0;
    CStreamedFile file;  // the streamed bank's file; INVALID_HANDLE_VALUE for an in-memory bank
    WaveBankHandle bank;
};

// A live cue. Its DSP settings point into its own arrays, so a record never moves.
struct CueRecord {
    static constexpr DWORD kFlag2D = 1;

    CueRecord() = default;
    CueRecord(const CueRecord&) = delete;
    CueRecord& operator=(const CueRecord&) = delete;

    DWORD flags = 0;
    // Not owned by the record: Update destroys the cue of a record whose cue has ended, and shutting the
    // engine down ends the rest.
    IXACT3Cue* cue = nullptr;
    X3DAUDIO_EMITTER emitter{};
    X3DAUDIO_DSP_SETTINGS dsp{};
    float delayTimes[8]{};
    float matrixCoefficients[16]{};
    TCueOwner owner;
};

// The clock and the sleep StopAllCuesAndWait waits with; tests hand in their own so no test waits.
struct TSoundWaitServices {
    std::function<double()> clock;     // seconds
    std::function<void(DWORD)> sleep;  // milliseconds
};

class SoundEngine {
public:
    SoundEngine();
    // Frees the tables only; Destroy is the caller's business.
    virtual ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    std::int32_t NullQuery(std::uint32_t) { return 0; }
    bool IsInitialized() const;

    // Takes the global settings (the buffer when given, else "<directory>\<name>.xgs") and starts the
    // engine: 0, or -1 settings unreadable, -2 COM, -3 engine creation, -4 initialisation, -5 notification
    // registration, -6 3D initialisation.
    std::int32_t Init(std::string_view directory, std::string_view name, std::unique_ptr<std::uint8_t[]> buffer,
                      DWORD size);
    void Update();
    void Destroy();

    SoundBankRecord* GetSoundBank(std::int32_t slot);
    std::int32_t FindSoundBank(std::string_view name);
    std::int32_t FindWaveBank(std::string_view name);
    std::int32_t FindCue(std::int32_t bankSlot, std::string_view cueName);

    // The buffer, when given, is the bank's image and belongs to the engine from here on, also on failure.
    std::int32_t LoadSoundBank(std::string_view directory, std::string_view name,
                               std::unique_ptr<std::uint8_t[]> buffer, DWORD size);
    std::int32_t UnloadSoundBank(std::int32_t slot);
    std::int32_t UnloadSoundBankByName(std::string_view name);
    std::int32_t LoadWaveBank(std::string_view directory, std::string_view name, bool streamed);
    std::int32_t UnloadWaveBank(std::int32_t slot);
    std::int32_t UnloadWaveBankByName(std::string_view name);

    std::int32_t PlayCue(std::int32_t bankSlot, std::int32_t cueIndex, bool is2D, const Cue3DParams* params,
                         float timeOffset);
    std::int32_t StartCue(IXACT3Cue* cue, bool is2D, const Cue3DParams& params, float timeOffset);
    std::int32_t StopCue(std::int32_t handle, bool immediate);
    std::int32_t PauseCue(std::int32_t handle, bool pause);
    std::int32_t GetCue3DParams(std::int32_t handle, Cue3DParams& out);
    std::int32_t ApplyCue3DParams(CueRecord& record, const Cue3DParams& params);
    std::int32_t SetCue3DParams(std::int32_t handle, const Cue3DParams& params);
    std::int32_t GetCueVariableIndex(std::int32_t handle, const char* name);
    std::int32_t SetCueVariable(std::int32_t handle, std::int32_t index, float value);
    std::int32_t GetCueVariable(std::int32_t handle, std::int32_t index, float& value);

    void StopSoundsByCategory(const char* category, bool immediate);
    virtual void SetVolumeByCategory(const char* category, float volume);
    void PauseSoundsByCategory(const char* category);
    void ResumeSoundsByCategory(const char* category);

    void StopAllCues(bool immediate);
    std::int32_t FindCueHandle(const IXACT3Cue* cue);
    // Live cues in the table.
    int CountLiveCues();

    IXACT3Engine* GetXactEngine() const { return xactEngine_.Get(); }
    const CueRecord* GetCueRecord(std::int32_t handle);
    std::recursive_mutex& Lock() { return lock_; }

    void SetWaitServices(TSoundWaitServices services) { waitServices_ = std::move(services); }
    const TSoundWaitServices& WaitServices() const { return waitServices_; }

protected:
    void Reset3DState();
    std::unique_ptr<CueRecord> CreateCueRecord();
    // Tells the owner (derived engine) and deletes the record.
    virtual void DestroyCueRecord(std::unique_ptr<CueRecord> record, std::int32_t handle);
    virtual void OnUpdateBegin() {}
    virtual void UpdateCueEmitter(Cue3DParams& /*params*/, std::int32_t /*handle*/) {}
    virtual void OnUpdateEnd() {}
    virtual void GetDefaultOrientation(X3DAUDIO_VECTOR& front, X3DAUDIO_VECTOR& top) = 0;
    virtual void GetListenerFrame(X3DAUDIO_VECTOR& position, X3DAUDIO_VECTOR& front, X3DAUDIO_VECTOR& top) = 0;

    // The cue table, for the derived engine (under Lock()).
    std::vector<std::unique_ptr<CueRecord>>& CueTable() { return cues_; }

private:
    CueRecord* LiveCue(std::int32_t handle, std::int32_t& code);
    void Calculate3D(CueRecord& record);
    XACTCATEGORY Category(const char* name);

    std::recursive_mutex lock_;
    ComPtr<IXACT3Engine> xactEngine_;
    std::vector<std::unique_ptr<SoundBankRecord>> soundBanks_;
    std::vector<std::unique_ptr<WaveBankRecord>> waveBanks_;
    DWORD globalSettingsSize_ = 0;
    std::unique_ptr<std::uint8_t[]> globalSettings_;
    X3DAUDIO_DSP_SETTINGS dsp2D_{};
    X3DAUDIO_LISTENER listener2D_{};
    X3DAUDIO_EMITTER emitter2D_{};
    float delayTimes2D_[2]{};
    float matrixCoefficients2D_[16]{};
    float channelAzimuths2D_[2]{};
    X3DAUDIO_LISTENER listener_{};
    WAVEFORMATEX finalMixFormat_{};
    X3DAUDIO_HANDLE x3dInstance_{};
    std::vector<std::unique_ptr<CueRecord>> cues_;
    TSoundWaitServices waitServices_;
    bool comInitialized_ = false;
};

// Stops every cue and updates until none is left, sleeping 50 ms between passes, for at most 5 s of the
// engine's wait clock. Returns the number of passes (0 when no cue lived).
int StopAllCuesAndWait(SoundEngine& engine);
