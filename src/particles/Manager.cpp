/*
 * Runs the particle library's frame loop. Update rebuilds the per-layer batches from scratch: it
 * culls, ages and applies end rules to each instance, lets its emitters emit, then runs every
 * emitter's modifier chain over its particles in chunks, frees the dead ones and files a draw
 * record for each survivor. Render then sorts those batches and records farthest first and hands
 * them to the render interface. Draw records come from a block pool that is recycled at the start
 * of each Update, so a record or batch pointer is good only until the next Update. Instances that
 * end are collected during the tick and destroyed after the loop.
 */
#include "particles/Manager.h"

#include <algorithm>
#include <cstring>

#include "core/Check.h"
#include "particles/Counter.h"
#include "particles/Modifiers.h"
#include "particles/ParticleRandom.h"
#include "core/StringUtils.h"

namespace Particle {

using namespace Names;

namespace {

// Points at the allocator of the most recently constructed manager; a destructor clears it only
// when it still points at that manager's own allocator.
BatchAllocator* gParticleAllocator = nullptr;

using Planes = float[6][4];

// Six planes (a, b, c, d), not normalised, of the row-vector matrix view x projection: column 4 minus and
// plus column 1, plus and minus column 2, minus and plus column 3.
void BuildFrustum(const D3DXMATRIX& view, const D3DXMATRIX& projection, Planes planes) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &view, &projection);
    auto column = [&m](int j, float out[4]) {
        for (int r = 0; r < 4; ++r) out[r] = m.m[r][j];
    };
    float c1[4], c2[4], c3[4], c4[4];
    column(0, c1);
    column(1, c2);
    column(2, c3);
    column(3, c4);
    // For a row vector v, clip x is v·c1 and clip w is v·c4, so planes[0]·v is w − x; the pairs
    // test w ∓ x, w ± y and w ∓ z, each non-negative on the kept side.
    for (int k = 0; k < 4; ++k) {
        planes[0][k] = c4[k] - c1[k];
        planes[1][k] = c4[k] + c1[k];
        planes[2][k] = c4[k] + c2[k];
        planes[3][k] = c4[k] - c2[k];
        planes[4][k] = c4[k] - c3[k];
        planes[5][k] = c4[k] + c3[k];
    }
}

// True when the box lies wholly outside one of the planes: its corner farthest along the plane's normal
// is behind it.
bool BoxCulled(const float (*planes)[4], const float minimum[3], const float maximum[3]) {
    for (int i = 0; i < 6; ++i) {
        const float* p = planes[i];
        // Only the sign of the plane equation is used, so unnormalised planes work. Example: plane
        // (1, 0, 0, −5) and a box with x in [2, 4] test x = 4, giving −1, so the box is culled;
        // with a maximum of 6 it is kept.
        const float x = p[0] > 0.0f ? maximum[0] : minimum[0];
        const float y = p[1] > 0.0f ? maximum[1] : minimum[1];
        const float z = p[2] > 0.0f ? maximum[2] : minimum[2];
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f) return true;
    }
    return false;
}

// Each component is written while later ones still read the inputs, so out must not alias a or b.
void CrossProduct(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Squared, since the results here are only compared for sorting.
float DistanceSquared(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

BatchAllocator* GetParticleAllocator() { return gParticleAllocator; }

// Publishes this manager's allocator globally; its records are sized for ParticleData.
Manager::Manager(RenderInterface* renderInterface)
    : renderInterface_(renderInterface),
      params_(std::make_unique<ParamList>()),
      allocator_(std::make_unique<BatchAllocator>(sizeof(ParticleData))) {
    gParticleAllocator = allocator_.get();
    // Default wind direction: unit length along the x–y diagonal (0.7071² × 2 ≈ 1).
    params_->AddConstant(WindDirX, 0.7071f);
    params_->AddConstant(WindDirY, 0.7071f);
    params_->AddConstant(WindDirZ, 0.0f);
}

Manager::~Manager() {
    params_.reset();
    while (!prototypes_.empty()) prototypes_.pop_back();
    // Instances are deleted before the systems, because instances and their emitter instances
    // point into systems and emitters.
    while (!instances_.empty()) {
        delete instances_.back();
        instances_.pop_back();
    }
    while (!systems_.empty()) {
        delete systems_.back();
        systems_.pop_back();
    }
    // The global pointer is cleared before the allocator it names is destroyed.
    if (gParticleAllocator == allocator_.get()) gParticleAllocator = nullptr;
    allocator_.reset();
    // Used and free draw-record blocks are plain heap blocks from NewDrawRecord; both chains are
    // freed here and nowhere else.
    for (DrawRecordBlock* list : {usedBlocks_, freeBlocks_}) {
        while (list) {
            DrawRecordBlock* next = list->next;
            delete list;
            list = next;
        }
    }
}

void Manager::OnSystemInstanceTick(SystemInstance*, InstanceFrame*) {}

EmitterBatch* Manager::BeginEmitterBatch(EmitterInstance* emitterInstance, int layer, InstanceFrame* frame) {
    // Layer is masked to 0–15: 17 becomes 1 and −1 becomes 15.
    const int l = layer & 15;
    std::deque<EmitterBatch>& list = layers_[l];
    // A deque keeps references to existing elements valid across emplace_back, so batch pointers
    // handed out earlier this frame survive later appends.
    EmitterBatch& batch = list.emplace_back();
    // Without a frame, the batch position stays at the origin, which Render uses as its sort
    // point.
    if (frame) std::copy(frame->position, frame->position + 3, batch.position);
    batch.emitterInstance = emitterInstance;
    emitterInstance->renderLayer = l;
    emitterInstance->batchIndex = static_cast<int>(list.size()) - 1;
    return &batch;
}

void Manager::AddParticleToBatch(EmitterBatch* batch, DrawRecord* record) {
    // Pushes to the front, so a batch's list runs newest first; Render re-sorts it by distance
    // anyway.
    record->next = batch->head;
    batch->head = record;
}

int Manager::Initialize() {
    RegisterModifier(std::make_unique<ModifierLifetime>());
    RegisterModifier(std::make_unique<ModifierPosition>());
    RegisterModifier(std::make_unique<ModifierSize>());
    RegisterModifier(std::make_unique<ModifierColor>());
    RegisterModifier(std::make_unique<ModifierTextureIndex>());
    RegisterModifier(std::make_unique<ModifierRotation>());
    RegisterModifier(std::make_unique<ModifierSphericalPosition>());
    RegisterModifier(std::make_unique<ModifierGlobalPosition>());
    RegisterModifier(std::make_unique<ModifierPRead>());
    RegisterModifier(std::make_unique<ModifierPAccelerate>());
    RegisterModifier(std::make_unique<ModifierPWrite>());
    return 0;
}

void Manager::OnSystemInstanceRemoved(SystemInstance*) {}

void Manager::DestroySystemInstance(SystemInstance* instance) { delete instance; }

SystemInstance* Manager::CreateSystemInstance(System* system) { return new SystemInstance(system); }

int Manager::AddSystem(System* ps) {
    // A null system is reported and ignored; a system that already has a manager is reported but
    // still taken over. Both cases return 0.
    if (!SOFT_CHECK(REPORT_CRITICAL, ps).Ok()) return 0;
    SOFT_CHECK(REPORT_CRITICAL, !ps->GetManager()).Verify();
    ps->SetManager(this);
    systems_.push_back(ps);
    return 0;
}

int Manager::RemoveSystem(System* ps) {
    // The check only reports; the search below decides the result.
    SOFT_CHECK(REPORT_CRITICAL, ps && ps->GetManager() == this).Verify();
    auto it = std::find(systems_.begin(), systems_.end(), ps);
    if (it == systems_.end()) return -1;
    systems_.erase(it);
    return 0;
}

void Manager::Clear() {
    // Deletes directly, without the OnSystemInstanceRemoved hook or DestroySystemInstance, and
    // leaves prototypes, batches and draw records alone.
    while (!instances_.empty()) {
        delete instances_.back();
        instances_.pop_back();
    }
    while (!systems_.empty()) {
        delete systems_.back();
        systems_.pop_back();
    }
}

int Manager::RegisterModifier(std::unique_ptr<ChannelModifier> prototype) {
    // Null prototypes are dropped; the result is always 0.
    if (prototype) prototypes_.push_back(std::move(prototype));
    return 0;
}

const ChannelModifier* Manager::FindModifier(const std::vector<std::unique_ptr<ChannelModifier>>& prototypes,
                                             const std::string& name) {
    // First match wins, so a prototype registered later under a name that differs only in case is
    // never found.
    for (const auto& p : prototypes) {
        if (EqualsNoCase(p->GetName(), name)) return p.get();
    }
    return nullptr;
}

SystemInstance* Manager::CreateInstance(System* system) {
    if (!system) return nullptr;
    SystemInstance* instance = CreateSystemInstance(system);
    if (!instance) return nullptr;
    instance->createdAt = clock_;
    instance->age = 0.0f;
    // One emitter instance per emitter, in emitter order.
    for (const auto& emitterPtr : system->GetEmitters()) {
        Emitter* emitter = emitterPtr.get();
        const ParamList& ep = emitter->GetParams();
        // Without a render interface the mesh is 0 and the effect null.
        const int mesh = renderInterface_ ? renderInterface_->SetQuadOrientation(ep.GetValueString(Mesh)) : 0;
        TParticleEffect* effect =
            renderInterface_ ? renderInterface_->PrepareEffect(ep.GetValueString(Effect2), emitter) : nullptr;
        auto emitterInstance = std::make_unique<EmitterInstance>(emitter, mesh, effect);
        emitterInstance->clock = 0.0f;
        emitterInstance->owner = instance;
        emitterInstance->allocator = allocator_.get();
        emitterInstance->seed = Rand15();
        // One data slot per modifier entry, in entry order and null where the entry has no
        // modifier, so UpdateParticles can index modifierData by entry index.
        for (const auto& entry : emitter->GetModifiers()) {
            const ChannelModifier* modifier = entry->GetModifier();
            emitterInstance->modifierData.push_back(
                modifier ? modifier->CreateInstanceData(entry->GetParams(), *emitterInstance) : nullptr);
        }
        instance->emitterInstances.push_back(std::move(emitterInstance));
    }
    // If this runs from a hook during Update, the index loop there reaches the new instance and
    // ticks it in the same update.
    instances_.push_back(instance);
    return instance;
}

int Manager::RemoveInstanceFromList(SystemInstance* instance) {
    auto it = std::find(instances_.begin(), instances_.end(), instance);
    if (it == instances_.end()) return -1;
    instances_.erase(it);
    return 0;
}

int Manager::RemoveInstance(SystemInstance* instance) {
    // An unknown pointer is neither passed to the hook nor destroyed.
    if (RemoveInstanceFromList(instance) == -1) return -1;
    OnSystemInstanceRemoved(instance);
    DestroySystemInstance(instance);
    return 0;
}

int Manager::RefreshMeshes(SystemInstance* instance) {
    if (!instance) return 0;
    for (const auto& emitterInstance : instance->emitterInstances) {
        if (!emitterInstance->emitter) continue;
        emitterInstance->SetMesh(renderInterface_ ? renderInterface_->SetQuadOrientation(
                                                        emitterInstance->emitter->GetParams().GetValueString(Mesh))
                                                  : 0);
    }
    return 0;
}

// ---- draw-record pool ----

void Manager::RecycleDrawRecords() {
    // Every used block moves to the free list, so all records of the previous update become
    // reusable; this must run before batches are rebuilt.
    while (usedBlocks_) {
        DrawRecordBlock* block = usedBlocks_;
        usedBlocks_ = block->next;
        block->next = freeBlocks_;
        freeBlocks_ = block;
    }
}

DrawRecord* Manager::NewDrawRecord() {
    // A fresh block is taken only when there is none or the front one is full: the 257th record of
    // a frame opens a second block. Blocks are reused, never freed, until the destructor.
    if (!usedBlocks_ || usedBlocks_->count == kDrawRecordsPerBlock) {
        DrawRecordBlock* block = freeBlocks_;
        if (block) {
            freeBlocks_ = block->next;
        } else {
            block = new DrawRecordBlock;
        }
        block->count = 0;
        block->next = usedBlocks_;
        usedBlocks_ = block;
    }
    return &usedBlocks_->records[usedBlocks_->count++];
}

// ---- update ----

int Manager::Update(float dt) {
    Planes planes;
    // Culling uses the constructor's render interface, not the one later passed to Render.
    const bool cull = renderInterface_ != nullptr;
    if (cull) BuildFrustum(renderInterface_->view, renderInterface_->projection, planes);

    const std::int64_t start = ReadCounter();
    clock_ += dt;
    spawnTicks_ = 0;
    modifierTicks_ = 0;
    // Records and layers are reset before the tick loop because ticking refills them.
    RecycleDrawRecords();
    for (auto& layer : layers_) layer.clear();
    statistics_.processed = 0;
    statistics_.drawn = 0;
    statistics_.instancesAtStart = static_cast<int>(instances_.size());
    statistics_.instancesTicked = 0;
    ended_.clear();

    // By index: a hook may create instances, which join the end of the list.
    for (std::size_t i = 0; i < instances_.size(); ++i) TickInstance(instances_[i], dt, cull ? planes : nullptr);

    // Ended instances are removed only after every tick, so instances_ is not erased while being
    // walked by index; only those still in the list get the hook and are destroyed.
    for (SystemInstance* instance : ended_) {
        if (RemoveInstanceFromList(instance) != -1) {
            OnSystemInstanceRemoved(instance);
            DestroySystemInstance(instance);
        }
    }
    ended_.clear();

    const std::int64_t end = ReadCounter();
    statistics_.updateSeconds = CounterSeconds(start, end);
    // Emit and modifier time are tick counts summed during the update, so they are measured from
    // 0.
    statistics_.emitSeconds = CounterSeconds(0, spawnTicks_);
    statistics_.modifierSeconds = CounterSeconds(0, modifierTicks_);
    return 0;
}

void Manager::TickInstance(SystemInstance* instance, float dt, const float (*planes)[4]) {
    // Position and scale are evaluated at time 0 from the instance's own parameters.
    const ParamList& ip = *instance->params;
    const float pos[3] = {EvaluateParam(ip, PosX, 0, 0, 0), EvaluateParam(ip, PosY, 0, 0, 0),
                          EvaluateParam(ip, PosZ, 0, 0, 0)};
    const float scale = EvaluateParam(ip, Scale, 0, 0, 0);

    // Only instances with tickPause are culled. The test box is tickBoxMin/Max scaled and moved:
    // position (10, 0, 0), scale 2 and box x in [−1, 1] give [8, 12]. A culled instance is not
    // aged, runs no end rules, gets no batch and is not drawn.
    if (planes && instance->tickPause) {
        float minimum[3], maximum[3];
        for (int k = 0; k < 3; ++k) {
            minimum[k] = pos[k] + scale * instance->tickBoxMin[k];
            maximum[k] = pos[k] + scale * instance->tickBoxMax[k];
        }
        if (BoxCulled(planes, minimum, maximum)) {
            instance->visible = false;
            return;
        }
    }

    instance->visible = true;
    ++statistics_.instancesTicked;
    // Age and particle times advance by the time-scaled step, while emission and frameTime get the
    // raw dt.
    const float step = instance->timeScale * dt;
    instance->age += step;

    InstanceFrame& frame = instance->frame;
    std::copy(pos, pos + 3, frame.position);
    frame.velocity[0] = EvaluateParam(ip, VelocityX, 0, 0, 0);
    frame.velocity[1] = EvaluateParam(ip, VelocityY, 0, 0, 0);
    frame.velocity[2] = EvaluateParam(ip, VelocityZ, 0, 0, 0);
    frame.right[0] = EvaluateParam(ip, RightX, 0, 0, 0);
    frame.right[1] = EvaluateParam(ip, RightY, 0, 0, 0);
    frame.right[2] = EvaluateParam(ip, RightZ, 0, 0, 0);
    frame.up[0] = EvaluateParam(ip, UpX, 0, 0, 0);
    frame.up[1] = EvaluateParam(ip, UpY, 0, 0, 0);
    frame.up[2] = EvaluateParam(ip, UpZ, 0, 0, 0);
    // Forward is up × right.
    CrossProduct(frame.up, frame.right, frame.forward);
    frame.speed = EvaluateParam(ip, Speed, 0, 0, 0);

    // End rules: force kill, then fade.
    static const ParamList kNoParams;
    // Without a system, the kill times are read from an empty list instead of dereferencing null.
    const ParamList& sp = instance->system ? instance->system->GetParams() : kNoParams;
    const float forceKillTime = EvaluateParam(sp, ForceKillTime, 0, 0, 0);
    // A ForceKillTime of 0 or less never kills.
    const bool kill = forceKillTime > 0.0f && instance->age > forceKillTime;
    if (instance->dying) {
        // Example: fadeDuration 2, killStart 5 and age 6 give elapsed 1 and fade 0.5; at age 7.5
        // elapsed is 2.5, past the duration, so the instance ends. At exactly 2 the fade is 0 but
        // the instance is kept one more tick.
        const float elapsed = instance->age - instance->killStart;
        // A fade of no duration ends at once rather than computing 1 - 0/0.
        if (!(instance->fadeDuration > 0.0f) || instance->fadeDuration < elapsed) {
            instance->fade = 0.0f;
            ended_.push_back(instance);
            return;
        }
        instance->fade = 1.0f - elapsed / instance->fadeDuration;
    }
    // Each ending path pushes the instance once and returns, so no ending instance reaches the
    // hook, emission or particle update.
    if (kill) {
        ended_.push_back(instance);
        return;
    }

    OnSystemInstanceTick(instance, &frame);

    std::size_t count = 0;
    for (const auto& emitterInstance : instance->emitterInstances) {
        // Particles are counted before each emitter emits, so particles made this tick do not keep
        // the instance alive.
        count += emitterInstance->particles.size();
        const std::int64_t before = ReadCounter();
        // Emit time is added only when Emit returns true.
        if (emitterInstance->Emit(instance->age, dt, frame)) spawnTicks_ += ReadCounter() - before;
    }

    const float emptyKillTime = EvaluateParam(sp, EmptyKillTime, 0, 0, 0);
    // Example: EmptyKillTime 3, age 3.1 and no particles at the start of this tick end the
    // instance. A time of 0 or less disables this rule.
    if (count == 0 && emptyKillTime > 0.0f && instance->age > emptyKillTime) {
        ended_.push_back(instance);
        return;
    }

    for (const auto& emitterInstance : instance->emitterInstances) {
        UpdateParticles(instance, emitterInstance.get(), step, dt, scale);
    }
}

void Manager::UpdateParticles(SystemInstance* instance, EmitterInstance* ei, float step, float dt, float scale) {
    Emitter* emitter = ei->emitter;
    const auto& entries = emitter->GetModifiers();
    // The shorter of the two lists bounds the loop, so an entry without a data slot is skipped.
    const std::size_t entryCount = std::min(entries.size(), ei->modifierData.size());
    for (std::size_t i = 0; i < entryCount; ++i) {
        if (const ChannelModifier* m = entries[i]->GetModifier()) {
            // BeginFrame runs once per emitter instance per frame, before any chunk, for every
            // entry with a modifier, disabled ones included.
            m->BeginFrame(ei->modifierData[i].get(), *ei, entries[i]->GetParams());
        }
    }

    for (int k = 0; k < 3; ++k) {
        // Inverted extremes, so the first survivor sets both bounds; with no survivors they stay
        // at these values.
        ei->boundsMin[k] = 1e30f;
        ei->boundsMax[k] = -1e30f;
    }
    // RenderLayer is read at the instance age and truncated; BeginEmitterBatch masks it to 0–15.
    const int layer = TruncateToInt(EvaluateParam(emitter->GetParams(), RenderLayer, instance->age, 0, 0));
    // The base manager gives every ticked emitter instance one batch per frame, even with no
    // particles.
    EmitterBatch* batch = BeginEmitterBatch(ei, layer, &instance->frame);

    std::vector<ParticleData*>& particles = ei->particles;
    const std::size_t n = particles.size();
    std::size_t survivors = 0;
    ParticleChannels channels[kChunkSize];
    float times[kChunkSize];
    std::uint32_t seeds[kChunkSize];
    float boundsMin[3] = {ei->boundsMin[0], ei->boundsMin[1], ei->boundsMin[2]};
    float boundsMax[3] = {ei->boundsMax[0], ei->boundsMax[1], ei->boundsMax[2]};

    for (std::size_t base = 0; base < n; base += kChunkSize) {
        // Only the last chunk is short: n = 2 × kChunkSize + 5 gives two full chunks and one of 5.
        const int count = static_cast<int>(std::min<std::size_t>(kChunkSize, n - base));
        ParticleData* const* chunkParticles = particles.data() + base;
        // The records sit wherever the allocator put them: ask for the next chunk's while this one is worked
        // on, so the walk over the pointer list does not wait on each record in turn.
        const std::size_t ahead = std::min<std::size_t>(n, base + 2 * kChunkSize);
        for (std::size_t i = base + kChunkSize; i < ahead; ++i) __builtin_prefetch(particles[i], 1);

        for (int i = 0; i < count; ++i) {
            ParticleData* p = chunkParticles[i];
            // Time advances before the modifiers run, so Lifetime judges this frame's age.
            p->time += step;
            times[i] = p->time;
            seeds[i] = p->seed;
            ParticleChannels& ch = channels[i];
            // Size starts at the instance scale, so Size multiplies into it: scale 2 and Width 3
            // give 6.
            ch.size[0] = ch.size[1] = ch.size[2] = scale;
            ch.color[0] = ch.color[1] = ch.color[2] = ch.color[3] = 1.0f;
            ch.position[0] = ch.position[1] = ch.position[2] = 0.0f;
            ch.rotation[0] = ch.rotation[1] = ch.rotation[2] = 0.0f;
            ch.textureIndex = 0.0f;
            ch.spare = 0.0f;
            // Only Lifetime writes these; without it a particle lives until its instance ends, and a curve read
            // at the life fraction reads its start.
            ch.alive = 1.0f;
            ch.lifeFraction = 0.0f;
            ch.acceleration[0] = ch.acceleration[1] = ch.acceleration[2] = 0.0f;
            ch.unused[0] = ch.unused[1] = ch.unused[2] = 0.0f;
            // frameTime is the raw dt, not the time-scaled step.
            ch.frameTime = dt;
        }

        const std::int64_t before = ReadCounter();
        const ParticleChunk chunk{ei, instance->age, chunkParticles, channels, count, times, seeds};
        // Modifiers run in entry order over shared channels, so each sees what earlier ones wrote.
        for (std::size_t m = 0; m < entryCount; ++m) {
            const ChannelModifierWithParams& entry = *entries[m];
            if (!entry.IsEnabled() || !entry.GetModifier()) continue;
            entry.GetModifier()->Apply(chunk, entry.GetParams(), ei->modifierData[m].get());
        }
        modifierTicks_ += ReadCounter() - before;

        for (int i = 0; i < count; ++i) {
            ParticleData* particle = chunkParticles[i];
            const ParticleChannels& ch = channels[i];
            // Written as a negated test so a NaN alive counts as dead.
            if (!(ch.alive > 0.0f)) {
                // Without an allocator the dead particle is only dropped from the list.
                if (ei->allocator) ei->allocator->Free(particle);
                continue;
            }
            // Survivors are packed toward the front in place; the write index never passes the read index.
            particles[survivors++] = particle;
            // The largest size component serves as a radius around the position; taking min and
            // max of a and b keeps the bounds ordered even when s is negative.
            const float s = std::max(std::max(ch.size[0], ch.size[1]), ch.size[2]);
            for (int k = 0; k < 3; ++k) {
                const float a = ch.position[k] - s;
                const float b = ch.position[k] + s;
                boundsMin[k] = std::min(boundsMin[k], std::min(a, b));
                boundsMax[k] = std::max(boundsMax[k], std::max(a, b));
            }
            // With no batch, survivors are updated but get no draw record.
            if (batch) {
                DrawRecord* record = NewDrawRecord();
                record->particle = particle;
                // Copies only the ParticleDrawData part of the channels.
                record->data = static_cast<const ParticleDrawData&>(ch);
                AddParticleToBatch(batch, record);
            }
        }
    }
    // Drops the tail slots left by dead particles.
    particles.resize(survivors);
    for (int k = 0; k < 3; ++k) {
        ei->boundsMin[k] = boundsMin[k];
        ei->boundsMax[k] = boundsMax[k];
    }
    // Counts all particles processed, the dead included.
    statistics_.processed += static_cast<int>(n);
}

// ---- render ----

void Manager::Render(RenderInterface* ri, std::uint32_t layerMask) {
    // Without an interface nothing is drawn and renderSeconds is not updated.
    if (!ri) return;
    const std::int64_t start = ReadCounter();
    D3DXMATRIX inverseView;
    float camera[3] = {0.0f, 0.0f, 0.0f};
    // The camera position is the translation row of the inverse view; if the view cannot be
    // inverted, the camera stays at the origin.
    if (D3DXMatrixInverse(&inverseView, nullptr, &ri->view)) {
        camera[0] = inverseView._41;
        camera[1] = inverseView._42;
        camera[2] = inverseView._43;
    }
    Planes planes;
    // These planes come from the interface passed in here, which may differ from the one used to
    // cull ticks.
    BuildFrustum(ri->view, ri->projection, planes);

    ri->BeginDraw();
    std::vector<std::pair<float, EmitterBatch*>> batches;
    for (int layer = 0; layer < kRenderLayerCount; ++layer) {
        // Bit n of layerMask enables layer n.
        if (!(layerMask & (1u << layer))) continue;
        batches.clear();
        for (EmitterBatch& batch : layers_[layer])
            batches.emplace_back(DistanceSquared(camera, batch.position), &batch);
        // Batches are drawn farthest first by DistanceKey of their squared distance.
        std::sort(batches.begin(), batches.end(),
                  [](const auto& a, const auto& b) { return DistanceKey(a.first) > DistanceKey(b.first); });
        for (const auto& [distance, batch] : batches) {
            EmitterInstance* ei = batch->emitterInstance;
            // A batch is skipped when its emitter's particle bounds are outside the frustum; a
            // batch without an emitter instance is never culled.
            if (ei && BoxCulled(planes, ei->boundsMin, ei->boundsMax)) continue;
            sortScratch_.clear();
            for (DrawRecord* r = batch->head; r; r = r->next) {
                sortScratch_.push_back({DistanceSquared(camera, r->data.position), r});
            }
            SortFarthestFirst(sortScratch_);
            // Checked after sorting, so an empty batch costs only the clear.
            if (sortScratch_.empty()) continue;
            // drawn is reset only by Update, so several Render calls between updates add together.
            statistics_.drawn += static_cast<int>(sortScratch_.size());
            ri->Draw(sortScratch_, 0, static_cast<int>(sortScratch_.size()));
        }
    }
    ri->EndDraw();
    statistics_.renderSeconds = CounterSeconds(start, ReadCounter());
}

}  // namespace Particle
