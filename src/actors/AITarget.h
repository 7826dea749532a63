#pragma once

// What a controller wants to do with an object (attack, go to, defend, follow), optionally at one of the
// object's sockets (an escort slot behind a leader, a weak point of a building). Records are counted: the
// lists and controllers that hold one hold a count, and the last release deletes it and gives back its
// reference on the object. A script variable holds no count.

#include <cstdint>
#include <string>

#include "ossel/PointerArrays.h"
#include "ossel/ScriptVector.h"
#include "ossel/ScriptableClass.h"

class CLocatedNamedObject;

class CAITarget : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CAITarget)

public:
    enum : std::int32_t { ATTACK = 0, GOTO = 1, DEFEND = 2, FOLLOW = 3 };

    CAITarget() = default;
    // A record of that type on the object (referenced; null allowed).
    CAITarget(CLocatedNamedObject* object, std::int32_t type);
    ~CAITarget() override;
    CAITarget(const CAITarget&) = delete;
    CAITarget& operator=(const CAITarget&) = delete;

    void AddRef() { ++refCount_; }
    void Release();
    std::int32_t GetRefCount() const { return refCount_; }
    // A record no list or controller holds goes; a held one is refused with a report (its holders let it go).
    void DeleteByScript() override;

    CLocatedNamedObject* GetTarget() { return object_; }
    // Takes a reference on the new object, then gives back the old one.
    void SetTarget(CLocatedNamedObject* object);
    // Aims at the socket of that name from now on; it is looked up at the next position query.
    void SetSocket(const std::string& name);

    // The socket's world position (copied into `position`) when the record aims at a socket the object's
    // model has; otherwise the object's own position. A record without an object answers a zero vector.
    CVector* GetTargetPosition();
    // As GetTargetPosition, but without a socket the object's attacked point.
    CVector* GetTargetAttackPosition();

    std::int32_t targetType = ATTACK;
    // The last socket position handed out.
    CVector position;
    bool useSocket = false;
    std::string socketName;
    // The socket's index among the object's sockets, valid for the object's model-change count noted with
    // it; -1 there means "look again".
    std::int32_t socketIndex = -1;
    std::int64_t socketModelChange = -1;

private:
    // Whether the record aims at a socket its object has now; a missing one switches socket use off for
    // good (until a new socket name).
    bool LookUpSocket();
    // The socket position, or null when the record aims at none.
    CVector* SocketPosition();
    CVector* ZeroPosition();

    CLocatedNamedObject* object_ = nullptr;
    std::int32_t refCount_ = 0;
};

// A script list of target records; each entry holds one count of its record. Scripts remove by index only.
// Like every pointer list it gives nothing back when it goes: the AI controller that embeds one clears it
// first.
class CTargetArray : public CScriptableClass, public CPointerArrayForScript<CAITarget> {
    OSSEL_SCRIPT_CLASS(CTargetArray)
};
