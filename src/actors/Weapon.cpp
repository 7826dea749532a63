// The weapon: turret turning and firing, the weapon model on its socket, spawn points, mouse aim and the
// fire cue.

#include <cmath>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/KeepAlive.h"
#include "app/App.h"
#include "core/Check.h"
#include "game/Game.h"
#include "game/ScriptCalls.h"
#include "ossel/HostCalls.h"
#include "ossel/ScriptMath.h"
#include "ossel/VirtualMachine.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"
#include "sound/ZelmSoundEngine.h"

namespace {

// The turret arithmetic runs in single precision, its arc limit is compared as a double: the default arc
// (2π in single precision) lies just above the double and so means "no limit".
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr double kFullArc = 6.283185307179586;

using CWeaponFloatArgs = ossel::CArgsImpl2<CWeapon*, float>;

std::vector<CSceneNode*> NodesNamed(CSceneNode* root, const std::string& nodeName) {
    std::vector<CSceneNode*> found;
    if (root) root->CollectNodesIf(NameEqualsNoCase, found, nodeName.c_str());
    return found;
}

}  // namespace

CWeapon::CWeapon(const std::string& scriptName) : CLocatedNamedObject(scriptName) { heightLayer = 12; }

CGameClass* CWeapon::CreateFromPrototype(const std::string& scriptName) {
    auto* object = new CWeapon(scriptName.empty() ? scriptFileName : scriptName);
    object->FinishCreation();
    return object;
}

float CWeapon::BaseHeading() const {
    CActor* carrier = owner;
    if (!carrier) return 0.0f;
    if (CActor* parent = carrier->GetAttachmentParent()) return parent->rotation;
    return carrier->rotation;
}

std::int32_t CWeapon::Fire(float angle) {
    // Alive until the scripts return: "Fire" may unmount it.
    CKeepAlive hold(this);
    float fireAngle = angle;
    if (model && rotateToFireDirection) {
        CActor* carrier = owner;
        const float base = BaseHeading();
        float wanted = carrier ? angle - base : angle;
        if (wanted < -kPi) wanted += kTwoPi;
        if (wanted > kPi) wanted -= kTwoPi;
        const float current = rotation;
        float turn = CScriptMath::rotationDistanceSigned(current, wanted);
        const bool limited = static_cast<double>(weaponAngle) < kFullArc;
        // A limited turret never crosses the dead zone behind it: it turns the long way instead.
        if (limited && (current + turn > kPi || current + turn < -kPi)) turn = -turn;
        const float step = rotationSpeed * static_cast<float>(ei.gameTimeDelta);
        float turned;
        if (std::fabs(turn) < step)
            turned = wanted;
        else
            turned = turn < 0.0f ? current - step : current + step;
        if (limited) turned = CScriptMath::clamp_f(turned, -weaponAngle / 2.0f, weaponAngle / 2.0f);
        fireAngle = carrier ? turned + base : turned;
        SetRotation(fireAngle);
        // The spawn points must stand where the turret now points before the script fires.
        if (carrier && carrier->model && ei.eng) ei.eng->UpdateNode(carrier->model, true, false);
        if (CScriptMath::rotationDistance(turned, wanted) > rotationTolerance) return 0;
    }
    std::int32_t result = 0;
    if (CallScriptFunctionInt(script, "Fire", result, MakeFloatArgs(fireAngle))) return result;
    if (gGame)
        CallScriptFunctionInt(gGame->GetGameScript(), "WeaponFire", result,
                              CWeaponFloatArgs(ossel::GetVirtualMachine(), this, fireAngle));
    return result;
}

void CWeapon::SetRotation(float angle) {
    if (rotateToFireDirection && owner) angle -= BaseHeading();
    rotation = angle;
    MarkMoved();
}

void CWeapon::AttachWeaponModel(const std::string& modelName, const std::string& socketName) {
    CActor* carrier = owner;
    if (!carrier || !carrier->model) return;
    const bool hadModel = model != nullptr;
    const float old = rotation;
    LoadModel(modelName);
    // Loading may run a script that lets the owner go.
    carrier = owner;
    if (hadModel && carrier) SetRotation(carrier->rotation + old);
    if (!model || !carrier || !carrier->model) return;
    modelDefaultName = modelName;
    model->Detach();
    const std::vector<CSceneNode*> sockets = NodesNamed(carrier->model, socketName);
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, !sockets.empty(), "nodes.size()!=0", "weapon", 155)
          << carrier->model->name << " nema socket " << socketName)
             .Ok())
        return;
    HangModelOn(*carrier, *sockets.front());
    // Points found in an earlier model named nodes that went with it.
    if (spawnPointsModel_ != modelChangeCount)
        for (CSceneNode*& point : spawnPoints) point = nullptr;
    const std::vector<CSceneNode*> plain = NodesNamed(model, "projectileSpawnPoint");
    if (!plain.empty()) spawnPoints[0] = plain.front();
    for (int i = 1; i <= kWeaponSpawnPoints; ++i) {
        const std::vector<CSceneNode*> numbered = NodesNamed(model, "projectileSpawnPoint" + std::to_string(i));
        if (numbered.empty()) break;
        spawnPoints[i - 1] = numbered.front();
    }
    spawnPointsModel_ = modelChangeCount;
    ossel::CallScriptFunction(script, "OnModelAttach", ossel::NoArgs, true);
}

CSceneNode* CWeapon::SpawnPointNode(std::int32_t index) const {
    if (index < 0 || index >= kWeaponSpawnPoints) return nullptr;
    // Entries found in a model that has since been replaced name deleted nodes.
    if (spawnPointsModel_ != modelChangeCount) return nullptr;
    return spawnPoints[index];
}

CVector* CWeapon::GetSpawnPoint(std::int32_t index) {
    if (const CSceneNode* node = SpawnPointNode(index)) {
        spawnPointPosition_.x = node->world._41;
        spawnPointPosition_.y = node->world._42;
        spawnPointPosition_.z = node->world._43;
        return &spawnPointPosition_;
    }
    CActor* carrier = owner;
    return carrier ? &carrier->position : &position;
}

float CWeapon::GetDirectionToMouseCursor() {
    D3DXVECTOR3 origin;
    if (const CSceneNode* node = SpawnPointNode(0))
        origin = D3DXVECTOR3(node->world._41, node->world._42, node->world._43);
    else if (CActor* carrier = owner)
        origin = carrier->position;
    else
        return 0.0f;
    const CCamera* camera = ei.mainCamera;
    // Without a camera nothing on screen relates to the world: the aim is straight along heading 0.
    if (!camera || !gApp) return 0.0f;
    const float width = static_cast<float>(ei.screenWidth);
    const float height = static_cast<float>(ei.screenHeight);
    const float x = static_cast<float>(gApp->cursorX);
    const float y = static_cast<float>(gApp->cursorY);
    if (x >= 0.0f && x < width && y >= 0.0f && y < height) {
        const D3DXVECTOR3 dir = camera->GetPickRay(2.0f * x / width - 1.0f, 2.0f * y / height - 1.0f);
        const D3DXVECTOR3 eye = camera->GetPosition();
        if (dir.z < -0.01f && eye.z >= origin.z) {
            const float t = (origin.z - eye.z) / dir.z;
            const float hx = eye.x + dir.x * t;
            const float hy = eye.y + dir.y * t;
            return std::atan2(hy - origin.y, hx - origin.x);
        }
    }
    D3DXVECTOR3 projected;
    D3DXVec3TransformCoord(&projected, &origin, &camera->viewProj);
    const float sx = (projected.x * 0.5f + 0.5f) * width;
    const float sy = (0.5f - projected.y * 0.5f) * height;
    return std::atan2(sy - y, x - sx);
}

void CWeapon::PlayFireSound(CVector* /*position*/) {
    CActor* carrier = owner;
    // Nobody carries it: nobody fires it audibly.
    if (!carrier) return;
    if (carrier->gameClassName == "player") {
        const std::int32_t handle = TheSoundEngine().PlayActorSound(carrier, "Player:" + soundFire);
        if (handle >= 0) carrier->attachedSounds.push_back(handle);
        return;
    }
    const std::string& cue = carrier->weapon == this ? carrier->soundPrimaryFire : carrier->soundSecondaryFire;
    TheSoundEngine().PlaySimple3DSound("Units:" + cue, &carrier->position);
}

float AimWeaponAtMouse(CWeapon* weapon) { return weapon ? weapon->GetDirectionToMouseCursor() : 0.0f; }

CWeapon* WeaponOfScriptObject(ossel::CObjectInterface* object) { return dynamic_cast<CWeapon*>(object); }
