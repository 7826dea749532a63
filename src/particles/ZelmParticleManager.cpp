/*
 * Binds the library's particle manager to the game. The constructor registers the global manager
 * and the queue camera and lists the particle files by lowercased name; Initialize then reads each
 * file once per program into a System that FindSystem finds by name. SpawnParticleSystem only
 * places a scene node: the node makes its instance later, while drawing, through
 * CreateSystemInstance, which records it in instances_ so the destructor can delete whatever is
 * still alive. On each tick the instance's node is queued into the particle queue camera and its
 * batch slots are cleared; BeginEmitterBatch then hands out one slot per emitter instance and
 * AddParticleToBatch links draw records onto it.
 */
#include "particles/ZelmParticleManager.h"

#include <vector>

#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "particles/Serializer.h"
#include "particles/ZelmParticleNode.h"
#include "particles/ZelmParticleSystemInstance.h"
#include "render/FrameRendering.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/RenderQueue.h"

using namespace Particle;

namespace {

// Process-wide. SetParticleGameHost swaps it; spawning and the node's drawing read it.
IParticleGameHost* gParticleGameHost = nullptr;
// Each constructor sets this, and only the destructor of the manager it still points to clears it,
// so it names the last manager made.
CZelmParticleManager* gZelmParticleManager = nullptr;
// The files are read once per program, whichever manager asks.
bool gParticlesLoaded = false;

// Given without a dot, in the form FindAllWithExtension takes it.
constexpr const char* kParticleExtension = "gdps";

// The files the loader passes over: presets, and everything in a folder whose path ends in "samples"
// (a folder named just "samples" is read).
bool IsSkipped(const CFileEntry& entry) {
    // The name is lowercased before the comparison, so "Presets" is passed over as well.
    if (ToLowerCopy(entry.name) == "presets") return true;
    const std::string& dir = entry.directory;
    // The length of "samples". Because the test is strictly greater, a directory of exactly
    // "samples" (7 characters) is read, while "fx/samples" (10 characters, ending in "samples") is
    // skipped.
    constexpr std::size_t kSuffix = 7;
    return dir.size() > kSuffix && EqualsNoCase(std::string_view(dir).substr(dir.size() - kSuffix), "samples");
}

}  // namespace

// The previous host is returned so that a caller can put it back.
IParticleGameHost* SetParticleGameHost(IParticleGameHost* host) {
    IParticleGameHost* previous = gParticleGameHost;
    gParticleGameHost = host;
    return previous;
}

IParticleGameHost* GetParticleGameHost() { return gParticleGameHost; }

CZelmParticleManager* GetZelmParticleManager() { return gZelmParticleManager; }

// Takes the instance out of the current manager's live set. When the manager's destructor deletes
// instances it has already emptied the set, so this erase finds nothing.
CZelmParticleSystemInstance::~CZelmParticleSystemInstance() {
    if (CZelmParticleManager* manager = GetZelmParticleManager()) manager->ForgetInstance(this);
}

// The holder base is listed first, so the render interface exists before Manager receives its
// pointer.
CZelmParticleManager::CZelmParticleManager() : Manager(zelmRenderInterface_.get()) {
    gZelmParticleManager = this;
    // A camera is made only when none exists yet. Otherwise queueCamera_ stays null, and the
    // destructor leaves the global alone.
    if (!gParticleQueueCamera) {
        queueCamera_ = std::make_unique<CCamera>();
        // Instances queue their entries while they are drawn, on the render thread, which also makes the
        // camera's queues when the first entry comes.
        queueCamera_->renderSide = true;
        gParticleQueueCamera = queueCamera_.get();
    }
    // Without a directory loader particleList_ stays empty, so HasParticleFile is false for every
    // name and SpawnParticleSystem places nothing.
    if (!ei.dirLoader) return;
    std::vector<CFileHandle> files;
    ei.dirLoader->FindAllWithExtension(&files, kParticleExtension, true);
    // Keys are lowercased so that HasParticleFile, which lowercases its argument, matches any
    // case. Only a key's presence is ever looked at.
    for (const CFileHandle& file : files) particleList_[ToLowerCopy(file->name)] = 1;
}

CZelmParticleManager::~CZelmParticleManager() {
    // The totals are read and logged before anything is torn down.
    const TTotals totals = GetTotals();
    DebugPrintf("Particles: %lld effects placed, %lld instances made, %lld particles drawn\n",
                static_cast<long long>(totals.placed), static_cast<long long>(totals.made),
                static_cast<long long>(totals.drawn));
    zelmRenderInterface_.reset();
    // Every instance this manager made goes now, live or waiting for its node's delete command, while the
    // base's allocator still takes their particles back. Nodes that outlive the manager lose their link.
    std::vector<CZelmParticleSystemInstance*> all(instances_.begin(), instances_.end());
    instances_.clear();
    for (CZelmParticleSystemInstance* instance : all) {
        // Clearing the node's link means a node that outlives the manager finds no instance in its
        // destructor and pushes no delete command for freed memory.
        if (CZelmParticleNode* node = instance->node.load()) node->instance.store(nullptr);
        RemoveInstanceFromList(instance);
        delete instance;
    }
    systems_.clear();
    particleList_.clear();
    // The global is cleared only if it is still the camera this manager made.
    if (queueCamera_ && gParticleQueueCamera == queueCamera_.get()) gParticleQueueCamera = nullptr;
    queueCamera_.reset();
    if (gZelmParticleManager == this) gZelmParticleManager = nullptr;
}

void CZelmParticleManager::ResetLoadedFlagForTests() { gParticlesLoaded = false; }

// The heading is printed even when the files were already loaded. In that case 0 is returned and
// the base Initialize does not run again.
int CZelmParticleManager::Initialize() {
    DebugPrintf("Loading particles:\n");
    if (gParticlesLoaded) return 0;
    const int result = Manager::Initialize();
    gParticlesLoaded = true;
    loaded_ = 0;

    CDirLoader* loader = ei.dirLoader;
    std::vector<CFileHandle> files;
    // Without a loader the list stays empty: loaded_ stays 0 and the base result is returned.
    if (loader) loader->FindAllWithExtension(&files, kParticleExtension, true);
    for (const CFileHandle& file : files) {
        const CFileEntry& entry = file.GetEntry();
        DebugPrintf("  %s\n", entry.name.c_str());
        if (IsSkipped(entry)) {
            DebugPrintf("    SKIPPED\n");
            continue;
        }
        void* data = nullptr;
        // The bytes are copied into a vector so the loader's buffer can be freed at once. A size
        // of 0 or less, or a null buffer, leaves the vector empty, and that file is passed over
        // without being counted.
        const std::int32_t size = LoadFileIntoMemory(loader, &data, false, 0x7FFFFFFF, 0, file);
        std::vector<std::uint8_t> bytes;
        if (size > 0 && data) bytes.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        delete[] static_cast<std::uint8_t*>(data);
        if (bytes.empty()) continue;

        // This counts every file with bytes, including one whose record then fails to read.
        ++loaded_;
        ManagerBufferSerializer serializer(bytes, this);
        serializer.ReadHeader();
        // Names that are equal ignoring case share one key of systems_, so FindSystem returns the
        // later file's system, although AddSystem has taken both.
        auto* system = new System(entry.name);
        // A record that does not read leaves the system empty; it is still added and found by name.
        system->Serialize(serializer);
        AddSystem(system);
        systems_[entry.name] = system;

        // Each emitter's Effect2 value is evaluated at (0, 0) and truncated; 2.7 gives entry 2. A
        // missing value gives 0. Indices outside kParticleEffectNames skip preparation.
        for (const auto& emitter : system->GetEmitters()) {
            const ParameterDistribution* effect = emitter->GetParams().GetValue(Names::Effect2);
            const int index = effect ? TruncateToInt(effect->Evaluate(0.0f, 0.0f)) : 0;
            if (index < 0 || index >= static_cast<int>(std::size(kParticleEffectNames))) continue;
            zelmRenderInterface_->PrepareEffect(kParticleEffectNames[index], emitter.get());
        }
    }
    DebugPrintf("%i particles loaded\n", loaded_);
    return result;
}

// The comparator of systems_ ignores case, so "Fire" finds a system loaded as "fire".
System* CZelmParticleManager::FindSystem(const std::string& name) const {
    auto it = systems_.find(name);
    return it == systems_.end() ? nullptr : it->second;
}

bool CZelmParticleManager::HasParticleFile(const std::string& name) const {
    return particleList_.find(ToLowerCopy(name)) != particleList_.end();
}

// Every instance is counted in made_ and tracked in instances_ until DeleteInstance or the
// destructor removes it.
SystemInstance* CZelmParticleManager::CreateSystemInstance(System* system) {
    auto* instance = new CZelmParticleSystemInstance(system);
    instances_.insert(instance);
    made_.fetch_add(1, std::memory_order_relaxed);
    return instance;
}

CZelmParticleManager::TTotals CZelmParticleManager::GetTotals() const {
    return {placed_.load(std::memory_order_relaxed), made_.load(std::memory_order_relaxed),
            drawn_.load(std::memory_order_relaxed)};
}

// This relies on every instance coming from CreateSystemInstance. When a node shows the instance,
// only its dead flag is set: the next frame command detaches and deletes the node tree, and the
// node's destructor pushes the command that calls DeleteInstance. A null instance ends in delete
// of null, which does nothing.
void CZelmParticleManager::DestroySystemInstance(SystemInstance* instance) {
    auto* zelm = static_cast<CZelmParticleSystemInstance*>(instance);
    if (CZelmParticleNode* node = zelm ? zelm->node.load() : nullptr) {
        node->dead.store(true);
        return;
    }
    // Nothing would ever delete an instance that no node shows.
    delete zelm;
}

// Pointers not in the live set are ignored, so a second delete command for the same instance does
// nothing.
void CZelmParticleManager::DeleteInstance(CZelmParticleSystemInstance* instance) {
    if (!instance || instances_.find(instance) == instances_.end()) return;
    RemoveInstanceFromList(instance);
    delete instance;
}

void CZelmParticleManager::ForgetInstance(CZelmParticleSystemInstance* instance) { instances_.erase(instance); }

// An instance without a node is neither queued nor given fresh batch slots.
void CZelmParticleManager::OnSystemInstanceTick(SystemInstance* instance, InstanceFrame* frame) {
    auto* zelm = static_cast<CZelmParticleSystemInstance*>(instance);
    CZelmParticleNode* node = zelm ? zelm->node.load() : nullptr;
    if (!node) return;
    if (gParticleQueueCamera && frame) {
        // The entry is built from the instance's copy of the world matrix, never from the node's own state,
        // which the main thread rewrites while this runs.
        CCamera& camera = *gParticleQueueCamera;
        const D3DXVECTOR3 at(frame->position[0], frame->position[1], frame->position[2]);
        TRenderQueueEntry entry;
        // Transparent entries sort by the camera's view depth at the frame position; opaque ones
        // all get a fixed depth of 100.
        entry.depth = node->transparent ? camera.GetViewDepth(at) : 100.0f;
        entry.sortKey = node->sortKey;
        entry.layer = node->layer;
        entry.node = node;
        entry.world = zelm->world;
        D3DXMatrixInverse(&entry.invWorld, nullptr, &entry.world);
        entry.colour = node->tint;
        entry.random = node->random;
        entry.flags = node->transparent ? ENTRY_TRANSPARENT : 0u;
        // The second argument picks the transparent queue for transparent nodes.
        camera.AddRenderEntry(entry, node->transparent != 0);
    }
    // Empties every slot and restarts the counter at 0, so the next BeginEmitterBatch calls hand
    // out slots starting from the first.
    node->ResetBatchSlots();
}

EmitterBatch* CZelmParticleManager::BeginEmitterBatch(EmitterInstance* emitterInstance, int layer, InstanceFrame*) {
    auto* owner = emitterInstance ? static_cast<CZelmParticleSystemInstance*>(emitterInstance->owner) : nullptr;
    CZelmParticleNode* node = owner ? owner->node.load() : nullptr;
    if (!node) return nullptr;
    TParticleBatchSlot* slot = node->NextBatchSlot();
    // This fails once emittersCounter has reached emittersCount, or before the slots exist. The
    // overflow is then counted and logged, and that emitter instance gets no batch.
    if (!SOFT_CHECK_SITE(REPORT_CRITICAL, slot != nullptr,
                         "sysInst->node->emittersCounter < sysInst->node->emittersCount", "zelm_particles", 443)
             .Ok()) {
        ++batchOverflows_;
        LogPrintf("%i", batchOverflows_);
        return nullptr;
    }
    // Render later sorts the slots by this layer.
    slot->renderLayer = layer;
    slot->emitterInstance = emitterInstance;
    // Each list starts empty. AddParticleToBatch pushes at the front, so records end up in reverse
    // order of adding; Render reorders them by distance anyway.
    slot->head = nullptr;
    return slot;
}

void CZelmParticleManager::AddParticleToBatch(EmitterBatch* batch, DrawRecord* record) {
    record->next = batch->head;
    batch->head = record;
}

// Example: 2147483647 becomes 2147483648 unsigned and comes back as -2147483648; -1 becomes 0 and
// is returned as 1.
std::int32_t CZelmParticleManager::StepInstanceId(std::int32_t id) {
    // Stepped in unsigned arithmetic: signed overflow would be undefined.
    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) + 1u);
    return next == 0 ? 1 : next;
}

// The counter starts at 1 and StepInstanceId never yields 0, so no handed-out id is 0.
// SpawnParticleSystem relies on this, since it returns 0 for failure.
int CZelmParticleManager::NextInstanceId() {
    const std::int32_t id = nextInstanceId_;
    nextInstanceId_ = StepInstanceId(id);
    return id;
}

// This checks that it is not running on the render thread. The out node is nulled first, so every
// failure leaves it null.
int CZelmParticleManager::SpawnParticleSystem(CZelmParticleNode** out, const std::string& name,
                                              const D3DXVECTOR3& position, float angle, float scale) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, IsNotRenderThread(), "gRenderThreadID==0 || gRenderThreadID!=GetCurrentThreadId()",
                     "zelm_particles", 1231))
        .Verify();
    if (out) *out = nullptr;
    // The test uses the constructor's file list, not the loaded systems. A listed file that
    // IsSkipped passed over still gets a node, whose Render finds no system and draws nothing.
    if (!(SOFT_CHECK_SITE(REPORT_INFO, HasParticleFile(name), "particleList.find(name)!=particleList.end()",
                          "zelm_particles", 1236)
          << name << " does not exist")
             .Ok())
        return 0;

    // The host's root comes first, with the engine's root as the fallback.
    CSceneNode* parent = gParticleGameHost ? gParticleGameHost->GetParticleRoot() : nullptr;
    if (!parent) {
        CSceneNode* root = ei.eng ? ei.eng->root : nullptr;
        // Without a root the node would belong to nothing: nothing is placed.
        if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, root != nullptr, "ei.eng->root", "zelm_particles", 1252).Ok()) return 0;
        parent = root;
    }
    auto* node = new CZelmParticleNode;
    node->name = name;
    parent->AddChild(node);

    // Only the roll is set, to angle. The scale is uniform over all three axes.
    TMotionState state = node->Motion().GetState();
    D3DXQuaternionRotationYawPitchRoll(&state.rotation, 0.0f, 0.0f, angle);
    state.position = position;
    state.scaleBlock[0] = state.scaleBlock[1] = state.scaleBlock[2] = scale;
    node->Motion().SetState(state);

    // The id is given out only after the node is in the scene.
    node->id = NextInstanceId();
    placed_.fetch_add(1, std::memory_order_relaxed);
    if (out) *out = node;
    return node->id;
}
