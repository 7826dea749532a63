/*
 * Tests how PushRenderCommand routes render commands. With the application's threaded-rendering
 * setting and the thread switch both on, a push hands the command to a queue that a render thread,
 * started on demand, drains in push order. At most two frame-end commands wait in that queue, so a
 * third frame-end push blocks until the render thread takes one, while other commands go straight
 * in. With either one off, or when no thread can be created, each command runs and is deleted on
 * the pushing thread. StopRenderThread finishes the frame in hand, drops the rest unexecuted and
 * clears the thread's id.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "AppThreadFixture.h"
#include "scene/EngInterface.h"

namespace skerrow::test {
namespace {

using Journal = std::vector<std::string>;

// One frame of the main loop's shape: time, begin, two kinds of drawing, end, present.
void PushFrame(int i) {
    // Each frame draws a rectangle and a line list, which gives five presents and the ten
    // DrawPrimitiveUP calls counted below for five frames.
    PushRenderCommand(std::make_unique<CSetTimeCommand>(0.1 * i, 0.1));
    PushRenderCommand(std::make_unique<CBeginSceneCommand>());
    // Colour and position vary with i, so a frame run out of order or twice would change the
    // logged calls.
    PushRenderCommand(std::make_unique<CColoredRectangleRenderCommand>(0xFF000000u + i, 1.0f * i, 2.0f, 10.0f, 20.0f));
    auto lines = std::make_unique<CLineListRenderCommand>();
    lines->lines.push_back({{0, 0, 0}, {1.0f * i, 2, 3}, 0xFFFF0000u, 0xFF00FF00u});
    PushRenderCommand(std::move(lines));
    PushRenderCommand(std::make_unique<CEndSceneCommand>());
    PushRenderCommand(std::make_unique<CPresentRenderCommand>());
}

// A frame end that tells the test when the render thread has executed it.
std::future<void> PushDrainMark(CommandJournal& journal) {
    // The promise is shared because the command's lambda must still hold it after this function
    // returns.
    auto done = std::make_shared<std::promise<void>>();
    // Pushed as a frame end after every earlier command, it runs last, so a finished future means
    // the queue has drained up to it.
    auto mark = std::make_unique<NotedCommand>(journal, "mark", true);
    mark->onRun = [done] { done->set_value(); };
    PushRenderCommand(std::move(mark));
    return done->get_future();
}

using RenderQueueTest = AppThreadTest;

TEST_F(RenderQueueTest, ThreadedFramesDrawWhatUnthreadedFramesDrawAndStayTwoFrameEndsAhead) {
    // Unthreaded, every command runs during its push, so the log is complete when the loop ends.
    app.multithreadedRendering = false;
    for (int i = 0; i < 5; ++i) PushFrame(i);
    const std::vector<D3DCallRecord> unthreaded = control->Log();
    ASSERT_EQ(CountCalls(*control, D3DCall::Present), 5u);
    ASSERT_EQ(CountCalls(*control, D3DCall::DrawPrimitiveUP), 10u);
    control->ClearLog();

    app.multithreadedRendering = true;
    std::int32_t mostQueued = 0;
    for (int i = 0; i < 5; ++i) {
        PushFrame(i);
        // Sampled right after each frame's push; the cap of two frame ends must hold at every
        // sample.
        mostQueued = std::max(mostQueued, QueuedFrameEnds());
        EXPECT_TRUE(RenderThreadExists());
        EXPECT_NE(gRenderThreadID.load(), 0u);
        EXPECT_NE(gRenderThreadID.load(), GetCurrentThreadId());
    }
    // Waiting on the mark ensures all five frames ran before the thread is stopped and the logs
    // are compared.
    PushDrainMark(journal).wait();
    StopRenderThread();

    EXPECT_LE(mostQueued, 2);
    // The threaded log must equal the unthreaded one call for call.
    EXPECT_EQ(control->Log(), unthreaded);
    EXPECT_EQ(gRenderThreadID.load(), 0u);
    EXPECT_FALSE(RenderThreadExists());
}

TEST_F(RenderQueueTest, WithoutTheSettingOrTheSwitchEachPushRunsAndDeletesOnThePushingThread) {
    struct Case {
        const char* name;
        bool setting;
        bool threadSwitch;
    };
    for (const Case& c : {Case{"setting off", false, true}, Case{"switch off", true, false}}) {
        SCOPED_TRACE(c.name);
        app.multithreadedRendering = c.setting;
        // Turning off either the setting or the switch must force the unthreaded path.
        SetRenderThreadSwitch(c.threadSwitch);
        CommandJournal seen;
        DWORD pusherId = 0, ranOn = 0;
        bool deleted = false;
        // A separate pushing thread shows that the command runs on whichever thread pushed it, not
        // just on the test's own thread.
        std::thread pusher([&] {
            pusherId = GetCurrentThreadId();
            auto command = std::make_unique<NotedCommand>(seen, "a", true);
            NotedCommand* raw = command.get();
            // raw stays valid while the command runs, and its thread field records where it ran.
            raw->onRun = [&ranOn, raw] { ranOn = raw->thread; };
            raw->onDelete = [&deleted] { deleted = true; };
            PushRenderCommand(std::move(command));
            // Both checks come straight after the push, so the command has run and been deleted
            // before PushRenderCommand returns.
            EXPECT_EQ(seen.Entries(), (Journal{"run a"}));
            EXPECT_TRUE(deleted);
        });
        pusher.join();
        EXPECT_EQ(ranOn, pusherId);
        EXPECT_FALSE(RenderThreadExists());
        EXPECT_EQ(gRenderThreadID.load(), 0u);
    }
}

TEST_F(RenderQueueTest, AThirdFrameEndWaitsForTheRenderThreadWhileOtherCommandsGoStraightIn) {
    Door door;
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "gate", false, &door));
    // Once the render thread has reached the gate it stays in it, so everything pushed next stays
    // queued.
    door.AwaitArrival();
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "end1", true));
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "end2", true));
    // end1 and end2 fill the two frame-end places.
    ASSERT_EQ(QueuedFrameEnds(), 2);

    // Pushed from other threads because the third frame end blocks its pusher until a place opens.
    auto third = std::async(std::launch::async,
                            [&] { PushRenderCommand(std::make_unique<NotedCommand>(journal, "end3", true)); });
    auto plain = std::async(std::launch::async,
                            [&] { PushRenderCommand(std::make_unique<NotedCommand>(journal, "plain", false)); });
    // The plain command is queued at once; the gate keeps both frame ends in the queue, so the third
    // cannot have been queued.
    ASSERT_EQ(plain.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The queue holds end1, end2 and plain, because gate has already been taken out and is
    // running.
    EXPECT_EQ(QueuedCommandCount(), 3u);
    EXPECT_NE(third.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(QueuedFrameEnds(), 2);

    door.Open();
    third.wait();
    PushDrainMark(journal).wait();
    // plain comes before end3 because end3 entered the queue only after the render thread had
    // taken a frame end.
    EXPECT_EQ(journal.Entries(), (Journal{"run gate", "run end1", "run end2", "run plain", "run end3", "run mark"}));
}

// More commands than the queue first has room for, queued while the render thread is busy and after
// the queue's start has moved on: they run in the order they were pushed.
TEST_F(RenderQueueTest, ALongQueueRunsInPushOrder) {
    Door door;
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "gate", false, &door));
    door.AwaitArrival();
    Journal expected{"run gate"};
    for (int i = 0; i < 600; ++i) {
        const std::string name = "c" + std::to_string(i);
        PushRenderCommand(std::make_unique<NotedCommand>(journal, name, false));
        expected.push_back("run " + name);
    }
    // All 600 wait behind the gate, so none has run when the count is taken.
    EXPECT_EQ(QueuedCommandCount(), 600u);
    door.Open();
    PushDrainMark(journal).wait();
    expected.push_back("run mark");
    EXPECT_EQ(journal.Entries(), expected);
}

TEST_F(RenderQueueTest, AStopMidRunFinishesTheFrameInHandAndDeletesTheRestUnexecuted) {
    // Every reading of the thread clock lies a second after the last, so a stop check is due between
    // any two frames and the outcome does not depend on the machine's speed.
    auto ticks = std::make_shared<std::atomic<int>>(0);
    // The first service is the thread clock; the other two are left empty.
    SetThreadServices({[ticks] { return static_cast<double>(++*ticks); }, {}, {}});
    Door door;
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "gate", false, &door));
    door.AwaitArrival();
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "draw1", false));
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "end1", true));
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "draw2", false));
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "end2", true));

    std::thread stopper([] { StopRenderThread(); });
    while (!RenderStopRequested()) std::this_thread::yield();
    door.Open();
    stopper.join();

    // "drop" entries are commands that were deleted without running.
    EXPECT_EQ(journal.Entries(), (Journal{"run gate", "run draw1", "run end1", "drop draw2", "drop end2"}));
    EXPECT_EQ(QueuedFrameEnds(), 0);
    EXPECT_EQ(QueuedCommandCount(), 0u);
    EXPECT_FALSE(RenderThreadExists());
    // The stop request is cleared once the thread has ended, so a later push can start a new
    // thread.
    EXPECT_FALSE(RenderStopRequested());
}

TEST_F(RenderQueueTest, StopFreesTheFrameRecordOnlyWhenAThreadRanAndTheNextPushStartsANewThread) {
    // No render thread has run yet, so this stop must leave frameData alone, and the test frees
    // the record itself.
    TFrameRecord* record = NewFrameViewRecord(nullptr, 1);
    ei.frameData = record;
    StopRenderThread();
    EXPECT_EQ(ei.frameData, record);
    DeleteFrameViewRecord(record);

    auto first = std::make_unique<NotedCommand>(journal, "first", true);
    // Run on the render thread, this command allocates a record, which the stop below frees and
    // sets to null.
    first->onRun = [] { ei.frameData = NewFrameViewRecord(nullptr, 2); };
    PushRenderCommand(std::move(first));
    const DWORD firstThread = gRenderThreadID.load();
    PushDrainMark(journal).wait();
    StopRenderThread();
    EXPECT_EQ(ei.frameData, nullptr);

    // A push after the stop starts a fresh thread with a new id.
    PushDrainMark(journal).wait();
    EXPECT_TRUE(RenderThreadExists());
    EXPECT_NE(gRenderThreadID.load(), 0u);
    EXPECT_NE(gRenderThreadID.load(), firstThread);
}

TEST_F(RenderQueueTest, AStopAfterAnUnfinishedFrameStillEndsTheThread) {
    // The frame's end never comes: the render thread must not wait for it once a stop is asked.
    auto begun = std::make_shared<std::promise<void>>();
    auto command = std::make_unique<NotedCommand>(journal, "half", false);
    command->onRun = [begun] { begun->set_value(); };
    PushRenderCommand(std::move(command));
    // Waiting until half has run leaves the render thread mid-frame, with no frame end queued,
    // when the stop arrives.
    begun->get_future().wait();
    StopRenderThread();
    EXPECT_FALSE(RenderThreadExists());
    EXPECT_EQ(journal.Entries(), (Journal{"run half"}));
}

TEST_F(RenderQueueTest, WhenNoThreadCanBeMadeCommandsRunAtOnceAndNoLoadingThreadStarts) {
    // The third service creates threads, and making it throw causes every thread start to fail.
    SetThreadServices({{}, {}, [](std::function<void()>) -> std::thread {
                           throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                       }});
    // With no thread to hand it to, the command ran during the push.
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "a", true));
    EXPECT_EQ(journal.Entries(), (Journal{"run a"}));
    EXPECT_FALSE(RenderThreadExists());
    EXPECT_EQ(gRenderThreadID.load(), 0u);

    // The loading screen needs a thread as well; its start fails, no loading screen exists and
    // gui.trace is marked deleted.
    StartLoadingScreen("menuLoading.sc");
    EXPECT_FALSE(LoadingScreenExists());
    EXPECT_EQ(gRenderThreadID.load(), 0u);
    EXPECT_TRUE(gui.trace->deleted);
    // StopLoadingScreen still completes without a loading thread, and numPlayersInMissionLoading
    // reads 3 afterwards.
    StopLoadingScreen();
    EXPECT_EQ(game.numPlayersInMissionLoading, 3);
}

}  // namespace
}  // namespace skerrow::test
