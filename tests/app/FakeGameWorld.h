#pragma once

// A game world for application tests: every member of IGameWorld answers from a field the test sets and
// counts what the frame asked of it. Tests that care about a few members derive and override those.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

namespace skerrow::test {

class FakeGameWorld : public IGameWorld {
public:
    void SetNumPlayersInMissionLoading(std::int32_t count) override { numPlayersInMissionLoading = count; }
    ossel::CScript* GetGameScript() override { return gameScript; }
    ossel::CScript* GetMissionScript() override { return missionScript; }
    void CopySceneSettings() override { ++sceneSettingsCopies; }
    IProfilePlayer* GetProfilePlayer(std::int32_t) override { return profilePlayer; }
    // No game-object classes here: the arrays and ships are the game's.
    ossel::CObjectInterface* CreateActorArray() override { return nullptr; }
    ossel::CObjectInterface* CreateLNOArray() override { return nullptr; }
    ossel::CObjectInterface* CreatePlayerShip() override { return nullptr; }
    void ReleaseActorArray(ossel::CObjectInterface*) override {}
    void ReleaseLNOArray(ossel::CObjectInterface*) override {}

    std::int32_t Tick(float step) override {
        ticks.push_back(step);
        return tickResult;
    }
    void StepPhysics(float step) override { physicsSteps.push_back(step); }
    // The camera the test placed becomes the main camera.
    void UpdateCamera() override {
        ++cameraUpdates;
        if (camera) camera->Update();
        ei.mainCamera = camera.get();
    }
    void UpdateSunLight() override { ++sunLightUpdates; }
    void PreRender() override { ++preRenders; }
    TGameCameraView GetCameraView() override { return view; }
    float GetLevelWidth() override { return levelWidth; }
    float GetLevelHeight() override { return levelHeight; }
    float GetTime() override { return time; }
    void SetTime(float seconds) override { time = seconds; }
    bool IsPauseLocked() override { return menuOnlyMission; }
    std::int32_t GetPlayerCount() override { return playerCount; }
    void ClearLoadingScreenFlag() override { ++loadingScreenFlagClears; }

    ossel::CScript* gameScript = nullptr;
    ossel::CScript* missionScript = nullptr;
    IProfilePlayer* profilePlayer = nullptr;
    std::int32_t numPlayersInMissionLoading = 3;
    int sceneSettingsCopies = 0;
    std::vector<float> ticks;
    std::int32_t tickResult = 0;
    std::vector<float> physicsSteps;
    int cameraUpdates = 0;
    int sunLightUpdates = 0;
    int preRenders = 0;
    int loadingScreenFlagClears = 0;
    std::unique_ptr<CCamera> camera;
    TGameCameraView view;
    float levelWidth = 10000.0f;
    float levelHeight = 8000.0f;
    float time = 0.0f;
    bool menuOnlyMission = false;
    std::int32_t playerCount = 1;
};

}  // namespace skerrow::test
