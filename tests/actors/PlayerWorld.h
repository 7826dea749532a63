#pragma once

// The world of the player suites: the actor world with a player class ("hero"), weapon classes, item
// classes and upgrade modifiers, and player scripts written as files that a script change loads.

#include <regex>
#include <string>
#include <vector>

#include "ActorWorld.h"
#include "actors/GameObjects.h"
#include "actors/Inventory.h"
#include "actors/Player.h"
#include "ossel/HostCalls.h"

namespace playertest {

inline const char* kPlayerGameScript =
    "CGame game;\n"
    "int ticks = 0;\n"
    "void ProjectileHit(CActor a, CProjectile p) { seen = seen + \"game:hit;\"; }\n"
    "void TakeDamage(CActor a, float f) { seen = seen + \"game:damage;\"; }\n"
    "void ActorDestroyed(CActor a) { seen = seen + \"game:destroyed;\"; }\n"
    "void ClearSeen() { seen = \"\"; }\n";

// The class script of the player, with the body added.
inline std::string HeroScript(const std::string& body, const std::string& heroClass = "hero") {
    return "string GetCPPClassName() { return \"CPlayer\"; }\n"
           "string GetGameClassName() { return \"" +
           heroClass + "\"; }\nCPlayer this;\n" + body;
}

class PlayerWorld : public actortest::ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        AddWorldClasses();
    }

    // The weapon, upgrade and item classes, offered to the current game.
    void AddWorldClasses() {
        gameScript->SetGlobalObject("game", game.get());
        for (const char* gun : {"gun", "cannon", "mortar", "mine", "torpedo", "torpedoBig"})
            AddClassScript(std::string("_") + gun + ".sc",
                           std::string("string GetCPPClassName() { return \"CWeapon\"; }\n"
                                       "string GetGameClassName() { return \"") +
                               gun + "\"; }\nvoid OnSet() { inits = inits + 1; }\n");
        for (const char* upgrade : {"armor", "engine"})
            AddClassScript(std::string("_") + upgrade + ".sc",
                           std::string("string GetCPPClassName() { return \"CModifier\"; }\n"
                                       "string GetGameClassName() { return \"") +
                               upgrade + "\"; }\n");
        AddItemClass("ItemWGatlingLight", 1, "gun");
        AddItemClass("ItemWCannon", 1, "cannon");
        AddItemClass("ItemWMortar", 3, "mortar");
        AddItemClass("ItemUArmor", 4, "armor");
        AddItemClass("ItemUEngine", 4, "engine");
        AddItemClass("ItemOdd", 7, "gun");
        // The controller of the player scripts, which notes the events the player sends it.
        AddClassScript("_pilot.sc",
                       "string GetCPPClassName() { return \"CController\"; }\n"
                       "string GetGameClassName() { return \"pilot\"; }\n"
                       "void EnableController() { seen = seen + \"pilot:on;\"; }\n"
                       "void DisableController() { seen = seen + \"pilot:off;\"; }\n"
                       "void EnableBoost() { seen = seen + \"pilot:enable;\"; }\n"
                       "void DisableBoost() { seen = seen + \"pilot:disable;\"; }\n"
                       "void ProjectileHit(CProjectile p) { seen = seen + \"pilot:hit;\"; }\n"
                       "void TurnOffBoost() { seen = seen + \"boostOff;\"; }\n"
                       "void SetActiveSquadType(string t) { seen = seen + \"squad:\" + t + \";\"; }\n");
    }
    std::string GameScriptSource() const override {
        return std::string(actortest::kActorGameScript) + kPlayerGameScript;
    }

    void AddItemClass(const std::string& itemClass, int type, const std::string& equipName) {
        AddClassScript(
            "_" + itemClass + ".sc",
            "string GetCPPClassName() { return \"CInventoryItem\"; }\n"
            "string GetGameClassName() { return \"" +
                itemClass + "\"; }\nCInventoryItem this;\nvoid Init() { this.type = " + std::to_string(type) +
                "; this.equipName = \"" + equipName + "\"; this.itemNameID = \"name_" + itemClass + "\"; }\n");
    }

    // A player of a new class ("hero0", "hero1", ...) with the body in its first script, listed in the game.
    CPlayer* MakePlayer(const std::string& body = "") {
        const std::string heroClass = "hero" + std::to_string(heroes_++);
        AddClassScript("_" + heroClass + ".sc", HeroScript(body, heroClass));
        CPlayer* player = AsPlayer(game->CreateActor(heroClass));
        EXPECT_NE(player, nullptr);
        return player;
    }

    // A script file that a script change finds.
    void WriteScript(const std::string& fileName, const std::string& source) {
        gameDir.Write("game/" + fileName, source);
        loader.RescanDirectory((gameDir.Path() / "game").string(), true);
    }

    void ClearSeen() { ossel::CallScriptFunction(gameScript, "ClearSeen", ossel::NoArgs, true); }
    // What the game's `seen` gained since the last clear.
    std::string Seen() {
        std::string text = GameString("seen");
        ClearSeen();
        return text;
    }

private:
    int heroes_ = 0;
};

// The names of a class's script properties ("prop") or methods ("method") in their registration order,
// read from its documentation.
inline std::vector<std::string> MemberNames(const std::string& documentation, const std::string& tag) {
    std::vector<std::string> names;
    const std::regex member("<" + tag + " name=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(documentation.begin(), documentation.end(), member);
         it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

// The members of the list in order, keeping only those in `kind`.
inline std::vector<std::string> OnlyThose(const std::vector<std::string>& all, const std::vector<std::string>& kind) {
    std::vector<std::string> kept;
    for (const std::string& name : all)
        for (const std::string& k : kind)
            if (k == name) {
                kept.push_back(name);
                break;
            }
    return kept;
}

}  // namespace playertest
