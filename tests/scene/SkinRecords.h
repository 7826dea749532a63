#pragma once

// Node records of a skinned model written in code: a record header with its motion state, a bone's bind
// transform, and a skin's vertices with two blend indices each.

#include <cstdint>
#include <vector>

#include "core/ByteStream.h"
#include "platform/d3d/D3DX9Math.h"
#include "scene/Physics.h"

struct SkinVertex {
    D3DXVECTOR3 p;
    float w;
    std::uint8_t i0, i1;
};

// A node record: header, name, motion state, no chunks, payload; children follow.
inline void Record(CByteWriter& w, std::int32_t kind, const char* name, const TMotionState& state,
                   std::int32_t children, const std::vector<std::uint8_t>& payload) {
    const std::size_t start = w.Size();
    w.I32(kind);
    w.I32(0);
    w.I32(children);
    w.CString(name);
    state.Write(w);
    w.I32(0);
    w.Bytes(payload.data(), payload.size());
    w.PatchI32(start + 4, static_cast<std::int32_t>(w.Size() - start));
}

inline std::vector<std::uint8_t> BindPayload(const D3DXVECTOR3& translation) {
    CByteWriter w;
    const float rows[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, translation.x, translation.y, translation.z};
    for (float f : rows) w.F32(f);
    return w.Take();
}

inline std::vector<std::uint8_t> SkinPayload(const std::vector<SkinVertex>& vs, std::uint32_t stride = 40) {
    CByteWriter w;
    w.I32(static_cast<std::int32_t>(vs.size()));
    w.I32(2);
    w.I32(static_cast<std::int32_t>(stride));
    for (const SkinVertex& v : vs) {
        const std::size_t start = w.Size();
        w.F32(v.p.x);
        w.F32(v.p.y);
        w.F32(v.p.z);
        for (int k = 0; k < 5; ++k) w.F32(0);  // normal, texture coordinate
        w.F32(v.w);
        if (stride >= 40) {
            w.U8(v.i0);
            w.U8(v.i1);
            w.U8(0);
            w.U8(0);
        }
        while (w.Size() - start < stride) w.U8(0);
    }
    for (std::uint16_t f : {0, 1, 2, 1, 2, 3}) w.U16(f);
    w.I32(1);
    for (std::int32_t g : {2, 0, 0, 4, 0}) w.I32(g);
    return w.Take();
}

inline const std::vector<SkinVertex> kSkin = {
    {{1, 0, 0}, 1.0f, 0, 0}, {{1, 0, 2}, 1.0f, 1, 1}, {{0, 1, 2}, 0.25f, 0, 1}, {{0, 0, 3}, 1.0f, 1, 1}};
