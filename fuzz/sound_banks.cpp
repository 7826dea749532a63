// The three bank files of the sound stand-in from untrusted bytes: global settings, sound banks and wave
// banks. Bytes a reader takes are also handed to a live stand-in engine, whose cues are listed and played.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sound/X3DAudio.h"
#include "platform/sound/XACT3StandIn.h"
#include "platform/sound/XactBankFormats.h"

namespace {

// The settings text for the engine's Initialize. It defines the "Sounds" category that
// PlayEveryCue stops by name once its cues have run.
constexpr std::string_view kSettings = "xgs 1\nvariable SpeedOfSound 343.5\ncategory Sounds\ncategory Music\n";

// Engine, settings and sound bank come from one call each. A failed creation returns at once. A
// failed Initialize or CreateSoundBank skips the cues but still shuts the engine down and releases
// it.
void PlayEveryCue(const std::uint8_t* data, std::size_t size) {
    IXACT3Engine* engine = nullptr;
    if (FAILED(XACT3CreateEngine(0, &engine))) return;
    // The settings are copied into a string that outlives the engine, and the parameters carry its
    // data pointer and size.
    std::string settings(kSettings);
    XACT_RUNTIME_PARAMETERS parameters{};
    parameters.pGlobalSettingsBuffer = settings.data();
    parameters.globalSettingsBufferSize = static_cast<DWORD>(settings.size());
    IXACT3SoundBank* bank = nullptr;
    if (SUCCEEDED(engine->Initialize(&parameters)) &&
        SUCCEEDED(engine->CreateSoundBank(data, static_cast<DWORD>(size), 0, 0, &bank))) {
        XACTINDEX count = 0;
        bank->GetNumCues(&count);
        // At most 16 cues are played, whatever count the bank reports; a bank reporting 40 plays
        // indices 0 to 15.
        for (XACTINDEX i = 0; i < count && i < 16; ++i) {
            XACT_CUE_PROPERTIES properties{};
            bank->GetCueProperties(i, &properties);
            IXACT3Cue* cue = nullptr;
            // A cue that fails to prepare gives no cue to play or stop, so its index is skipped.
            if (FAILED(bank->Prepare(i, 0, 0, &cue))) continue;
            cue->Play();
            xact_standin::AdvanceClock(0.25);
            engine->DoWork();
            cue->Stop(0);
            DWORD state = 0;
            cue->GetState(&state);
        }
        // The category is stopped immediately before the bank it played from is destroyed.
        engine->Stop(engine->GetCategory("Sounds"), XACT_FLAG_ENGINE_STOP_IMMEDIATE);
        bank->Destroy();
    }
    engine->ShutDown();
    engine->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    xact_standin::Reset();
    // One error string is shared by all three readers and never inspected.
    std::string error;
    xact_standin::TGlobalSettings settings;
    xact_standin::ReadGlobalSettings(data, size, settings, error);
    xact_standin::TWaveBankDefinition waveBank;
    xact_standin::ReadWaveBank(data, size, waveBank, error);
    xact_standin::TSoundBankDefinition soundBank;
    // Only bytes that read as a sound bank definition reach the live engine.
    if (xact_standin::ReadSoundBank(data, size, soundBank, error)) PlayEveryCue(data, size);
    return 0;
}
