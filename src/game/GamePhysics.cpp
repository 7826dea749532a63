// The frame's physics: fixed sub-steps of the ODE world until the physics time passes the game time, the
// bodies set back to the game time, and the contact pass of each sub-step (which actors meet, their
// outline contacts, the contact joints and the queued contact events). The game finds contacts itself,
// in the sea plane, with the outlines of the actors' shape nodes and of the islands; ODE only solves the
// joints and integrates the bodies.

#include <ode/ode.h>

#include <cmath>
#include <vector>

#include "actors/Actor.h"
#include "actors/KeepAlive.h"
#include "actors/Shape2DNode.h"
#include "actors/Volumes.h"
#include "game/Game.h"
#include "game/ObjectTransform.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "render/Terrain.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"

namespace {

// Sub-steps per simulated second; every frame's physics advances in steps of exactly 1/50 s.
constexpr float kStepsPerSecond = 50.0f;
// A frame step below this moves nothing.
constexpr float kShortestFrameStep = 0.00001f;
// The most simulated time one call catches up. The frame step is bounded, but a script may move the game
// time ahead by any amount; beyond this the physics time jumps, rather than the frame stalling on
// millions of sub-steps.
constexpr float kLongestCatchUp = 10.0f;

// ODE keeps quaternions as (w, x, y, z), the math library as (x, y, z, w).
D3DXQUATERNION FromBodyQuaternion(const dReal* q) {
    return D3DXQUATERNION(static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]),
                          static_cast<float>(q[0]));
}
void ToBodyQuaternion(const D3DXQUATERNION& q, dQuaternion out) {
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}
D3DXVECTOR3 ToVector(const dReal* v) {
    return D3DXVECTOR3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

// The body's state as the last sub-step of a frame starts it: where the interpolation back to the game
// time starts from.
void SaveBodyState(CActor& actor, float physicsTime) {
    dBodyID body = actor.odeBody;
    TBodyState& state = actor.lastBodyState;
    state.physicsTime = physicsTime;
    state.position = ToVector(dBodyGetPosition(body));
    state.orientation = FromBodyQuaternion(dBodyGetQuaternion(body));
    state.linearVelocity = ToVector(dBodyGetLinearVel(body));
    state.angularVelocity = ToVector(dBodyGetAngularVel(body));
    dVector3 axis;
    dBodyGetFiniteRotationAxis(body, axis);
    state.finiteRotationAxis = ToVector(axis);
}

// Sets the body to its saved state moved on by t of the way to its state now.
void InterpolateBody(CActor& actor, float t) {
    dBodyID body = actor.odeBody;
    const TBodyState& saved = actor.lastBodyState;
    const auto lerp = [t](const D3DXVECTOR3& from, const dReal* now) { return from + (ToVector(now) - from) * t; };
    const D3DXVECTOR3 position = lerp(saved.position, dBodyGetPosition(body));
    const D3DXVECTOR3 linear = lerp(saved.linearVelocity, dBodyGetLinearVel(body));
    const D3DXVECTOR3 angular = lerp(saved.angularVelocity, dBodyGetAngularVel(body));
    dVector3 axisNow;
    dBodyGetFiniteRotationAxis(body, axisNow);
    const D3DXVECTOR3 axis = lerp(saved.finiteRotationAxis, axisNow);
    const D3DXQUATERNION now = FromBodyQuaternion(dBodyGetQuaternion(body));
    D3DXQUATERNION orientation;
    D3DXQuaternionSlerp(&orientation, &saved.orientation, &now, t);
    dBodySetPosition(body, position.x, position.y, position.z);
    dBodySetLinearVel(body, linear.x, linear.y, linear.z);
    dBodySetAngularVel(body, angular.x, angular.y, angular.z);
    dBodySetFiniteRotationAxis(body, axis.x, axis.y, axis.z);
    dQuaternion q;
    ToBodyQuaternion(orientation, q);
    dBodySetQuaternion(body, q);
}

// The actor takes its body's place in the plane and its heading about the vertical axis.
void ReadBodyIntoActor(CActor& actor) {
    const dReal* p = dBodyGetPosition(actor.odeBody);
    const dReal* r = dBodyGetRotation(actor.odeBody);
    actor.SetPosition(static_cast<float>(p[0]), static_cast<float>(p[1]));
    actor.SetRotation(static_cast<float>(std::atan2(-r[1], r[0])));
}

// The grid walk around each moving actor.
constexpr float kContactSearchRadius = 440.0f;

// Calls visit for each shape node of the actor. The visits must run no script: a script may replace the
// model, and with it the list and its nodes.
template <class Visit>
void ForEachShape(const CActor& actor, Visit&& visit) {
    for (CSceneNode* node : actor.shapeNodes)
        if (auto* shape = dynamic_cast<CShape2DNode*>(node)) visit(*shape);
}

// The layers an actor's shape collides on: its own override, else the shape's.
std::uint32_t CollisionLayers(const CActor& actor, const CShape2DNode& shape) {
    return actor.collisionHeightLayer != 0xFFFFFFFFu ? actor.collisionHeightLayer
                                                     : static_cast<std::uint32_t>(shape.layerMask);
}

// The tests that decide whether I (moving, awake) and M (found around it) may collide, in their order;
// a trigger among them is told of I on the way, before the distance test.
bool MayCollide(CActor& i, CActor& m) {
    const std::int32_t typeI = i.GetTypeCode();
    const std::int32_t typeM = m.GetTypeCode();
    if (m.shapeNodes.empty() && typeM != TYPE_TRIGGER) return false;
    // Two awake moving actors are paired once, from the one earlier in the list.
    if (!(m.allActorsIndex > i.allActorsIndex || m.staticActor != 0 || m.physicsSleeping != 0)) return false;
    if (i.collisionID == m.collisionID) return false;
    if ((i.heightLayer & m.heightLayer) == 0) return false;
    if (typeM == TYPE_PROJECTILE) return false;
    if (i.attachParent == &m || m.attachParent == &i) return false;
    if (typeI == TYPE_BLOCKVOLUME && typeM == TYPE_BLOCKVOLUME) {
        auto* volume = dynamic_cast<CBlockVolume*>(&m);
        if (!volume || !volume->enabled) return false;
    }
    if (typeI == TYPE_VOLUME && typeM == TYPE_VOLUME) return false;
    if (typeI == TYPE_BLOCKVOLUME) {
        auto* volume = dynamic_cast<CBlockVolume*>(&i);
        if (!volume || !volume->Blocks(m)) return false;
    }
    if (typeM == TYPE_TRIGGER)
        if (auto* trigger = dynamic_cast<CTriggerRect*>(&m)) trigger->RegisterTouch(&i);
    if (typeM == TYPE_BLOCKVOLUME) {
        auto* volume = dynamic_cast<CBlockVolume*>(&m);
        if (!volume || !volume->Blocks(i)) return false;
    }
    const float dx = m.position.x - i.position.x;
    const float dy = m.position.y - i.position.y;
    const float reach = i.radius + m.radius;
    return std::sqrt(dx * dx + dy * dy) <= reach && !i.shapeNodes.empty();
}

}  // namespace

void CGame::StepPhysics(float step) {
    dWorldSetCFM(odeWorld, odeCFM);
    dWorldSetERP(odeWorld, odeERP);
    dWorldSetContactMaxCorrectingVel(odeWorld, odeMaxVel);
    // The actors of the tick wait in physicsActors for the next call; the tick releases them.
    if (!(step >= kShortestFrameStep)) return;

    MoveSocketRidersOfMovedActors();
    // The list's references are the sub-steps' own: a script that a contact runs may release any actor,
    // which lives on until the bodies are done with. What a script adds meanwhile waits for the tick.
    // The two lists trade storage every frame, so neither grows again once it is long enough.
    CReused<std::vector<CActor*>>::CUse simulatedUse(physicsSimulated_);
    std::vector<CActor*>& simulated = *simulatedUse;
    simulated.swap(physicsActors);
    StepWorld(simulated, kStepsPerSecond);
    for (CActor* actor : simulated) actor->Release();

    // Indexed: the sync runs no script, but stays correct should the list grow.
    for (std::size_t k = 0; k < movedObjects.size(); ++k) SyncObjectTransform(movedObjects[k], false);
    RefileMovedObjects();
}

void CGame::MoveSocketRidersOfMovedActors() {
    // Indexed, as the riders moved here join the list and carry their own riders in turn.
    for (std::size_t k = 0; k < movedObjects.size(); ++k) {
        auto* actor = dynamic_cast<CActor*>(movedObjects[k]);
        if (!actor || actor->attachments.empty()) continue;
        // The sockets' world places come from the parent's model, brought up to date first.
        SyncObjectTransform(actor, true);
        for (CActor* rider : actor->attachments)
            if (CSceneNode* socket = rider->CurrentAttachNode())
                rider->SetPosition3(socket->world._41, socket->world._42, socket->world._43);
    }
}

void CGame::StepWorld(const std::vector<CActor*>& simulated, float stepsPerSecond) {
    const float h = 1.0f / stepsPerSecond;
    // A physics time that is no number would never be passed again: it starts over at the game time.
    if (!std::isfinite(physicsTime))
        physicsTime = time;
    else if (time - physicsTime > kLongestCatchUp)
        physicsTime = time - kLongestCatchUp;
    // The body whose state each actor's lastBodyState took in the last sub-step; null for an actor whose
    // body came, went or was replaced since (a contact script may do either), which keeps its state.
    CReused<std::vector<dBodyID>>::CUse savedUse(physicsSavedBodies_);
    std::vector<dBodyID>& saved = *savedUse;
    saved.assign(simulated.size(), nullptr);
    float saveTime = physicsTime;
    bool stepped = false;
    while (time > physicsTime) {
        const float next = physicsTime + h;
        // Far enough from zero a float no longer counts in steps of h.
        if (!(next > physicsTime)) break;
        physicsStepped = true;
        const bool last = time <= next;
        if (last) saveTime = physicsTime;
        for (std::size_t k = 0; k < simulated.size(); ++k) {
            CActor& actor = *simulated[k];
            if (!actor.odeBody) continue;
            for (const TPendingForce& f : actor.pendingForces)
                dBodyAddForceAtPos(actor.odeBody, 0.5f * f.fx, 0.5f * f.fy, 0, f.px, f.py, 0);
            // A move that game logic made since the last sub-step overrides the simulated place.
            if (actor.moved) SyncObjectTransform(&actor, true);
            if (last) {
                SaveBodyState(actor, physicsTime);
                saved[k] = actor.odeBody;
            }
            actor.PhysicsStep(h, stepsPerSecond);
        }
        physicsTime = next;
        RunContactPass();
        dWorldQuickStep(odeWorld, h);
        for (CActor* actor : simulated) {
            if (!actor->odeBody) continue;
            ReadBodyIntoActor(*actor);
            if (actor->model && ei.eng) ei.eng->UpdateNode(actor->model, false, true);
        }
        stepped = true;
    }

    // Back to the game time: the bodies stand where the time between the last sub-step's start and its
    // end puts them.
    const float t = stepped ? (time - saveTime) / h : 0.0f;
    physicsTime = time;
    for (std::size_t k = 0; k < simulated.size(); ++k) {
        CActor& actor = *simulated[k];
        actor.pendingForces.clear();
        if (stepped && actor.odeBody && actor.odeBody == saved[k]) InterpolateBody(actor, t);
    }
    for (CActor* actor : simulated)
        if (actor->odeBody) ReadBodyIntoActor(*actor);
}

void CGame::RunContactPass() {
    FindContacts();
    CallContactCallbacks(contactBuffer, [](const TContactCallback& event) {
        char trace[kBoundedTextSize];
        FormatContactTrace(event, trace);
        event.actor->CallContactCallback(event.position, event.other, event.normal, event.depth);
    });
}

void CGame::FindContacts() {
    dJointGroupEmpty(contactGroup);
    contactBuffer.ClearCallbacks();

    // The pass walks the actors of its start, each held until the pass ends: the scripts the pass runs
    // may release them, and must not free them under it.
    CReused<std::vector<CActor*>>::CUse actorsUse(contactActors_);
    std::vector<CActor*>& actors = *actorsUse;
    actors.assign(allActors.begin(), allActors.end());
    CReused<std::vector<CGameClass*>>::CUse heldUse(contactHeld_);
    const CKeepAliveAll held(*heldUse, actors);
    // The island outlines near the actor at hand; one list for the whole pass.
    CReused<std::vector<CPolygon2D*>>::CUse islandsUse(contactIslands_);
    std::vector<CPolygon2D*>& islands = *islandsUse;
    for (CActor* actor : actors) {
        if (!actor) continue;
        CActor& i = *actor;
        if (i.physicsSleeping != 0 || i.staticActor != 0 || (!i.odeBody && !i.collidesWithoutBody)) continue;

        CGridIterator walk(grid, i.position.x, i.position.y, kContactSearchRadius);
        // A script that the pass runs may rebuild the grid: the walk then finishes.
        for (CActor* found = walk.GetCurrent(); found; walk.Advance(), found = walk.GetCurrent()) {
            if (!MayCollide(i, *found)) continue;
            const CKeepAlive keepM(found);
            CActor& m = *found;
            // The sides whose bodies the contacts push: a higher priority is not pushed by a lower one,
            // unless that one is static.
            CActor* firstSide = &i;
            CActor* secondSide = &m;
            if (i.physicsPriority != m.physicsPriority) {
                const bool iHigher = i.physicsPriority > m.physicsPriority;
                if (!(iHigher ? m.staticActor : i.staticActor)) (iHigher ? firstSide : secondSide) = nullptr;
            }

            bool touched = false;
            bool wakeM = false;
            // No script runs while the outlines are walked.
            ForEachShape(i, [&](CShape2DNode& si) {
                ForEachShape(m, [&](CShape2DNode& sm) {
                    if ((CollisionLayers(i, si) & CollisionLayers(m, sm)) == 0) return;
                    for (const auto& pi : si.polygons) {
                        for (const auto& pm : sm.polygons) {
                            if (!CPolygon2D::Overlaps(*pi, *pm)) continue;
                            if (m.physicsSleeping != 0 && m.physicsAlwaysSleeping == 0) {
                                m.physicsSleeping = 0;
                                wakeM = true;
                            }
                            if (!touched) contactBuffer.Begin(firstSide, secondSide);
                            touched = true;
                            pi->Collide(*pm, contactBuffer.contacts);
                        }
                    }
                });
            });
            if (touched) {
                FinishContacts(contactBuffer, &i, &m);
                CreateContactJoints(contactBuffer, odeWorld, contactGroup);
            }
            // Told once the pair is done: the script may replace the model whose outlines were walked.
            if (wakeM) ossel::CallScriptFunction(m.GetScript(), "WakeUpPhysics", ossel::NoArgs, true);
        }

        if (!terrain) continue;
        islands.clear();
        terrain->GatherInCircle(islands, i.position.x, i.position.y, i.radius, i.heightLayer);
        ForEachShape(i, [&](CShape2DNode& si) {
            for (CPolygon2D* island : islands) {
                if ((island->layerMask & static_cast<std::uint32_t>(si.layerMask)) == 0) continue;
                for (const auto& pi : si.polygons) {
                    if (!CPolygon2D::Overlaps(*pi, *island)) continue;
                    contactBuffer.Begin(&i, nullptr);
                    pi->Collide(*island, contactBuffer.contacts);
                    FinishContacts(contactBuffer, nullptr, nullptr);
                    CreateContactJoints(contactBuffer, odeWorld, contactGroup);
                }
            }
        });
    }
}
