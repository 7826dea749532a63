/*
 * Provides recording implementations of the material manager, shaders and shadow master.
 * MeshServices owns one of each and publishes them in the shared ei for as long as it lives.
 * Meshes call into them, and tests read back what was recorded: shader requests, applied
 * materials, draw setups and reference counts. MeshPayload builds the binary mesh body that node
 * loaders read (counts, stride, vertex bytes, 16-bit indices and material groups), and CubePayload
 * fills one with a unit cube.
 */
#pragma once

// Recording stand-ins for the material manager, shaders and shadow master as meshes, skins and grouped
// nodes use them, and a writer of mesh payloads.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "scene/EngInterface.h"
#include "scene/RenderServices.h"
#include "scene/TriangleMesh.h"

// Answers material queries from infos and records what meshes ask for. Calls the tests do not need
// do nothing or return 0, -1 or false.
class MeshFakeMaterials : public IMaterialManager {
public:
    void ResetRenderStates() override {}
    void LoadScriptFiles() override {}
    void LoadMaterialCfgsOnce() override {}
    std::int32_t AddScriptMaterial(const std::string&, const std::string&, const std::string&) override { return 0; }
    std::int32_t GetMaterialShader(std::int32_t material, std::uint32_t flags) override {
        shaderRequests.push_back({material, flags});
        // The shader id is derived, not looked up: material 10 yields 110, so a test can tell
        // which material a shader came from.
        return 100 + material;
    }
    std::int32_t AddExportMaterial(CByteReader&, CNodeLoaderMaterialCallBack*) override { return -1; }
    bool WriteExportMaterial(std::int32_t, CByteWriter&) override { return false; }
    // refs holds AddRef calls minus Release calls for each index, and an index first seen by
    // Release goes from 0 to -1. Tests expect 0 once every node using the material has been
    // deleted.
    void Release(std::int32_t index) override { --refs[index]; }
    void AddRef(std::int32_t index) override { ++refs[index]; }
    void ApplyMaterial(std::int32_t material, std::int32_t shader) override { applied.push_back({material, shader}); }
    void ResetCurrentMaterial() override {}
    void RegisterNamedTexture(const std::string&, IDirect3DBaseTexture9*) override {}
    void UnregisterNamedTexture(const std::string&) override {}
    void UnbindAll() override {}
    bool GetMaterialInfo(std::int32_t index, TMaterialInfo& out) override {
        const auto it = infos.find(index);
        // An unknown index returns false and leaves out untouched.
        if (it == infos.end()) return false;
        out = it->second;
        return true;
    }

    struct Pair {
        std::int32_t a;
        std::uint32_t b;
        bool operator==(const Pair&) const = default;
    };
    // Filled by MeshServices::Material or directly by tests before a node is made, since settings
    // such as needFaceSorting take effect when the node loads.
    std::map<std::int32_t, TMaterialInfo> infos;
    std::map<std::int32_t, std::int32_t> refs;
    std::vector<Pair> shaderRequests;
    std::vector<std::pair<std::int32_t, std::int32_t>> applied;
};

class MeshFakeShaders : public IShaders {
public:
    std::int32_t GetShader(const std::string&, std::uint32_t, const std::string&) override { return 0; }
    void ReleaseShader(std::int32_t) override {}
    void AddCreatedShader() override {}
    void LoadShaderCache(const std::string&) override {}
    void SetLightConstants(const float*, const float*) override {}
    void SetupDraw(const TRenderQueueEntry*, std::uint32_t flagsOr, std::uint32_t flagsAnd) override {
        // Each call appends the pair (flagsOr, flagsAnd) in call order.
        setups.push_back({flagsOr, flagsAnd});
    }
    void SetupSkinnedDraw(const TRenderQueueEntry*) override { ++skinnedSetups; }
    // operator[] inserts a zero entry for a shader never set, so unknown shaders report flags 0.
    std::uint32_t GetShaderFlags(std::int32_t shader) override { return flagsOf[shader]; }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> setups;
    std::map<std::int32_t, std::uint32_t> flagsOf;
    int skinnedSetups = 0;
};

class MeshFakeShadowMaster : public IShadowMaster {
public:
    void ResetCounter() override {}
    void DrawDebugView() override {}
    bool IsEnabled() const override { return enabled; }
    std::int32_t GetMaterial() const override { return 77; }
    // Fixed answers: material 77 and technique 700 plus which. A shadow draw in the tests
    // therefore appears in applied as (77, 700), or as (77, 701) for which 1.
    std::int32_t GetTechnique(std::int32_t which) const override { return 700 + which; }
    bool enabled = false;
};

// Publishes the fakes in ei for the life of the object.
struct MeshServices {
    // Members are constructed before this body runs, so the published pointers are valid at once.
    // The destructor clears them before the members are destroyed, so ei holds no dangling
    // pointers for later tests.
    MeshServices() {
        ei.mats = &mats;
        ei.shaders = &shaders;
        ei.shadowMaster = &shadow;
    }
    ~MeshServices() {
        ei.mats = nullptr;
        ei.shaders = nullptr;
        ei.shadowMaster = nullptr;
    }
    // A material with a shader, flags and script settings.
    IMaterialManager::TMaterialInfo& Material(std::int32_t index, const std::string& shader = "std",
                                              std::uint32_t flags = 0) {
        // operator[] creates the entry on first use. A later call for the same index overwrites
        // its shader name and flags but keeps any other fields, and the returned reference lets a
        // test set those.
        auto& info = mats.infos[index];
        info.shaderName = shader;
        info.shaderFlags = flags;
        return info;
    }
    MeshFakeMaterials mats;
    MeshFakeShaders shaders;
    MeshFakeShadowMaster shadow;
};

// A mesh payload built in code.
struct MeshPayload {
    // Bytes per vertex, including the 12-byte position.
    std::uint32_t stride = 32;
    std::vector<D3DXVECTOR3> positions;
    std::vector<std::uint16_t> faces;  // 3 per face
    std::vector<TMaterialGroup> groups;

    // Vertex i: its position, then bytes i*7 + k for the rest of the stride.
    std::vector<std::uint8_t> VertexBytes() const {
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            CByteWriter w;
            w.F32(positions[i].x);
            w.F32(positions[i].y);
            w.F32(positions[i].z);
            // Filler byte k of vertex i is i*7 + k cut to 8 bits, so vertex 1 with stride 32 gets
            // bytes 19 to 38. A stride under 12 writes no filler, and each vertex then takes 12
            // bytes rather than stride.
            for (std::uint32_t k = 12; k < stride; ++k) w.U8(static_cast<std::uint8_t>(i * 7 + k));
            out.insert(out.end(), w.Buffer().begin(), w.Buffer().end());
        }
        return out;
    }

    void Write(CByteWriter& w) const {
        w.I32(static_cast<std::int32_t>(positions.size()));
        // The face count is faces.size() / 3, so one or two trailing indices are still written but
        // not counted.
        w.I32(static_cast<std::int32_t>(faces.size() / 3));
        w.I32(static_cast<std::int32_t>(stride));
        const auto bytes = VertexBytes();
        w.Bytes(bytes.data(), bytes.size());
        for (std::uint16_t f : faces) w.U16(f);
        w.I32(static_cast<std::int32_t>(groups.size()));
        // Each group is five int32 values, written in this order.
        for (const TMaterialGroup& g : groups) {
            w.I32(g.tris);
            w.I32(g.material);
            w.I32(g.vertexStart);
            w.I32(g.vertexCount);
            w.I32(g.shaderIndex);
        }
    }

    std::vector<std::uint8_t> Bytes() const {
        CByteWriter w;
        Write(w);
        return w.Take();
    }
};

// A unit cube from (0,0,0) to (1,1,1): 8 vertices, 12 faces; two groups of 6 faces when split.
inline MeshPayload CubePayload(bool twoGroups = false, std::uint32_t stride = 32) {
    MeshPayload m;
    m.stride = stride;
    // Vertex i takes x from bit 2, y from bit 1 and z from bit 0 of i, so vertex 5 is (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        m.positions.push_back(
            D3DXVECTOR3(static_cast<float>((i >> 2) & 1), static_cast<float>((i >> 1) & 1), static_cast<float>(i & 1)));
    // Faces by side: -x, +x, -y, +y, -z, +z, two triangles each.
    const std::uint16_t quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    // Each quad (a, b, c, d) becomes the triangles (a, b, c) and (a, c, d).
    for (const auto& q : quads) m.faces.insert(m.faces.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    if (twoGroups) {
        // The fields follow Write's order: tris, material, vertexStart, vertexCount, shaderIndex.
        // The split keeps both groups over all 8 vertices and changes only the material, 0 then 1.
        m.groups = {{6, 0, 0, 8, 5}, {6, 1, 0, 8, 6}};
    } else {
        m.groups = {{12, 0, 0, 8, 5}};
    }
    return m;
}
