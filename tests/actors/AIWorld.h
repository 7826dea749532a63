#pragma once

// The world of the AI suites: the shot world with a grid, teams 1 and 2 hostile and 1 and 3 allied, an int
// "fireTarget" in the game script, and helpers for ships, targets, modules and shells.

#include <string>

#include "ShotWorld.h"
#include "actors/AIController.h"
#include "core/Random.h"

namespace aitest {

class AIWorld : public shottest::ShotWorld {
protected:
    void SetUp() override {
        ShotWorld::SetUp();
        game->SetLevelSize(10000, 10000);
        game->SetTeamRelation(1, 2, -1);
        game->SetTeamRelation(1, 3, 1);
        savedRandom = gRandom;
    }
    void TearDown() override {
        gRandom = savedRandom;
        ShotWorld::TearDown();
    }
    std::string GameScriptSource() const override { return ShotWorld::GameScriptSource() + "int fireTarget = 7;\n"; }

    // An actor of the game at (x, y), filed in the grid, in the team and the height layer 1.
    CActor* Place(const char* actorName, float x, float y, std::int32_t team = 2) {
        CActor* actor = NewActor();
        actor->name = actorName;
        actor->teamID = team;
        actor->heightLayer = 1;
        game->AddActor(actor);
        actor->SetPosition(x, y);
        game->RefileMovedObjects();
        return actor;
    }
    // A ship of team 1 at (x, y) steered by a fixed AI controller; with a gun of range 1000 in layer 1.
    CAIControllerFixed* Ship(float x, float y, bool armed = true) {
        ship = Place("hunter", x, y, 1);
        auto* ai = new CAIControllerFixed("");
        ship->SetController(ai);
        if (armed) {
            AddGunClass("gun");
            ship->SetWeapon("gun");
            EXPECT_NE(ship->weapon, nullptr);
            if (ship->weapon) ship->weapon->heightLayer = 1;
        }
        return ai;
    }
    // A script module class; `body` gives its functions.
    CAIModule* ScriptModule(const std::string& gameClass, const std::string& body) {
        AddClassScript("_" + gameClass + ".sc",
                       "string GetCPPClassName() { return \"CAIModule\"; }\n"
                       "string GetGameClassName() { return \"" +
                           gameClass + "\"; }\n" + body);
        CAIModule* module = game->CreateAIModule(gameClass);
        EXPECT_NE(module, nullptr);
        return module;
    }
    // A shell fired by the shooter.
    CProjectile* ShellOf(CActor* shooter) {
        auto* shell = new CProjectile("");
        Hold(shell);
        shell->SetOwner(shooter);
        return shell;
    }
    static std::string TargetName(CAIController* ai) {
        return ai->aiTarget && ai->aiTarget->GetTarget() ? ai->aiTarget->GetTarget()->name : std::string("-");
    }

    CActor* ship = nullptr;
    CRandom savedRandom;
};

}  // namespace aitest
