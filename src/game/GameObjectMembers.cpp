// The script members of the game object's own state: its properties, the team matrix, the actor lists and
// players, and the small queries on them.

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "actors/Player.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "ossel/Exceptions.h"
#include "ossel/InterfaceDefinition.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

using ossel::CVirtualMachine;
using ossel::interface_property;

namespace {

// One of the game's screen vectors: reading gives the game's own vector; assigning copies the components
// into it (a null assignment changes nothing), so the game never ends up writing a vector a script owns.
class CGameVectorProperty : public interface_property {
public:
    // The property is registered with the CVector script type, so scripts see it as a vector
    // object.
    CGameVectorProperty(const char* name, CVector* CGame::*field)
        : interface_property(name, ossel::CClassStatics<CVector>::type), field_(field) {}

    // No copy is made: the slot points at the game's own CVector, so a script that keeps it sees
    // every later change the game makes.
    intptr_t Get(CVirtualMachine*, ossel::CObjectInterface* object) const override {
        return ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(Owner(object)->*field_));
    }
    // Any value that is not a CVector, including an object of another class, is dropped by the
    // dynamic_cast. The components are copied into the existing vector, so the game's pointer
    // never changes.
    void Set(ossel::CObjectInterface* object, intptr_t value) const override {
        if (auto* given = dynamic_cast<CVector*>(ossel::SlotToPtr<ossel::CObjectInterface>(value)))
            *(Owner(object)->*field_) = *given;
    }

private:
    // If the property is read or written on an object that is not a CGame, this throws a script
    // runtime error instead of casting blindly.
    static CGame* Owner(ossel::CObjectInterface* object) {
        auto* game = dynamic_cast<CGame*>(object);
        if (!game) throw ossel::CScriptRuntimeError("property of CGame used on another object", "");
        return game;
    }
    // Each instance serves one of the game's CVector* fields through this member pointer; for
    // example, &CGame::screenCenter for "screenCenter".
    CVector* CGame::*field_;
};

// The entry of a list at the index, null outside the list.
template <class T, class List>
T* At(const List& list, std::int32_t index) {
    // The negative test comes before the size_t cast, so -1 is rejected instead of wrapping to a
    // huge index. A list of 3 accepts 0 to 2, and both -1 and 3 give null.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    // This static_cast is unchecked, so T must match what the list holds. The projectile getters
    // therefore ask for CActor and test the type themselves.
    return static_cast<T*>(list[static_cast<std::size_t>(index)]);
}

template <class List>
std::int32_t CountOf(const List& list) {
    // The size is narrowed to int32 for the script interface.
    return static_cast<std::int32_t>(list.size());
}

// These free functions take the game as their first argument so they can be bound as script
// methods of CGame, as DefineGameObjectMembers does.
std::int32_t GetNumActors(CGame* g) { return CountOf(g->allActors); }
CActor* ActorAt(CGame* g, std::int32_t i) { return At<CActor>(g->allActors, i); }
std::int32_t GetNeutralActorsNum(CGame* g) { return CountOf(g->neutralActors); }
std::int32_t GetAllyActorsNum(CGame* g) { return CountOf(g->allyActors); }
std::int32_t GetEnemyActorsNum(CGame* g) { return CountOf(g->enemyActors); }
std::int32_t GetAllyProjectilesNum(CGame* g) { return CountOf(g->allyProjectiles); }
std::int32_t GetEnemyProjectilesNum(CGame* g) { return CountOf(g->enemyProjectiles); }
CActor* GetNeutralActor(CGame* g, std::int32_t i) { return At<CActor>(g->neutralActors, i); }
CActor* GetAllyActor(CGame* g, std::int32_t i) { return At<CActor>(g->allyActors, i); }
CActor* GetEnemyActor(CGame* g, std::int32_t i) { return At<CActor>(g->enemyActors, i); }
CProjectile* GetAllyProjectile(CGame* g, std::int32_t i) {
    // The dynamic_cast gives null for an entry that is not a CProjectile, as well as for an index
    // out of range.
    return dynamic_cast<CProjectile*>(At<CActor>(g->allyProjectiles, i));
}
CProjectile* GetEnemyProjectile(CGame* g, std::int32_t i) {
    return dynamic_cast<CProjectile*>(At<CActor>(g->enemyProjectiles, i));
}
// The count is returned as stored and is not clamped to kMaxPlayers.
std::int32_t GetNumPlayers(CGame* g) { return g->numPlayers; }
std::int32_t GetTeamRelation(CGame* g, std::int32_t a, std::int32_t b) { return g->TeamRelation(a, b); }
// The name is lowercased before the lookup, so "Ship" and "ship" look up the same key.
bool IsValidActorClassName(CGame* g, std::string name) { return g->actorRegistry.count(ToLowerCopy(name)) != 0; }
bool ShowAI(CGame* g) {
    // This flips the flag on every call rather than reading it. Starting from false, the first
    // call returns true and the second returns false.
    g->showAI = !g->showAI;
    return g->showAI;
}

// The point projected with the main camera: x and y in -1..1, z in 0..1.
void GetScreenPosition(CGame*, CVector* out, CVector* point) {
    // If there is no main camera, or either vector is null, out is left unchanged.
    if (!ei.mainCamera || !out || !point) return;
    D3DXVECTOR3 projected;
    // The point goes through the camera's view-projection matrix and the result is divided by w,
    // which gives the ranges stated above.
    D3DXVec3TransformCoord(&projected, point, &ei.mainCamera->viewProj);
    out->x = projected.x;
    out->y = projected.y;
    out->z = projected.z;
}

}  // namespace

// Each entry binds a script name to a field or function. The last string is the member's
// description for scripts and may be empty.
void DefineGameObjectMembers(ossel::CInterfaceDefinition<CGame>& def) {
    // Properties.
    def.Property("time", &CGame::time, "Herny cas v sekundach.");
    def.Property("odeCFM", &CGame::odeCFM, "");
    def.Property("odeERP", &CGame::odeERP, "");
    def.Property("odeMaxVel", &CGame::odeMaxVel, "");
    def.Property("stormPower", &CGame::stormPower, "Sila burky, hojdanie lodi.");
    def.Property("rainCount", &CGame::rainCount, "Kvapky dazda na jednu aktualizaciu vln.");
    def.Property("particlesEnabled", &CGame::particlesEnabled, "Ci sa vytvaraju casticove efekty.");
    def.Property("desaturation", &CGame::desaturation, "");
    def.Property("desaturationDuringMenu", &CGame::desaturationDuringMenu, "");
    def.Property("noise", &CGame::noise, "");
    def.Property("postProcessColorR", &CGame::postProcessColorR, "");
    def.Property("postProcessColorG", &CGame::postProcessColorG, "");
    def.Property("postProcessColorB", &CGame::postProcessColorB, "");
    def.Property("rotatedCameraOffset", &CGame::rotatedCameraOffset, "");
    def.Property("rotatedCameraOffsetType", &CGame::rotatedCameraOffsetType, "");
    def.Property("cameraRotationSpeed", &CGame::cameraRotationSpeed, "");
    // The three screen vectors go through AddProperty with CGameVectorProperty instead of
    // Property, so that script assignment copies components instead of replacing the pointer.
    def.AddProperty(new CGameVectorProperty("screenCornerBottomRight", &CGame::screenCornerBottomRight),
                    "Bod sveta pod pravym dolnym rohom obrazovky.");
    def.AddProperty(new CGameVectorProperty("screenCornerTopRight", &CGame::screenCornerTopRight),
                    "Bod sveta pod pravym hornym rohom obrazovky.");
    def.AddProperty(new CGameVectorProperty("screenCenter", &CGame::screenCenter), "Bod sveta pod stredom obrazovky.");
    def.Property("projectilePrediction", &CGame::projectilePrediction, "0 bez predikcie mierenia, 1 plna.");
    def.Property("missionMessage", &CGame::missionMessage, "");
    def.Property("missionLoaded", &CGame::missionLoaded, "");
    def.Property("navPointFileName", &CGame::navPointFileName, "");
    def.Property("numPlayersInMission_Loading", &CGame::numPlayersInMission_Loading, "");
    def.Property("skippingCutscene", &CGame::skippingCutscene, "");
    def.Property("showGrid", &CGame::showGrid, "");
    def.Property("showActorBounds", &CGame::showActorBounds, "");
    // Objects.
    def.Method("IsValidActorClassName", &IsValidActorClassName, "Ci existuje herna trieda aktora.");
    // Lists of actors and players.
    def.Method("GetNumActors", &GetNumActors, "Pocet aktorov.");
    def.Method("Actor", &ActorAt, "Aktor podla indexu.");
    def.Method("GetNeutralActorsNum", &GetNeutralActorsNum, "");
    def.Method("GetAllyActorsNum", &GetAllyActorsNum, "");
    def.Method("GetEnemyActorsNum", &GetEnemyActorsNum, "");
    def.Method("GetAllyProjectilesNum", &GetAllyProjectilesNum, "");
    def.Method("GetEnemyProjectilesNum", &GetEnemyProjectilesNum, "");
    def.Method("GetNeutralActor", &GetNeutralActor, "");
    def.Method("GetAllyActor", &GetAllyActor, "");
    def.Method("GetEnemyActor", &GetEnemyActor, "");
    def.Method("GetAllyProjectile", &GetAllyProjectile, "");
    def.Method("GetEnemyProjectile", &GetEnemyProjectile, "");
    def.Method("GetNumPlayers", &GetNumPlayers, "Pocet hracov.");
    // GetPlayer, AddShip and CreateBasicTestPlayerSetup are bound straight to CGame members, while
    // the list getters above go through the free functions.
    def.Method("GetPlayer", &CGame::GetPlayer, "Hrac v slote 0 az 3, alebo NULL.");
    def.Method("AddShip", &CGame::AddShip, "Nova lod pre hraca: 0 flipper, 1 default, 2 juggernaut.");
    def.Method("CreateBasicTestPlayerSetup", &CGame::CreateBasicTestPlayerSetup, "Testovacia vybava prveho hraca.");
    // Teams.
    def.Method("GetTeamRelation", &GetTeamRelation, "Vztah timu a k timu b.");
    // Queries.
    def.Method("GetScreenPosition", &GetScreenPosition, "Bod premietnuty hlavnou kamerou.");
    // Each script call of ShowAI toggles the flag, so calling it twice restores the previous
    // state.
    def.Method("ShowAI", &ShowAI, "");
    def.Method("ForgetScript", &CGame::ForgetScript,
               "Zabudne skompilovany skript triedy; dalsie pouzitie ho skompiluje znova.");
    // Stains.
    def.Method("LockStainHeight", &CGame::LockStainHeight, "Vyska pre flaku oleja alebo kyseliny.");
    def.Method("UnlockStainHeight", &CGame::UnlockStainHeight, "Uvolni vysku flaky.");
}
