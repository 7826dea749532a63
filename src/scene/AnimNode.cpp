/*
 * Loads, saves and plays animation trees. CAnimNode reads and writes the file layout described in
 * the header. ReadTree recurses into child records under a depth limit. LoadFromBuffer wraps it
 * with the header skip and the optional marks, and clears the whole node on any failure.
 * CAnimContainer is the motion object of one scene node: Play takes a counted reference to the
 * node's controller and records a start time and a speed, GetMatrixForUpdate evaluates the pose on
 * each update, and Stop freezes the last pose. The free functions walk a scene subtree and an
 * animation tree side by side to start or stop containers.
 */
#include "scene/AnimNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "scene/Controller.h"
#include "scene/EngInterface.h"
#include "scene/EngMath.h"
#include "scene/SceneNode.h"

namespace {

// Smallest mark: an empty name and its position.
constexpr std::size_t kMinMarkSize = 5;

}  // namespace

// ---- CAnimNode ----

CAnimNode::CAnimNode() = default;

// frames starts at 0 here, while the default constructor keeps the member initialiser of 2.
CAnimNode::CAnimNode(const std::string& nodeName) : frames(0) { name = nodeName; }

CAnimNode::~CAnimNode() = default;

void CAnimNode::Clear() {
    // The list is copied and emptied before any child is deleted, so this node no longer lists a
    // child while its tree is torn down; null slots are skipped.
    const std::vector<CAnimNode*> current = children;
    children.clear();
    for (CAnimNode* child : current) {
        if (!child) continue;
        child->parent = nullptr;
        child->DeleteTree();
    }
    SetController(nullptr);
    marks.clear();
}

// -1 stands for a node without a controller.
std::int32_t CAnimNode::GetControllerKind() const { return controller ? controller->GetKind() : -1; }

void CAnimNode::SetController(CControler* newController) { controller = ComPtr<CControler>::Retain(newController); }

// Copying into a temporary ComPtr adds a reference and Detach hands that reference to the caller,
// who must release or adopt it, as Play does with Adopt.
CControler* CAnimNode::GetController() const { return ComPtr<CControler>(controller).Detach(); }

std::int32_t CAnimNode::ReadTree(CByteReader& in, std::int32_t depth) {
    const std::size_t start = in.Tell();
    // Example: the root reads at depth 0, and a record reached at depth 512 fails the reader, so
    // at most 512 levels nest.
    if (depth >= kMaxAnimTreeDepth) {
        in.Fail();
        return -1;
    }
    const std::string_view nodeName = in.CString();
    frames = in.I32();
    // The name is kept only after both the name and the frame count read without failure.
    if (!in.Ok()) return -1;
    name.assign(nodeName.data(), nodeName.size());

    // CreateController hands the controller out with this node's reference.
    if (CreateController(controller.ReleaseAndGetAddressOf(), in) < 0) return -1;

    // The slot count is checked against the remaining bytes at one byte per slot before View is
    // asked for them; a count too large gives an empty view, which then fails the size comparison.
    const std::uint32_t slotCount = in.U32();
    const std::string_view slots = in.View(in.HasItems(slotCount, 1) ? slotCount : 0);
    if (!in.Ok() || slots.size() != slotCount) {
        in.Fail();
        return -1;
    }
    for (const char slot : slots) {
        // Any byte other than 1 makes an empty slot, so child positions stay aligned with the
        // scene node's children that PlayAnimationTree pairs them with.
        if (slot != 1) {
            AddChild(nullptr);
            continue;
        }
        auto* child = new CAnimNode();
        // A child that fails is cleared and deleted here; children already added to this node stay
        // until the caller clears it, as LoadFromBuffer does.
        if (child->ReadTree(in, depth + 1) < 0) {
            child->Clear();
            delete child;
            return -1;
        }
        AddChild(child);
    }
    // The difference of reader positions counts this record and all its children.
    return static_cast<std::int32_t>(in.Tell() - start);
}

std::int32_t CAnimNode::WriteTree(CByteWriter& out) const {
    const std::size_t start = out.Size();
    out.Bytes(name.data(), name.size());
    // The zero byte terminates the name, which ReadTree reads back with CString.
    out.U8(0);
    out.I32(frames);
    if (controller) {
        controller->SaveToData(out);
    } else {
        // A node without a controller still needs a record the reader accepts.
        out.I32(0);
        out.I32(8);
    }
    out.U32(static_cast<std::uint32_t>(children.size()));
    // Every slot byte is written before any child record, the order ReadTree expects.
    for (const CAnimNode* child : children) out.U8(child ? 1 : 0);
    for (const CAnimNode* child : children)
        if (child) child->WriteTree(out);
    return static_cast<std::int32_t>(out.Size() - start);
}

void CAnimNode::WriteFile(CByteWriter& out) const {
    const std::size_t start = out.Size();
    // Placeholder: the real length is only known once the tree and the marks are written.
    out.I32(0);  // total length, patched below
    out.I32(1);
    WriteTree(out);
    out.I32(static_cast<std::int32_t>(marks.size()));
    for (const TAnimMark& mark : marks) {
        out.Bytes(mark.name.data(), mark.name.size());
        out.U8(0);
        out.F32(mark.position);
    }
    const auto total = static_cast<std::uint32_t>(out.Size() - start);
    std::uint8_t* head = out.Buffer().data() + start;
    // Patched byte by byte in little-endian order; a total of 300 (0x12C) gives 2C 01 00 00. The
    // pointer is taken only after the last write, since growth of the buffer can move it.
    for (int i = 0; i < 4; ++i) head[i] = static_cast<std::uint8_t>(total >> (8 * i));
}

bool CAnimNode::LoadFromBuffer(const std::uint8_t* data, std::size_t size) {
    Clear();
    CByteReader in(data, size);
    // Skip(8) passes over the length and version fields without checking them.
    bool ok = in.Skip(8) && ReadTree(in) >= 0;
    // Marks are optional: a file that ends right after the root record loads with none.
    if (ok && !in.AtEnd()) {
        const std::int32_t count = in.I32();
        // The count is checked against the remaining bytes at five bytes per mark before the loop,
        // so a count of 1000 with 40 bytes left fails at once without allocating.
        ok = in.Ok() && count >= 0 && in.HasItems(static_cast<std::uint64_t>(count), kMinMarkSize);
        for (std::int32_t i = 0; ok && i < count; ++i) {
            TAnimMark mark;
            const std::string_view markName = in.CString();
            mark.position = in.F32();
            ok = in.Ok();
            mark.name.assign(markName.data(), markName.size());
            if (ok) marks.push_back(std::move(mark));
        }
    }
    // Any failure leaves the node empty rather than half loaded.
    if (!ok) Clear();
    return ok;
}

HRESULT CAnimNode::LoadFile(const std::string& fileName) {
    CDirLoader* loader = ei.dirLoader;
    // Without a loader the handle stays invalid and the check below reports the file as not found.
    animFHandle = loader ? loader->FindFile(fileName) : CFileHandle{};
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, animFHandle.Valid(), "animFHandle.Valid()", ".\\kinetics\\Animation", 113)
          << "Animation file not found: " << fileName)
             .Ok()) {
        return E_INVALIDARG;
    }
    const CFileEntry entry = animFHandle.GetEntry();
    // Files beside an animation become reachable by their names (a package entry has no folder).
    if (!entry.diskPath.empty()) loader->AddDirectoryOfFile(entry.diskPath, false);

    // A package entry has no disk path, so the log shows its path inside the package instead.
    const std::string& fullPath = entry.diskPath.empty() ? entry.filePath : entry.diskPath;
    DebugPrintf("Loading animation %s: ", fullPath.c_str());
    void* buffer = nullptr;
    const std::int32_t length =
        LoadFileIntoMemory(loader, &buffer, false, std::numeric_limits<std::int32_t>::max(), 0, animFHandle);
    // A length of 0 or below counts as corrupt without being parsed.
    const bool ok =
        length > 0 && LoadFromBuffer(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(length));
    // The buffer is freed before the check so both outcomes release it.
    delete[] static_cast<std::uint8_t*>(buffer);
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, ok, "ok", ".\\kinetics\\Animation", 130)
          << "Corrupt animation file: " << fileName)
             .Ok()) {
        return E_INVALIDARG;
    }
    DebugPrintf("ok\n");
    return S_OK;
}

std::int32_t CAnimNode::SaveFile(const std::string& fileName) const {
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    // 0 means the file could not be opened for writing.
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, f, "f", ".\\kinetics\\Animation", 203).Ok()) return 0;
    DebugPrintf("Saving animation to file %s", fileName.c_str());
    // Staged in a buffer that grows with the tree, so no size of tree can overrun it.
    CByteWriter out;
    WriteFile(out);
    const std::size_t wb = std::fwrite(out.Buffer().data(), out.Size(), 1, f);
    // fclose runs even after a failed write, and its result counts toward success because buffered
    // bytes may only reach the file at close.
    const bool closed = std::fclose(f) == 0;
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, wb == 1 && closed, "wb==1", ".\\kinetics\\Animation", 240).Ok()) return 0;
    return static_cast<std::int32_t>(out.Size());
}

// ---- CAnimContainer ----

CAnimContainer::CAnimContainer() {
    // kindByte 1 matches GetKind, the value the stop functions test for.
    kindByte = 1;
    D3DXMatrixIdentity(&animMatrix);
}

CAnimContainer::~CAnimContainer() = default;

void CAnimContainer::CopyFrom(const CPhysics& other) {
    CPhysics::CopyFrom(other);
    // The matrix is copied from any CPhysics; the playback fields below only come from another
    // animation container and are otherwise left as they were.
    matrix = other.matrix;
    const auto* source = dynamic_cast<const CAnimContainer*>(&other);
    if (!source) return;
    blendFrom = source->blendFrom;
    lastTime = source->lastTime;
    animMatrix = source->animMatrix;
    startTime = source->startTime;
    speed = source->speed;
    loop = source->loop;
    blendLength = source->blendLength;
    startPosition = source->startPosition;
    playing = source->playing;
    anim = source->anim;
}

// Example: a 2-second animation has speed 0.5, so 1 second after its start the time is 0.5; values
// above 1 mean a non-looping animation has run out.
double CAnimContainer::CurrentTime() const { return (ei.gameTime - startTime) * speed; }

void CAnimContainer::Evaluate(double u, TMotionState& out) const {
    TMotionState result = state;
    // Starting from the current state keeps any field the controller does not set.
    anim->GetRotPosScale(static_cast<float>(u), result);
    // Outside the blend window the controller's pose is used as is; a blendLength of 0 always
    // takes this path.
    if (u >= startPosition + blendLength || u < startPosition) {
        out = result;
        return;
    }
    // Example: startPosition 0, blendLength 0.25 and u 0.1 give d = 0.4, so the pose is 60%
    // blendFrom and 40% animation.
    const float d = static_cast<float>((u - startPosition) / blendLength);
    out = result;
    out.position = blendFrom.position * (1.0f - d) + result.position * d;
    D3DXQuaternionSlerp(&out.rotation, &blendFrom.rotation, &result.rotation, d);
    for (int i = 0; i < 3; ++i) out.scaleBlock[i] = blendFrom.scaleBlock[i] * (1.0f - d) + result.scaleBlock[i] * d;
}

void CAnimContainer::Play(CAnimNode* node, bool loopFlag, double start, double blend, double duration) {
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, node != nullptr, "animIn", ".\\kinetics\\Animation", 393).Ok()) return;
    changed = 1;
    if (duration == -1.0) duration = node->GetDuration();
    // A zero, negative or unusable length would make the time infinite or undefined: such an animation
    // lasts one frame.
    if (!(duration > 0.0) || !std::isfinite(duration)) duration = 1.0 / 30.0;
    // Stopping first bakes the running pose into state, so blendFrom below starts from wherever
    // the previous animation was.
    if (anim) Stop();
    playing = node;
    blendFrom = state;
    // Adopt takes over the reference GetController added, and Stop gives it back with Reset.
    anim = ComPtr<CControler>::Adopt(node->GetController());
    loop = loopFlag ? 1 : 0;
    startTime = ei.gameTime;
    speed = 1.0 / duration;
    blendLength = blend;
    startPosition = 0.0;
    if (start > 0.0) {
        startPosition = start;
        // startTime is moved back so CurrentTime begins at start: duration 2 and start 0.25 put
        // startTime 0.5 seconds in the past, giving (0.5) * 0.5 = 0.25, and the blend window
        // starts there too.
        startTime = ei.gameTime - duration * start;
    }
}

void CAnimContainer::Stop() {
    if (!anim) {
        playing = nullptr;
        return;
    }
    double v = CurrentTime();
    // A non-looping animation past its end rests on its final pose at 1.
    if (v > 1.0 && !loop) v = 1.0;
    lastTime = v;
    TMotionState pose;
    Evaluate(v, pose);
    // The pose is stored in the motion state so it stays after the controller is released.
    SetState(pose);
    playing = nullptr;
    anim.Reset();
}

double CAnimContainer::GetTime() {
    if (!anim) return -1.0;
    const double u = CurrentTime();
    // Asking for the time ends a finished non-looping animation, so callers see -1 from then on.
    if (u > 1.0 && !loop) {
        Stop();
        return -1.0;
    }
    return u;
}

const D3DXMATRIX& CAnimContainer::GetMatrixForUpdate() {
    // The end is tested before evaluating, so a finished non-looping animation stops on its pose
    // at 1 instead of sampling beyond it.
    if (anim && CurrentTime() > 1.0 && !loop) Stop();
    if (!anim) {
        // With nothing playing, the change flag is cleared and the plain motion matrix is used.
        changed = 0;
        return matrix;
    }
    TMotionState pose;
    Evaluate(CurrentTime(), pose);
    // state is updated every frame, so Stop and the blendFrom of the next Play start from the
    // latest pose.
    state = pose;
    TRotPosScaleData data;
    data.rotation = state.rotation;
    data.position = state.position;
    data.scale = D3DXVECTOR3(state.scaleBlock[0], state.scaleBlock[1], state.scaleBlock[2]);
    MatrixFromRotPosScale(data, animMatrix);
    return animMatrix;
}

// ---- playing trees on scene nodes ----

void PlayAnimationTree(CSceneNode* node, CAnimNode* anim, bool loop, double start, double blend, double duration) {
    if (!node) return;
    // Escort nodes are skipped together with their whole subtree.
    if (NameHasPrefix(node, "escort")) return;
    if (!anim) {
        DebugPrintf("nejaka animation is null");
        return;
    }
    // An existing animation container is reused; otherwise a new one is created and handed to
    // SetMotion.
    auto* container = dynamic_cast<CAnimContainer*>(node->animMotion);
    if (!container) {
        container = new CAnimContainer();
        node->SetMotion(container);
    }
    // The original duration is passed down to the children, so -1 makes each child use its own
    // frame count.
    container->Play(anim, loop, start, blend, duration == -1.0 ? anim->GetDuration() : duration);
    // needsUpdate is set so an update limited to changed nodes does not skip this one.
    node->needsUpdate = 1;
    // Children are paired by position; extra scene or animation children are left alone.
    const std::size_t n = std::min(node->children.size(), anim->children.size());
    for (std::size_t i = 0; i < n; ++i)
        if (anim->children[i]) PlayAnimationTree(node->children[i], anim->children[i], loop, start, blend, duration);
}

void StopAnimationTree(CSceneNode* node) {
    if (!node) return;
    // Children stop before their parent.
    for (CSceneNode* child : node->children) StopAnimationTree(child);
    StopNodeAnimation(node);
}

void StopNodeAnimation(CSceneNode* node) {
    // Kind 1 identifies an animation container, which makes the static_cast valid.
    if (node && node->animMotion && node->animMotion->GetKind() == 1)
        static_cast<CAnimContainer*>(node->animMotion)->Stop();
}

bool StopNodeAnimationIfPlaying(CSceneNode* node, const CAnimNode* anim) {
    if (!node || !anim || !node->animMotion || node->animMotion->GetKind() != 1) return false;
    auto* container = static_cast<CAnimContainer*>(node->animMotion);
    // Compared by pointer: another node with equal content does not count.
    if (container->playing != anim) return false;
    container->Stop();
    return true;
}
