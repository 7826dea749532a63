// The contact pass of a physics sub-step: which actors meet, their outline contacts, the contact joints
// and the queued contact events. The game finds contacts itself, in the sea plane, with the outlines of
// the actors' shape nodes and of the islands; ODE only solves the joints.

#include <ode/ode.h>

#include <cmath>
#include <deque>
#include <vector>

#include "actors/Actor.h"
#include "actors/KeepAlive.h"
#include "actors/Shape2DNode.h"
#include "actors/Volumes.h"
#include "game/Game.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "render/Terrain.h"

namespace {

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

void CGame::FindContacts() {
    dJointGroupEmpty(contactGroup);
    contactBuffer.ClearCallbacks();

    // The pass walks the actors of its start, each held until the pass ends: the scripts the pass runs
    // may release them, and must not free them under it.
    const std::vector<CActor*> actors = allActors;
    std::deque<CKeepAlive> held;
    for (CActor* actor : actors) held.emplace_back(actor);
    // The island outlines near the actor at hand; one list for the whole pass.
    std::vector<CPolygon2D*> islands;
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
