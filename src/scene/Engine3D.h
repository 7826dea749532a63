#pragma once

// The 3D engine object. So far it holds what immediate-mode drawing needs: the vertex declarations of
// the drawing helpers and the three draw-state operations that prepare the device for them.

#include <cstdint>

#include "platform/D3D9.h"

class CEngine3D {
public:
    // Creates the declarations on the device and publishes the engine in ei.
    explicit CEngine3D(IDirect3DDevice9* device);
    virtual ~CEngine3D();
    CEngine3D(const CEngine3D&) = delete;
    CEngine3D& operator=(const CEngine3D&) = delete;

    // ei points at this engine and its device.
    void MakeCurrent();

    // Coloured primitives in screen pixels; -1 takes the screen size of ei.
    void SetScreenDrawState(std::int32_t width = -1, std::int32_t height = -1);
    // Textured primitives in screen pixels modulated by an ARGB colour; a null declaration takes
    // vdPosTex. Callers pass the Direct3D texture of their texture entry, or null for none.
    void SetScreenTextureDrawState(IDirect3DVertexDeclaration9* decl, IDirect3DBaseTexture9* texture,
                                   std::uint32_t colour, std::int32_t width = -1, std::int32_t height = -1);
    // Coloured world-space primitives seen through the camera of ei.frameData.
    void SetWorldDrawState();

    IDirect3DVertexDeclaration9* vdPosColor = nullptr;
    IDirect3DVertexDeclaration9* vdPosTex = nullptr;
    float ambientColour[4] = {0.1f, 0.1f, 0.1f, 0.0f};

private:
    IDirect3DDevice9* device;
};
