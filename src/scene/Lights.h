#pragma once

// The engine's light: a device light description with a name, the data chunks of its scene-file
// record and the four vectors the vertex shaders receive per light.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3DX9Math.h"
#include "scene/DataChunk.h"
#include "scene/ObjGroup.h"

struct TLight {
    TLight();

    // worldVector, diffuseRange and specular from `light`.
    void Update();
    // Reads a light record of `size` bytes (header word, record size, name, device light, chunks).
    // Returns the record size stored at offset 4, or -1 when the record does not fit the bytes given or
    // its stored size is smaller than what it holds; the light is then left as constructed.
    std::int32_t LoadFromChunk(const std::uint8_t* record, std::size_t size);
    // Circles of the specular and diffuse colours around the light, and its direction for non-point lights.
    void DrawDebug(float radius) const;

    D3DXVECTOR4 worldVector;   // position with w 1 for a point light, else direction with w 0
    D3DXVECTOR4 shaderVector;  // filled by the shader code
    D3DXVECTOR4 diffuseRange;  // diffuse r, g, b and half the range
    D3DXVECTOR4 ambient;       // filled by the shader code
    D3DXVECTOR4 specular;      // specular r, g, b, 0
    std::vector<TDataChunk> dataChunks;
    std::string name;
    D3DLIGHT9 light;
};

using CLightGroup = CObjGroup<TLight, CObjGroupRefCountStrategy>;

// Byte size of the device light description in a light record.
inline constexpr std::size_t kLightRecordLightSize = 104;

void ApplyLight(const TLight& light);
// The occupied slots in index order, at most eight of them.
void ApplyLights(const CLightGroup& group);
void ApplyLightAt(const CLightGroup& group, std::uint32_t index);
void DumpLightList(const std::vector<TLight*>& slots);
