/*
 * Implements the five stored controller kinds. Each LoadAndRenew skips the 8-byte header, reads
 * its fields from a reader bounded to the record, precomputes any matrix and returns an empty
 * object of its own class for the prototype table. The sampled kinds keep keys evenly spaced over
 * time 0..1: Lookup turns a time into a key index and a fraction, and Sample slerps rotation and
 * lerps position between neighbouring keys. Without keys, the sampled getters leave their outputs
 * untouched, except GetMatrix, which gives identity. SaveToData writes the same layout back, with
 * the length the reader expects.
 */
#include "scene/ControllerKinds.h"

#include <cmath>

#include "core/ByteStream.h"

namespace {

// An int32 kind plus an int32 length.
constexpr std::int32_t kHeaderSize = 8;

// 28 bytes: rotation x, y, z, w, then position x, y, z. Kinds 1, 3 and 5 store this same layout.
void ReadRotPos(CByteReader& in, TRotPosData& out) {
    out.rotation.x = in.F32();
    out.rotation.y = in.F32();
    out.rotation.z = in.F32();
    out.rotation.w = in.F32();
    out.position.x = in.F32();
    out.position.y = in.F32();
    out.position.z = in.F32();
}

void WriteRotPos(CByteWriter& out, const TRotPosData& v) {
    out.F32(v.rotation.x);
    out.F32(v.rotation.y);
    out.F32(v.rotation.z);
    out.F32(v.rotation.w);
    out.F32(v.position.x);
    out.F32(v.position.y);
    out.F32(v.position.z);
}

void WriteHeader(CByteWriter& out, std::int32_t kind, std::int32_t length) {
    out.I32(kind);
    out.I32(length);
}

// Reads n and then n keys through the reader; a count that the record cannot hold fails the reader
// before anything is allocated.
template <class T, class ReadKey>
void ReadKeys(CByteReader& record, CControlerWithData<T>& into, std::size_t keySize, ReadKey readKey) {
    record.Skip(kHeaderSize);
    const std::uint32_t n = record.U32();
    if (!record.HasItems(n, keySize)) {
        record.Fail();
        return;
    }
    into.keys.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        T key;
        readKey(record, key);
        // AddKey keeps keyCount in step with keys.size(), which Lookup checks before indexing.
        into.AddKey(key);
    }
}

D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float f) { return a + (b - a) * f; }

void CopyScale(const float from[7], float to[7]) {
    for (int i = 0; i < 7; ++i) to[i] = from[i];
}

}  // namespace

void RegisterControllerKinds() {
    SetControllerPrototype(CONTROLLER_ROTPOS_SAMPLED, new CControler_RotPos_Sampled());
    SetControllerPrototype(CONTROLLER_STATIC, new CControler_Static());
    SetControllerPrototype(CONTROLLER_ROTPOS_STATIC, new CControler_RotPos_Static());
    SetControllerPrototype(CONTROLLER_ROTPOSSCALE_SAMPLED, new CControler_RotPosScale_Sampled());
    SetControllerPrototype(CONTROLLER_ROTPOSSCALE_STATIC, new CControler_RotPosScale_Static());
}

float NormaliseControllerTime(float t) {
    // Examples: 2.5 becomes 0.5, 2.0 becomes 0, -0.25 becomes 0.75, and 0.3 is returned unchanged.
    if (!std::isfinite(t)) return 0.0f;
    if (t > 1.0f) t -= std::trunc(t);
    if (t < 0.0f) t = t - std::trunc(t) + 1.0f;
    return t;
}

template <class T>
bool CControlerWithData<T>::Lookup(float t, std::uint32_t& i0, float& f) const {
    const std::uint32_t n = keyCount;
    // A keyCount larger than the stored vector is refused, so the indexing done by every Sample
    // stays inside keys.
    if (n == 0 || keys.size() < n) return false;
    // Example with 5 keys: t = 0.6 gives e = 2.4, so i0 = 2 and f = 0.4. t = 1.0 gives e = 4, so
    // i0 = 4 and f = 0, the last key.
    const float e = NormaliseControllerTime(t) * static_cast<float>(n - 1);
    // Truncation toward zero; the clamp keeps rounding at the top end inside the key array.
    std::uint32_t i = e > 0.0f ? static_cast<std::uint32_t>(e) : 0u;
    if (i > n - 1) i = n - 1;
    i0 = i;
    f = e - static_cast<float>(i);
    return true;
}

// Lookup is defined only in this file, so it is instantiated here for both key types the sampled
// kinds use.
template class CControlerWithData<TRotPosData>;
template class CControlerWithData<TMotionState>;

// ---- kind 1: sampled rotation and position ----

CControler* CControler_RotPos_Sampled::LoadAndRenew(CByteReader& record) {
    // Each key is 28 bytes: 7 floats of rotation and position.
    ReadKeys(record, *this, 28, ReadRotPos);
    return new CControler_RotPos_Sampled();
}

std::int32_t CControler_RotPos_Sampled::SaveToData(CByteWriter& out) const {
    // An 8-byte header, a 4-byte count and 28 bytes per key: 3 keys give 96.
    const std::int32_t length = 12 + 28 * static_cast<std::int32_t>(keyCount);
    WriteHeader(out, GetKind(), length);
    out.U32(keyCount);
    for (std::uint32_t i = 0; i < keyCount; ++i) WriteRotPos(out, keys[i]);
    return length;
}

bool CControler_RotPos_Sampled::Sample(float t, TRotPosData& out) const {
    std::uint32_t i0;
    float f;
    if (!Lookup(t, i0, f)) return false;
    // The last key has no successor and is returned as stored; this is the t = 1.0 case.
    if (i0 + 1 == keyCount) {
        out = keys[i0];
        return true;
    }
    const TRotPosData& a = keys[i0];
    const TRotPosData& b = keys[i0 + 1];
    D3DXQuaternionSlerp(&out.rotation, &a.rotation, &b.rotation, f);
    out.position = Lerp(a.position, b.position, f);
    return true;
}

void CControler_RotPos_Sampled::GetMatrix(float t, D3DXMATRIX& out) {
    TRotPosData pose;
    if (!Sample(t, pose)) {
        D3DXMatrixIdentity(&out);
        return;
    }
    MatrixFromRotPos(pose.rotation, pose.position, out);
}

void CControler_RotPos_Sampled::GetRotation(float t, D3DXQUATERNION& out) {
    TRotPosData pose;
    // Without keys, out keeps whatever the caller passed in; the same holds for the getters below.
    if (Sample(t, pose)) out = pose.rotation;
}

void CControler_RotPos_Sampled::GetPosition(float t, D3DXVECTOR3& out) {
    TRotPosData pose;
    if (Sample(t, pose)) out = pose.position;
}

void CControler_RotPos_Sampled::GetRotPos(float t, D3DXQUATERNION& rotation, D3DXVECTOR3& position) {
    TRotPosData pose;
    if (!Sample(t, pose)) return;
    rotation = pose.rotation;
    position = pose.position;
}

void CControler_RotPos_Sampled::GetRotPosScale(float t, TMotionState& out) {
    TRotPosData pose;
    if (!Sample(t, pose)) return;
    out.rotation = pose.rotation;
    out.position = pose.position;
    // This kind stores no scale, so the rest scale block is reported.
    CopyScale(kDefaultScaleBlock, out.scaleBlock);
}

// ---- kind 4: sampled rotation, position and scale ----

CControler* CControler_RotPosScale_Sampled::LoadAndRenew(CByteReader& record) {
    // Each key is a whole TMotionState, read through its own Read.
    ReadKeys(record, *this, TMotionState::kStoredSize, [](CByteReader& in, TMotionState& key) { key.Read(in); });
    return new CControler_RotPosScale_Sampled();
}

std::int32_t CControler_RotPosScale_Sampled::SaveToData(CByteWriter& out) const {
    // 8 + 4 + 56 per key: 2 keys give 124.
    const std::int32_t length = 12 + 56 * static_cast<std::int32_t>(keyCount);
    WriteHeader(out, GetKind(), length);
    out.U32(keyCount);
    for (std::uint32_t i = 0; i < keyCount; ++i) keys[i].Write(out);
    return length;
}

bool CControler_RotPosScale_Sampled::Sample(float t, TMotionState& out) const {
    std::uint32_t i0;
    float f;
    if (!Lookup(t, i0, f)) return false;
    if (i0 == keyCount - 1) {
        out = keys[i0];
        return true;
    }
    const TMotionState& a = keys[i0];
    const TMotionState& b = keys[i0 + 1];
    D3DXQuaternionSlerp(&out.rotation, &a.rotation, &b.rotation, f);
    out.position = Lerp(a.position, b.position, f);
    // Only scale x, y and z are interpolated. The other four values keep what out already held,
    // and GetScale relies on that.
    for (int i = 0; i < 3; ++i) out.scaleBlock[i] = a.scaleBlock[i] + (b.scaleBlock[i] - a.scaleBlock[i]) * f;
    return true;
}

void CControler_RotPosScale_Sampled::GetMatrix(float t, D3DXMATRIX& out) {
    TMotionState pose;
    if (!Sample(t, pose)) {
        D3DXMatrixIdentity(&out);
        return;
    }
    TRotPosScaleData data;
    data.rotation = pose.rotation;
    data.position = pose.position;
    // Only the first three values of the scale block reach the matrix.
    data.scale = D3DXVECTOR3(pose.scaleBlock[0], pose.scaleBlock[1], pose.scaleBlock[2]);
    MatrixFromRotPosScale(data, out);
}

void CControler_RotPosScale_Sampled::GetRotation(float t, D3DXQUATERNION& out) {
    TMotionState pose;
    if (Sample(t, pose)) out = pose.rotation;
}

void CControler_RotPosScale_Sampled::GetPosition(float t, D3DXVECTOR3& out) {
    TMotionState pose;
    if (Sample(t, pose)) out = pose.position;
}

void CControler_RotPosScale_Sampled::GetScale(float t, float block[7]) {
    TMotionState pose;
    // Seeding pose with the caller's block makes the four uninterpolated values come back
    // unchanged between keys. At the last key, the whole stored block is returned instead.
    CopyScale(block, pose.scaleBlock);
    if (Sample(t, pose)) CopyScale(pose.scaleBlock, block);
}

void CControler_RotPosScale_Sampled::GetRotPos(float t, D3DXQUATERNION& rotation, D3DXVECTOR3& position) {
    TMotionState pose;
    if (!Sample(t, pose)) return;
    rotation = pose.rotation;
    position = pose.position;
}

// Without keys, out is left untouched.
void CControler_RotPosScale_Sampled::GetRotPosScale(float t, TMotionState& out) { Sample(t, out); }

// ---- kind 2: a fixed matrix ----

CControler* CControler_Static::LoadAndRenew(CByteReader& record) {
    // 8 + 12 floats = 56 bytes. The fourth column is not stored and is set below, giving an affine
    // matrix.
    record.Skip(kHeaderSize);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) matrix.m[row][col] = record.F32();
    matrix._14 = matrix._24 = matrix._34 = 0.0f;
    matrix._44 = 1.0f;
    return new CControler_Static();
}

std::int32_t CControler_Static::SaveToData(CByteWriter& out) const {
    WriteHeader(out, GetKind(), 56);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) out.F32(matrix.m[row][col]);
    return 56;
}

void CControler_Static::GetMatrix(float /*t*/, D3DXMATRIX& out) { out = matrix; }
void CControler_Static::GetPosition(float /*t*/, D3DXVECTOR3& out) {
    // The translation sits in row 4 of the row-vector matrix.
    out = D3DXVECTOR3(matrix._41, matrix._42, matrix._43);
}

// ---- kind 3: a fixed rotation and position ----

CControler_RotPos_Static::CControler_RotPos_Static() {
    // Until a record is loaded, this kind reports the rest pose and an identity matrix.
    rotPos.rotation = kRestRotation;
    rotPos.position = D3DXVECTOR3(0, 0, 0);
    D3DXMatrixIdentity(&rotPosMatrix);
}

CControler* CControler_RotPos_Static::LoadAndRenew(CByteReader& record) {
    record.Skip(kHeaderSize);
    ReadRotPos(record, rotPos);
    // The matrix is built once at load, so GetMatrix is only a copy; assigning rotPos directly
    // afterwards does not update rotPosMatrix.
    MatrixFromRotPos(rotPos.rotation, rotPos.position, rotPosMatrix);
    return new CControler_RotPos_Static();
}

std::int32_t CControler_RotPos_Static::SaveToData(CByteWriter& out) const {
    // 8 + 28 = 36 bytes.
    WriteHeader(out, GetKind(), 36);
    WriteRotPos(out, rotPos);
    return 36;
}

void CControler_RotPos_Static::GetMatrix(float /*t*/, D3DXMATRIX& out) { out = rotPosMatrix; }
void CControler_RotPos_Static::GetRotation(float /*t*/, D3DXQUATERNION& out) { out = rotPos.rotation; }
void CControler_RotPos_Static::GetPosition(float /*t*/, D3DXVECTOR3& out) { out = rotPos.position; }
void CControler_RotPos_Static::GetRotPos(float /*t*/, D3DXQUATERNION& rotation, D3DXVECTOR3& position) {
    rotation = rotPos.rotation;
    position = rotPos.position;
}
void CControler_RotPos_Static::GetRotPosScale(float /*t*/, TMotionState& out) {
    out.rotation = rotPos.rotation;
    out.position = rotPos.position;
    CopyScale(kDefaultScaleBlock, out.scaleBlock);
}

// ---- kind 5: a fixed rotation, position and scale ----

CControler_RotPosScale_Static::CControler_RotPosScale_Static() {
    rotPos.rotation = kRestRotation;
    rotPos.position = D3DXVECTOR3(0, 0, 0);
    D3DXMatrixIdentity(&rotPosScaleMatrix);
}

void CControler_RotPosScale_Static::RebuildMatrix() {
    // Rotation first, then scale: the opposite order to the sampled kind's matrix.
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &rotPos.rotation);
    const D3DXMATRIX scaling = ScalingMatrix(D3DXVECTOR3(scaleBlock[0], scaleBlock[1], scaleBlock[2]));
    D3DXMatrixMultiply(&rotPosScaleMatrix, &rotation, &scaling);
    // Row 4 takes the translation after the multiply, so scale never alters it.
    rotPosScaleMatrix._41 = rotPos.position.x;
    rotPosScaleMatrix._42 = rotPos.position.y;
    rotPosScaleMatrix._43 = rotPos.position.z;
}

CControler* CControler_RotPosScale_Static::LoadAndRenew(CByteReader& record) {
    record.Skip(kHeaderSize);
    ReadRotPos(record, rotPos);
    // All seven floats of the scale block are read, though RebuildMatrix uses only the first
    // three. The total is 8 + 28 + 28 = 64 bytes.
    for (float& f : scaleBlock) f = record.F32();
    RebuildMatrix();
    return new CControler_RotPosScale_Static();
}

std::int32_t CControler_RotPosScale_Static::SaveToData(CByteWriter& out) const {
    WriteHeader(out, GetKind(), 64);
    WriteRotPos(out, rotPos);
    for (float f : scaleBlock) out.F32(f);
    return 64;
}

void CControler_RotPosScale_Static::GetMatrix(float /*t*/, D3DXMATRIX& out) { out = rotPosScaleMatrix; }
void CControler_RotPosScale_Static::GetRotation(float /*t*/, D3DXQUATERNION& out) { out = rotPos.rotation; }
void CControler_RotPosScale_Static::GetPosition(float /*t*/, D3DXVECTOR3& out) { out = rotPos.position; }
void CControler_RotPosScale_Static::GetScale(float /*t*/, float block[7]) { CopyScale(scaleBlock, block); }
void CControler_RotPosScale_Static::GetRotPos(float /*t*/, D3DXQUATERNION& rotation, D3DXVECTOR3& position) {
    rotation = rotPos.rotation;
    position = rotPos.position;
}
void CControler_RotPosScale_Static::GetRotPosScale(float /*t*/, TMotionState& out) {
    out.rotation = rotPos.rotation;
    out.position = rotPos.position;
    CopyScale(scaleBlock, out.scaleBlock);
}
