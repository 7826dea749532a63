/*
 * Implements the contact events and the per-pair contact handling. An event holds one reference on
 * each actor it names; moves hand these references over, and Drop gives them back. Begin resets a
 * pair's contact count. FinishContacts sets the surface parameters of the filled contacts and
 * queues averaged events. CreateContactJoints turns the same contacts into joints, and
 * CallContactCallbacks drains the queue by swapping it into reused storage.
 */
#include "game/ContactBuffer.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "actors/Actor.h"

TContactCallback::TContactCallback(CActor* who, CActor* touched, const D3DXVECTOR3& at, const D3DXVECTOR3& n, float d)
    : actor(who), other(touched), position(at), normal(n), depth(d) {
    if (actor) actor->AddRef();
    if (other) other->AddRef();
}

TContactCallback::~TContactCallback() { Drop(); }

// The source is left with null actors, so its destructor releases nothing and each reference is
// still held exactly once.
TContactCallback::TContactCallback(TContactCallback&& from) noexcept
    : actor(std::exchange(from.actor, nullptr)),
      other(std::exchange(from.other, nullptr)),
      position(from.position),
      normal(from.normal),
      depth(from.depth) {}

TContactCallback& TContactCallback::operator=(TContactCallback&& from) noexcept {
    // Without this check, a self-move would release both references through Drop and then copy
    // back the nulls it had just set.
    if (this != &from) {
        Drop();
        actor = std::exchange(from.actor, nullptr);
        other = std::exchange(from.other, nullptr);
        position = from.position;
        normal = from.normal;
        depth = from.depth;
    }
    return *this;
}

void TContactCallback::Drop() {
    // Cleared before the releases: a release may run a script that ends up here again.
    CActor* a = std::exchange(actor, nullptr);
    CActor* o = std::exchange(other, nullptr);
    if (a) a->Release();
    if (o) o->Release();
}

void CContactBuffer::Begin(CActor* firstSide, CActor* secondSide) {
    first = firstSide;
    second = secondSide;
    // Only the count is reset; the old contact entries stay but are never read, because
    // ContactCount bounds every loop.
    contacts.count = 0;
}

void CContactBuffer::ClearCallbacks() {
    // Taken out whole before the releases, whose scripts may queue or clear again.
    CReused<std::vector<TContactCallback>>::CUse queued(takenCallbacks);
    // After the swap, the old events sit in *queued and callbacks holds whatever storage the taken
    // vector had.
    queued->swap(callbacks);
}

std::int32_t CContactBuffer::ContactCount() const {
    // The count is clamped to 0..kCapacity, so a negative count reads as no contacts.
    return std::clamp(contacts.count, std::int32_t{0}, TPolygonContacts::kCapacity);
}

void FinishContacts(CContactBuffer& buffer, CActor* a, CActor* b) {
    const std::int32_t n = buffer.ContactCount();
    if (n == 0) return;
    // Soft contact applies when either side asks for it.
    const bool soft = (a && a->softPhysics) || (b && b->softPhysics);
    D3DXVECTOR3 positionSum(0, 0, 0), normalSum(0, 0, 0);
    float depthSum = 0.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        dContact& c = buffer.contacts.contacts[static_cast<std::size_t>(i)];
        c.surface.mode = soft ? dContactSoftERP : dContactBounce;
        c.surface.bounce = 0;
        if (soft) c.surface.soft_erp = 0.05;
        c.geom.g1 = nullptr;
        c.geom.g2 = nullptr;
        positionSum += D3DXVECTOR3(static_cast<float>(c.geom.pos[0]), static_cast<float>(c.geom.pos[1]),
                                   static_cast<float>(c.geom.pos[2]));
        normalSum += D3DXVECTOR3(static_cast<float>(c.geom.normal[0]), static_cast<float>(c.geom.normal[1]),
                                 static_cast<float>(c.geom.normal[2]));
        depthSum += static_cast<float>(c.geom.depth);
    }
    // Example: depths 0.2 and 0.4 over two contacts average to 0.3; the positions are averaged the
    // same way.
    const float count = static_cast<float>(n);
    const D3DXVECTOR3 position = positionSum / count;
    const float depth = depthSum / count;
    D3DXVECTOR3 normal;
    const float length = D3DXVec3Length(&normalSum);
    // The normals (0,1,0) and (0,-1,0) sum to zero length, so the first contact's normal is used
    // instead. The finiteness test also catches a sum that overflowed or is NaN.
    if (length > 0.0f && std::isfinite(length)) {
        normal = normalSum / length;
    } else {
        // Opposite normals cancel out; a script must never be handed a NaN direction.
        const dContactGeom& g = buffer.contacts.contacts[0].geom;
        normal = D3DXVECTOR3(static_cast<float>(g.normal[0]), static_cast<float>(g.normal[1]),
                             static_cast<float>(g.normal[2]));
    }

    // Example: with first null, second set and a's hasContactCallback equal to 2, two events are
    // queued: a naming second, and second naming null.
    if (buffer.first)
        buffer.callbacks.emplace_back(buffer.first, buffer.second, position, normal, depth);
    else if (a && a->hasContactCallback == 2)
        buffer.callbacks.emplace_back(a, buffer.second, position, normal, depth);
    if (buffer.second)
        buffer.callbacks.emplace_back(buffer.second, buffer.first, position, normal, depth);
    else if (b && b->hasContactCallback == 2)
        buffer.callbacks.emplace_back(b, buffer.first, position, normal, depth);
}

void CreateContactJoints(const CContactBuffer& buffer, dWorldID world, dJointGroupID group) {
    dBodyID body1 = buffer.first ? buffer.first->odeBody : nullptr;
    dBodyID body2 = buffer.second ? buffer.second->odeBody : nullptr;
    // If only one side has a body, each joint is attached with a null body on the other side,
    // which ODE ties to the static environment.
    if (!body1 && !body2) return;
    const std::int32_t n = buffer.ContactCount();
    for (std::int32_t i = 0; i < n; ++i) {
        dJointID joint = dJointCreateContact(world, group, &buffer.contacts.contacts[static_cast<std::size_t>(i)]);
        dJointAttach(joint, body1, body2);
    }
}

void FormatContactTrace(const TContactCallback& event, char (&buffer)[kBoundedTextSize]) {
    CActor* other = event.other;
    FormatBounded(buffer, "callCallbacks , aa:%i %i,  at:%i %i", event.actor->allActorsIndex,
                  other ? other->allActorsIndex : -1, event.actor->GetTypeCode(), other ? other->GetTypeCode() : -1);
}

void CallContactCallbacks(CContactBuffer& buffer, const std::function<void(const TContactCallback&)>& call) {
    // The queue is swapped out before any call, so events that scripts queue during the calls go
    // to buffer.callbacks and are not walked by this loop.
    CReused<std::vector<TContactCallback>>::CUse queuedUse(buffer.takenCallbacks);
    std::vector<TContactCallback>& queued = *queuedUse;
    queued.swap(buffer.callbacks);
    for (TContactCallback& event : queued) {
        call(event);
        // Moving the event into a local that dies at the end of the iteration releases its actors
        // right after its own call, not after the whole queue; the element left behind holds
        // nulls.
        TContactCallback done(std::move(event));
    }
}
