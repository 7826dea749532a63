#pragma once

// The motion object of a scene node: the 56-byte motion state (rotation, position, scale block) that
// scene files store, and the local matrix built from it. CAnimContainer derives from it and evaluates
// an animation into the state instead.

#include <cstdint>

#include "platform/d3d/D3DX9Math.h"

class CByteReader;
class CByteWriter;

struct TMotionState {
    D3DXQUATERNION rotation{0, 0, 0, -1};
    D3DXVECTOR3 position{0, 0, 0};
    // Scale x, y, z and four values that travel with it.
    float scaleBlock[7] = {1, 1, 1, 0, 0, 0, 0};

    static constexpr std::size_t kStoredSize = 56;
    // Field by field, little-endian.
    void Read(CByteReader& in);
    void Write(CByteWriter& out) const;
};

class CPhysics {
public:
    CPhysics();
    virtual ~CPhysics() = default;
    CPhysics(const CPhysics&) = delete;
    CPhysics& operator=(const CPhysics&) = delete;

    virtual std::int32_t GetKind() const { return 0; }
    // The state and the kind byte, then RebuildMatrix.
    virtual void CopyFrom(const CPhysics& other);
    virtual CPhysics* CreateInstance() const { return new CPhysics(); }
    // Clears changed and returns the local matrix.
    virtual const D3DXMATRIX& GetMatrixForUpdate();
    virtual void SetPosition(const D3DXVECTOR3& position);
    virtual void SetRotation(const D3DXQUATERNION& rotation);
    virtual void SetScaleBlock(const float block[7]);
    // Quaternion x, y, z, w then position x, y, z.
    virtual void SetRotationPosition(const float values[7]);
    virtual void SetState(const TMotionState& newState);
    // Takes the matrix as is; the state is left alone.
    virtual void SetMatrix(const D3DXMATRIX& m, std::int32_t changedValue);
    virtual const D3DXMATRIX& GetMatrix() const { return matrix; }
    virtual const D3DXVECTOR3& GetPosition() const { return state.position; }
    virtual const D3DXQUATERNION& GetRotation() const { return state.rotation; }
    virtual const float* GetScale() const { return state.scaleBlock; }
    virtual const TMotionState& GetState() const { return state; }
    // changed := 1; matrix := rotation-position-scale matrix of the state.
    virtual void RebuildMatrix();

    std::uint8_t kindByte = 0;
    TMotionState state;
    D3DXMATRIX matrix;
    std::int32_t changed = 1;
};
