/*
 * Wraps the XACT3 audio engine. Init loads the global settings, starts COM and the engine and sets
 * up 3D audio; after that, sound banks, wave banks and playing cues live in three tables of owned
 * records, and a record's slot number is its handle. Insert reuses a slot as soon as it is freed,
 * so an old handle can come to name a newer record. PlayCue prepares a cue from a sound bank and
 * StartCue records, positions and plays it. Update must run regularly: it frees stopped cues,
 * refreshes each live cue's emitter and 3D mix, then lets XACT work. Public methods take lock_,
 * often again from inside another locked method, so the lock must allow re-entry on one thread.
 */
#include "sound/SoundEngine.h"

#include "core/Check.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "core/Timer.h"
#include "platform/windows/Com.h"
#include "platform/windows/FileIO.h"

#include <algorithm>
#include <cmath>

namespace {

// Used for the azimuths of the two channels of the 2D emitter.
constexpr float kPi = 3.14159265358979f;
// The longest path the file reader accepts: the engine's path buffer holds 260 bytes.
constexpr std::size_t kMaxPathLength = 259;

// "<directory>\<name>.<extension>", the backslash only when the directory does not end with one; false
// when the path would not fit the reader's buffer (it is refused, never cut).
bool BuildFilePath(std::string_view directory, std::string_view name, const char* extension, std::string& path) {
    // Example: directory "sound", name "music" and extension "xsb" give "sound\music.xsb"; an
    // empty directory gives "\music.xsb".
    path.assign(directory);
    if (path.empty() || path.back() != '\\') path += '\\';
    path.append(name);
    path += '.';
    path += extension;
    // 259 characters plus the terminating zero fill the 260-byte buffer exactly.
    return path.size() <= kMaxPathLength;
}

// Reads the whole file; false (nothing kept, the file closed) when it cannot be opened, is empty, its
// size cannot be read or the read comes up short.
bool ReadWholeFile(const std::string& path, std::unique_ptr<std::uint8_t[]>& buffer, DWORD& size) {
    // Share mode 0 opens the file for exclusive access while it is read.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD fileSize = GetFileSize(file, nullptr);
    // The high half of the size is not asked for, so INVALID_FILE_SIZE alone signals failure; an
    // empty file is refused like an unreadable one.
    bool ok = fileSize != 0 && fileSize != INVALID_FILE_SIZE;
    std::unique_ptr<std::uint8_t[]> bytes;
    if (ok) {
        bytes.reset(new std::uint8_t[fileSize]);
        DWORD read = 0;
        ok = ReadFile(file, bytes.get(), fileSize, &read, nullptr) && read == fileSize;
    }
    CloseHandle(file);
    if (!ok) return false;
    // The caller's buffer and size change only on success.
    buffer = std::move(bytes);
    size = fileSize;
    return true;
}

// Registered in Init alongside the persistent cue-stop notification, so XACT always has a callback
// to call.
void NotificationCallback(const XACT_NOTIFICATION*) {
    // Cue ends are found by polling their state in Update.
}

double DefaultWaitClock() {
    // Created on the first call; StopAllCuesAndWait only uses differences between two readings, so
    // the timer's starting point does not matter.
    static CTimer timer;
    return timer.GetTime();
}

// The first free slot of a table, appending when none is free.
template <class T>
std::int32_t Insert(std::vector<std::unique_ptr<T>>& table, std::unique_ptr<T> record) {
    // Example: in [A, empty, C] the record takes slot 1; in [A, B] it is appended as slot 2.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) {
            table[i] = std::move(record);
            return static_cast<std::int32_t>(i);
        }
    }
    table.push_back(std::move(record));
    return static_cast<std::int32_t>(table.size() - 1);
}

// Empty slots are skipped; the first match wins, and -1 means no match.
template <class T>
std::int32_t FindByName(const std::vector<std::unique_ptr<T>>& table, std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] && EqualsNoCase(table[i]->name, name)) return static_cast<std::int32_t>(i);
    return -1;
}

}  // namespace

SoundEngine::SoundEngine() {
    // StopAllCuesAndWait times and paces its passes through these two services.
    waitServices_.clock = &DefaultWaitClock;
    waitServices_.sleep = [](DWORD ms) { Sleep(ms); };
}

// Passing INVALID_HANDLE_VALUE closes any open file and leaves nothing to close later.
CStreamedFile::~CStreamedFile() { Reset(INVALID_HANDLE_VALUE); }

void CStreamedFile::Reset(HANDLE file) {
    // Both INVALID_HANDLE_VALUE and null count as "no file", so Reset never closes either of them.
    if (file_ != INVALID_HANDLE_VALUE && file_ != nullptr) CloseHandle(file_);
    file_ = file;
}

SoundEngine::~SoundEngine() {
    // Banks still here were never destroyed through Destroy: the engine that owns them was not shut down
    // and may be past its own end at exit, so they are let go without a call.
    for (auto& record : soundBanks_)
        if (record) (void)record->bank.release();
    for (auto& record : waveBanks_)
        if (record) (void)record->bank.release();
}

// Only Init sets the engine, and failures after its creation reset it, so a partly initialised
// engine reads as not initialised.
bool SoundEngine::IsInitialized() const { return xactEngine_ != nullptr; }

// Returns 0 on success, and also when already initialised (the arguments are then ignored). The
// codes -1 to -6 name the failing step: settings file, COM, engine creation, Initialize,
// notification registration, 3D setup.
std::int32_t SoundEngine::Init(std::string_view directory, std::string_view name,
                               std::unique_ptr<std::uint8_t[]> buffer, DWORD size) {
    std::lock_guard guard(lock_);
    if (xactEngine_) return 0;
    std::string dir(directory), nm(name);
    if (buffer) {
        // The buffer is kept for the engine's lifetime because Initialize is given a pointer into
        // it; Destroy frees it only after ShutDown.
        globalSettings_ = std::move(buffer);
        globalSettingsSize_ = size;
    } else {
        std::string path;
        if (!BuildFilePath(directory, name, "xgs", path) ||
            !ReadWholeFile(path, globalSettings_, globalSettingsSize_)) {
            DebugPrintf("SoundEngine::Init: unable to open global settings file: dir='%s', name='%s'\n", dir.c_str(),
                        nm.c_str());
            return -1;
        }
    }

    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        DebugPrintf("SoundEngine::Init: CoInitializeEx failed\n");
        return -2;
    }
    comInitialized_ = true;

    ComPtr<IXACT3Engine> engine;
    if (FAILED(XACT3CreateEngine(0, engine.ReleaseAndGetAddressOf())) || !engine) {
        DebugPrintf("SoundEngine::Init: XACT3CreateEngine failed\n");
        return -3;
    }
    xactEngine_ = std::move(engine);

    XACT_RUNTIME_PARAMETERS parameters{};
    // Look-ahead time in milliseconds.
    parameters.lookAheadTime = 250;
    parameters.pGlobalSettingsBuffer = globalSettings_.get();
    parameters.globalSettingsBufferSize = globalSettingsSize_;
    parameters.globalSettingsFlags = 0;
    parameters.globalSettingsAllocAttributes = 0;
    parameters.pFileIOCallbacks = nullptr;
    parameters.fnNotificationCallback = &NotificationCallback;
    parameters.pRendererID = nullptr;
    parameters.pXAudio2 = nullptr;
    parameters.pMasteringVoice = nullptr;
    if (FAILED(xactEngine_->Initialize(&parameters))) {
        xactEngine_.Reset();
        DebugPrintf("SoundEngine::Init: Initialization of XACT failed\n");
        return -4;
    }

    XACT_NOTIFICATION_DESCRIPTION description{};
    description.type = XACTNOTIFICATIONTYPE_CUESTOP;
    description.flags = XACT_FLAG_NOTIFICATION_PERSIST;
    description.cueIndex = XACTINDEX_INVALID;
    description.pvContext = this;
    if (FAILED(xactEngine_->RegisterNotification(&description))) {
        xactEngine_.Reset();
        DebugPrintf("SoundEngine::Init: XACT notification registration failed\n");
        return -5;
    }

    // Must run after xactEngine_ is set: it returns at once without an engine and reads the final
    // mix format from it.
    Reset3DState();

    // Fills x3dInstance_, which every Calculate3D call passes to XACT3DCalculate.
    if (FAILED(XACT3DInitialize(xactEngine_.Get(), x3dInstance_))) {
        xactEngine_.Reset();
        DebugPrintf("SoundEngine::Init: XACT3DInitialize failed\n");
        return -6;
    }
    DebugPrintf("SoundEngine::Init: OK\n");
    return 0;
}

void SoundEngine::Reset3DState() {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return;
    // GetDefaultOrientation's axes are shared by the main listener, the 2D listener and the 2D
    // emitter.
    X3DAUDIO_VECTOR front{}, top{};
    GetDefaultOrientation(front, top);

    listener_ = X3DAUDIO_LISTENER{};
    listener_.OrientFront = front;
    listener_.OrientTop = top;
    // The copy is taken before any frame is applied, so 2D cues keep a fixed listener at the
    // origin while Update moves listener_.
    listener2D_ = listener_;

    emitter2D_ = X3DAUDIO_EMITTER{};
    emitter2D_.OrientFront = front;
    emitter2D_.OrientTop = top;
    emitter2D_.CurveDistanceScaler = 1.0f;
    emitter2D_.ChannelCount = 2;
    emitter2D_.InnerRadius = 10.0f;
    emitter2D_.ChannelRadius = 10.0f;
    // X3DAudio measures azimuth clockwise from the front, so channel 0 sits at 270 degrees (left)
    // and channel 1 at 90 degrees (right).
    channelAzimuths2D_[0] = 3.0f * kPi / 2.0f;
    channelAzimuths2D_[1] = kPi / 2.0f;
    emitter2D_.pChannelAzimuths = channelAzimuths2D_;
    std::fill(std::begin(delayTimes2D_), std::end(delayTimes2D_), 0.0f);
    std::fill(std::begin(matrixCoefficients2D_), std::end(matrixCoefficients2D_), 0.0f);

    WAVEFORMATEXTENSIBLE format{};
    finalMixFormat_ = WAVEFORMATEX{};
    // On failure finalMixFormat_ stays zeroed, so dsp2D_ and every later cue record get zero
    // destination channels.
    if (FAILED(xactEngine_->GetFinalMixFormat(&format))) {
        SOFT_CHECK_SITE(REPORT_CRITICAL, 0, "0", "sound", 263).Verify();
    } else {
        finalMixFormat_ = format.Format;
    }

    dsp2D_ = X3DAUDIO_DSP_SETTINGS{};
    dsp2D_.pMatrixCoefficients = matrixCoefficients2D_;
    dsp2D_.pDelayTimes = delayTimes2D_;
    dsp2D_.SrcChannelCount = 2;
    dsp2D_.DstChannelCount = finalMixFormat_.nChannels;
}

// Returns null both for an out-of-range slot and for a free one.
SoundBankRecord* SoundEngine::GetSoundBank(std::int32_t slot) {
    std::lock_guard guard(lock_);
    if (slot < 0 || static_cast<std::size_t>(slot) >= soundBanks_.size()) return nullptr;
    return soundBanks_[static_cast<std::size_t>(slot)].get();
}

std::int32_t SoundEngine::FindSoundBank(std::string_view name) {
    std::lock_guard guard(lock_);
    return FindByName(soundBanks_, name);
}

std::int32_t SoundEngine::FindWaveBank(std::string_view name) {
    std::lock_guard guard(lock_);
    return FindByName(waveBanks_, name);
}

// Returns the cue's index in the bank (names are stored in index order), -1 for a missing bank, -2
// for an unknown name.
std::int32_t SoundEngine::FindCue(std::int32_t bankSlot, std::string_view cueName) {
    std::lock_guard guard(lock_);
    SoundBankRecord* bank = GetSoundBank(bankSlot);
    if (!bank) return -1;
    for (std::size_t i = 0; i < bank->cueNames.size(); ++i)
        if (EqualsNoCase(bank->cueNames[i], cueName)) return static_cast<std::int32_t>(i);
    return -2;
}

// Returns the bank's slot, -100 without an engine, -2 when the .xsb path is too long or cannot be
// read, -3 when XACT refuses the data. A caller-supplied buffer is used with the caller's size.
std::int32_t SoundEngine::LoadSoundBank(std::string_view directory, std::string_view name,
                                        std::unique_ptr<std::uint8_t[]> buffer, DWORD size) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return -100;
    if (!buffer) {
        std::string path;
        if (!BuildFilePath(directory, name, "xsb", path) || !ReadWholeFile(path, buffer, size)) return -2;
    }
    IXACT3SoundBank* bank = nullptr;
    if (FAILED(xactEngine_->CreateSoundBank(buffer.get(), size, 0, 0, &bank)) || !bank) return -3;

    auto record = std::make_unique<SoundBankRecord>();
    // Stored lower-cased; FindByName compares without case anyway.
    record->name = ToLowerCopy(name);
    record->directory = ToLowerCopy(directory);
    // XACT reads the bank from this memory, so the buffer lives as long as the record.
    record->buffer = std::move(buffer);
    record->size = size;
    record->bank.reset(bank);
    XACTINDEX count = 0;
    // If the count cannot be read the bank still loads, but with no names, so FindCue returns -2
    // for every name.
    if (SUCCEEDED(bank->GetNumCues(&count))) {
        for (XACTINDEX i = 0; i < count; ++i) {
            XACT_CUE_PROPERTIES properties{};
            // A cue whose properties cannot be read keeps its index with an empty name.
            if (FAILED(bank->GetCueProperties(i, &properties))) properties.friendlyName[0] = '\0';
            // Forces termination even when the friendly name fills the whole array.
            properties.friendlyName[XACT_CUE_NAME_LENGTH - 1] = '\0';
            record->cueNames.emplace_back(properties.friendlyName);
        }
    }
    return Insert(soundBanks_, std::move(record));
}

std::int32_t SoundEngine::UnloadSoundBank(std::int32_t slot) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return -100;
    // A freed slot is -1 like an out-of-range one.
    if (slot < 0 || static_cast<std::size_t>(slot) >= soundBanks_.size() || !soundBanks_[slot]) return -1;
    // Destroying the record destroys its bank; the slot becomes free for the next load.
    soundBanks_[slot].reset();
    return 0;
}

std::int32_t SoundEngine::UnloadSoundBankByName(std::string_view name) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return -100;
    std::int32_t slot = FindSoundBank(name);
    // Example: a name that is not loaded gives -1 from FindSoundBank and so -11 here, which keeps
    // it apart from UnloadSoundBank's -1.
    if (slot < 0) return slot - 10;
    return UnloadSoundBank(slot);
}

// Returns the slot or -100 with no engine. Streamed: -4 when the path is too long or the file
// cannot be opened, -5 when creation or preparation fails. In memory: -2 for an unreadable file,
// -3 for refused data.
std::int32_t SoundEngine::LoadWaveBank(std::string_view directory, std::string_view name, bool streamed) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return -100;
    auto record = std::make_unique<WaveBankRecord>();
    std::string path;
    bool pathFits = BuildFilePath(directory, name, "xwb", path);
    if (streamed) {
        // A path that does not fit is treated like a file that cannot be opened, giving -4.
        HANDLE file = pathFits ? CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr)
                               : INVALID_HANDLE_VALUE;
        if (file == INVALID_HANDLE_VALUE) return -4;
        // From here on the record closes the file on every way out.
        record->file.Reset(file);
        XACT_WAVEBANK_STREAMING_PARAMETERS parameters{};
        parameters.file = file;
        parameters.offset = 0;
        parameters.flags = 0;
        // The streaming packet size as XACT takes it in this structure.
        parameters.packetSize = 16;
        IXACT3WaveBank* bank = nullptr;
        if (FAILED(xactEngine_->CreateStreamingWaveBank(&parameters, &bank)) || !bank) return -5;
        // Declared after record, so on an early return this handle gives the bank back before the
        // record closes the file it streams from.
        WaveBankHandle prepared(bank);
        // Wait until the bank is ready. A bank that cannot be prepared never gets there: it is reported,
        // given back and refused, rather than waited on for ever.
        for (;;) {
            // An engine that cannot do its work never prepares the bank either.
            if (FAILED(xactEngine_->DoWork())) return -5;
            DWORD dwState = 0;
            bool stateRead = SUCCEEDED(bank->GetState(&dwState));
            // Reports critically when the prepare-failed bit is set; a state that cannot be read
            // leaves dwState at 0, passes this check, but still returns -5 below.
            SOFT_CHECK_SITE(REPORT_CRITICAL, ~dwState & XACT_STATE_PREPAREFAILED, "~dwState & XACT_STATE_PREPAREFAILED",
                            "sound", 367)
                .Verify();
            if (!stateRead || (dwState & XACT_STATE_PREPAREFAILED)) return -5;
            if (dwState & XACT_STATE_PREPARED) break;
        }
        // Ownership moves to the record only once the bank is prepared.
        record->bank = std::move(prepared);
    } else {
        std::unique_ptr<std::uint8_t[]> buffer;
        DWORD size = 0;
        if (!pathFits || !ReadWholeFile(path, buffer, size)) return -2;
        IXACT3WaveBank* bank = nullptr;
        // As with sound banks, the in-memory bank reads from the buffer, so the record keeps it.
        if (FAILED(xactEngine_->CreateInMemoryWaveBank(buffer.get(), size, 0, 0, &bank)) || !bank) return -3;
        record->buffer = std::move(buffer);
        record->size = size;
        record->bank.reset(bank);
    }
    record->name = ToLowerCopy(name);
    record->directory = ToLowerCopy(directory);
    return Insert(waveBanks_, std::move(record));
}

std::int32_t SoundEngine::UnloadWaveBank(std::int32_t slot) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return -100;
    // Unlike UnloadSoundBank, a bad slot here is -2; the ByName form therefore still gives -11 for
    // an unknown name.
    if (slot < 0 || static_cast<std::size_t>(slot) >= waveBanks_.size() || !waveBanks_[slot]) return -2;
    waveBanks_[slot].reset();
    return 0;
}

std::int32_t SoundEngine::UnloadWaveBankByName(std::string_view name) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return -100;
    std::int32_t slot = FindWaveBank(name);
    if (slot < 0) return slot - 10;
    return UnloadWaveBank(slot);
}

// Returns the new cue handle, or -100, -1 for a bad bank slot, -2 for a bad index or a failed
// Prepare, -3 from StartCue.
std::int32_t SoundEngine::PlayCue(std::int32_t bankSlot, std::int32_t cueIndex, bool is2D, const Cue3DParams* params,
                                  float timeOffset) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return -100;
    SoundBankRecord* bank = GetSoundBank(bankSlot);
    if (!bank) return -1;
    Cue3DParams defaults;
    if (!params) {
        // Without parameters the cue uses the default orientation and a channel radius of 1, with
        // the other fields as Cue3DParams default-constructs them.
        GetDefaultOrientation(defaults.front, defaults.top);
        defaults.channelRadius = 1.0f;
        params = &defaults;
    }
    // Keeps the index below 0xFFFF so that the cast to the 16-bit XACTINDEX cannot wrap.
    if (cueIndex < 0 || cueIndex >= 0xFFFF) return -2;
    IXACT3Cue* cue = nullptr;
    // The offset is taken in seconds and passed in milliseconds: 1.5 becomes 1500.
    if (FAILED(bank->bank->Prepare(static_cast<XACTINDEX>(cueIndex), 0, static_cast<XACTTIME>(timeOffset * 1000.0f),
                                   &cue)) ||
        !cue)
        return -2;
    return StartCue(cue, is2D, *params, timeOffset);
}

// DstChannelCount comes from the mix format read by Reset3DState, so records are only sized right
// after Init has run it.
std::unique_ptr<CueRecord> SoundEngine::CreateCueRecord() {
    auto record = std::make_unique<CueRecord>();
    record->emitter.ChannelCount = 2;
    record->emitter.ChannelRadius = 0.0f;
    record->emitter.InnerRadius = 100.0f;
    record->emitter.CurveDistanceScaler = 1.0f;
    record->dsp.pMatrixCoefficients = record->matrixCoefficients;
    record->dsp.pDelayTimes = record->delayTimes;
    record->dsp.SrcChannelCount = 2;
    record->dsp.DstChannelCount = finalMixFormat_.nChannels;
    return record;
}

std::int32_t SoundEngine::StartCue(IXACT3Cue* cue, bool is2D, const Cue3DParams& params, float /*timeOffset*/) {
    std::lock_guard guard(lock_);
    // A null cue is reported and refused: there is nothing to play or to keep.
    if (!SOFT_CHECK_SITE(REPORT_CRITICAL, cue, "xcue", "sound", 778).Ok()) return -3;
    std::unique_ptr<CueRecord> record = CreateCueRecord();
    // A 2D cue's record keeps its own emitter but is mixed through the shared 2D listener and
    // emitter.
    record->flags = is2D ? CueRecord::kFlag2D : 0;
    record->cue = cue;
    ApplyCue3DParams(*record, params);
    // Computed before Play so that the first audible frame is already placed.
    Calculate3D(*record);
    if (FAILED(cue->Play())) {
        record.reset();
        // The record is dropped before the cue is destroyed, so no record is left holding it.
        cue->Destroy();
        return -3;
    }
    // On success the table owns the cue; Update destroys it once XACT reports it stopped.
    return Insert(cues_, std::move(record));
}

void SoundEngine::Calculate3D(CueRecord& record) {
    if (record.flags & CueRecord::kFlag2D) {
        // Every 2D cue gets the same matrix, since the listener and emitter inputs never change
        // per cue; it is recomputed into the shared dsp2D_ arrays for each one.
        XACT3DCalculate(x3dInstance_, &listener2D_, &emitter2D_, &dsp2D_);
        XACT3DApply(&dsp2D_, record.cue);
    } else {
        XACT3DCalculate(x3dInstance_, &listener_, &record.emitter, &record.dsp);
        XACT3DApply(&record.dsp, record.cue);
    }
}

// Takes no lock: every caller already holds lock_. code is -1 for an out-of-range handle, -2 for a
// freed slot, 0 otherwise.
CueRecord* SoundEngine::LiveCue(std::int32_t handle, std::int32_t& code) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= cues_.size()) {
        code = -1;
        return nullptr;
    }
    CueRecord* record = cues_[static_cast<std::size_t>(handle)].get();
    code = record ? 0 : -2;
    return record;
}

std::int32_t SoundEngine::StopCue(std::int32_t handle, bool immediate) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return -100;
    std::int32_t code = 0;
    CueRecord* record = LiveCue(handle, code);
    if (!record) return code;
    // Stopping does not free the slot; Update frees it once the cue reports stopped.
    if (FAILED(record->cue->Stop(immediate ? XACT_FLAG_CUE_STOP_IMMEDIATE : 0))) return -3;
    return 0;
}

std::int32_t SoundEngine::PauseCue(std::int32_t handle, bool pause) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return -100;
    std::int32_t code = 0;
    CueRecord* record = LiveCue(handle, code);
    if (!record) return code;
    if (FAILED(record->cue->Pause(pause ? TRUE : FALSE))) return -3;
    return 0;
}

std::int32_t SoundEngine::GetCue3DParams(std::int32_t handle, Cue3DParams& out) {
    std::lock_guard guard(lock_);
    // Cleared first, so a failed lookup hands back default parameters.
    out = Cue3DParams{};
    std::int32_t code = 0;
    CueRecord* record = LiveCue(handle, code);
    if (!record) return code;
    out.front = record->emitter.OrientFront;
    out.top = record->emitter.OrientTop;
    out.position = record->emitter.Position;
    out.velocity = record->emitter.Velocity;
    out.channelRadius = record->emitter.ChannelRadius;
    out.innerRadius = 0.0f;
    out.owner = record->owner;
    return 0;
}

// Copies the values only; the mix changes at the next Calculate3D, which Update runs each frame.
std::int32_t SoundEngine::ApplyCue3DParams(CueRecord& record, const Cue3DParams& params) {
    record.owner = params.owner;
    record.emitter.OrientFront = params.front;
    record.emitter.OrientTop = params.top;
    record.emitter.Position = params.position;
    record.emitter.Velocity = params.velocity;
    record.emitter.ChannelRadius = params.channelRadius;
    record.emitter.InnerRadius = params.innerRadius;
    return 0;
}

std::int32_t SoundEngine::SetCue3DParams(std::int32_t handle, const Cue3DParams& params) {
    std::lock_guard guard(lock_);
    std::int32_t code = 0;
    CueRecord* record = LiveCue(handle, code);
    if (!record) return code;
    return ApplyCue3DParams(*record, params);
}

std::int32_t SoundEngine::GetCueVariableIndex(std::int32_t handle, const char* name) {
    std::lock_guard guard(lock_);
    std::int32_t code = 0;
    CueRecord* record = LiveCue(handle, code);
    if (!record) return code;
    // A null name is looked up as an empty string.
    XACTVARIABLEINDEX index = record->cue->GetVariableIndex(name ? name : "");
    if (index == XACTVARIABLEINDEX_INVALID) return -3;
    return index;
}

std::int32_t SoundEngine::SetCueVariable(std::int32_t handle, std::int32_t index, float value) {
    std::lock_guard guard(lock_);
    std::int32_t code = 0;
    CueRecord* record = LiveCue(handle, code);
    if (!record) return code;
    // An index the variable type cannot hold is as invalid as one the cue does not have.
    if (index < 0 || index >= XACTVARIABLEINDEX_INVALID) return -3;
    // A valid-looking index can still fail here; the HRESULT is mapped to -3 for an index the cue
    // lacks, -4 for E_FAIL, -5 otherwise.
    HRESULT hr = record->cue->SetVariable(static_cast<XACTVARIABLEINDEX>(index), value);
    if (SUCCEEDED(hr)) return 0;
    if (hr == XACTENGINE_E_INVALIDVARIABLEINDEX) return -3;
    if (hr == E_FAIL) return -4;
    return -5;
}

std::int32_t SoundEngine::GetCueVariable(std::int32_t handle, std::int32_t index, float& value) {
    std::lock_guard guard(lock_);
    std::int32_t code = 0;
    CueRecord* record = LiveCue(handle, code);
    if (!record) return code;
    if (index < 0 || index >= XACTVARIABLEINDEX_INVALID) return -3;
    XACTVARIABLEVALUE v = 0.0f;
    if (FAILED(record->cue->GetVariable(static_cast<XACTVARIABLEINDEX>(index), &v))) return -3;
    value = v;
    return 0;
}

// The parameter owns the record, so it is freed when this returns; its cue has already been
// destroyed and nulled by Update.
void SoundEngine::DestroyCueRecord(std::unique_ptr<CueRecord> /*record*/, std::int32_t /*handle*/) {}

void SoundEngine::Update() {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return;
    OnUpdateBegin();
    // Only the main listener follows the frame; listener2D_ stays where Reset3DState put it.
    GetListenerFrame(listener_.Position, listener_.OrientFront, listener_.OrientTop);
    // The table may grow while owners are told (a released actor's script can start a cue), so its size
    // is read on every step.
    for (std::size_t handle = 0; handle < cues_.size(); ++handle) {
        // Growth of the table moves the owning pointers, not the records, so this pointer stays
        // valid across UpdateCueEmitter.
        CueRecord* record = cues_[handle].get();
        if (!record) continue;
        DWORD state = 0;
        // A cue whose state cannot be read is kept and updated like a live one.
        if (SUCCEEDED(record->cue->GetState(&state)) && state == XACT_STATE_STOPPED) {
            record->cue->Destroy();
            record->cue = nullptr;
            // Moving out leaves the slot empty, so the handle can be reused by the next cue.
            std::unique_ptr<CueRecord> ended = std::move(cues_[handle]);
            DestroyCueRecord(std::move(ended), static_cast<std::int32_t>(handle));
            continue;
        }
        Cue3DParams params;
        // The parameters go out, through UpdateCueEmitter and back in before the mix is recomputed
        // with the new listener frame.
        GetCue3DParams(static_cast<std::int32_t>(handle), params);
        UpdateCueEmitter(params, static_cast<std::int32_t>(handle));
        SetCue3DParams(static_cast<std::int32_t>(handle), params);
        Calculate3D(*record);
    }
    // Runs once per Update, after every live cue has its new 3D settings.
    xactEngine_->DoWork();
    OnUpdateEnd();
}

// Takes no lock and checks no engine: every caller holds lock_ and has checked xactEngine_. A null
// name is looked up as an empty string.
XACTCATEGORY SoundEngine::Category(const char* name) { return xactEngine_->GetCategory(name ? name : ""); }

void SoundEngine::StopSoundsByCategory(const char* category, bool immediate) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return;
    xactEngine_->Stop(Category(category), immediate ? XACT_FLAG_ENGINE_STOP_IMMEDIATE : 0);
}

void SoundEngine::SetVolumeByCategory(const char* category, float volume) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return;
    xactEngine_->SetVolume(Category(category), volume);
}

void SoundEngine::PauseSoundsByCategory(const char* category) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return;
    xactEngine_->Pause(Category(category), TRUE);
}

void SoundEngine::ResumeSoundsByCategory(const char* category) {
    std::lock_guard guard(lock_);
    if (!xactEngine_) return;
    xactEngine_->Pause(Category(category), FALSE);
}

void SoundEngine::StopAllCues(bool immediate) {
    std::lock_guard guard(lock_);
    // Only asks each cue to stop; the records stay until Update sees them stopped.
    for (std::size_t handle = 0; handle < cues_.size(); ++handle)
        if (cues_[handle]) StopCue(static_cast<std::int32_t>(handle), immediate);
}

// Maps an XACT cue pointer back to its handle, or -1 when no live record holds it.
std::int32_t SoundEngine::FindCueHandle(const IXACT3Cue* cue) {
    std::lock_guard guard(lock_);
    for (std::size_t handle = 0; handle < cues_.size(); ++handle)
        if (cues_[handle] && cues_[handle]->cue == cue) return static_cast<std::int32_t>(handle);
    return -1;
}

// Counts occupied slots, including cues already stopped but not yet freed by Update.
int SoundEngine::CountLiveCues() {
    std::lock_guard guard(lock_);
    return static_cast<int>(std::count_if(cues_.begin(), cues_.end(), [](const auto& r) { return r != nullptr; }));
}

// The pointer outlives the lock: it stays valid only until Update frees that cue or Destroy clears
// the table.
const CueRecord* SoundEngine::GetCueRecord(std::int32_t handle) {
    std::lock_guard guard(lock_);
    std::int32_t code = 0;
    return LiveCue(handle, code);
}

void SoundEngine::Destroy() {
    DebugPrintf("SoundEngine::Destroy\n");
    // Waited without holding the lock, so another thread's play call is not stalled for the whole wait.
    StopAllCuesAndWait(*this);
    // Locked only from here on: the wait above takes the lock itself, call by call.
    std::lock_guard guard(lock_);
    // Owners are not told and cues are not destroyed one by one: shutting the engine down ends them.
    while (!cues_.empty()) cues_.pop_back();
    // Each record destroys its bank, then closes its file and frees its buffer.
    soundBanks_.clear();
    waveBanks_.clear();
    if (xactEngine_) {
        DebugPrintf("SoundEngine::Destroy: destroying XACT\n");
        // The settings buffer is kept until after ShutDown, as Init handed the engine a pointer
        // into it.
        xactEngine_->ShutDown();
        xactEngine_.Reset();
    }
    if (globalSettings_) {
        globalSettings_.reset();
        globalSettingsSize_ = 0;
        DebugPrintf("SoundEngine::Destroy: destroying global settings\n");
    }
    // COM is released last, after every XACT object is gone.
    if (comInitialized_) {
        CoUninitialize();
        comInitialized_ = false;
    }
}

// Returns the number of stop-and-update passes, 0 when no cue was live. Example: if every cue is
// gone after the second pass, it returns 2 after one 50 ms sleep. It gives up after five units of
// the wait clock even if cues remain.
int StopAllCuesAndWait(SoundEngine& engine) {
    const TSoundWaitServices& wait = engine.WaitServices();
    double start = wait.clock();
    if (engine.CountLiveCues() == 0) return 0;
    int passes = 0;
    int left = 1;
    while (left > 0) {
        if (wait.clock() - start >= 5.0) break;
        // The first pass runs at once; each later pass first sleeps 50 ms so XACT can finish
        // stopping.
        if (passes > 0) wait.sleep(50);
        engine.StopAllCues(true);
        // Update is what frees the stopped records, so without it the count would never fall.
        engine.Update();
        left = engine.CountLiveCues();
        ++passes;
    }
    if (passes > 0) DebugPrintf("Sounds stopped in %i steps\n", passes);
    return passes;
}
