#pragma once

// The device side of particle drawing. Each emitter gets one prepared effect: its blending effect's
// "_quad" material, the shader variant for its soft flag, particle mode and texture defines, and the
// registers of the constants the drawing sets. A run of draw records becomes camera-facing quads: four
// 48-byte vertices per particle streamed through the particle rings, whose corners the vertex shader
// places from the two corner tables.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "particles/RenderInterface.h"
#include "platform/d3d/D3D9.h"
#include "platform/windows/ComPtr.h"

// One effect variant, shared by every emitter with the same name, soft flag, mode, address mode and blend.
struct TParticleEffect {
    std::string name;
    std::uint32_t material = 0;  // handle in the material manager (0: none)
    std::int32_t shader = 0;     // index in the shader cache (0: none)
    bool soft = false;
    std::int32_t addressMode = 0;
    std::int32_t blend = 0;
    std::int32_t mode = 0;
    // Vertex registers; -1 where the shader lacks the constant.
    std::int32_t mViewInverse_vsIndex = -1;
    std::int32_t mWVP_vsIndex = -1;
    std::int32_t vScreenX_vsIndex = -1;
    std::int32_t vScreenY_vsIndex = -1;
    std::int32_t vScreenZ_vsIndex = -1;
    std::int32_t vParticleOffset_vsIndex = -1;
    std::int32_t vParticleUp_vsIndex = -1;
    std::int32_t vParticleRight_vsIndex = -1;
    std::int32_t vParticleFront_vsIndex = -1;
    std::int32_t vParticleVelocity_vsIndex = -1;
    std::int32_t avQuadOffsets_vsIndex = -1;
    std::int32_t avQuadUvs_vsIndex = -1;
    // Pixel registers of soft variants.
    std::int32_t pDepthTexture_psIndex = -1;
    std::int32_t pDepthPixelOffset_psIndex = -1;
};

// The "Particle" vertex: position, size, rotation, (corner row, texture index), ARGB colour.
struct TParticleVertex {
    float position[3];
    float size[3];
    float rotation[3];
    float corner;
    float textureIndex;
    std::uint32_t colour;
};
static_assert(sizeof(TParticleVertex) == 48);

// A named vertex declaration: its elements, the device object, the stride and the element count.
struct TVertexDeclaration {
    std::string name;
    std::vector<D3DVERTEXELEMENT9> elements;  // ends with D3DDECL_END
    ComPtr<IDirect3DVertexDeclaration9> declaration;
    std::uint32_t stride = 0;
    std::uint32_t elementCount = 0;
};

// Bytes of one element of a declaration type; 0 for the types vertices here never use.
std::uint32_t DeclarationTypeSize(BYTE type);

// Quad orientations: the Mesh texts "quad-xy", "quad-yz", "quad-xz"; 0 for anything else.
inline constexpr int kQuadOrientations = 3;
// Corner rows: (orientation - 1) * 4 + corner.
extern const std::array<std::array<float, 4>, kQuadOrientations * 4> kParticleQuadOffsets;
extern const std::array<std::array<float, 4>, kQuadOrientations * 4> kParticleQuadUvs;

// The blending effect of an emitter's Effect2 index.
inline constexpr const char* kParticleEffectNames[] = {"ParticleTransparent", "ParticleAdditive",
                                                       "ParticleOneInvSrcAlpha"};

class CZelmParticleRenderInterface : public Particle::RenderInterface {
public:
    // Creates the particle rings and the "Particle" vertex declaration on ei's device.
    CZelmParticleRenderInterface();
    // Releases the rings, the declaration, and every effect's material.
    ~CZelmParticleRenderInterface() override;
    CZelmParticleRenderInterface(const CZelmParticleRenderInterface&) = delete;
    CZelmParticleRenderInterface& operator=(const CZelmParticleRenderInterface&) = delete;

    // Draws count records from index first; runs longer than the rings hold are split in halves.
    void Draw(const std::vector<Particle::SortedDrawRecord>& records, int first, int count) override;
    int SetQuadOrientation(const std::string& mesh) override;
    // The emitter's cached record, or the shared record of its variant (made on first request).
    TParticleEffect* PrepareEffect(const std::string& effectName, Particle::Emitter* emitter) override;

    // The "Particle" declaration: let go of its device object; set it on the device (when it has one)
    // and give its stride; its stride; make its device object again from the element table (false
    // without a device or when the device refuses).
    void ReleaseDeclaration() { declaration_.declaration.Reset(); }
    std::uint32_t SetDeclaration();
    std::uint32_t GetDeclarationStride() const { return declaration_.stride; }
    bool RecreateDeclaration();

    std::uint32_t GetMaxQuads() const { return maxQuads_; }
    const std::vector<std::unique_ptr<TParticleEffect>>& GetEffects() const { return effects_; }
    const TVertexDeclaration& GetDeclaration() const { return declaration_; }

private:
    void DrawRun(const std::vector<Particle::SortedDrawRecord>& records, int first, int count);

    std::uint32_t maxQuads_ = 0;
    std::vector<std::unique_ptr<TParticleEffect>> effects_;
    TVertexDeclaration declaration_;
};
