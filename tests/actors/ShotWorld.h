#pragma once

// The world of the weapon, projectile and beam suites: the actor world with a game script that records
// the fire and hit events that fall back to it, class scripts for a gun, a turret and shells, and the
// program's sound engine, whose started cue names the tests read.

#include <string>

#include "ActorWorld.h"
#include "actors/GameObjects.h"
#include "ossel/HostCalls.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"

namespace shottest {

inline const char* kShotGameScript =
    "int WeaponFire(CWeapon w, float a) { seen = seen + \"WeaponFire;\"; number = a; return 3; }\n"
    "void HitGame(CProjectile p, CActor a) { seen = seen + \"HitGame:\" + a.name + \";\"; }\n"
    "void ClearSeen() { seen = \"\"; }\n";

class ShotWorld : public actortest::ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        TheSoundEngine().ClearStartedCueNames();
    }
    void TearDown() override {
        ei.gameTimeDelta = 0.0;
        TheSoundEngine().ClearStartedCueNames();
        ActorWorld::TearDown();
    }
    std::string GameScriptSource() const override { return std::string(actortest::kActorGameScript) + kShotGameScript; }

    // A weapon class whose script counts "Fire" calls in `inits` and keeps the angle in `number`.
    void AddGunClass(const std::string& gameClass, const std::string& extra = "") {
        AddClassScript("_" + gameClass + ".sc",
                       "string GetCPPClassName() { return \"CWeapon\"; }\n"
                       "string GetGameClassName() { return \"" +
                           gameClass + "\"; }\nCWeapon this;\n" + extra);
    }

    void ClearSeen() { ossel::CallScriptFunction(gameScript, "ClearSeen", ossel::NoArgs, true); }

    // Whether the cue was started since the last clear.
    static bool CueStarted(const std::string& cue) {
        for (const std::string& name : TheSoundEngine().StartedCueNames())
            if (name == cue) return true;
        return false;
    }
};

}  // namespace shottest
