#pragma once

// The 3D positioning calculation between a listener and an emitter, and its application to a cue: the
// mix matrix and the cue variables "Distance", "DopplerPitchScalar" and "OrientationAngle" (degrees).

#include "platform/sound/XACT3.h"

#include <cstdint>

struct X3DAUDIO_VECTOR {
    float x, y, z;
};

struct X3DAUDIO_CONE;
struct X3DAUDIO_DISTANCE_CURVE;

struct X3DAUDIO_LISTENER {
    X3DAUDIO_VECTOR OrientFront;
    X3DAUDIO_VECTOR OrientTop;
    X3DAUDIO_VECTOR Position;
    X3DAUDIO_VECTOR Velocity;
    X3DAUDIO_CONE* pCone;
};

struct X3DAUDIO_EMITTER {
    X3DAUDIO_CONE* pCone;
    X3DAUDIO_VECTOR OrientFront;
    X3DAUDIO_VECTOR OrientTop;
    X3DAUDIO_VECTOR Position;
    X3DAUDIO_VECTOR Velocity;
    float InnerRadius;
    float InnerRadiusAngle;
    std::uint32_t ChannelCount;
    float ChannelRadius;
    float* pChannelAzimuths;
    X3DAUDIO_DISTANCE_CURVE* pVolumeCurve;
    X3DAUDIO_DISTANCE_CURVE* pLFECurve;
    X3DAUDIO_DISTANCE_CURVE* pLPFDirectCurve;
    X3DAUDIO_DISTANCE_CURVE* pLPFReverbCurve;
    X3DAUDIO_DISTANCE_CURVE* pReverbCurve;
    float CurveDistanceScaler;
    float DopplerScaler;
};

struct X3DAUDIO_DSP_SETTINGS {
    float* pMatrixCoefficients;  // SrcChannelCount x DstChannelCount
    float* pDelayTimes;
    std::uint32_t SrcChannelCount;
    std::uint32_t DstChannelCount;
    float LPFDirectCoefficient;
    float LPFReverbCoefficient;
    float ReverbLevel;
    float DopplerFactor;
    float EmitterToListenerAngle;  // radians
    float EmitterToListenerDistance;
    float EmitterVelocityComponent;
    float ListenerVelocityComponent;
};

inline constexpr std::uint32_t X3DAUDIO_HANDLE_BYTESIZE = 20;
using X3DAUDIO_HANDLE = BYTE[X3DAUDIO_HANDLE_BYTESIZE];

// Most source x destination coefficients the calculation writes; callers' matrices hold at least this many.
inline constexpr std::uint32_t X3DAUDIO_MAX_MATRIX_COEFFICIENTS = 16;

// Fills the instance from the engine's final-mix channel mask and its global variable "SpeedOfSound";
// fails when the engine has no such variable.
HRESULT XACT3DInitialize(IXACT3Engine* engine, X3DAUDIO_HANDLE instance);

// Distance, emitter-to-listener angle, Doppler factor and a distance-attenuated mix matrix; on a stereo
// mix the matrix is balanced toward the side of the listener (its front and top) the emitter lies on.
HRESULT XACT3DCalculate(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER* listener,
                        const X3DAUDIO_EMITTER* emitter, X3DAUDIO_DSP_SETTINGS* dsp);

// Hands the matrix and the three variables to the cue.
HRESULT XACT3DApply(const X3DAUDIO_DSP_SETTINGS* dsp, IXACT3Cue* cue);
