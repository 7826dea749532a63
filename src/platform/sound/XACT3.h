/*
 * Declares the sound engine interfaces the game calls and the records passed through them. A
 * caller creates an engine with XACT3CreateEngine, initializes it from a global settings buffer,
 * builds sound banks and wave banks from buffers or a file handle, prepares cues from a sound bank
 * by index, and then plays, stops, pauses and polls those cues, calling DoWork to let time pass.
 * Cues and both kinds of bank are released through their own Destroy, while the engine is
 * reference counted through IUnknown.
 */
#pragma once

// The cue-based sound engine the game drives, declared afresh as far as the sound engine calls it, and
// backed by a headless stand-in (XACT3StandIn.h): banks are parsed, cues keep their life cycle on a clock,
// categories stop, pause and take volumes, and nothing is heard.

#include "platform/windows/IUnknown.h"
#include "platform/windows/Win32.h"

#include <cstdint>

using XACTINDEX = std::uint16_t;
using XACTCATEGORY = std::uint16_t;
using XACTVARIABLEINDEX = std::uint16_t;
using XACTVARIABLEVALUE = float;
using XACTTIME = std::int32_t;  // milliseconds
using XACTNOTIFICATIONTYPE = BYTE;

// Lookups by name return these when nothing matches; all three are 0xFFFF, so a valid index or
// category is below it.
inline constexpr XACTINDEX XACTINDEX_INVALID = 0xFFFF;
inline constexpr XACTCATEGORY XACTCATEGORY_INVALID = 0xFFFF;
inline constexpr XACTVARIABLEINDEX XACTVARIABLEINDEX_INVALID = 0xFFFF;

// Cue and wave-bank states, one bit each.
inline constexpr DWORD XACT_STATE_CREATED = 0x00000001u;
inline constexpr DWORD XACT_STATE_PREPARING = 0x00000002u;
inline constexpr DWORD XACT_STATE_PREPARED = 0x00000004u;
inline constexpr DWORD XACT_STATE_PLAYING = 0x00000008u;
inline constexpr DWORD XACT_STATE_STOPPING = 0x00000010u;
inline constexpr DWORD XACT_STATE_STOPPED = 0x00000020u;
inline constexpr DWORD XACT_STATE_PAUSED = 0x00000040u;
inline constexpr DWORD XACT_STATE_INUSE = 0x00000080u;
// The high bit, apart from the life-cycle bits: a streamed wave bank whose preparation failed
// reports it instead of PREPARED.
inline constexpr DWORD XACT_STATE_PREPAREFAILED = 0x80000000u;

// All three flags are bit 0, each read by a different call: a category stop, a cue stop and a
// notification registration.
inline constexpr DWORD XACT_FLAG_ENGINE_STOP_IMMEDIATE = 0x00000001u;
inline constexpr DWORD XACT_FLAG_CUE_STOP_IMMEDIATE = 0x00000001u;
inline constexpr DWORD XACT_FLAG_NOTIFICATION_PERSIST = 0x00000001u;

inline constexpr XACTNOTIFICATIONTYPE XACTNOTIFICATIONTYPE_CUESTOP = 3;

// Built with MakeHResult from the listed codes: a variable index past the end of the list, a Play
// on a cue that is not prepared, and a settings or bank buffer that does not parse.
inline constexpr HRESULT XACTENGINE_E_INVALIDVARIABLEINDEX = MakeHResult(0x8AC7000Du);
inline constexpr HRESULT XACTENGINE_E_NOTREADY = MakeHResult(0x8AC7000Eu);
inline constexpr HRESULT XACTENGINE_E_INVALIDDATA = MakeHResult(0x8AC70011u);

// Most channels a final mix may have; a settings file asking for more is refused.
inline constexpr std::uint32_t XACT_MAX_MIX_CHANNELS = 8;
// Longest friendly name of a cue, its terminating zero included.
inline constexpr std::uint32_t XACT_CUE_NAME_LENGTH = 256;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

// GetFinalMixFormat fills this; dwChannelMask carries one low bit per mix channel.
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    WORD wValidBitsPerSample;
    DWORD dwChannelMask;
    GUID SubFormat;
};

class IXACT3Engine;
class IXACT3SoundBank;
class IXACT3WaveBank;
class IXACT3Cue;

struct XACT_NOTIFICATION;
using XACT_NOTIFICATION_CALLBACK = void (*)(const XACT_NOTIFICATION* notification);

struct XACT_NOTIFICATION {
    XACTNOTIFICATIONTYPE type;
    long timeStamp;
    void* pvContext;
};

struct XACT_NOTIFICATION_DESCRIPTION {
    XACTNOTIFICATIONTYPE type;
    BYTE flags;
    IXACT3SoundBank* pSoundBank;
    IXACT3WaveBank* pWaveBank;
    IXACT3Cue* pCue;
    struct IXACT3Wave* pWave;
    XACTINDEX cueIndex;
    XACTINDEX waveIndex;
    void* pvContext;
};

// Initialize parses pGlobalSettingsBuffer, of globalSettingsBufferSize bytes, for the mix
// channels, categories and global variables.
struct XACT_RUNTIME_PARAMETERS {
    DWORD lookAheadTime;  // milliseconds
    void* pGlobalSettingsBuffer;
    DWORD globalSettingsBufferSize;
    DWORD globalSettingsFlags;
    DWORD globalSettingsAllocAttributes;
    void* pFileIOCallbacks;
    XACT_NOTIFICATION_CALLBACK fnNotificationCallback;
    const wchar_t* pRendererID;
    void* pXAudio2;
    void* pMasteringVoice;
};

// GetCueProperties fills friendlyName zero-terminated and cut to XACT_CUE_NAME_LENGTH - 1
// characters.
struct XACT_CUE_PROPERTIES {
    char friendlyName[XACT_CUE_NAME_LENGTH];
    BOOL interactive;
    XACTINDEX iaVariableIndex;
    XACTINDEX numVariations;
    BYTE maxInstances;
    BYTE currentInstances;
};

// file must be a valid handle and packetSize non-zero; the bank's bytes begin at offset within the
// file.
struct XACT_WAVEBANK_STREAMING_PARAMETERS {
    HANDLE file;
    DWORD offset;
    DWORD flags;
    WORD packetSize;  // sectors
};

class IXACT3Cue {
public:
    virtual HRESULT Play() = 0;
    virtual HRESULT Stop(DWORD flags) = 0;
    virtual HRESULT GetState(DWORD* state) = 0;
    virtual HRESULT Destroy() = 0;
    virtual HRESULT SetMatrixCoefficients(std::uint32_t srcChannels, std::uint32_t dstChannels,
                                          const float* coefficients) = 0;
    virtual XACTVARIABLEINDEX GetVariableIndex(const char* name) = 0;
    virtual HRESULT SetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE value) = 0;
    virtual HRESULT GetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) = 0;
    virtual HRESULT Pause(BOOL pause) = 0;

protected:
    // The destructors are protected and non-virtual, so these objects cannot be deleted through
    // the interface; Destroy hands each one back to the engine that made it.
    ~IXACT3Cue() = default;
};

class IXACT3SoundBank {
public:
    virtual XACTINDEX GetCueIndex(const char* friendlyName) = 0;
    virtual HRESULT GetNumCues(XACTINDEX* count) = 0;
    virtual HRESULT GetCueProperties(XACTINDEX index, XACT_CUE_PROPERTIES* properties) = 0;
    // A cue comes out in the prepared state, the only one from which Play is accepted, so each
    // prepared cue plays at most once.
    virtual HRESULT Prepare(XACTINDEX cueIndex, DWORD flags, XACTTIME timeOffset, IXACT3Cue** cue) = 0;
    virtual HRESULT Destroy() = 0;

protected:
    ~IXACT3SoundBank() = default;
};

class IXACT3WaveBank {
public:
    virtual HRESULT GetState(DWORD* state) = 0;
    virtual HRESULT Destroy() = 0;

protected:
    ~IXACT3WaveBank() = default;
};

// Only the engine is reference counted; the objects it creates live until their Destroy or the
// engine's shutdown.
class IXACT3Engine : public IUnknown {
public:
    virtual HRESULT GetFinalMixFormat(WAVEFORMATEXTENSIBLE* format) = 0;
    virtual HRESULT Initialize(const XACT_RUNTIME_PARAMETERS* parameters) = 0;
    virtual HRESULT ShutDown() = 0;
    // Advances every cue to the current time and settles streamed wave banks still preparing.
    virtual HRESULT DoWork() = 0;
    virtual HRESULT CreateSoundBank(const void* buffer, DWORD size, DWORD flags, DWORD allocAttributes,
                                    IXACT3SoundBank** soundBank) = 0;
    virtual HRESULT CreateInMemoryWaveBank(const void* buffer, DWORD size, DWORD flags, DWORD allocAttributes,
                                           IXACT3WaveBank** waveBank) = 0;
    virtual HRESULT CreateStreamingWaveBank(const XACT_WAVEBANK_STREAMING_PARAMETERS* parameters,
                                            IXACT3WaveBank** waveBank) = 0;
    virtual HRESULT RegisterNotification(const XACT_NOTIFICATION_DESCRIPTION* description) = 0;
    // XACTCATEGORY_INVALID for an unknown name; Stop, SetVolume and Pause refuse any category
    // index past the last one.
    virtual XACTCATEGORY GetCategory(const char* friendlyName) = 0;
    virtual HRESULT Stop(XACTCATEGORY category, DWORD flags) = 0;
    virtual HRESULT SetVolume(XACTCATEGORY category, XACTVARIABLEVALUE volume) = 0;
    virtual HRESULT Pause(XACTCATEGORY category, BOOL pause) = 0;
    virtual XACTVARIABLEINDEX GetGlobalVariableIndex(const char* friendlyName) = 0;
    virtual HRESULT GetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) = 0;
};

// Creates an engine with one reference; Initialize must follow before anything else.
HRESULT XACT3CreateEngine(DWORD creationFlags, IXACT3Engine** engine);
