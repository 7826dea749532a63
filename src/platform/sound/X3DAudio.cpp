#include "platform/sound/X3DAudio.h"

#include "platform/sound/XACT3StandIn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// What the instance keeps in its bytes.
struct TInstance {
    std::uint32_t channelMask;
    float speedOfSound;
};
static_assert(sizeof(TInstance) <= X3DAUDIO_HANDLE_BYTESIZE);

X3DAUDIO_VECTOR Sub(const X3DAUDIO_VECTOR& a, const X3DAUDIO_VECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const X3DAUDIO_VECTOR& a, const X3DAUDIO_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const X3DAUDIO_VECTOR& v) { return std::sqrt(Dot(v, v)); }
X3DAUDIO_VECTOR Cross(const X3DAUDIO_VECTOR& a, const X3DAUDIO_VECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Where the emitter lies across the listener: -1 wholly to the left, 1 wholly to the right, 0 ahead,
// behind, above or below (and whenever the listener's frame or the direction is degenerate). The frame
// is left-handed: right = top x front.
float Lateral(const X3DAUDIO_LISTENER& listener, const X3DAUDIO_VECTOR& toEmitter, float distance) {
    const X3DAUDIO_VECTOR right = Cross(listener.OrientTop, listener.OrientFront);
    const float rightLength = Length(right);
    if (!(distance > 0.0f) || !(rightLength > 0.0f)) return 0.0f;
    return std::clamp(Dot(right, toEmitter) / (rightLength * distance), -1.0f, 1.0f);
}

}  // namespace

HRESULT XACT3DInitialize(IXACT3Engine* engine, X3DAUDIO_HANDLE instance) {
    if (!engine || !instance) return E_POINTER;
    if (xact_standin::Fails(xact_standin::Call::X3DInitialize)) return E_FAIL;
    WAVEFORMATEXTENSIBLE format{};
    HRESULT hr = engine->GetFinalMixFormat(&format);
    if (FAILED(hr)) return hr;
    XACTVARIABLEINDEX index = engine->GetGlobalVariableIndex("SpeedOfSound");
    if (index == XACTVARIABLEINDEX_INVALID) return E_FAIL;
    TInstance data{format.dwChannelMask, 0.0f};
    hr = engine->GetGlobalVariable(index, &data.speedOfSound);
    if (FAILED(hr)) return hr;
    if (!(data.speedOfSound > 0.0f)) return E_INVALIDARG;
    std::memset(instance, 0, X3DAUDIO_HANDLE_BYTESIZE);
    std::memcpy(instance, &data, sizeof data);
    return S_OK;
}

HRESULT XACT3DCalculate(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER* listener,
                        const X3DAUDIO_EMITTER* emitter, X3DAUDIO_DSP_SETTINGS* dsp) {
    if (!instance || !listener || !emitter || !dsp) return E_POINTER;
    if (xact_standin::Fails(xact_standin::Call::X3DCalculate)) return E_FAIL;
    TInstance data{};
    std::memcpy(&data, instance, sizeof data);

    X3DAUDIO_VECTOR toListener = Sub(listener->Position, emitter->Position);
    float distance = Length(toListener);
    dsp->EmitterToListenerDistance = distance;

    // The angle between where the emitter faces and where the listener is; 0 when they coincide.
    float frontLength = Length(emitter->OrientFront);
    float angle = 0.0f;
    if (distance > 0.0f && frontLength > 0.0f) {
        float c = Dot(emitter->OrientFront, toListener) / (distance * frontLength);
        angle = std::acos(std::clamp(c, -1.0f, 1.0f));
    }
    dsp->EmitterToListenerAngle = angle;

    // Doppler along the line between the two; a scaler of 0 (or coincident positions) leaves the pitch.
    float doppler = 1.0f;
    dsp->EmitterVelocityComponent = 0.0f;
    dsp->ListenerVelocityComponent = 0.0f;
    if (distance > 0.0f && emitter->DopplerScaler > 0.0f && data.speedOfSound > 0.0f) {
        X3DAUDIO_VECTOR dir{toListener.x / distance, toListener.y / distance, toListener.z / distance};
        float c = data.speedOfSound;
        float ve = std::clamp(Dot(emitter->Velocity, dir) * emitter->DopplerScaler, -c, 0.5f * c);
        float vl = std::clamp(Dot(listener->Velocity, dir) * emitter->DopplerScaler, -c, c);
        dsp->EmitterVelocityComponent = ve;
        dsp->ListenerVelocityComponent = vl;
        doppler = (c - vl) / (c - ve);
    }
    dsp->DopplerFactor = doppler;

    // Full level inside the inner radius, then falling with distance.
    float scaler = emitter->CurveDistanceScaler > 0.0f ? emitter->CurveDistanceScaler : 1.0f;
    float reach = std::max(emitter->InnerRadius, scaler);
    float gain = distance <= reach ? 1.0f : reach / distance;

    // On a stereo mix the emitter's side sets the balance: the far side fades, down to silence for an
    // emitter wholly on the other side; one straight ahead or behind leaves both sides as they are.
    float sideScale[2] = {1.0f, 1.0f};
    if (dsp->DstChannelCount == 2) {
        const float lateral = Lateral(*listener, {-toListener.x, -toListener.y, -toListener.z}, distance);
        sideScale[0] = std::min(1.0f, 1.0f - lateral);
        sideScale[1] = std::min(1.0f, 1.0f + lateral);
    }

    std::uint64_t count = std::uint64_t{dsp->SrcChannelCount} * dsp->DstChannelCount;
    if (dsp->pMatrixCoefficients && count > 0 && count <= X3DAUDIO_MAX_MATRIX_COEFFICIENTS) {
        for (std::uint32_t s = 0; s < dsp->SrcChannelCount; ++s)
            for (std::uint32_t d = 0; d < dsp->DstChannelCount; ++d)
                dsp->pMatrixCoefficients[s * dsp->DstChannelCount + d] =
                    (dsp->SrcChannelCount == dsp->DstChannelCount ? (s == d ? gain : 0.0f)
                                                                  : gain / static_cast<float>(dsp->DstChannelCount)) *
                    (d < 2 ? sideScale[d] : 1.0f);
    } else if (count > X3DAUDIO_MAX_MATRIX_COEFFICIENTS) {
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT XACT3DApply(const X3DAUDIO_DSP_SETTINGS* dsp, IXACT3Cue* cue) {
    if (!dsp || !cue) return E_POINTER;
    if (xact_standin::Fails(xact_standin::Call::X3DApply)) return E_FAIL;
    if (dsp->pMatrixCoefficients && dsp->SrcChannelCount > 0 && dsp->DstChannelCount > 0) {
        HRESULT hr = cue->SetMatrixCoefficients(dsp->SrcChannelCount, dsp->DstChannelCount, dsp->pMatrixCoefficients);
        if (FAILED(hr)) return hr;
    }
    const struct {
        const char* name;
        float value;
    } variables[] = {
        {"Distance", dsp->EmitterToListenerDistance},
        {"DopplerPitchScalar", dsp->DopplerFactor},
        {"OrientationAngle", dsp->EmitterToListenerAngle * (180.0f / 3.14159265358979f)},
    };
    for (const auto& v : variables) {
        HRESULT hr = cue->SetVariable(cue->GetVariableIndex(v.name), v.value);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}
