// The script members of the game's frame, timers, mission calls and lists, grid, markers, islands and
// stored objects.

#include "actors/Actor.h"
#include "actors/Island.h"
#include "game/Game.h"
#include "game/ScriptRand.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/ValueArrays.h"

// Registers CGame's script members on the interface definition. Each Method or VarMethod call
// binds a script name to a CGame member and gives it a help text. An AddParamDoc placed right
// after a Method adds help for one of that method's parameters. The members cover level and
// mission loading, secondary missions, calls into mission script functions, timers, navigation
// points, islands, stored actors, players, grid and terrain queries, random generators and
// particle effects in the level. The function only registers members and keeps no state of its
// own.
void DefineGameWorldMembers(ossel::CInterfaceDefinition<CGame>& def) {
    // Levels, missions and scripts.
    def.Method("LoadLevel", &CGame::LoadLevel, "Nahra model levelu namiesto terajsieho.");
    // Each AddParamDoc here comes straight after the Method whose filename parameter it documents,
    // so keep each pair together when reordering the registrations.
    def.AddParamDoc("filename", "Subor modelu levelu (.zlm sa doplni).");
    def.Method("LoadComix", &CGame::LoadComix, "Nahra komiksovy level.");
    def.AddParamDoc("filename", "Subor komiksu (.zlm sa doplni).");
    def.Method("AddLevelModel", &CGame::AddLevelModel, "Prida model pod level.");
    def.AddParamDoc("filename", "Subor modelu (.zlm sa doplni).");
    def.Method("LoadLevelAnimation", &CGame::LoadLevelAnimation, "Prehra animaciu levelu od zaciatku.");
    def.Method("LoadLevelAnimationWithOffset", &CGame::LoadLevelAnimationWithOffset,
               "Prehra animaciu levelu od daneho miesta.");
    def.Method("SetLevelSize", &CGame::SetLevelSize, "Nastavi velkost levelu a postavi mriezku.");
    def.Method("LoadMission", &CGame::LoadMission, "Misia a subor s navigacnymi bodmi, nahra sa v dalsom ticku.");
    def.Method("GetMissionList", &CGame::GetMissionList, "Zoznam misii.");
    def.Method("GetMPMissionList", &CGame::GetMPMissionList, "Zoznam multiplayer misii.");
    def.Method("AddMissionLoadingTip", &CGame::AddMissionLoadingTip, "Tip pri nahravani misie.");
    def.Method("CalculatePaths", &CGame::CalculatePaths, "Znova nacita AI cesty misie.");
    def.Method("CheckMem", &CGame::CheckMem, "");
    def.Method("AddSecondaryMission", &CGame::AddSecondaryMission, "Prida vedlajsiu misiu, vrati jej id.");
    def.Method("SecondaryMissionFailed", &CGame::SecondaryMissionFailed, "Vedlajsia misia zlyhala.");
    def.Method("SecondaryMissionSuccessfull", &CGame::SecondaryMissionSuccessfull, "Vedlajsia misia sa podarila.");
    // Calling the mission script.
    def.Method("CallMissionFunction", &CGame::CallMissionFunction, "Zavola funkciu misie s aktorom.");
    // MissionFuncInt and MissionFunc are two script names for the same CGame::MissionFunc. The
    // Float, String and LNO variants bind their own members, one for each kind of return value.
    def.VarMethod("MissionFuncInt", &CGame::MissionFunc, "Zavola funkciu misie, vrati int.");
    def.VarMethod("MissionFunc", &CGame::MissionFunc, "Zavola funkciu misie, vrati int.");
    def.VarMethod("MissionFuncFloat", &CGame::MissionFuncFloat, "Zavola funkciu misie, vrati float.");
    def.VarMethod("MissionFuncString", &CGame::MissionFuncString, "Zavola funkciu misie, vrati string.");
    def.VarMethod("MissionFuncLNO", &CGame::MissionFuncLNO, "Zavola funkciu misie, vrati objekt.");
    // Timers.
    def.VarMethod("CreateTimer", &CGame::CreateTimer, "Cas, meno funkcie misie a jej parametre.");
    def.Method("KillTimer", &CGame::KillTimer, "Zrusi timer podla id.");
    def.Method("KillAllTimers", &CGame::KillAllTimers, "Zrusi vsetky timery misie.");
    // Markers, islands and stored objects.
    def.Method("GetNavigationPoint", &CGame::GetNavigationPoint, "Navigacny bod podla mena.");
    def.Method("GetIsland", &CGame::GetIsland, "Ostrov podla mena.");
    // StoreActor and StoreActorInMission bind two separate members. The help text of ReleaseActor
    // names StoreActor as the way the actor it releases was stored.
    def.Method("StoreActor", &CGame::StoreActor, "Drzi referenciu na aktora.");
    def.Method("StoreActorInMission", &CGame::StoreActorInMission, "Drzi referenciu na aktora pocas misie.");
    def.Method("ReleaseActor", &CGame::ReleaseActor, "Pusti aktora ulozeneho cez StoreActor.");
    def.Method("CheckPlaceForSpawn", &CGame::CheckPlaceForSpawn, "Ci je miesto volne.");
    // Players.
    def.Method("SetPlayer", &CGame::SetPlayer, "Hrac na danom indexe.");
    // World queries.
    def.Method("GetClosestLivingActor", &CGame::GetClosestLivingActor, "");
    def.Method("GetClosestLivingMobileEnemyActor", &CGame::GetClosestLivingMobileEnemyActor, "");
    def.Method("GetClosestLivingActorInCone", &CGame::GetClosestLivingActorInCone, "");
    def.Method("CreateGridIterator", &CGame::CreateGridIterator, "Prechadza aktorov okolo bodu.");
    def.Method("GetTerrainHeight", &CGame::GetTerrainHeight, "Vyska terenu pod bodom.");
    def.Method("GetHeightOverFrustum", &CGame::GetHeightOverFrustum, "");
    // CreateRandGenerator and ReleaseRandGenerator are registered as a pair, so a script that
    // makes a generator also has the member that deletes it.
    def.Method("CreateRandGenerator", &CGame::CreateRandGenerator, "Novy generator nahodnych cisel.");
    def.Method("ReleaseRandGenerator", &CGame::ReleaseRandGenerator, "Zmaze generator.");
    // Particle effects in the level.
    def.Method("CreateParticlesNew", &CGame::CreateParticlesNew, "Spusti efekt na mieste; vrati jeho kluc.");
    def.Method("StopParticlesNew", &CGame::StopParticlesNew, "Efekt s klucom prestane vypustat castice.");
    def.Method("FadeOffParticles", &CGame::FadeOffParticles, "Efekt s klucom zhasne za dany cas.");
}
