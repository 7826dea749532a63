#pragma once

// The controller kinds of animation files: three constant kinds and two sampled kinds with evenly
// spaced keys. Records are read through the controller prototype table (see Controller.h).
//
// Stored record, little-endian: int32 kind, int32 length (header included), then
//   kind 2  12 floats, matrix rows 1..4 (fourth column (0, 0, 0, 1) implied)      56 bytes
//   kind 3  rotation (4 floats), position (3 floats)                               36 bytes
//   kind 5  rotation, position, scale block (7 floats)                             64 bytes
//   kind 1  uint32 n, n keys of rotation + position (28 bytes each)                12 + 28 n
//   kind 4  uint32 n, n keys of rotation + position + scale block (56 bytes each)  12 + 56 n

#include <cstdint>
#include <vector>

#include "platform/d3d/D3DX9Math.h"
#include "scene/Controller.h"
#include "scene/EngMath.h"
#include "scene/Physics.h"

// The rest pose: rotation (0, 0, 0, -1), position 0, scale block (1, 1, 1, 0, 0, 0, 0).
inline const D3DXQUATERNION kRestRotation{0, 0, 0, -1};
inline constexpr float kDefaultScaleBlock[7] = {1, 1, 1, 0, 0, 0, 0};

enum : std::int32_t {
    CONTROLLER_BASE = 0,
    CONTROLLER_ROTPOS_SAMPLED = 1,
    CONTROLLER_STATIC = 2,
    CONTROLLER_ROTPOS_STATIC = 3,
    CONTROLLER_ROTPOSSCALE_SAMPLED = 4,
    CONTROLLER_ROTPOSSCALE_STATIC = 5,
};

// Puts kinds 1 to 5 into the prototype table (called when the table is made).
void RegisterControllerKinds();

// Wraps a time into 0..1 the way every sampled kind does: above 1 the integer part goes, below 0 the
// integer part goes and 1 is added, so 1.0 stays the last key and -1.0 becomes 1.0. Times that are not
// finite become 0.
float NormaliseControllerTime(float t);

template <class T>
class CControlerWithData : public CControler {
public:
    void AddKey(const T& key) {
        keys.push_back(key);
        ++keyCount;
    }

    std::uint32_t keyCount = 0;
    std::vector<T> keys;

protected:
    // Key index i0 and fraction f for time t; false without keys. i0 is always a valid index.
    bool Lookup(float t, std::uint32_t& i0, float& f) const;
};

class CControler_RotPos_Sampled : public CControlerWithData<TRotPosData> {
public:
    std::int32_t GetKind() const override { return CONTROLLER_ROTPOS_SAMPLED; }
    CControler* LoadAndRenew(CByteReader& record) override;
    std::int32_t SaveToData(CByteWriter& out) const override;
    void GetMatrix(float t, D3DXMATRIX& out) override;
    void GetRotation(float t, D3DXQUATERNION& out) override;
    void GetPosition(float t, D3DXVECTOR3& out) override;
    void GetRotPos(float t, D3DXQUATERNION& rotation, D3DXVECTOR3& position) override;
    void GetRotPosScale(float t, TMotionState& out) override;

private:
    bool Sample(float t, TRotPosData& out) const;
};

class CControler_RotPosScale_Sampled : public CControlerWithData<TMotionState> {
public:
    std::int32_t GetKind() const override { return CONTROLLER_ROTPOSSCALE_SAMPLED; }
    CControler* LoadAndRenew(CByteReader& record) override;
    std::int32_t SaveToData(CByteWriter& out) const override;
    void GetMatrix(float t, D3DXMATRIX& out) override;
    void GetRotation(float t, D3DXQUATERNION& out) override;
    void GetPosition(float t, D3DXVECTOR3& out) override;
    void GetScale(float t, float block[7]) override;
    void GetRotPos(float t, D3DXQUATERNION& rotation, D3DXVECTOR3& position) override;
    void GetRotPosScale(float t, TMotionState& out) override;

private:
    // Writes into out; between keys the four values after the scale are left as they were.
    bool Sample(float t, TMotionState& out) const;
};

class CControler_Static : public CControler {
public:
    CControler_Static() { D3DXMatrixIdentity(&matrix); }
    std::int32_t GetKind() const override { return CONTROLLER_STATIC; }
    CControler* LoadAndRenew(CByteReader& record) override;
    std::int32_t SaveToData(CByteWriter& out) const override;
    void GetMatrix(float t, D3DXMATRIX& out) override;
    void GetPosition(float t, D3DXVECTOR3& out) override;

    D3DXMATRIX matrix;
};

class CControler_RotPos_Static : public CControler_Static {
public:
    CControler_RotPos_Static();
    std::int32_t GetKind() const override { return CONTROLLER_ROTPOS_STATIC; }
    CControler* LoadAndRenew(CByteReader& record) override;
    std::int32_t SaveToData(CByteWriter& out) const override;
    void GetMatrix(float t, D3DXMATRIX& out) override;
    void GetRotation(float t, D3DXQUATERNION& out) override;
    void GetPosition(float t, D3DXVECTOR3& out) override;
    void GetRotPos(float t, D3DXQUATERNION& rotation, D3DXVECTOR3& position) override;
    void GetRotPosScale(float t, TMotionState& out) override;

    TRotPosData rotPos;
    D3DXMATRIX rotPosMatrix;
};

class CControler_RotPosScale_Static : public CControler_Static {
public:
    CControler_RotPosScale_Static();
    std::int32_t GetKind() const override { return CONTROLLER_ROTPOSSCALE_STATIC; }
    CControler* LoadAndRenew(CByteReader& record) override;
    std::int32_t SaveToData(CByteWriter& out) const override;
    void GetMatrix(float t, D3DXMATRIX& out) override;
    void GetRotation(float t, D3DXQUATERNION& out) override;
    void GetPosition(float t, D3DXVECTOR3& out) override;
    void GetScale(float t, float block[7]) override;
    void GetRotPos(float t, D3DXQUATERNION& rotation, D3DXVECTOR3& position) override;
    void GetRotPosScale(float t, TMotionState& out) override;
    // Rebuilds rotPosScaleMatrix from rotPos and scaleBlock: rotation first, then scale.
    void RebuildMatrix();

    TRotPosData rotPos;
    float scaleBlock[7] = {1, 1, 1, 0, 0, 0, 0};
    D3DXMATRIX rotPosScaleMatrix;
};
