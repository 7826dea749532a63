#pragma once

// The animation controller base as cameras and the loader's prototype table see it: a shared,
// reference-counted object that turns a time into a pose. The keyframed kinds derive from it.

#include <cstdint>

#include "platform/d3d/D3DX9Math.h"
#include "scene/Physics.h"

class CByteReader;
class CByteWriter;

class CControler {
public:
    CControler() = default;
    virtual ~CControler() = default;
    CControler(const CControler&) = delete;
    CControler& operator=(const CControler&) = delete;

    // Reads a controller record (the reader spans it: int32 kind, int32 length, data) into this object
    // and returns a fresh object of the same class for the prototype table. The base reads nothing.
    virtual CControler* LoadAndRenew(CByteReader& record);
    // The pose at time t in 0..1. The base stays at the identity pose.
    virtual void GetRotPos(float t, D3DXQUATERNION& rotation, D3DXVECTOR3& position);

    // The kind id of the stored record.
    virtual std::int32_t GetKind() const { return 0; }
    // Appends the stored record (header and data) and returns its length. The base writes a bare
    // kind-0 header so that a file holding it can be read back.
    virtual std::int32_t SaveToData(CByteWriter& out) const;
    virtual void GetMatrix(float t, D3DXMATRIX& out);
    virtual void GetKeyIndex(float /*t*/, std::int32_t& out) { out = -1; }
    virtual void GetRotation(float t, D3DXQUATERNION& out);
    virtual void GetPosition(float t, D3DXVECTOR3& out);
    // Scale x, y, z and the four values that travel with it.
    virtual void GetScale(float t, float block[7]);
    virtual void GetFlags(std::int32_t& out) { out = 0; }
    // Rotation, position and scale block: the node's motion state.
    virtual void GetRotPosScale(float t, TMotionState& out);

    void AddRef() { ++refCount; }
    // Deletes the controller when the last reference goes.
    void Release() {
        if (--refCount <= 0) delete this;
    }

    std::int32_t refCount = 0;
};

// Number of entries of the controller prototype table.
inline constexpr std::int32_t kControllerPrototypeCount = 100;

void InitControllerPrototypes();
// Replaces the prototype of a kind (the old one is deleted); for the keyframed kinds.
void SetControllerPrototype(std::int32_t kind, CControler* prototype);
CControler* GetControllerPrototype(std::int32_t kind);
// Reads a controller record through the prototype of its kind (unknown kinds: 0) and hands the filled
// prototype out with one reference. Returns the record length (its second int32), or -1 when the record
// does not fit the reader (out is then null).
std::int32_t CreateController(CControler** out, CByteReader& record);
void FreeControllerPrototypes();
