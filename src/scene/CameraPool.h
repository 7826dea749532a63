#pragma once

// The main loop's camera pool: copies of the frame's cameras that the render thread draws with while the
// main thread moves on. A pool camera is handed out with pool reference count 1 and reused only once the
// frame that took it has given the reference back (possibly on the render thread); one that no frame
// has taken for more than 30 frames is deleted. Main thread only, except for the reference counts.

#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

class CCamera;

class CCameraPool {
public:
    static constexpr std::int32_t kIdleFramesKept = 30;

    CCameraPool();
    ~CCameraPool();
    CCameraPool(const CCameraPool&) = delete;
    CCameraPool& operator=(const CCameraPool&) = delete;

    // An unused pool camera of the kind the prototype creates, or a new one; its reference count is 1 and
    // its idle count 0. The caller clones the prototype into it.
    CCamera* GetPoolCamera(const CCamera& prototype);
    // Once per frame: every camera ages one frame; free cameras idle for more than 30 frames are deleted.
    void Age();
    // Deletes every pool camera (shutdown, with no frame in flight).
    void ReleasePoolCameras();

    std::size_t Size() const { return cameras_.size(); }
    CCamera* At(std::size_t i) const { return cameras_[i].get(); }
    std::size_t LargestSize() const { return largest_; }

private:
    std::vector<std::unique_ptr<CCamera>> cameras_;
    // Prototype kind -> the kind its CreateInstance makes (a parallel camera makes look-at cameras).
    std::unordered_map<std::type_index, std::type_index> createdKind_;
    std::size_t largest_ = 0;
};
