#pragma once

// The game's one contact buffer: the contacts of the object pair the contact pass is working on (the
// outline collisions fill it, at most 64), the two sides whose bodies those contacts push, and the queue
// of contact events that the sub-step calls at its end. The contacts become ODE contact joints; the
// queued events reach the actors' scripts.
//
// Main thread only; one buffer is reused for every pair and every sub-step.

#include <ode/common.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/Reused.h"
#include "game/ScriptCalls.h"
#include "platform/d3d/D3DX9Math.h"
#include "scene/Polygon2D.h"

class CActor;

// One contact event. It holds one reference on each actor it names, so that a script that removes an
// actor during the sub-step cannot free it while the event still waits to be called.
class TContactCallback {
public:
    TContactCallback(CActor* actor, CActor* other, const D3DXVECTOR3& position, const D3DXVECTOR3& normal, float depth);
    ~TContactCallback();
    TContactCallback(TContactCallback&& from) noexcept;
    TContactCallback& operator=(TContactCallback&& from) noexcept;
    TContactCallback(const TContactCallback&) = delete;
    TContactCallback& operator=(const TContactCallback&) = delete;

    CActor* actor;  // the one told of the contact; never null
    CActor* other;  // the actor it touched, null for an island or an unpushed side
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float depth;

private:
    void Drop();
};

class CContactBuffer {
public:
    CContactBuffer() = default;
    CContactBuffer(const CContactBuffer&) = delete;
    CContactBuffer& operator=(const CContactBuffer&) = delete;

    // Starts the contact set of a new pair: no contacts, and the sides whose bodies they push (null for
    // a side that is not pushed).
    void Begin(CActor* firstSide, CActor* secondSide);
    // Releases the queued events' references and empties the queue.
    void ClearCallbacks();
    // Contacts that the outline collisions filled, never more than the capacity even when the count
    // was set past it.
    std::int32_t ContactCount() const;

    CActor* first = nullptr;
    CActor* second = nullptr;
    TPolygonContacts contacts;
    std::vector<TContactCallback> callbacks;
    // The queue taken out by ClearCallbacks and CallContactCallbacks: the two lists trade storage, so
    // that queuing allocates nothing once both are long enough.
    CReused<std::vector<TContactCallback>> takenCallbacks;
};

// Readies the buffer's contacts for the world step and queues their events. Every contact bounces with
// bounce 0, or, when a or b has softPhysics, uses soft_erp 0.05; friction stays 0 and the geometry
// references are cleared. The events carry the mean position and depth and the normalised sum of the
// normals (the first contact's normal when the normals cancel out): one for `first` naming `second`
// (else for a when its hasContactCallback is 2), one for `second` naming `first` (else for b likewise).
// A set without contacts queues nothing. a and b are the pair being tested (null for an island set).
void FinishContacts(CContactBuffer& buffer, CActor* a, CActor* b);

// One contact joint in `group` per contact, tied to the bodies of first and second (a missing side or
// body ties it to the static world); nothing when neither side has a body.
void CreateContactJoints(const CContactBuffer& buffer, dWorldID world, dJointGroupID group);

// Tells each queued event in order through `call`, then lets go of its actors. The queue is taken over
// first: what the scripts do meanwhile, a new pass included, neither sees nor disturbs these events.
void CallContactCallbacks(CContactBuffer& buffer, const std::function<void(const TContactCallback&)>& call);

// The trace line of a queued event, "callCallbacks , aa:%i %i,  at:%i %i": the two actors' places in
// the game's actor list and their type codes, -1 for a missing other. Nothing reads it.
void FormatContactTrace(const TContactCallback& event, char (&buffer)[kBoundedTextSize]);
