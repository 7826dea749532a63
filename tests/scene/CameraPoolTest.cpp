#include "scene/CameraPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <typeinfo>

#include "core/LogFile.h"
#include "scene/Camera.h"

namespace {

TEST(CameraPool, FreeCamerasOfTheKindAPrototypeCreatesAreReused) {
    CCameraPool pool;
    CCameraParalell parallel;  // creates look-at cameras
    CCameraTarget lookAt;
    CCamera plain;

    CCamera* first = pool.GetPoolCamera(parallel);
    EXPECT_EQ(typeid(*first), typeid(CCameraTarget));
    EXPECT_EQ(first->GetPoolRefs(), 1);
    // In use: a second request gets another camera.
    CCamera* second = pool.GetPoolCamera(parallel);
    EXPECT_NE(second, first);
    first->ReleasePoolRef();
    EXPECT_EQ(pool.GetPoolCamera(parallel), first);
    second->ReleasePoolRef();
    // A look-at prototype makes the same kind, so it takes the free copy too; a plain one does not.
    EXPECT_EQ(pool.GetPoolCamera(lookAt), second);
    CCamera* third = pool.GetPoolCamera(plain);
    EXPECT_EQ(typeid(*third), typeid(CCamera));
    EXPECT_EQ(pool.Size(), 3u);
    EXPECT_EQ(pool.LargestSize(), 3u);
    // Every frame of a running game gives its copy back: the pool does not grow.
    for (int frame = 0; frame < 50; ++frame) {
        CCamera* copy = pool.GetPoolCamera(parallel);
        copy->ReleasePoolRef();
    }
    EXPECT_EQ(pool.Size(), 4u);
}

TEST(CameraPool, AReusedCameraComesBackWithEmptyQueues) {
    // Its old queues name an earlier frame's nodes, which may be gone by now.
    CCameraPool pool;
    CCamera prototype;
    CCamera* camera = pool.GetPoolCamera(prototype);
    camera->renderQueueNum = 3;
    camera->renderTQueueNum = 2;
    camera->ReleasePoolRef();
    ASSERT_EQ(pool.GetPoolCamera(prototype), camera);
    EXPECT_EQ(camera->renderQueueNum, 0);
    EXPECT_EQ(camera->renderTQueueNum, 0);
}

TEST(CameraPool, CamerasIdleForMoreThanThirtyFramesGoUnlessAFrameStillHoldsThem) {
    CCameraPool pool;
    CCamera prototype;
    CCamera* idle = pool.GetPoolCamera(prototype);
    CCamera* held = pool.GetPoolCamera(prototype);
    idle->ReleasePoolRef();
    for (int frame = 0; frame < 30; ++frame) pool.Age();
    EXPECT_EQ(pool.Size(), 2u);
    // Handing a camera out restarts its count.
    EXPECT_EQ(pool.GetPoolCamera(prototype), idle);
    idle->ReleasePoolRef();
    CLogCapture log;
    pool.Age();
    EXPECT_EQ(pool.Size(), 2u);
    EXPECT_NE(log.Joined().find("cam->GetPoolRefs()==0"), std::string::npos);
    for (int frame = 0; frame < 30; ++frame) pool.Age();
    ASSERT_EQ(pool.Size(), 1u);
    EXPECT_EQ(pool.At(0), held);
    held->ReleasePoolRef();
    pool.Age();
    EXPECT_EQ(pool.Size(), 0u);
}

TEST(CameraPool, ReferencesReleasedOnTwoThreadsAtOnceAreCountedOnce) {
    CCamera camera;
    for (int round = 0; round < 200; ++round) {
        camera.poolRefs.store(2);
        std::thread other([&camera] { camera.ReleasePoolRef(); });
        camera.ReleasePoolRef();
        other.join();
        ASSERT_EQ(camera.GetPoolRefs(), 0) << round;
    }
}

}  // namespace
