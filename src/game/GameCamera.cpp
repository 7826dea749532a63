// The game camera and the sun. The follow camera looks down on the sea at cameraAngle from cameraDistance,
// its focus gliding after the players' mean position; scripts may blend the focus to one object, shake the
// camera, or hand the frame to the cutscene camera (a blend between two placements or a camera exported
// with the level). After placing the camera the game makes it the main camera and finds the sea points
// under the screen that scripts read.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "actors/Actor.h"
#include "actors/Player.h"
#include "app/App.h"
#include "game/Game.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/ScriptMath.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/Lights.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kHalfPi = 0.5f * std::numbers::pi_v<float>;
// With several players the eye point that the frame reads stays this close, so all of them stay in view.
constexpr float kSeveralPlayersDistance = 1150.0f;
// Frames shorter than this keep the focus where it is.
constexpr float kLeastFollowStep = 0.002f;
// The exported camera's view angles: the vertical one first, then the horizontal π/8 that rules.
constexpr float kExportedVerticalAngle = 0.392743f;
constexpr float kExportedHorizontalAngle = 0.392699f;

float FrameStep() { return static_cast<float>(ei.gameTimeDelta); }

// Where a ray from `from` along `direction` meets the sea plane z = 0; a ray nearly parallel to the sea
// is taken one unit along instead.
D3DXVECTOR3 OnSea(const D3DXVECTOR3& from, const D3DXVECTOR3& direction) {
    const float k = std::fabs(direction.z) >= 0.001f ? -from.z / direction.z : 1.0f;
    return from + direction * k;
}

float ShakeWave(double elapsed, float frequency) {
    return static_cast<float>(std::sin(elapsed * frequency * 2.0 * std::numbers::pi));
}

// The smoothstep-like ease of the camera-target blend: slow at both ends, halfway at u = 0.5.
float EaseCameraBlend(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    if (u <= 0.5f) return 0.5f * std::pow(2.0f * u, 3.0f);
    return 1.0f - 0.5f * std::pow(2.0f * (1.0f - u), 3.0f);
}

TCutscenePlacement Mix(const TCutscenePlacement& a, const TCutscenePlacement& b, float e) {
    TCutscenePlacement m;
    m.position = a.position * (1.0f - e) + b.position * e;
    m.yaw = a.yaw * (1.0f - e) + b.yaw * e;
    m.pitch = a.pitch * (1.0f - e) + b.pitch * e;
    return m;
}

}  // namespace

float EaseCutsceneBlend(float t, float accel, float factor) {
    if (accel == 0.0f) return t;
    if (t < accel) return factor * t * t;
    if (t > 1.0f - accel) return 1.0f - factor * (1.0f - t) * (1.0f - t);
    // accel is at most 0.5; at exactly 0.5 the straight piece has no length and is never reached.
    const float o = factor * accel * accel;
    return o + (t - accel) * (1.0f - 2.0f * o) / (1.0f - 2.0f * accel);
}

void CGame::UpdateCamera() {
    const float dt = FrameStep();
    CCamera* view = &camera;
    const bool editor = gApp != nullptr && gApp->editorEnabled != 0;
    if (!cutscene.active || editor) {
        SetCameraParameters(cameraAngle, cameraDistance);
        ShakeCamera(dt);
    } else if (!cutscene.exportedName.empty()) {
        if (CCamera* exported = PlaceExportedCamera()) view = exported;
        cameraEyePoint = cameraFocus;
    } else {
        BlendCutsceneCamera(dt);
    }
    view->Update();
    ei.mainCamera = view;
    UpdateScreenPoints(*view);
}

void CGame::SetCameraParameters(float angle, float distance) {
    cameraAngle = angle;
    cameraDistance = distance;
    const float dt = FrameStep();
    FollowPlayers(dt);

    std::int32_t filled = 0;
    for (std::int32_t i = 0; i < std::min(numPlayers, kMaxPlayers); ++i) filled += players[i] != nullptr;
    const float eyeDistance = filled > 1 ? std::min(cameraDistance, kSeveralPlayersDistance) : cameraDistance;
    cameraEyePoint = D3DXVECTOR3(cameraFocus.x, cameraFocus.y - std::cos(cameraAngle) * eyeDistance,
                                 cameraFocus.z + std::sin(cameraAngle) * eyeDistance);

    BlendToCameraTarget(dt);
    const float turn = RotateWithLonePlayer(dt);

    D3DXMATRIX pitch, yaw, both;
    D3DXMatrixRotationYawPitchRoll(&pitch, 0.0f, -cameraAngle, 0.0f);
    D3DXMatrixRotationYawPitchRoll(&yaw, 0.0f, 0.0f, turn);
    D3DXMatrixMultiply(&both, &pitch, &yaw);
    const D3DXVECTOR3 behind(0.0f, -cameraDistance, 0.0f);
    D3DXVECTOR3 offset;
    D3DXVec3TransformCoord(&offset, &behind, &both);
    camera.eye = cameraFocus + offset;
    camera.target = cameraFocus;
}

void CGame::FollowPlayers(float dt) {
    if (dt <= kLeastFollowStep) return;
    // Only filled slots count: a slot below numPlayers can be empty after a higher one was set first.
    D3DXVECTOR3 sum(0, 0, 0);
    std::int32_t filled = 0;
    for (std::int32_t i = 0; i < std::min(numPlayers, kMaxPlayers); ++i) {
        if (!players[i]) continue;
        sum += players[i]->position;
        ++filled;
    }
    if (filled == 0) {
        cameraFocus = D3DXVECTOR3(0, 0, 0);
        return;
    }
    const D3DXVECTOR3 mean = sum / static_cast<float>(filled);
    const D3DXVECTOR3 from = camera.target;
    const D3DXVECTOR3 gap = mean - from;
    if (D3DXVec3Length(&gap) <= 1.0f) {
        cameraFocus = mean;
        return;
    }
    // A share above 1 would carry the focus past the players on short frames.
    const float steps = (filled > 1 ? 360.0f : 180.0f) * dt;
    cameraFocus = from + gap * std::min(1.0f, 1.0f / steps);
}

void CGame::BlendToCameraTarget(float dt) {
    if (!cameraTarget) return;
    const D3DXVECTOR3 goal = cameraTarget->position;
    if (cameraBlend < cameraBlendTime) {
        cameraBlend += dt;
        const float e = EaseCameraBlend(cameraBlend / cameraBlendTime);
        cameraFocus.x = cameraBlendStart.x + (goal.x - cameraBlendStart.x) * e;
        cameraFocus.y = cameraBlendStart.y + (goal.y - cameraBlendStart.y) * e;
        return;
    }
    if (cameraTarget == players[0]) {
        // Back at the first player: the camera follows the players again.
        CLocatedNamedObject* target = cameraTarget;
        cameraTarget = nullptr;
        target->Release();
        return;
    }
    cameraFocus = D3DXVECTOR3(goal.x, goal.y, 0.0f);
}

float CGame::RotateWithLonePlayer(float dt) {
    CActor* lone = nullptr;
    for (std::int32_t i = 0; i < std::min(numPlayers, kMaxPlayers); ++i) {
        if (!players[i]) continue;
        if (lone) return 0.0f;
        lone = players[i];
    }
    // The camera's heading lives on the player object; another actor in the slot does not turn it.
    auto* player = dynamic_cast<CPlayer*>(lone);
    if (!player || !player->cameraRotatesWithPlayer) return 0.0f;
    const float wanted = player->rotation - kHalfPi;
    if (!std::isfinite(wanted)) return 0.0f;
    float heading = player->cameraHeading;
    // Whole turns bring the stored heading within a turn of the wanted one, so the turn below is short.
    if (!std::isfinite(heading)) heading = wanted;
    heading = wanted + std::remainder(heading - wanted, kTwoPi);
    heading += cameraRotationSpeed * dt * CScriptMath::rotationDistanceSigned(heading, wanted);
    player->cameraHeading = heading;
    const float h = (1.0f - rotatedCameraOffsetType) * (heading + kHalfPi) + rotatedCameraOffsetType * player->rotation;
    cameraFocus = player->position + D3DXVECTOR3(std::cos(h), std::sin(h), 0.0f) * (100.0f * rotatedCameraOffset);
    return heading;
}

void CGame::ShakeCamera(float dt) {
    if (shake.duration <= 0.0) return;
    shake.elapsed += dt;
    if (shake.elapsed > shake.duration) {
        shake.duration = shake.elapsed = 0.0;
        camera.roll = 0.0f;
        return;
    }
    const float k = static_cast<float>((shake.duration - shake.elapsed) / shake.duration);
    for (int axis = 0; axis < 3; ++axis) {
        camera.eye[axis] += ShakeWave(shake.elapsed, shake.positionFrequency[axis]) * shake.positionAmplitude[axis] * k;
        camera.target[axis] += ShakeWave(shake.elapsed, shake.targetFrequency[axis]) * shake.targetAmplitude[axis] * k;
    }
    camera.roll = ShakeWave(shake.elapsed, shake.rollFrequency) * shake.rollAmplitude * k;
}

CCamera* CGame::PlaceExportedCamera() {
    CCamera* exported = nullptr;
    if (ei.cameraGroup) {
        const std::uint32_t index = ei.cameraGroup->FindIndex(cutscene.exportedName);
        if (index != CCameraGroup::kNotFound) exported = ei.cameraGroup->Get(index);
    }
    if (!exported) {
        // The level has no such camera: the game camera takes the next frames again.
        cutscene.active = false;
        return nullptr;
    }
    // Without a length the animation holds its first frame.
    const float fraction =
        cutscene.exportedLength > 0.0f ? (time - cutscene.exportedStart) / cutscene.exportedLength : 0.0f;
    exported->SetAnimationTime(fraction);
    SetViewTangentsFromVertical(kExportedVerticalAngle, ei.screenWidth, ei.screenHeight);
    exported->SetFocalDistance(1.0f);
    SetViewTangentsFromHorizontal(ei.screenWidth, ei.screenHeight, kExportedHorizontalAngle);
    exported->SetClipPlanes(50.0f, 20000.0f);
    return exported;
}

void CGame::BlendCutsceneCamera(float dt) {
    cutscene.blend += dt * cutscene.blendRate;
    if (cutscene.blend >= 1.0f) {
        cutscene.blend = 0.0f;
        cutscene.blendRate = 0.0f;
        cutscene.current = cutscene.target;
    }
    const float e = EaseCutsceneBlend(cutscene.blend, cutscene.accel, cutscene.accelFactor);
    const TCutscenePlacement at = Mix(cutscene.current, cutscene.target, e);
    const D3DXVECTOR3 direction(std::cos(at.yaw) * std::cos(at.pitch), std::sin(at.yaw) * std::cos(at.pitch),
                                std::sin(at.pitch));
    camera.eye = at.position;
    cameraFocus = OnSea(at.position, direction);
    camera.target = cameraFocus;
    cameraEyePoint = cameraFocus;
}

void CGame::UpdateScreenPoints(const CCamera& view) {
    const D3DXVECTOR3 eye = view.GetPosition();
    static_cast<D3DXVECTOR3&>(*screenCornerBottomRight) = OnSea(eye, view.GetPickRay(1.0f, 1.0f));
    static_cast<D3DXVECTOR3&>(*screenCornerTopRight) = OnSea(eye, view.GetPickRay(1.0f, -1.0f));
    static_cast<D3DXVECTOR3&>(*screenCenter) = OnSea(eye, view.GetPickRay(0.0f, 0.0f));
}

void CGame::SetCameraPositionToTarget(CLocatedNamedObject* object) {
    if (cameraTarget) {
        CLocatedNamedObject* target = cameraTarget;
        cameraTarget = nullptr;
        target->Release();
    }
    cameraBlend = 0.0f;
    if (!object) return;
    const D3DXVECTOR3 p = object->position;
    camera.target = D3DXVECTOR3(p.x, p.y - 200.0f * std::cos(cameraAngle), p.z);
}

void CGame::SetShakingCamera(CVector* positionAmplitude, CVector* positionFrequency, CVector* targetAmplitude,
                             CVector* targetFrequency, float rollAmplitude, float rollFrequency, float duration) {
    if (duration != 0.0f) {
        const auto value = [](const CVector* v) { return v ? static_cast<D3DXVECTOR3>(*v) : D3DXVECTOR3(0, 0, 0); };
        shake.positionAmplitude = value(positionAmplitude);
        shake.positionFrequency = value(positionFrequency);
        shake.targetAmplitude = value(targetAmplitude);
        shake.targetFrequency = value(targetFrequency);
        shake.rollAmplitude = rollAmplitude;
        shake.rollFrequency = rollFrequency;
    } else if (shake.duration > 0.0) {
        // A shake stopped early leaves the camera level, as one that runs out does.
        camera.roll = 0.0f;
    }
    shake.duration = duration;
    shake.elapsed = 0.0;
}

void CGame::MoveGameCameraTo(CLocatedNamedObject* object, float blendTime) {
    if (RefusedToHold(object, "MoveGameCameraTo")) return;
    cameraBlendStart = camera.target;
    // Every reference taken here is given back once, the first player's included.
    if (object) object->AddRef();
    if (cameraTarget) {
        CLocatedNamedObject* previous = cameraTarget;
        cameraTarget = nullptr;
        previous->Release();
    }
    cameraBlend = 0.0f;
    cameraTarget = object;
    cameraBlendTime = blendTime;
}

void CGame::ResetCameraPosition() {
    if (cameraTarget) {
        CLocatedNamedObject* target = cameraTarget;
        cameraTarget = nullptr;
        target->Release();
    }
    cameraBlend = 0.0f;
}

void CGame::SetCutsceneCamera(float x, float y, float z, float angle1, float angle2, float blendTime) {
    cutscene.accel = 0.0f;
    cutscene.accelFactor = 2.5f;
    cutscene.exportedName.clear();
    const TCutscenePlacement placement{D3DXVECTOR3(x, y, z), angle1, angle2};
    cutscene.blend = 0.0f;
    if (blendTime < 0.0001f || !cutscene.active) {
        cutscene.active = true;
        cutscene.blendRate = 0.0f;
        cutscene.current = cutscene.target = placement;
        return;
    }
    cutscene.blendRate = 1.0f / blendTime;
    cutscene.target = placement;
    // The short way round: the target yaw lies within half a turn of the current one.
    float yaw = angle1;
    if (cutscene.current.yaw - yaw > std::numbers::pi_v<float>) yaw += kTwoPi;
    if (yaw - cutscene.current.yaw > std::numbers::pi_v<float>) yaw -= kTwoPi;
    cutscene.target.yaw = yaw;
}

void CGame::SetCutsceneCameraAccel(float accel, float factor) {
    cutscene.accel = std::clamp(accel, 0.0f, 0.5f);
    cutscene.accelFactor = factor;
}

void CGame::SetCutsceneCameraExported(const std::string& name, float start, float length) {
    cutscene.active = true;
    cutscene.exportedName = name;
    cutscene.exportedStart = start;
    cutscene.exportedLength = length;
}

void CGame::DisableCutsceneCamera() {
    cutscene.exportedName.clear();
    cutscene.blend = 0.0f;
    cutscene.active = false;
    cutscene.blendRate = 0.0f;
}

void CGame::UpdateSunLight() {
    if (ei.eng == nullptr) return;
    const TSceneSettings& s = sceneSettings;
    if (TLight* sun = ei.eng->globalDirLight) {
        D3DLIGHT9& light = sun->light;
        light.Diffuse.r = s.lightColor[0];
        light.Diffuse.g = s.lightColor[1];
        light.Diffuse.b = s.lightColor[2];
        light.Specular.r = s.specularColor[0];
        light.Specular.g = s.specularColor[1];
        light.Specular.b = s.specularColor[2];
        const float a = s.lightAngle[0], b = s.lightAngle[1];
        D3DXVECTOR3 direction(-std::cos(a) * std::cos(b), -std::sin(a) * std::cos(b), -std::sin(b));
        D3DXVec3Normalize(&direction, &direction);
        light.Direction.x = direction.x;
        light.Direction.y = direction.y;
        light.Direction.z = direction.z;
        sun->Update();
    }
    std::copy(std::begin(s.ambientColor), std::end(s.ambientColor), ei.eng->ambientColour);
}

void CGame::SetSkyTextures(const std::string& top, const std::string& side) {
    const auto load = [](TSkyTexture& sky, const std::string& name) {
        ReleaseTexture(sky.texture);
        sky.texture = nullptr;
        sky.fileName.clear();
        if (name.empty()) return;
        sky.texture = LoadTexture(name, true);
        if (sky.texture) sky.fileName = name;
    };
    load(sceneSettings.skyTop, top);
    load(sceneSettings.skySide, side);
}
