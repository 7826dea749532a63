// The game object's script interface: its whole member table in one routine, and the small adapters that
// bind members to the game's state.

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "actors/Island.h"
#include "actors/Player.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "game/GameScriptClasses.h"
#include "game/ScriptRand.h"
#include "ossel/Exceptions.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/ValueArrays.h"
#include "render/Water.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "text/StringWrap.h"
#include "game/JoiningMembers.h"

using ossel::CVirtualMachine;
using ossel::interface_property;

namespace {

// One of the game's screen vectors: reading gives the game's own vector; assigning copies the components
// into it (a null assignment changes nothing), so the game never ends up writing a vector a script owns.
class CGameVectorProperty : public interface_property {
public:
    // The field is a pointer-to-member to a CVector pointer held by CGame, so one class serves
    // every screen vector of the game.
    CGameVectorProperty(const char* name, CVector* CGame::*field)
        : interface_property(name, ossel::CClassStatics<CVector>::type), field_(field) {}

    // The slot gets the vector that the game's pointer leads to, not the pointer member itself.
    intptr_t Get(CVirtualMachine*, ossel::CObjectInterface* object) const override {
        return ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(Owner(object)->*field_));
    }
    // A value that is null or not a CVector is ignored; otherwise its components are assigned into
    // the game's vector, and the game's pointer stays as it was.
    void Set(ossel::CObjectInterface* object, intptr_t value) const override {
        if (auto* given = dynamic_cast<CVector*>(ossel::SlotToPtr<ossel::CObjectInterface>(value)))
            *(Owner(object)->*field_) = *given;
    }

private:
    // A property of CGame used on another object raises a script runtime error before any member
    // is read.
    static CGame* Owner(ossel::CObjectInterface* object) {
        auto* game = dynamic_cast<CGame*>(object);
        if (!game) throw ossel::CScriptRuntimeError("property of CGame used on another object", "");
        return game;
    }
    CVector* CGame::*field_;
};

// The entry of a list at the index, null outside the list.
template <class T, class List>
T* At(const List& list, std::int32_t index) {
    // A negative index is refused before the conversion to size_t. With a list of three, index 3
    // and index -1 both give null, and index 2 gives the last entry.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return static_cast<T*>(list[static_cast<std::size_t>(index)]);
}

template <class List>
std::int32_t CountOf(const List& list) {
    // The count is narrowed to int32, the integer type that scripts receive.
    return static_cast<std::int32_t>(list.size());
}

// These adapters take the game as their first parameter and are registered below beside CGame's
// own members; each count and index function reads one of the game's actor lists.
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
// At gives a CActor; the cast then also gives null for an entry of the list that is not a
// CProjectile.
CProjectile* GetAllyProjectile(CGame* g, std::int32_t i) {
    return dynamic_cast<CProjectile*>(At<CActor>(g->allyProjectiles, i));
}
CProjectile* GetEnemyProjectile(CGame* g, std::int32_t i) {
    return dynamic_cast<CProjectile*>(At<CActor>(g->enemyProjectiles, i));
}
// Reads the game's numPlayers field as it stands, without counting the player slots.
std::int32_t GetNumPlayers(CGame* g) { return g->numPlayers; }
std::int32_t GetTeamRelation(CGame* g, std::int32_t a, std::int32_t b) { return g->TeamRelation(a, b); }
// The registry is keyed by lower-case name, so the name is lowered before the lookup and any
// spelling of its case matches.
bool IsValidActorClassName(CGame* g, std::string name) { return g->actorRegistry.count(ToLowerCopy(name)) != 0; }
// Flips the flag and returns its new value: false becomes true, and true is returned.
bool ShowAI(CGame* g) {
    g->showAI = !g->showAI;
    return g->showAI;
}

// Uses no game state; it only forwards to the static CGame::GetFireDirection.
float FireDirection(CGame*, CVector* from, CVector* to, float heading, float targetSpeed, float projectileSpeed,
                    float prediction) {
    return CGame::GetFireDirection(from, to, heading, targetSpeed, projectileSpeed, prediction);
}

// The point projected with the main camera: x and y in -1..1, z in 0..1.
void GetScreenPosition(CGame*, CVector* out, CVector* point) {
    // Without a main camera, or with either vector null, nothing is written and out keeps its old
    // components.
    if (!ei.mainCamera || !out || !point) return;
    D3DXVECTOR3 projected;
    // The transform divides by w after the view-projection matrix, which gives the -1..1 and 0..1
    // ranges.
    D3DXVec3TransformCoord(&projected, point, &ei.mainCamera->viewProj);
    out->x = projected.x;
    out->y = projected.y;
    out->z = projected.z;
}

// An object that RefusedToHold rejects is not added, and the script gets 0; otherwise it gets the
// group number from radarGroups.Add.
std::int32_t AddRadarObject(CGame* g, CLocatedNamedObject* object, std::int32_t colour) {
    if (g->RefusedToHold(object, "AddRadarObject")) return 0;
    return g->radarGroups.Add(object, colour);
}
// The same refusal check as AddRadarObject; a refused object joins no group.
void AddRadarObjectToGroup(CGame* g, CLocatedNamedObject* object, std::int32_t group) {
    if (g->RefusedToHold(object, "AddRadarObjectToGroup")) return;
    g->radarGroups.AddToGroup(object, group);
}
// The removal adapters forward unchecked to the radar groups.
void RemoveRadarObject(CGame* g, CLocatedNamedObject* object) { g->radarGroups.Remove(object); }
void RemoveRadarObjectGroup(CGame* g, std::int32_t group) { g->radarGroups.RemoveGroup(group); }
void RemoveAllRadarObjects(CGame* g) { g->radarGroups.RemoveAll(); }
void SetCurrentArrowText(CGame* g, CStringWrap* text) { g->arrows.SetCurrentText(text); }
// Clears the water waves directly, without touching any state of the game.
void ClearWaves(CGame*) { ClearWaterWaves(); }

}  // namespace

// Used right after each level-loading method below is registered, to document the file name that
// method takes.
void AddFileNameParamDoc(ossel::CInterfaceDefinitionBase& definition, const char* text) {
    definition.AddParamDoc("filename", text);
}

// Scripts see the table in this order (the manual lists it so): the properties, then the methods by theme.
void CGame::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CGame> def;

    // StepPhysics advances the physics until it passes this time. A script that moves it ahead by
    // more than 10 seconds makes the physics time jump, so at most 10 seconds of sub-steps are
    // run.
    def.Property("time", &CGame::time, "Herny cas v sekundach.");
    // StepPhysics applies CFM, ERP and the contact correcting velocity to the ODE world at the
    // start of each call, even when the frame step is too short to simulate, so a change takes
    // effect on the next frame.
    def.Property("odeCFM", &CGame::odeCFM, "CFM fyzikalneho sveta, pouzije sa pri kazdom kroku.");
    def.Property("odeERP", &CGame::odeERP, "ERP fyzikalneho sveta, pouzije sa pri kazdom kroku.");
    def.Property("odeMaxVel", &CGame::odeMaxVel, "Najvacsia rychlost korekcie kontaktov.");
    def.Property("stormPower", &CGame::stormPower, "Sila burky, hojdanie lodi.");
    def.Property("rainCount", &CGame::rainCount, "Kvapky dazda na jednu aktualizaciu vln.");
    def.Property("particlesEnabled", &CGame::particlesEnabled, "Ci sa vytvaraju casticove efekty.");
    def.Property("desaturation", &CGame::desaturation, "Odfarbenie sceny: 0 ziadne, 1 plne.");
    def.Property("desaturationDuringMenu", &CGame::desaturationDuringMenu, "Odfarbenie sceny pocas menu.");
    def.Property("noise", &CGame::noise, "Mnozstvo sumu v postprocesse.");
    def.Property("postProcessColorR", &CGame::postProcessColorR, "Cervena zlozka tonovania sceny.");
    def.Property("postProcessColorG", &CGame::postProcessColorG, "Zelena zlozka tonovania sceny.");
    def.Property("postProcessColorB", &CGame::postProcessColorB, "Modra zlozka tonovania sceny.");
    def.Property("rotatedCameraOffset", &CGame::rotatedCameraOffset, "Posun otacanej hernej kamery.");
    def.Property("rotatedCameraOffsetType", &CGame::rotatedCameraOffsetType, "Druh posunu otacanej kamery.");
    def.Property("cameraRotationSpeed", &CGame::cameraRotationSpeed, "Rychlost otacania hernej kamery.");
    // The three screen vectors go through CGameVectorProperty, so assigning one copies components
    // into the vector the game points at.
    def.AddProperty(new CGameVectorProperty("screenCornerBottomRight", &CGame::screenCornerBottomRight),
                    "Bod sveta pod pravym dolnym rohom obrazovky.");
    def.AddProperty(new CGameVectorProperty("screenCornerTopRight", &CGame::screenCornerTopRight),
                    "Bod sveta pod pravym hornym rohom obrazovky.");
    def.AddProperty(new CGameVectorProperty("screenCenter", &CGame::screenCenter), "Bod sveta pod stredom obrazovky.");
    def.Property("projectilePrediction", &CGame::projectilePrediction, "0 bez predikcie mierenia, 1 plna.");
    def.Property("missionMessage", &CGame::missionMessage, "Sprava o misii, ktoru drzia skripty.");
    def.Property("missionLoaded", &CGame::missionLoaded, "Skript nahratej misie, malymi pismenami.");
    def.Property("navPointFileName", &CGame::navPointFileName, "Subor navigacnych bodov z posledneho LoadMission.");
    def.Property("numPlayersInMission_Loading", &CGame::numPlayersInMission_Loading, "Pocet hracov nahravanej misie.");
    def.Property("skippingCutscene", &CGame::skippingCutscene, "Prave sa preskakuje animacia.");
    def.Property("showGrid", &CGame::showGrid, "Ladenie: mriezka.");
    def.Property("showActorBounds", &CGame::showActorBounds, "Ladenie: nie 0 kresli hranice aktorov.");

    // Levels, missions and scripts.
    def.Method("LoadLevel", &CGame::LoadLevel, "Nahra model levelu namiesto terajsieho.");
    // Each AddFileNameParamDoc call documents the filename parameter of the method registered just
    // before it.
    AddFileNameParamDoc(def, "Subor modelu levelu (.zlm sa doplni).");
    def.Method("LoadComix", &CGame::LoadComix, "Nahra komiksovy level.");
    AddFileNameParamDoc(def, "Subor komiksu (.zlm sa doplni).");
    def.Method("AddLevelModel", &CGame::AddLevelModel, "Prida model pod level.");
    AddFileNameParamDoc(def, "Subor modelu (.zlm sa doplni).");
    def.Method("LoadLevelAnimation", &CGame::LoadLevelAnimation, "Prehra animaciu levelu od zaciatku.");
    def.Method("LoadLevelAnimationWithOffset", &CGame::LoadLevelAnimationWithOffset,
               "Prehra animaciu levelu od daneho miesta.");
    def.Method("LoadLevelSetup", &CGame::LoadLevelSetup, "Nacita nastavenie levelu s prechodom.");
    def.Method("SetLevelSize", &CGame::SetLevelSize, "Nastavi velkost levelu a postavi mriezku.");
    def.Method("LoadMission", &CGame::LoadMission, "Misia a subor s navigacnymi bodmi, nahra sa v dalsom ticku.");
    def.Method("CalculatePaths", &CGame::CalculatePaths, "Znova postavi AI cesty misie.");
    // Returns false both when no such script is cached and when it is running and stays cached.
    def.Method("ForgetScript", &CGame::ForgetScript,
               "Zabudne skompilovany skript triedy; dalsie pouzitie ho skompiluje znova.");
    def.Method("GetMissionList", &CGame::GetMissionList, "Zoznam misii.");
    def.Method("GetMPMissionList", &CGame::GetMPMissionList, "Zoznam multiplayer misii.");
    def.Method("AddMissionLoadingTip", &CGame::AddMissionLoadingTip, "Tip pri nahravani misie.");
    def.Method("AddSecondaryMission", &CGame::AddSecondaryMission, "Prida vedlajsiu misiu, vrati jej id.");
    def.Method("SecondaryMissionFailed", &CGame::SecondaryMissionFailed, "Vedlajsia misia zlyhala.");
    def.Method("SecondaryMissionSuccessfull", &CGame::SecondaryMissionSuccessfull, "Vedlajsia misia sa podarila.");
    def.Method("CheckMem", &CGame::CheckMem, "Ladenie: nerobi nic.");

    // Calling the mission script.
    def.Method("CallMissionFunction", &CGame::CallMissionFunction, "Zavola funkciu misie s aktorom.");
    // MissionFuncInt and MissionFunc are two script names for the same member function.
    def.VarMethod("MissionFuncInt", &CGame::MissionFunc, "Zavola funkciu misie, vrati int.");
    def.VarMethod("MissionFunc", &CGame::MissionFunc, "Zavola funkciu misie, vrati int.");
    def.VarMethod("MissionFuncFloat", &CGame::MissionFuncFloat, "Zavola funkciu misie, vrati float.");
    def.VarMethod("MissionFuncString", &CGame::MissionFuncString, "Zavola funkciu misie, vrati string.");
    def.VarMethod("MissionFuncLNO", &CGame::MissionFuncLNO, "Zavola funkciu misie, vrati objekt.");

    // Timers.
    def.VarMethod("CreateTimer", &CGame::CreateTimer, "Cas, meno funkcie misie a jej parametre.");
    def.Method("KillTimer", &CGame::KillTimer, "Zrusi timer podla id.");
    def.Method("KillAllTimers", &CGame::KillAllTimers, "Zrusi vsetky timery misie.");

    // Creating, storing and finding objects.
    def.Method("CreateActor", &CGame::CreateActor, "Vytvori aktora hernej triedy.");
    def.Method("CreateWeapon", &CGame::CreateWeapon, "Vytvori zbran hernej triedy.");
    def.Method("CreateProjectile", &CGame::CreateProjectile, "Vytvori projektil hernej triedy.");
    def.Method("CreateController", &CGame::CreateController, "Vytvori controller hernej triedy.");
    def.Method("CreateAIModule", &CGame::CreateAIModule, "Vytvori AI modul hernej triedy.");
    def.Method("IsValidActorClassName", &IsValidActorClassName, "Ci existuje herna trieda aktora.");
    JoiningMethod(def, "AddActor", &CGame::AddActor, "Prida aktora do hry.");
    def.Method("GetActor", &CGame::GetActor, "Aktor podla mena.");
    def.Method("GetNavigationPoint", &CGame::GetNavigationPoint, "Navigacny bod podla mena.");
    def.Method("GetIsland", &CGame::GetIsland, "Ostrov podla mena.");
    def.Method("FreezeActor", &CGame::FreezeActor, "Zmrazi aktora podla mena.");
    def.Method("UnfreezeActor", &CGame::UnfreezeActor, "Rozmrazi aktora podla mena.");
    def.Method("FreezeAllActors", &CGame::FreezeAllActors, "Zmrazi vsetkych aktorov.");
    def.Method("UnfreezeAllActors", &CGame::UnfreezeAllActors, "Rozmrazi vsetkych aktorov.");
    def.Method("StoreActor", &CGame::StoreActor, "Drzi referenciu na aktora.");
    def.Method("StoreActorInMission", &CGame::StoreActorInMission, "Drzi referenciu na aktora pocas misie.");
    def.Method("ReleaseActor", &CGame::ReleaseActor, "Pusti aktora ulozeneho cez StoreActor.");
    JoiningMethod(def, "AddNonDestroyableWithHealth", &CGame::AddNonDestroyableWithHealth,
                  "Na tento frame vykresli healthbar aj neznicitelnemu aktorovi.");
    def.Method("CheckPlaceForSpawn", &CGame::CheckPlaceForSpawn, "Ci je miesto volne.");

    // Lists of actors and players.
    def.Method("GetNumActors", &GetNumActors, "Pocet aktorov.");
    // Index access into allActors through At, so an index outside the list gives null.
    def.Method("Actor", &ActorAt, "Aktor podla indexu.");
    def.Method("GetNeutralActorsNum", &GetNeutralActorsNum, "Pocet neutralnych aktorov.");
    def.Method("GetAllyActorsNum", &GetAllyActorsNum, "Pocet spojeneckych aktorov.");
    def.Method("GetEnemyActorsNum", &GetEnemyActorsNum, "Pocet nepriatelskych aktorov.");
    def.Method("GetAllyProjectilesNum", &GetAllyProjectilesNum, "Pocet spojeneckych projektilov.");
    def.Method("GetEnemyProjectilesNum", &GetEnemyProjectilesNum, "Pocet nepriatelskych projektilov.");
    def.Method("GetNeutralActor", &GetNeutralActor, "Neutralny aktor podla indexu.");
    def.Method("GetAllyActor", &GetAllyActor, "Spojenecky aktor podla indexu.");
    def.Method("GetEnemyActor", &GetEnemyActor, "Nepriatelsky aktor podla indexu.");
    def.Method("GetAllyProjectile", &GetAllyProjectile, "Spojenecky projektil podla indexu.");
    def.Method("GetEnemyProjectile", &GetEnemyProjectile, "Nepriatelsky projektil podla indexu.");
    // Returns null for an index outside 0 to kMaxPlayers - 1, and AsPlayer's result for a slot
    // inside that range.
    def.Method("GetPlayer", &CGame::GetPlayer, "Hrac v slote 0 az 3, alebo NULL.");
    def.Method("GetNumPlayers", &GetNumPlayers, "Pocet hracov.");
    JoiningMethod(def, "SetPlayer", &CGame::SetPlayer, "Hrac na danom indexe.");
    // Kinds 0, 1 and 2 pick the ship script at that index; any other kind still adds a ship, with
    // an empty script name, and an invalid player index gives null.
    def.Method("AddShip", &CGame::AddShip, "Nova lod pre hraca: 0 flipper, 1 default, 2 juggernaut.");
    def.Method("CreateBasicTestPlayerSetup", &CGame::CreateBasicTestPlayerSetup, "Testovacia vybava prveho hraca.");

    // Teams.
    def.Method("GetTeamRelation", &GetTeamRelation, "Vztah timu a k timu b.");
    def.Method("SetTeamRelation", &CGame::SetTeamRelation, "Vztah dvoch timov oboma smermi.");
    def.Method("SetTeamRelationAsymetric", &CGame::SetTeamRelationAsymetric, "Vztah timu a k timu b.");

    // World queries.
    def.Method("GetClosestLivingActor", &CGame::GetClosestLivingActor, "Najblizsi zivy aktor podla filtrov.");
    def.Method("GetClosestLivingMobileEnemyActor", &CGame::GetClosestLivingMobileEnemyActor,
               "Najblizsi zivy pohyblivy nepriatel.");
    def.Method("GetClosestLivingActorInCone", &CGame::GetClosestLivingActorInCone,
               "Najblizsi zivy aktor vo vysece okolo smeru.");
    // The iterator's class, CGridIterator, is provided to scripts by ProvideGameScriptClasses.
    def.Method("CreateGridIterator", &CGame::CreateGridIterator, "Prechadza aktorov okolo bodu.");
    def.Method("GetTerrainHeight", &CGame::GetTerrainHeight, "Vyska terenu pod bodom.");
    def.Method("GetHeightOverFrustum", &CGame::GetHeightOverFrustum, "Vyska bodu na hornej rovine pohladu kamery.");
    def.Method("GetFireDirection", &FireDirection, "Smer vystrelu s predikciou pohybu ciela.");
    def.Method("GetScreenPosition", &GetScreenPosition, "Bod premietnuty hlavnou kamerou.");
    def.Method("CreateRandGenerator", &CGame::CreateRandGenerator, "Novy generator nahodnych cisel.");
    def.Method("ReleaseRandGenerator", &CGame::ReleaseRandGenerator, "Zmaze generator.");
    def.Method("ShowAI", &ShowAI, "Ladenie: prepne zobrazenie AI.");

    // Camera.
    def.Method("SetCameraParameters", &CGame::SetCameraParameters, "Uhol kamery k moru a jej vzdialenost.");
    def.Method("SetShakingCamera", &CGame::SetShakingCamera, "Trasenie kamery; trvanie 0 ho zastavi.");
    JoiningMethod(def, "MoveGameCameraTo", &CGame::MoveGameCameraTo, "Presunie ciel kamery na objekt za dany cas.");
    def.Method("ResetCameraPosition", &CGame::ResetCameraPosition, "Kamera opat sleduje hracov.");
    def.Method("SetCameraPositionToTarget", &CGame::SetCameraPositionToTarget, "Kamera hned nad objektom.");
    def.Method("SetCutsceneCamera", &CGame::SetCutsceneCamera, "Kamera animacie: miesto, uhly, cas prechodu.");
    def.Method("SetCutsceneCameraAccel", &CGame::SetCutsceneCameraAccel, "Zrychlenie prechodu kamery animacie.");
    def.Method("SetCutsceneCameraExported", &CGame::SetCutsceneCameraExported, "Kamera levelu podla mena.");
    def.Method("DisableCutsceneCamera", &CGame::DisableCutsceneCamera, "Vypne kameru animacie.");

    // Radar and mission arrows.
    JoiningMethod(def, "AddRadarObject", &AddRadarObject, "Nova skupina na radare s objektom; vrati jej cislo.");
    JoiningMethod(def, "AddRadarObjectToGroup", &AddRadarObjectToGroup, "Prida objekt do skupiny na radare.");
    def.Method("RemoveRadarObject", &RemoveRadarObject, "Odstrani objekt zo vsetkych skupin radaru.");
    def.Method("RemoveRadarObjectGroup", &RemoveRadarObjectGroup, "Odstrani skupinu z radaru.");
    def.Method("RemoveAllRadarObjects", &RemoveAllRadarObjects, "Vyprazdni radar.");
    JoiningMethod(def, "AddArrowObject", &CGame::AddArrowObject,
                  "Sipka k objektu: text, farba, trvanie, zmiznut ked je objekt blizko.");
    def.Method("SetCurrentArrowText", &SetCurrentArrowText, "Text aktualnej sipky; textovy objekt sa zmaze.");
    def.Method("RemoveAllArrowObjects", &CGame::RemoveAllArrowObjects, "Odstrani vsetky sipky.");

    // Particles, water and stains.
    def.Method("CreateParticlesNew", &CGame::CreateParticlesNew, "Spusti efekt na mieste; vrati jeho kluc.");
    def.Method("StopParticlesNew", &CGame::StopParticlesNew, "Efekt s klucom prestane vypustat castice.");
    def.Method("FadeOffParticles", &CGame::FadeOffParticles, "Efekt s klucom zhasne za dany cas.");
    def.Method("ClearWaterWaves", &ClearWaves, "Zmaze brazdy lodi na vode.");
    // Heights come out as 2.0 plus a quarter per slot; a script should hand the same value back to
    // UnlockStainHeight.
    def.Method("LockStainHeight", &CGame::LockStainHeight, "Vyska pre flaku oleja alebo kyseliny.");
    // A height that is not finite, lies below 2.0 or falls past the last slot frees nothing.
    def.Method("UnlockStainHeight", &CGame::UnlockStainHeight, "Uvolni vysku flaky.");

    // Written after the whole table, so the documentation lists every member in the order that
    // scripts see them.
    def.WriteDocXml(ossel::CClassStatics<CGame>::documentation);
    // CGame's base in the registry is CScriptableClass directly, not CScriptableClassWithScript.
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CGame>(), ossel::ClassIndexOf<CScriptableClass>());
}
