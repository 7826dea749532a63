#pragma once

// Builds scene export files byte by byte for tests and fuzz seeds, independently of the engine's own
// writer: node records with chunks and children, camera records, light records and material records.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ByteStream.h"

namespace skerrow::writers {

struct ZlmNode {
    std::int32_t kind = 0;
    std::string name;
    float position[3] = {0, 0, 0};
    std::vector<std::pair<std::int32_t, std::string>> chunks;  // tag, bytes
    std::vector<ZlmNode> children;
};

struct ZlmCamera {
    std::string name;
    float focal = 10.0f;  // -1 writes the two focal values below
    float focalX = 0, focalY = 0;
    float nearValue = 3.0f;
    std::int32_t controllerKind = 0;
};

struct ZlmLight {
    std::string name;
    std::int32_t type = 1;
    float range = 20000.0f;
};

// One node's own record, announcing `childCount` children whose records the caller writes next.
// `payload`: the kind's own bytes after the chunks (mesh geometry and the like), none when null.
inline void WriteZlmNodeRecord(CByteWriter& out, const ZlmNode& node, const std::vector<std::uint8_t>* payload,
                               std::size_t childCount) {
    std::int32_t chunkBytes = 0;
    for (const auto& c : node.chunks) chunkBytes += 8 + static_cast<std::int32_t>(c.second.size());
    if (payload) chunkBytes += static_cast<std::int32_t>(payload->size());
    out.I32(node.kind);
    out.I32(73 + static_cast<std::int32_t>(node.name.size()) + chunkBytes);
    out.I32(static_cast<std::int32_t>(childCount));
    out.CString(node.name);
    const float state[14] = {0, 0, 0, -1, node.position[0], node.position[1], node.position[2], 1, 1, 1, 0, 0, 0, 0};
    for (float f : state) out.F32(f);
    out.I32(static_cast<std::int32_t>(node.chunks.size()));
    for (const auto& c : node.chunks) {
        out.I32(c.first);
        out.I32(static_cast<std::int32_t>(c.second.size()));
        out.Bytes(c.second);
    }
    if (payload) out.Bytes(payload->data(), payload->size());
}

// The node and its subtree; `payload` belongs to this node only, `childPayloads` to its direct children,
// in order (children beyond the list get none).
inline void WriteZlmNode(CByteWriter& out, const ZlmNode& node, const std::vector<std::uint8_t>* payload = nullptr,
                         const std::vector<std::vector<std::uint8_t>>* childPayloads = nullptr) {
    WriteZlmNodeRecord(out, node, payload, node.children.size());
    for (std::size_t i = 0; i < node.children.size(); ++i)
        WriteZlmNode(out, node.children[i],
                     childPayloads && i < childPayloads->size() ? &(*childPayloads)[i] : nullptr);
}

inline void WriteZlmCamera(CByteWriter& out, const ZlmCamera& cam) {
    const std::size_t start = out.Size();
    out.I32(0x43414D);
    out.I32(0);  // size, patched
    out.CString(cam.name);
    out.I32(0);  // no chunks
    out.F32(cam.focal);
    if (cam.focal == -1.0f) {
        out.F32(cam.focalX);
        out.F32(cam.focalY);
    }
    out.F32(cam.nearValue);
    out.I32(0);
    // The controller record: kind and length, then a body at rest for the kinds with a fixed layout (1: one
    // sampled key of rotation and position; 2: an identity 4x3 matrix; 3: rotation and position); other kinds
    // get no body.
    CByteWriter body;
    const float rest[7] = {0, 0, 0, 1, 0, 0, 0};
    if (cam.controllerKind == 1) body.U32(1);
    if (cam.controllerKind == 1 || cam.controllerKind == 3)
        for (float f : rest) body.F32(f);
    if (cam.controllerKind == 2)
        for (int i = 0; i < 12; ++i) body.F32(i % 4 == 0 ? 1.0f : 0.0f);
    out.I32(cam.controllerKind);
    out.I32(8 + static_cast<std::int32_t>(body.Size()));
    out.Bytes(body.Buffer().data(), body.Size());
    out.PatchI32(start + 4, static_cast<std::int32_t>(out.Size() - start));
}

inline void WriteZlmLight(CByteWriter& out, const ZlmLight& light) {
    const std::size_t start = out.Size();
    out.I32(0x4C4954);
    out.I32(0);
    out.CString(light.name);
    out.I32(light.type);
    for (int i = 0; i < 12; ++i) out.F32(1.0f);  // diffuse, specular, ambient
    for (int i = 0; i < 6; ++i) out.F32(0.0f);   // position, direction
    out.F32(light.range);
    out.F32(0.0f);  // falloff
    out.F32(1.0f);  // attenuation 0..2
    out.F32(0.0f);
    out.F32(0.0f);
    out.F32(0.0f);  // theta, phi
    out.F32(0.0f);
    out.I32(0);  // no chunks
    out.PatchI32(start + 4, static_cast<std::int32_t>(out.Size() - start));
}

inline void WriteZlmMaterial(CByteWriter& out, const std::string& name) {
    out.I32(static_cast<std::int32_t>(name.size() + 60));
    out.CString(name);
    for (int i = 0; i < 8; ++i) out.F32(0.0f);
    out.U8(0);
    for (int i = 0; i < 18; ++i) out.U8(0);
    out.I32(0);
}

// The file's head up to the root node record: the size word (patched by WriteZlmEnd), the magic, the
// materials, cameras and lights.
inline void WriteZlmHead(CByteWriter& out, const std::vector<std::string>& materials,
                         const std::vector<ZlmCamera>& cameras, const std::vector<ZlmLight>& lights) {
    out.I32(0);
    out.Bytes("ZLMEXPORT", 10);
    out.I32(static_cast<std::int32_t>(materials.size()));
    for (const auto& m : materials) WriteZlmMaterial(out, m);
    out.I32(static_cast<std::int32_t>(cameras.size()));
    for (const auto& c : cameras) WriteZlmCamera(out, c);
    out.I32(static_cast<std::int32_t>(lights.size()));
    for (const auto& l : lights) WriteZlmLight(out, l);
}

inline std::vector<std::uint8_t> WriteZlmEnd(CByteWriter& out) {
    out.PatchI32(0, static_cast<std::int32_t>(out.Size()));
    return out.Take();
}

inline std::vector<std::uint8_t> WriteZlm(const ZlmNode& root, const std::vector<std::string>& materials = {},
                                          const std::vector<ZlmCamera>& cameras = {},
                                          const std::vector<ZlmLight>& lights = {},
                                          const std::vector<std::uint8_t>* rootPayload = nullptr,
                                          const std::vector<std::vector<std::uint8_t>>* childPayloads = nullptr) {
    CByteWriter out;
    WriteZlmHead(out, materials, cameras, lights);
    WriteZlmNode(out, root, rootPayload, childPayloads);
    return WriteZlmEnd(out);
}

}  // namespace skerrow::writers
