#include "actors/Beam.h"

#include <cmath>
#include <vector>

#include "core/Check.h"
#include "game/Game.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"

namespace {

// Model units that span the whole beam: the model's y axis is stretched by length / 138.
constexpr float kBeamModelLength = 138.0f;

// The first node of the model named `socket` (any case), with how many have that name; the model
// itself for the empty name.
CSceneNode* FindSocketNode(CSceneNode* model, const std::string& socket, std::size_t& found) {
    found = 1;
    if (socket.empty()) return model;
    std::vector<CSceneNode*> nodes;
    model->CollectNodesIf(NameEqualsNoCase, nodes, socket.c_str());
    found = nodes.size();
    return nodes.empty() ? model : nodes.front();
}

// The end at a socket of the object's model (its whole model for the empty name), with the reports of
// a missing or doubled socket.
void FindSocketEnd(CBeamActor::TEnd& end, CLocatedNamedObject* object, const std::string& socket, bool farEnd) {
    if (!object) return;
    end.model = object->model;
    end.socket = socket;
    end.modelChange = object->modelChangeCount;
    end.modelNodeChange = object->modelNodeChangeCount;
    if (!end.model) return;
    std::size_t found = 0;
    end.node = FindSocketNode(end.model, socket, found);
    if (socket.empty()) return;
    const bool any = found != 0;
    const bool single = found < 2;
    const std::string missing = "Can not find socket " + socket + " on actor " + object->name;
    const std::string doubled = "Too many sockets named " + socket + " on actor " + object->name;
    if (farEnd) {
        (SOFT_CHECK_SITE(REPORT_INFO, any, "sockets.size()!=0", "visualEffects", 103) << missing).Verify();
        (SOFT_CHECK_SITE(REPORT_INFO, single, "sockets.size()<2", "visualEffects", 104) << doubled).Verify();
    } else {
        (SOFT_CHECK_SITE(REPORT_INFO, any, "sockets.size()!=0", "visualEffects", 82) << missing).Verify();
        (SOFT_CHECK_SITE(REPORT_INFO, single, "sockets.size()<2", "visualEffects", 83) << doubled).Verify();
    }
}

// A socket end breaks when its actor's model node is no longer the one the end was found on; the count
// tells a reload apart even where the new model took the old one's address.
bool EndBroken(const CBeamActor::TEnd& end) {
    if (end.actor && end.actor->lifeStatus == 2) return true;
    if (end.fixed || !end.model) return false;
    return !end.actor || end.actor->model != end.model || end.actor->modelNodeChangeCount != end.modelNodeChange;
}

// Sockets added to or deleted from the end's model leave the beam whole, but a deleted socket node must
// not be read: once the model's nodes have changed, the socket is looked up again by its name (the
// model itself when it is gone), without a second report.
void RefreshSocketEnd(CBeamActor::TEnd& end) {
    if (end.fixed || !end.model || !end.actor || end.actor->modelChangeCount == end.modelChange) return;
    std::size_t found = 0;
    end.node = FindSocketNode(end.model, end.socket, found);
    end.modelChange = end.actor->modelChangeCount;
}

// The end's point, false when it has none (a socket end whose actor had no model).
bool EndPoint(const CBeamActor::TEnd& end, D3DXVECTOR3& point) {
    if (end.fixed) {
        point = end.position;
        return true;
    }
    if (!end.node) return false;
    point = D3DXVECTOR3(end.node->world._41, end.node->world._42, end.node->world._43);
    return true;
}

}  // namespace

CBeamActor::CBeamActor(const std::string& scriptName) : CActor(scriptName) {
    heightLayer = 0;
    attackable = false;
    destroyable = false;
}

CBeamActor::~CBeamActor() { ReleaseEnds(); }

void CBeamActor::ReleaseEnds() {
    CLocatedNamedObject* a = from.actor;
    CLocatedNamedObject* b = to.actor;
    from = TEnd();
    to = TEnd();
    if (a) a->Release();
    if (b) b->Release();
}

void CBeamActor::InitBeam(CLocatedNamedObject* fromActor, bool fromFixed, const CVector* fromPosition,
                          const std::string& fromSocket, CLocatedNamedObject* toActor, const std::string& toSocket,
                          bool toFixed, const CVector* toPosition, float life, float fadeIn, float fadeOut) {
    if (RefusedWhenDestroying(fromActor, "InitBeam") || RefusedWhenDestroying(toActor, "InitBeam")) return;
    lifeTime = life;
    fadeInTime = fadeIn;
    fadeOutTime = fadeOut;
    startTime = gGame ? gGame->time : 0.0f;
    // A beam started again gives back the ends of its earlier start.
    if (fromActor) fromActor->AddRef();
    if (toActor) toActor->AddRef();
    ReleaseEnds();
    from.actor = fromActor;
    to.actor = toActor;
    // A fixed end given a null vector by a script has no point, as a socket end without model.
    if (!fromFixed) {
        FindSocketEnd(from, fromActor, fromSocket, false);
    } else if (fromPosition) {
        from.fixed = true;
        from.position = D3DXVECTOR3(fromPosition->x, fromPosition->y, fromPosition->z);
    }
    if (!toFixed) {
        FindSocketEnd(to, toActor, toSocket, true);
    } else if (toPosition) {
        to.fixed = true;
        to.position = D3DXVECTOR3(toPosition->x, toPosition->y, toPosition->z);
    }
}

void CBeamActor::Init(CLocatedNamedObject* fromActor, const std::string& fromSocket, CLocatedNamedObject* toActor,
                      const std::string& toSocket, float life, float fadeIn, float fadeOut, const std::string&) {
    InitBeam(fromActor, false, nullptr, fromSocket, toActor, toSocket, false, nullptr, life, fadeIn, fadeOut);
}

void CBeamActor::InitActorPos(CLocatedNamedObject* fromActor, const std::string& fromSocket,
                              CLocatedNamedObject* toActor, CVector* toPosition, float life, float fadeIn,
                              float fadeOut) {
    InitBeam(fromActor, false, nullptr, fromSocket, toActor, "", true, toPosition, life, fadeIn, fadeOut);
}

void CBeamActor::InitPosPos(CLocatedNamedObject* fromActor, CVector* fromPosition, CLocatedNamedObject* toActor,
                            CVector* toPosition, float life, float fadeIn, float fadeOut) {
    InitBeam(fromActor, true, fromPosition, "", toActor, "", true, toPosition, life, fadeIn, fadeOut);
}

void CBeamActor::LoadModel(const std::string& modelName) {
    CActor::LoadModel(modelName);
    UpdateBeam();
}

void CBeamActor::UpdateBeam() {
    if (lifeStatus != 0 || !model) return;
    // A broken end keeps the beam where it was until the tick starts its fade.
    if (EndBroken(from) || EndBroken(to)) return;
    RefreshSocketEnd(from);
    RefreshSocketEnd(to);
    D3DXVECTOR3 a, b;
    if (!EndPoint(from, a) || !EndPoint(to, b)) return;
    const D3DXVECTOR3 d = a - b;
    const float length = D3DXVec3Length(&d);
    // Coinciding ends give no direction: the beam keeps its last placement.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    const D3DXVECTOR3 mid = (a + b) * 0.5f;
    const D3DXVECTOR3 u = d / length;
    const D3DXVECTOR3 up(0, 0, 1);
    D3DXVECTOR3 side, third;
    D3DXVec3Cross(&side, &u, &up);
    D3DXVec3Cross(&third, &side, &u);
    position.x = mid.x;
    position.y = mid.y;
    position.z = mid.z;
    const float stretch = length / kBeamModelLength;
    D3DXMATRIX m(side.x, side.y, side.z, 0.0f,                       //
                 u.x * stretch, u.y * stretch, u.z * stretch, 0.0f,  //
                 third.x, third.y, third.z, 0.0f,                    //
                 mid.x, mid.y, mid.z, 1.0f);
    model->Motion().SetMatrix(m, 1);
    if (ei.eng) ei.eng->UpdateNode(model, false, false);
}

void CBeamActor::Tick(float) {
    const float now = gGame ? gGame->time : 0.0f;
    const float age = now - startTime;
    if (age > lifeTime) {
        SetDead();
        return;
    }
    if (lifeStatus == 0 && (EndBroken(from) || EndBroken(to))) {
        lifeStatus = 1;
        ReleaseEnds();
    }
    if (lifeStatus == 1 && lifeTime - fadeOutTime > age) lifeTime = age + fadeOutTime;
    float brightness = 1.0f;
    if (age < fadeInTime) {
        brightness = age / fadeInTime;
    } else if (age > lifeTime - fadeOutTime) {
        lifeStatus = 1;
        brightness = (lifeTime - age) / fadeOutTime;
    }
    if (model) SetModelColor(brightness, brightness, brightness, 1.0f);
    UpdateBeam();
}
