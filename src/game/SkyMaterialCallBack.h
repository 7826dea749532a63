#pragma once

// The node loader's material callback while the game exists: the sky material of every scene file that
// loads draws with the sky textures of the game's current scene settings.

#include "scene/RenderServices.h"

class CZelmMaterialSkyCallBack : public CNodeLoaderMaterialCallBack {
public:
    // Only the material whose script is exactly "sky.mtl": its first texture becomes the side sky texture
    // and its second the top one, each only when the game has that texture.
    void OnMaterial(CMaterial* material) override;
};
