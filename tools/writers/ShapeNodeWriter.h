#pragma once

// Builds shape-node records (node kind 26, or any kind named "shape2D") for tests, fuzz seeds and sample
// data: the flat outline mesh in the compact form the engine saves, or in the raw form the exporter
// writes (vertex records of a given stride and a material reference).

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ByteStream.h"
#include "writers/ZlmWriter.h"

namespace skerrow::writers {

struct ShapeMesh {
    std::vector<std::pair<float, float>> vertices;
    std::vector<std::array<std::uint16_t, 3>> faces;
};

// Counts, vertices as x, y, faces, the NUL-terminated layer name.
inline std::vector<std::uint8_t> ShapePayloadCompact(const ShapeMesh& mesh, const std::string& layerName) {
    CByteWriter out;
    out.U32(static_cast<std::uint32_t>(mesh.vertices.size()));
    out.U32(static_cast<std::uint32_t>(mesh.faces.size()));
    for (const auto& [x, y] : mesh.vertices) {
        out.F32(x);
        out.F32(y);
    }
    for (const auto& f : mesh.faces)
        for (std::uint16_t index : f) out.U16(index);
    out.CString(layerName);
    return out.Take();
}

// Counts, the stride, vertex records of `stride` bytes (x, y, then zeros; a stride under 8 writes only
// that many bytes of x and y, for corrupt records), faces, then the material reference: present (0 or
// 1), an unused word and the file's material index when present.
inline std::vector<std::uint8_t> ShapePayloadRaw(const ShapeMesh& mesh, std::uint32_t stride, bool materialPresent,
                                                 std::uint32_t materialIndex = 0) {
    CByteWriter out;
    out.U32(static_cast<std::uint32_t>(mesh.vertices.size()));
    out.U32(static_cast<std::uint32_t>(mesh.faces.size()));
    out.U32(stride);
    for (const auto& [x, y] : mesh.vertices) {
        CByteWriter record;
        record.F32(x);
        record.F32(y);
        std::vector<std::uint8_t> bytes = record.Take();
        bytes.resize(stride, 0);
        out.Bytes(bytes.data(), bytes.size());
    }
    for (const auto& f : mesh.faces)
        for (std::uint16_t index : f) out.U16(index);
    out.U32(materialPresent ? 1 : 0);
    out.U32(0);
    if (materialPresent) out.U32(materialIndex);
    return out.Take();
}

// A node with its own payload, and children that may carry theirs (the children of `node` are ignored).
struct ZlmPayloadNode {
    ZlmNode node;
    std::vector<std::uint8_t> payload;
    std::vector<ZlmPayloadNode> children;
};

inline void WriteZlmPayloadNode(CByteWriter& out, const ZlmPayloadNode& n) {
    WriteZlmNodeRecord(out, n.node, n.payload.empty() ? nullptr : &n.payload, n.children.size());
    for (const ZlmPayloadNode& child : n.children) WriteZlmPayloadNode(out, child);
}

// A shape-node record: the compact form carries one empty chunk (tag 1), which is how the loader tells
// the forms apart; the raw form carries none.
inline ZlmPayloadNode ShapeNodeCompact(const std::string& name, const ShapeMesh& mesh, const std::string& layerName,
                                       std::int32_t kind = 26) {
    ZlmPayloadNode n;
    n.node.kind = kind;
    n.node.name = name;
    n.node.chunks.push_back({1, std::string()});
    n.payload = ShapePayloadCompact(mesh, layerName);
    return n;
}

inline ZlmPayloadNode ShapeNodeRaw(const std::string& name, const ShapeMesh& mesh, std::uint32_t stride,
                                   bool materialPresent, std::uint32_t materialIndex = 0, std::int32_t kind = 26) {
    ZlmPayloadNode n;
    n.node.kind = kind;
    n.node.name = name;
    n.payload = ShapePayloadRaw(mesh, stride, materialPresent, materialIndex);
    return n;
}

// The bytes of one node record and its subtree, as LoadNodeRecord reads them.
inline std::vector<std::uint8_t> NodeRecordBytes(const ZlmPayloadNode& node) {
    CByteWriter out;
    WriteZlmPayloadNode(out, node);
    return out.Take();
}

// A whole scene export file whose tree may hold shape nodes.
inline std::vector<std::uint8_t> WriteZlmWithPayloads(const ZlmPayloadNode& root,
                                                      const std::vector<std::string>& materials = {}) {
    CByteWriter out;
    WriteZlmHead(out, materials, {}, {});
    WriteZlmPayloadNode(out, root);
    return WriteZlmEnd(out);
}

}  // namespace skerrow::writers
