#pragma once

// Skeletons and skins. A bone root owns the list of its bones, whose order fixes each bone's palette
// index; a bone takes only the rotation of its motion object and keeps its fixed offset from its
// parent; a skin deforms its vertices by two bones each on the graphics card, with the root's palette
// in vertex shader constants from register 30, three registers per bone.
//
// The palette holds 75 bones (registers 30 to 254): a root refuses to register a 76th bone, and a
// skin whose blend indices name a bone its root does not have is neither skinned nor drawn.
//
// Payloads: a root has none; a bone stores its bind matrix (12 floats, rows 1 to 4); a skin stores
// the triangle mesh's stored form with vertices of 40 (vdPosNormTexSkin) or 64
// (vdPosNormTexTangentSkin) bytes: blend weight at byte 32, blend index bytes at 36.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/windows/ComPtr.h"
#include "scene/SceneNode.h"
#include "scene/TriangleMesh.h"

class CBoneNode;

inline constexpr std::size_t kMaxPaletteBones = 75;
inline constexpr UINT kPaletteFirstRegister = 30;

class CBoneRootNode : public CSceneNode {
public:
    CBoneRootNode();
    // Frees the list, not the bones; bones and skins that still point here are let go.
    ~CBoneRootNode() override;

    CSceneNode* CreateInstance() const override { return new CBoneRootNode(); }
    std::int32_t GetType() const override { return NODE_BONE_ROOT; }
    std::string GetTypeName() const override { return "BONE_ROOT_NODE"; }
    CSceneNode* LoadFromChunk(CByteReader& record) override;
    void CopyFrom(const CSceneNode& source) override;
    bool UpdateWorldMatrix(bool force) override;
    std::int32_t UpdateTree(bool force, bool changedOnly) override;
    // Keeps the box the last update computed (nothing in this pass widens the bounds).
    void PreprocessTree() override;
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;

    // Skins bound to this root; their links are cleared when the root dies.
    std::vector<class CSkinNode*> skins;

    // False when the palette is full (the bone is then not registered).
    bool RegisterBone(CBoneNode* bone);
    void SetRootAngle(float angle);
    void SetRootPosition(const D3DXVECTOR3& position);
    void SetRootScale(const D3DXVECTOR3& scale);
    float GetRootAngle() const { return rootAngle; }
    const D3DXVECTOR3& GetRootPosition() const { return rootPosition; }
    const D3DXVECTOR3& GetRootScale() const { return rootScale; }
    // Heading of the root's current matrix x rootTransform in the plane of the first two axes.
    float GetHeading() const;
    // The transposed skin matrices, three rows each, to registers 30 + 3k.
    void UploadPalette() const;
    // Widens the bounds by the skin margin and sets the box from them.
    void BoundsStep();

    std::vector<CBoneNode*> bones;
    D3DXQUATERNION restRotation{0, 0, 0, -1};
    D3DXVECTOR3 restPosition{0, 0, 0};
    D3DXVECTOR3 rootScale{1, 1, 1};
    D3DXVECTOR3 rootPosition{0, 0, 0};
    float rootAngle = 0.0f;
    D3DXMATRIX rootRotation;
    D3DXMATRIX rootTransform;
    D3DXVECTOR3 boundsMin{0, 0, 0};
    D3DXVECTOR3 boundsMax{0, 0, 0};
    float margin = -1.0f;

private:
    void RebuildRootTransform();
    void ResetBounds();
};

class CBoneNode : public CSceneNode {
public:
    CBoneNode();
    ~CBoneNode() override;

    std::int32_t Create() override;
    CSceneNode* CreateInstance() const override { return new CBoneNode(); }
    std::int32_t GetType() const override { return NODE_BONE; }
    std::string GetTypeName() const override { return "BONE_NODE"; }
    std::int32_t GetChunkSize() const override { return CSceneNode::GetChunkSize() + 48; }
    bool SaveData(CByteWriter& out, const TMaterialTable& materials) const override;
    CSceneNode* LoadFromChunk(CByteReader& record) override;
    void CopyFrom(const CSceneNode& source) override;
    bool UpdateWorldMatrix(bool force) override;
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;

    D3DXMATRIX skinMatrix;
    CBoneRootNode* broot = nullptr;
    D3DXVECTOR3 startPoint{0, 0, 0};
    D3DXVECTOR3 endPoint{0, 0, 0};
    D3DXVECTOR3 boneOffset{0, 0, 0};
    D3DXQUATERNION bindRotation{0, 0, 0, -1};
    D3DXMATRIX bindInverse;
};

class CSkinNode : public CSceneNode {
public:
    CSkinNode();
    ~CSkinNode() override;

    std::int32_t Create() override { return 0; }
    std::int32_t UnCreate() override;
    CSceneNode* CreateInstance() const override { return new CSkinNode(); }
    std::int32_t GetType() const override { return NODE_SKIN; }
    std::string GetTypeName() const override { return "SKIN_NODE"; }
    std::int32_t GetChunkSize() const override;
    bool SaveData(CByteWriter& out, const TMaterialTable& materials) const override;
    void CollectMaterials(TMaterialTable& materials) const override;
    CSceneNode* LoadFromChunk(CByteReader& record) override;
    void CopyFrom(const CSceneNode& source) override;
    std::int32_t Preprocess() override;
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;
    std::int32_t DrawGeometry(const TRenderQueueEntry* entry) override;
    std::int32_t GetVertexCount() const override { return static_cast<std::int32_t>(vertexCount); }
    std::int32_t GetFaceCount() const override { return static_cast<std::int32_t>(faceCount); }
    virtual std::int32_t CreateBuffers();

    // Binds the skin to a root (null: none), leaving the root it was bound to.
    void BindRoot(CBoneRootNode* root);
    // True when the skin has the blend layout and every blend index names a bone of its root.
    bool CanSkin() const;
    // Position of a vertex moved by its two bones.
    D3DXVECTOR3 SkinnedPosition(std::uint32_t vertex) const;
    D3DXVECTOR3 Position(std::uint32_t vertex) const;

    ComPtr<IDirect3DVertexBuffer9> vertexBuffer;
    ComPtr<IDirect3DIndexBuffer9> indexBuffer;
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    std::vector<std::uint8_t> vertices;
    std::uint32_t vertexOffset = 0;
    IDirect3DVertexDeclaration9* vertexDecl = nullptr;
    std::vector<D3DXVECTOR3> worldPositions;
    std::vector<std::uint16_t> faces;
    CBoneRootNode* broot = nullptr;
    std::int32_t faceSort = 0;
    std::vector<float> vertexDepths;
    std::vector<TFaceSortItem> sortItems;
    std::uint32_t matgrCount = 0;
    std::vector<TMaterialGroup> matgr;
    std::uint32_t shaderFlagsOr = 0;
    std::uint32_t shaderFlagsAnd = 0xFFFFFFFFu;
    double lastSkinTime;
    std::int32_t alphaTested = 0;
    // Largest blend index of the vertices; -1 without the blend layout.
    std::int32_t maxBlendIndex = -1;

private:
    bool BindBuffers() const;
    // Steps 1 to 3 of every draw: buffers, a usable root, the palette. False when the skin cannot draw.
    bool PrepareDraw(const char* rootSite);
    void ReleaseMaterials();
};

// The root that bones and skins loaded or copied next attach to.
CBoneRootNode* CurrentBoneRoot();
void SetCurrentBoneRoot(CBoneRootNode* root);
