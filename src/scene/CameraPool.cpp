#include "scene/CameraPool.h"

#include "core/Check.h"
#include "core/LogFile.h"
#include "scene/Camera.h"

CCameraPool::CCameraPool() = default;
CCameraPool::~CCameraPool() { ReleasePoolCameras(); }

CCamera* CCameraPool::GetPoolCamera(const CCamera& prototype) {
    // Pool cameras are matched on the kind they are, which is the kind the prototype creates: matching on
    // the prototype's own kind would never find the clones of kinds that create another kind, and the
    // pool would grow by one camera every frame. A prototype kind met for the first time makes one
    // camera to learn what it creates.
    std::unique_ptr<CCamera> made;
    auto known = createdKind_.find(std::type_index(typeid(prototype)));
    if (known == createdKind_.end()) {
        made.reset(prototype.CreateInstance());
        const CCamera& madeCamera = *made;
        known = createdKind_.emplace(std::type_index(typeid(prototype)), std::type_index(typeid(madeCamera))).first;
    }
    for (const std::unique_ptr<CCamera>& camera : cameras_) {
        const CCamera& pooled = *camera;
        if (std::type_index(typeid(pooled)) != known->second) continue;
        std::int32_t free = 0;
        if (!camera->poolRefs.compare_exchange_strong(free, 1)) continue;
        camera->idleFrames = 0;
        // A camera back from an earlier frame still lists that frame's nodes, which may have been deleted
        // since: a frame that does not refill its queues (a shadow copy with shadows switched off, say)
        // would draw freed nodes.
        camera->ClearQueues();
        return camera.get();
    }
    if (!made) made.reset(prototype.CreateInstance());
    made->poolRefs.store(1);
    made->idleFrames = 0;
    cameras_.push_back(std::move(made));
    if (cameras_.size() > largest_) {
        largest_ = cameras_.size();
        LogPrintf("new camera maximum. we have now %i cameras\n", static_cast<int>(largest_));
    }
    return cameras_.back().get();
}

void CCameraPool::Age() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cameras_.size(); ++i) {
        std::unique_ptr<CCamera>& camera = cameras_[i];
        const bool expired = ++camera->idleFrames > kIdleFramesKept;
        // A camera still referenced belongs to a frame in flight: deleting it would pull it from under the
        // render thread, so it is reported and kept until its reference comes back.
        if (expired && (SOFT_CHECK_SITE(REPORT_TRIVIAL, camera->GetPoolRefs() == 0, "cam->GetPoolRefs()==0", "app")
                        << "pool camera idle while referenced")
                           .Ok()) {
            camera.reset();
            continue;
        }
        if (kept != i) cameras_[kept] = std::move(camera);
        ++kept;
    }
    cameras_.resize(kept);
}

void CCameraPool::ReleasePoolCameras() { cameras_.clear(); }
