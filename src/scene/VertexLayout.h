#pragma once

// Where the fields of the mesh vertex formats sit, in bytes from the start of a vertex. Every mesh format
// starts with position, normal and the first texture coordinates; what follows depends on the format:
//
//   PosNormTex                 32 bytes
//   PosNormTexColor            + colour at 32                       36 bytes
//   PosNormTexTangent          + tangent at 32, binormal at 44      56 bytes
//   PosNormTexTangentColor     + tangent, binormal, colour at 56    60 bytes
//   ...Group                   the same + a float group index right after the vertex (stride + 4)
//   PosNormTexSkin             + blend weight at 32, indices at 36  40 bytes
//   PosNormTexTangentSkin      + weight, indices, tangent at 40, binormal at 52
//
// The vertex declarations of the engine, the merge of island groups and the skinning code read these
// names rather than numbers.

#include <cstdint>

namespace VertexOffset {

inline constexpr std::uint32_t kPosition = 0;
inline constexpr std::uint32_t kNormal = 12;
inline constexpr std::uint32_t kTexCoord0 = 24;
inline constexpr std::uint32_t kBase = 32;  // the end of position, normal and texture coordinates

// Colour and lightmap formats.
inline constexpr std::uint32_t kColour = kBase;
inline constexpr std::uint32_t kLightmapCoord = kBase;

// Tangent formats.
inline constexpr std::uint32_t kTangent = kBase;
inline constexpr std::uint32_t kBinormal = kTangent + 12;
inline constexpr std::uint32_t kTangentEnd = kBinormal + 12;  // the colour of PosNormTexTangentColor
inline constexpr std::uint32_t kTangentColour = kTangentEnd;

// Skinned formats.
inline constexpr std::uint32_t kBlendWeight = kBase;
inline constexpr std::uint32_t kBlendIndices = kBlendWeight + 4;
inline constexpr std::uint32_t kSkinEnd = kBlendIndices + 4;  // the tangent of PosNormTexTangentSkin

}  // namespace VertexOffset

// The layouts that island groups merge: the stride without the group index, and which fields follow
// the base.
struct TMeshVertexLayout {
    std::uint32_t stride;
    bool colour;
    bool tangents;
};

inline constexpr TMeshVertexLayout kMergeableVertexLayouts[] = {
    {VertexOffset::kBase, false, false},
    {VertexOffset::kColour + 4, true, false},
    {VertexOffset::kTangentEnd, false, true},
    {VertexOffset::kTangentColour + 4, true, true},
};

// The mergeable layout of a stride; null for any other.
constexpr const TMeshVertexLayout* FindMergeableVertexLayout(std::uint32_t stride) {
    for (const TMeshVertexLayout& layout : kMergeableVertexLayouts)
        if (layout.stride == stride) return &layout;
    return nullptr;
}
