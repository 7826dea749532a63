// The main loop and its frame. Everything here runs on the main thread; drawing reaches the thread that
// draws only through queued render commands, with pool copies of the frame's cameras.

#include <algorithm>
#include <array>
#include <memory>

#include "app/App.h"
#include "app/DeviceWindow.h"
#include "app/Multithreading.h"
#include "app/TimingRecord.h"
#include "core/Check.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "gui/GuiFrame.h"
#include "gui/GuiMenu.h"
#include "gui/GuiObject.h"
#include "input/KeyboardMouseInput.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "particles/ZelmParticleNode.h"
#include "platform/windows/WinUser.h"
#include "render/FrameRendering.h"
#include "render/PostProcess.h"
#include "render/RenderCommand.h"
#include "render/ShadowMaster.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "sound/ZelmSoundEngine.h"

namespace {

// The DirectInput code of F6, which shows the whole level from above while held.
constexpr int kOverviewKey = 0x40;
// Raw steps above this are clamped to it.
constexpr double kLongestStep = 0.04;
// Recent steps from this up are left out of the smoothing unless nothing is smaller.
constexpr double kSlowFrame = 0.1;
// The shortest step, as the single-precision value the game has always used.
constexpr double kShortestStep = static_cast<double>(1.0f / 60.0f);
// What the game timer jumps ahead by while the game time is below the advance-time target.
constexpr double kSkipAhead = static_cast<double>(1.0f / 3.0f);

// The shadow-fit factor by game camera distance; a distance in no row keeps the factor it had.
struct TShadowBand {
    float lower, upper, factor;
};
constexpr TShadowBand kShadowBands[] = {
    {0.0f, 1300.0f, 3.0f},
    {1500.0f, 2800.0f, 6.0f},
    {3000.0f, 100000.0f, 12.0f},
};

// Above this height the main camera sees far and needs no near detail.
constexpr float kHighCamera = 5000.0f;

void FollowShadowBand(float distance) {
    for (const TShadowBand& band : kShadowBands) {
        if (band.lower <= distance && distance <= band.upper) {
            ei.shadowScale = band.factor;
            return;
        }
    }
}

// A pool copy of `source` for the frame's cameras, named and given an evaluator of the kind when it has none.
template <class Evaluator>
CCamera* FrameCopy(CCameraPool& pool, const CCamera& source, const char* name) {
    CCamera* copy = pool.GetPoolCamera(source);
    source.Clone(copy);
    if (!copy->evaluator) copy->evaluator = std::make_unique<Evaluator>();
    copy->name = name;
    ei.cams.push_back(copy);
    return copy;
}

// The main camera's copy takes every node: it gets no evaluator.
CCamera* MainCopy(CCameraPool& pool, const CCamera& source) {
    CCamera* copy = pool.GetPoolCamera(source);
    source.Clone(copy);
    copy->name = "main";
    ei.cams.push_back(copy);
    return copy;
}

}  // namespace

void CApp::ResetFrameClocks() {
    realTimeClock.Reset(0.0);
    lastRealTime = 0.0;
    ei.gameTimer.Reset(ei.gameTime);
    ei.gameTimeDelta = 0.0;
}

void CApp::RunMainLoop() {
    ResetFrameClocks();
    for (;;) {
        MSG msg{};
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        // An inactive full-screen window runs no frame; waiting a little keeps the loop off a whole core.
        if (!fullScreenActive) {
            Sleep(1);
            continue;
        }
        RunFrame();
        // A script error that a destructor or a pass had to defer (a menu's "OnDestroy") ends the loop as
        // every other script error of the frame does.
        RethrowDeferredError();
    }
}

void CApp::RunFrame() {
    // 1. Pool cameras no frame took for more than 30 frames go.
    cameraPool.Age();

    CScopedTiming wholeFrame(Timing(ETiming::WholeFrame));
    // 2. Deferred deletes, the frame number, ei pointing at the engine, no cameras yet.
    if (engine)
        engine->BeginFrame();
    else
        ei.cams.clear();

    // 3. The loop's real time.
    const double realNow = realTimeClock.GetTime();
    realTimeDelta = static_cast<float>(realNow - lastRealTime);
    lastRealTime = realNow;
    scriptCallCount = 0;
    scriptCallTime = 0.0;

    IGameWorld* game = GameWorld();

    // 4.
    {
        CScopedTiming timing(Timing(ETiming::Controller));
        UpdateControllers();
    }

    std::unique_ptr<CCameraParalell> overview;
    D3DXVECTOR3 listener(0, 0, 0);
    {
        CScopedTiming timing(Timing(ETiming::FrameInit));
        // 5.
        UpdateFrameInput();

        // 6.
        StepTime();
        const double realTime = ei.realTimer.GetTime();
        ei.realTimeDelta = realTime - ei.realTime;
        ei.realTime = realTime;
        if (game) game->SetTime(static_cast<float>(ei.gameTime));
        if (appScript) {
            appScript->SetGlobalFloat("time", static_cast<float>(ei.gameTime));
            appScript->SetGlobalFloat("timeDelta", static_cast<float>(ei.gameTimeDelta));
            appScript->SetGlobalFloat("realTimeDelta", realTimeDelta);
        }

        // 7. The main camera: the level from above while F6 is held, else the game's camera.
        if (gKeyboardMouseInput.IsKeyPressed(kOverviewKey)) {
            overview = std::make_unique<CCameraParalell>();
            overview->eye = D3DXVECTOR3(0, 0, 10000);
            overview->target = D3DXVECTOR3(0, 0, 0);
            overview->upVector = D3DXVECTOR3(0, 1, 0);
            overview->SetClipPlanes(1000.0f, 20000.0f);
            overview->parallelHalfWidth = game ? game->GetLevelWidth() * 0.5f : 5000.0f;
            overview->parallelHalfHeight = game ? game->GetLevelHeight() * 0.5f : 5000.0f;
            overview->UpdateAll();
            ei.mainCamera = overview.get();
            listener = D3DXVECTOR3(0, 0, 100);
        } else if (game) {
            game->UpdateCamera();
            const TGameCameraView view = game->GetCameraView();
            listener = view.position;
            FollowShadowBand(view.distance);
            if (ei.mainCamera) {
                if (ei.mainCamera->GetPosition().z > kHighCamera)
                    ei.mainCamera->SetClipPlanes(200.0f, 100000.0f);
                else
                    ei.mainCamera->SetClipPlanes(50.0f, 20000.0f);
            }
        }
        if (ei.mainCamera) {
            ei.mainCamera->Update();
            MainCopy(cameraPool, *ei.mainCamera);
        }
    }

    // 8. Sound follows the main camera.
    ZelmSoundEngine& sound = TheSoundEngine();
    if (ei.mainCamera) sound.SetListenerFrame(listener, ei.mainCamera->GetForward(), ei.mainCamera->GetUp());
    {
        CScopedTiming timing(Timing(ETiming::SoundUpdate));
        sound.Update();
        sound.ClearStartedCueNames();
    }

    // 9.
    if (GarbageCollectorThreadExists()) WaitGarbageCollection();

    // 10 and 11.
    {
        CScopedTiming timing(Timing(ETiming::Tick));
        if (appScript) ossel::CallScriptFunction(appScript.get(), "AppTick", ossel::NoArgs, true);
        game = GameWorld();
        if (paused == 0 && game) {
            const std::int32_t loaded = game->Tick(static_cast<float>(ei.gameTimeDelta));
            if (LoadingScreenExists()) {
                StopLoadingScreen();
                if (IGameWorld* now = GameWorld()) now->ClearLoadingScreenFlag();
            }
            if (!skipRendering && loaded == 1) skipRendering = true;
        }
        UpdateGuiMenus();
    }

    // 12. The collection runs at once while there is no collector thread.
    {
        CScopedTiming timing(Timing(ETiming::GarbageCollection));
        KickGarbageCollection();
    }

    // 13.
    {
        CScopedTiming timing(Timing(ETiming::Physics));
        game = GameWorld();
        if (paused == 0 && game) game->StepPhysics(static_cast<float>(ei.gameTimeDelta));
    }

    // 14. The start-up loading screen ends with the first frame that gets here.
    if (LoadingScreenExists()) {
        StopLoadingScreen();
        if (IGameWorld* now = GameWorld()) now->ClearLoadingScreenFlag();
    }

    // 15.
    FollowEditorWithRenderThread();
    {
        CScopedTiming timing(Timing(ETiming::Render));
        if (engine && !ei.cams.empty() && !skipRendering) {
            QueueFrame(overview != nullptr);
        } else if (!ei.cams.empty()) {
            // Nothing draws this frame: the main copy's reference comes back at once.
            ei.cams.front()->ReleasePoolRef();
            for (CCamera* camera : ei.cams)
                (SOFT_CHECK_SITE(REPORT_TRIVIAL, camera->GetPoolRefs() == 0, "cam->GetPoolRefs()==0", "app")
                 << "frame camera still referenced")
                    .Verify();
        }
        ei.cams.clear();
    }

    // 16.
    WaitForGpu();

    // 17. The overview camera lives for its frame only.
    if (overview && ei.mainCamera == overview.get()) ei.mainCamera = nullptr;
}

void CApp::StepTime() {
    IGameWorld* game = GameWorld();
    skipRendering = game != nullptr && game->GetTime() < advanceTimeTarget;
    if (paused != 0) {
        // UnPause resets the game timer.
        ei.gameTimeDelta = 0.0;
        return;
    }
    const double start = ei.gameTime;
    if (skipRendering) ei.gameTimer.Reset(start + kSkipAhead);

    double raw = ei.gameTimer.GetTime() - start;
    if (raw < 0.0) raw = 0.0;
    if (raw > kLongestStep) {
        raw = kLongestStep;
        ei.gameTimer.Reset(start + kLongestStep);
    }

    std::copy_backward(stepHistory.begin(), stepHistory.end() - 1, stepHistory.end());
    stepHistory[0] = raw;

    // The mean of the non-zero steps below kSlowFrame, from the smallest up and never the largest: one
    // slow frame does not drag the step along. With nothing below kSlowFrame, the smallest.
    std::array<double, kStepHistory> sorted{};
    std::size_t n = 0;
    for (double value : stepHistory)
        if (value != 0.0) sorted[n++] = value;
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
    double smoothed = 0.0;
    if (n == 1) {
        smoothed = sorted[0];
    } else if (n > 1) {
        double sum = 0.0;
        std::size_t count = 0;
        for (std::size_t i = 0; i + 1 < n && sorted[i] < kSlowFrame; ++i) {
            sum += sorted[i];
            ++count;
        }
        smoothed = count > 0 ? sum / static_cast<double>(count) : sorted[0];
    }

    const double step = std::max(smoothed, kShortestStep);
    if (step > raw) Sleep(static_cast<DWORD>((step - raw) * 1000.0));

    double gameStep = step;
    // Any speed but exactly 1 scales the step, above 1 as well as below.
    if (speed != 1.0f) gameStep *= static_cast<double>(speed);
    ei.gameTimeDelta = gameStep;
    ei.gameTime = start + gameStep;
    ei.gameTimer.Reset(ei.gameTime);
}

void CApp::QueueFrame(bool overviewCamera) {
    IGameWorld* game = GameWorld();
    PushRenderCommand(std::make_unique<CSetTimeCommand>(ei.gameTime, ei.gameTimeDelta));
    PushRenderCommand(std::make_unique<CBeginSceneCommand>());
    if (game) game->UpdateSunLight();
    {
        CScopedTiming timing(Timing(ETiming::UpdateScene));
        engine->UpdateNode(nullptr, false, false);
    }

    CCamera* mainCopy = ei.cams.front();
    CCamera* shadowCopy = nullptr;
    if (auto* master = dynamic_cast<CShadowMaster*>(ei.shadowMaster)) {
        const D3DXVECTOR3 focus = game ? game->GetCameraView().target : D3DXVECTOR3(0, 0, 0);
        if (CCamera* shadow = master->FitShadowCamera(ei.mainCamera, focus.x, focus.y, 0.0f))
            shadowCopy = FrameCopy<CShadowEvaluator>(cameraPool, *shadow, "shadows");
    }
    CCamera* reflectionCopy = nullptr;
    UpdateReflectionCamera(ei.mainCamera);
    if (reflectionCamera)
        reflectionCopy = FrameCopy<CReflectionEvaluator>(cameraPool, *reflectionCamera, "reflections");

    {
        CScopedTiming timing(Timing(ETiming::PreprocessScene));
        engine->PreprocessScene();
    }

    auto particles = std::make_unique<CParticleFrameRenderCommand>();
    particles->view = mainCopy->view;
    particles->projection = mainCopy->projection;
    PushRenderCommand(std::move(particles));

    auto frame = std::make_unique<CFrameRenderingData>();
    frame->Fill(mainCopy, shadowCopy, reflectionCopy, overviewCamera);
    PushRenderCommand(std::move(frame));

    if (!hudLess && game) game->PreRender();
    QueuePostProcess();

    PushRenderCommand(std::make_unique<CStartEventRenderCommand>("guiRendering"));
    RenderGuiMenus();
    PushRenderCommand(std::make_unique<CEndEventRenderCommand>());

    // The cursor shows while a player plays with the keyboard and mouse, or nobody uses a controller.
    auto isKeyboard = [this](std::int32_t index) {
        const CGameInput* input = GetGameInput(index);
        return input != nullptr && input->type == GAMEINPUT_KEYBOARD;
    };
    bool showCursor = false;
    if (game && isKeyboard(primaryPlayerInput)) {
        showCursor = true;
    } else if (game && game->GetPlayerCount() == 2 && isKeyboard(secondaryPlayerInput)) {
        showCursor = true;
    } else {
        showCursor = !UsingController();
    }
    if (showCursor) CGuiObject::DrawMouseCursor(mouseCursor.get(), cursorX, cursorY);

    if (safe) {
        const float w = static_cast<float>(ei.screenWidth);
        const float h = static_cast<float>(ei.screenHeight);
        PushRenderCommand(
            std::make_unique<C2DWireframeRectRenderCommand>(0.075f * w, 0.075f * h, 0.85f * w, 0.85f * h));
        PushRenderCommand(std::make_unique<C2DWireframeRectRenderCommand>(0.05f * w, 0.05f * h, 0.9f * w, 0.9f * h));
    }

    PushRenderCommand(std::make_unique<CEndSceneCommand>());
    PushRenderCommand(std::make_unique<CPresentRenderCommand>());
}

void CApp::UpdateReflectionCamera(CCamera* mainCamera) {
    if (!engine || !engine->reflectionTarget) return;
    if (ei.reflectionsOff != 0) {
        reflectionCamera.reset();
        return;
    }
    if (!reflectionCamera) reflectionCamera = std::make_unique<CCameraDescent>();
    SyncFromCamera(mainCamera, reflectionCamera.get());
    if (mainCamera) reflectionCamera->SetFocalDistance(mainCamera->focalDistance * 0.9f);
    reflectionCamera->Update();
    reflectionCamera->BuildRectFrustum(1, 1, -1, -1);
}

void CApp::WaitForGpu() {
    // Scripts write numQuerries; the ring has ten slots.
    const std::int32_t ringSize = std::clamp(numQuerries, 0, EngInterface::kQueryRingSize);
    if (ringSize == 0 || ei.pd3dDevice == nullptr) return;
    std::int32_t current = ei.currentQuery;
    if (current < 0 || current >= ringSize) current = 0;

    ei.queries[current].Reset();
    IDirect3DQuery9* made = nullptr;
    if (SUCCEEDED(ei.pd3dDevice->CreateQuery(D3DQUERYTYPE_EVENT, &made)))
        ei.queries[current] = ComPtr<IDirect3DQuery9>::Adopt(made);

    const std::int32_t next = (current + 1) % ringSize;
    if (ComPtr<IDirect3DQuery9>& waiting = ei.queries[next]; waiting) {
        waiting->Issue(D3DISSUE_END);
        while (waiting->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) Sleep(5);
        waiting.Reset();
    }
    ei.currentQuery = next;
}
