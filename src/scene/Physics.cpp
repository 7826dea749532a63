/*
 * Holds a node's motion state and the local matrix derived from it. Read and Write stream the same
 * 14 floats in a fixed order: quaternion x, y, z, w, then position x, y, z, then the seven
 * scale-block values, 56 bytes in all. Every state setter rebuilds the matrix and raises changed;
 * GetMatrixForUpdate hands the matrix out and lowers changed. SetMatrix bypasses the state
 * entirely.
 */
#include "scene/Physics.h"

#include "core/ByteStream.h"
#include "scene/EngMath.h"

void TMotionState::Read(CByteReader& in) {
    rotation.x = in.F32();
    rotation.y = in.F32();
    rotation.z = in.F32();
    rotation.w = in.F32();
    position.x = in.F32();
    position.y = in.F32();
    position.z = in.F32();
    // All seven entries are read, although RebuildMatrix uses only the first three.
    for (float& f : scaleBlock) f = in.F32();
}

void TMotionState::Write(CByteWriter& out) const {
    out.F32(rotation.x);
    out.F32(rotation.y);
    out.F32(rotation.z);
    out.F32(rotation.w);
    out.F32(position.x);
    out.F32(position.y);
    out.F32(position.z);
    for (float f : scaleBlock) out.F32(f);
}

// The matrix stays identity until the first setter or CopyFrom rebuilds it.
CPhysics::CPhysics() { D3DXMatrixIdentity(&matrix); }

// The matrix and changed are not copied; they are rebuilt from the copied state.
void CPhysics::CopyFrom(const CPhysics& other) {
    state = other.state;
    kindByte = other.kindByte;
    RebuildMatrix();
}

const D3DXMATRIX& CPhysics::GetMatrixForUpdate() {
    changed = 0;
    return matrix;
}

void CPhysics::SetPosition(const D3DXVECTOR3& position) {
    state.position = position;
    RebuildMatrix();
}

void CPhysics::SetRotation(const D3DXQUATERNION& rotation) {
    state.rotation = rotation;
    RebuildMatrix();
}

void CPhysics::SetScaleBlock(const float block[7]) {
    for (int i = 0; i < 7; ++i) state.scaleBlock[i] = block[i];
    RebuildMatrix();
}

void CPhysics::SetRotationPosition(const float values[7]) {
    state.rotation = D3DXQUATERNION(values[0], values[1], values[2], values[3]);
    state.position = D3DXVECTOR3(values[4], values[5], values[6]);
    RebuildMatrix();
}

void CPhysics::SetState(const TMotionState& newState) {
    state = newState;
    RebuildMatrix();
}

// Any later state setter rebuilds from the untouched state and overwrites this matrix.
void CPhysics::SetMatrix(const D3DXMATRIX& m, std::int32_t changedValue) {
    matrix = m;
    changed = changedValue;
}

void CPhysics::RebuildMatrix() {
    changed = 1;
    TRotPosScaleData pose;
    pose.rotation = state.rotation;
    pose.position = state.position;
    // Scale comes from scaleBlock[0..2]; entries 3 to 6 do not affect the matrix.
    pose.scale = D3DXVECTOR3(state.scaleBlock[0], state.scaleBlock[1], state.scaleBlock[2]);
    MatrixFromRotPosScale(pose, matrix);
}
