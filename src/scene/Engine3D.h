#pragma once

// The 3D engine object: the scene roots, the deferred-deletion and re-filing lists, the default
// materials of immediate drawing, the named vertex declarations, the depth texture of the depth
// pre-pass, the optional reflection target, the global directional light, the render services and the
// frame snapshot of the main camera's render queues.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "platform/d3d/D3D9.h"
#include "platform/windows/ComPtr.h"
#include "scene/EngInterface.h"
#include "scene/RenderQueue.h"

class CCamera;
class CDirLoader;
class CObjectNode;
class CParticleNode;
class CSceneNode;
class IMaterialManager;
class IShaders;
class IShadowMaster;
struct TLight;

// The vertex declarations of the engine in creation order; member vd<Name>, elements dwDecl<Name>.
// clang-format off
#define SKERROW_VERTEX_DECLARATIONS(X)   \
    X(PosColor)                        \
    X(PosTex)                          \
    X(PosTex2)                         \
    X(PosTex2Col)                      \
    X(PosColorTex)                     \
    X(PosNormTex)                      \
    X(PosNormTexColor)                 \
    X(PosNormTexTangent)               \
    X(PosNormTexTangentColor)          \
    X(PosNormTexGroup)                 \
    X(PosNormTexColorGroup)            \
    X(PosNormTexTangentGroup)          \
    X(PosNormTexTangentColorGroup)     \
    X(PosNormTexLightmap)              \
    X(PosNormTexTangentLightmap)       \
    X(PosNormTexLightmapTangent)       \
    X(PosNormTexSkin)                  \
    X(PosNormTexTangentSkin)
// clang-format on

// The names under which materials find the engine's scene-depth texture and its reflection target.
inline constexpr const char* kDepthTextureName = "depth_engine";
inline constexpr const char* kReflectionTextureName = "reflection_engine";

// A camera-and-light set: the named cameras and the lights that scene files add.
struct TCameraLightSet {
    TCameraLightSet();
    ~TCameraLightSet();
    TCameraLightSet(const TCameraLightSet&) = delete;
    TCameraLightSet& operator=(const TCameraLightSet&) = delete;

    CCameraGroup* cameras;
    CObjGroup<TLight, CObjGroupRefCountStrategy>* lights;
};

class CEngine3D {
public:
    static constexpr std::int32_t kSnapshotOpaque = 10000;
    static constexpr std::int32_t kSnapshotTransparent = 5000;

    // Builds the engine on the device, publishes it in ei and makes its managers through the global
    // shade creator (none: the engine runs without render services).
    CEngine3D(CDirLoader* dirLoader, IDirect3DDevice9* device, IDirect3D9* d3d);
    // The loader and Direct3D object of ei.
    explicit CEngine3D(IDirect3DDevice9* device);
    virtual ~CEngine3D();
    CEngine3D(const CEngine3D&) = delete;
    CEngine3D& operator=(const CEngine3D&) = delete;

    // ei points at this engine and its managers.
    void MakeCurrent();
    void SetDevice(IDirect3DDevice9* newDevice);
    // The reflection target, unless reflections are off. Returns 0.
    std::int32_t CreateReflectionTarget();
    void ReleaseReflectionTarget();

    // Index of the node in the particle list; the caller stores it in the node.
    std::int32_t RegisterParticleNode(CParticleNode* node);
    // The last node takes the removed node's slot and index.
    void UnregisterParticleNode(CParticleNode* node);

    // Coloured primitives in screen pixels; -1 takes the screen size of ei.
    void SetScreenDrawState(std::int32_t width = -1, std::int32_t height = -1);
    // Textured primitives in screen pixels modulated by an ARGB colour; a null declaration takes
    // vdPosTex. Callers pass the Direct3D texture of their texture entry, or null for none.
    void SetScreenTextureDrawState(IDirect3DVertexDeclaration9* decl, IDirect3DBaseTexture9* texture,
                                   std::uint32_t colour, std::int32_t width = -1, std::int32_t height = -1);
    // Coloured world-space primitives seen through the camera of ei.frameData.
    void SetWorldDrawState();
    void SetWorldTextureDrawState(IDirect3DVertexDeclaration9* decl, IDirect3DBaseTexture9* texture,
                                  std::uint32_t colour);

    std::int32_t UnCreateScene();
    std::int32_t CreateScene();
    // ProcessDeferredDeletes(5), frame counter + 1, MakeCurrent, no cameras.
    void BeginFrame();
    std::int32_t AddCameraLightSet();
    void ResetCameraLightSet(std::int32_t index);

    // --- Frame work ------------------------------------------------------------------------------------
    // Files moved objects (null node) and updates a subtree's world matrices. Returns 0.
    std::int32_t UpdateNode(CSceneNode* node, bool useParentMatrix, bool changedOnly);
    // Attaches the object to the deepest cell under `cell` whose box contains the object's box.
    void InsertIntoQuadtree(CSceneNode* object, CSceneNode* cell);
    // Every camera of ei.cams culls the scene into its queues; makes the texture-size view's
    // materials when that view is on.
    void PreprocessScene();
    // Draws a camera's queues (render thread). Reads what the queues' entries carry and the engine's
    // own resources; leaves the queues in their order.
    void RenderCamera(CCamera* camera);
    // The materials of the texture-size debug view, made once (main thread).
    void PrepareTextureSizeView();
    // Each pending node ages one frame; nodes that reach n are deleted (n = 0: all of them now).
    void ProcessDeferredDeletes(std::int32_t n);
    // Hides (and makes untestable by rays) every node of the kind below node (default the root).
    void DisableNodesOfKind(std::int32_t kind, CSceneNode* node = nullptr);
    // Makes them untestable by rays but visible.
    void EnableNodesOfKindForDrawingOnly(std::int32_t kind, CSceneNode* node = nullptr);
    // Deletes the root tree and loads the scene file as the new root.
    void LoadScene(const std::string& fileName);

    std::vector<CParticleNode*> particles;
    std::int32_t zObjNum = 0;
    std::int32_t zTransparentObjNum = 0;
    std::unique_ptr<TRenderQueueEntry[]> zObj;             // kSnapshotOpaque entries
    std::unique_ptr<TRenderQueueEntry[]> zTransparentObj;  // kSnapshotTransparent entries
    CSceneNode* root = nullptr;
    CSceneNode* quadtreeRoot = nullptr;
    std::vector<CObjectNode*> movedObjects;
    std::vector<CSceneNode*> pendingDeletes;
#define SKERROW_DECLARATION_MEMBER(name) ComPtr<IDirect3DVertexDeclaration9> vd##name;
    SKERROW_VERTEX_DECLARATIONS(SKERROW_DECLARATION_MEMBER)
#undef SKERROW_DECLARATION_MEMBER
    std::map<IDirect3DVertexDeclaration9*, std::string> vertexFormatDeclarationToName;
    std::map<std::string, IDirect3DVertexDeclaration9*> vertexFormatNameToDeclaration;
    ComPtr<IDirect3DTexture9> depthTexture;
    struct TMaterialShader {
        std::int32_t material = 0;
        std::int32_t shader = 0;
    };
    TMaterialShader vertexColorWorldMaterial;
    TMaterialShader texturedWorldMaterial;
    TMaterialShader vertexColor2DMaterial;
    TMaterialShader textured2DMaterial;
    std::int32_t depthMaterial = 0;
    std::int32_t depthShaders[5] = {0, 0, 0, 0, 0};  // flags 128, 0, 1, 1024, 1025
    std::int32_t mipMaterial = 0;
    std::int32_t texSizeMaterial = 0;
    std::int32_t mipShader = 0;
    std::int32_t debugTag = 0;
    // Render-thread state of RenderCamera: the generator of the debug view's tags and the draw order of
    // the pass being drawn.
    CRandom renderRandom;
    std::vector<const TRenderQueueEntry*> drawOrder;
    TLight* globalDirLight = nullptr;
    std::uint32_t globalDirLightIndex = 0;
    float ambientColour[4] = {0.1f, 0.1f, 0.1f, 0.0f};
    IMaterialManager* mats = nullptr;
    IShaders* shaders = nullptr;
    CCameraGroup* extraCameraGroup = nullptr;
    IShadowMaster* shadowMaster = nullptr;
    std::vector<TCameraLightSet*> cameraLightSets;
    std::int32_t currentSet = 0;
    IDirect3DDevice9* device = nullptr;
    IDirect3D9* d3d = nullptr;
    std::string name;
    std::uint32_t frameCounter = 0;
    // The reflection target and its depth surface; null while reflections are off.
    ComPtr<IDirect3DTexture9> reflectionTarget;
    ComPtr<IDirect3DSurface9> reflectionDepth;

private:
    void CreateDeclarations();
};

// Copies the camera's queues into the engine's frame snapshot (render thread). Queues longer than the
// snapshot are reported and cut to its size.
void CopyCameraQueues(CEngine3D* engine, CCamera* camera);
