#pragma once

// Animations: a tree of animation nodes that mirrors the node tree of the model it moves, each with
// the name of the scene node it drives, the length in frames and one controller; and the animation
// container, the motion object that plays one animation node on a scene node and blends into it.
//
// Animation file (".ani"), little-endian:
//   0  int32 total length (written, not checked)      4  int32 1 (written, not checked)
//   8  the root node record; then, when bytes remain, int32 mark count m and m marks
//      {name, zero-terminated; float32 position}
// Node record: name (zero-terminated), int32 frames, controller record (int32 kind, int32 length,
// data), uint32 child slot count c, c slot bytes (1: a child record follows), the child records.
//
// Files are untrusted: names, counts, controller lengths and nesting are checked against the bytes
// that remain; a corrupt file loads nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "core/FileEntry.h"
#include "platform/windows/ComPtr.h"
#include "platform/windows/Win32.h"
#include "scene/Physics.h"
#include "scene/TreeNode.h"

class CByteReader;
class CByteWriter;
class CControler;
class CSceneNode;

// Deepest nesting of node records a file may use.
inline constexpr std::int32_t kMaxAnimTreeDepth = 512;

struct TAnimMark {
    std::string name;
    float position = 0.0f;  // normalised time 0..1
};

class CAnimNode : public CTreeNode<CAnimNode, 0> {
public:
    CAnimNode();
    explicit CAnimNode(const std::string& nodeName);
    // Gives back the controller; the children are not deleted (DeleteTree deletes a whole tree).
    ~CAnimNode() override;

    // Loads an animation file found through ei.dirLoader into this node as the root. S_OK, or
    // E_INVALIDARG when the file is missing or corrupt (the node is then left empty).
    HRESULT LoadFile(const std::string& fileName);
    // Loads the stored form from memory; false (node left empty) when it is corrupt.
    bool LoadFromBuffer(const std::uint8_t* data, std::size_t size);
    // Writes this node's tree as an animation file; the length written, or 0 on failure.
    std::int32_t SaveFile(const std::string& fileName) const;
    // The stored form of this node's tree with its marks.
    void WriteFile(CByteWriter& out) const;

    // Reads one node record and its children at the reader's position; the bytes consumed, or -1 for a
    // corrupt record (the reader is failed and nothing read is kept).
    std::int32_t ReadTree(CByteReader& in, std::int32_t depth = 0);
    std::int32_t WriteTree(CByteWriter& out) const;

    // frames / 30.
    double GetDuration() const { return frames / 30.0; }
    std::int32_t GetControllerKind() const;
    // The old controller gives back its reference; the new one gains one.
    void SetController(CControler* newController);
    // The controller with one more reference (null when none).
    CControler* GetController() const;

    // Deletes every child tree and the controller, clears the marks.
    void Clear();

    CFileHandle animFHandle;
    std::int32_t frames = 2;
    ComPtr<CControler> controller;
    std::vector<TAnimMark> marks;
};

// The motion object that plays an animation node: it evaluates the controller at the normalised time
// u = (ei.gameTime - startTime) * speed and blends from the pose the node had when play started.
class CAnimContainer : public CPhysics {
public:
    CAnimContainer();
    ~CAnimContainer() override;

    std::int32_t GetKind() const override { return 1; }
    void CopyFrom(const CPhysics& other) override;
    CPhysics* CreateInstance() const override { return new CAnimContainer(); }
    const D3DXMATRIX& GetMatrixForUpdate() override;

    // Starts the animation node (a running one stops first, keeping its pose). duration -1 takes
    // frames / 30; start > 0 begins at that normalised time.
    void Play(CAnimNode* node, bool loopFlag, double start, double blend, double duration);
    // Ends the animation and keeps its pose at the current time (1 for a finished non-looping one).
    void Stop();
    // The current normalised time, or -1 when nothing plays (a finished non-looping animation is
    // stopped first).
    double GetTime();

    TMotionState blendFrom;
    double lastTime = 0.0;
    D3DXMATRIX animMatrix;
    double startTime = 0.0;
    double speed = 0.0;
    std::uint8_t loop = 0;
    double blendLength = 0.0;
    double startPosition = 0.0;
    CAnimNode* playing = nullptr;
    ComPtr<CControler> anim;

private:
    double CurrentTime() const;
    // The controller's pose at u, blended from blendFrom during the blend.
    void Evaluate(double u, TMotionState& out) const;
};

// Plays an animation tree on a scene subtree: the node gets an animation container when it has none
// and plays `anim`; its children, paired in order with the animation's children (up to the smaller
// count, null animation children skipped), do the same. Nodes whose name begins with "escort" (any
// case) are left alone; a null animation is reported and does nothing. duration -1 takes frames / 30.
void PlayAnimationTree(CSceneNode* node, CAnimNode* anim, bool loop, double start, double blend, double duration);
// Children first, then the node: a playing animation container stops at its current pose.
void StopAnimationTree(CSceneNode* node);
// The node alone: its playing container stops at its current pose.
void StopNodeAnimation(CSceneNode* node);
// The same, only while the container plays `anim`; true when it stopped.
bool StopNodeAnimationIfPlaying(CSceneNode* node, const CAnimNode* anim);
