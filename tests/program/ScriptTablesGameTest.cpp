// The member tables of the game-class bases and of the game object, as start-up registers them, against the
// lists of the classes' descriptions; and no class of the program left without the members it should have.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScriptTables.h"
#include "ossel/RegisterClasses.h"

namespace {

using scripttables::ExpectClassTable;

// The checker itself: one failure that names every difference.
TEST(ScriptTablesGameTest, TheCheckerNamesEveryDifference) {
    // Holds the results that the fake reporter intercepts, so the three failures provoked below
    // are inspected here instead of failing this test.
    testing::TestPartResultArray failures;
    {
        // While `capture` lives, any failure raised on this thread goes into `failures`. The inner
        // braces end that scope, so the EXPECTs after it report to the test as usual.
        testing::ScopedFakeTestPartResultReporter capture(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // The expected list differs from the registered CScriptRand table (checked below as
        // SetSeed void(int) then frand float()) in five ways. The base is wrong, frand's type is
        // wrong, Reseed and seed are absent, and frand is listed first where SetSeed is registered
        // first. All five must come out in this call's single failure, index 0.
        ExpectClassTable(
            "CScriptRand", "CGameClass",
            {{'m', "frand", "int()"}, {'m', "SetSeed", "void(int)"}, {'m', "Reseed", "void()"}, {'p', "seed", "int"}});
        // A name that start-up never registers, with a null base and an empty list, must give
        // failure 1 with the not-registered message.
        ExpectClassTable("CNoSuchClass", nullptr, {});
        // The base and SetSeed are right, but frand is left out. The checker must report the
        // registered member that the list does not name, as failure 2.
        ExpectClassTable("CScriptRand", "CScriptableClass", {{'m', "SetSeed", "void(int)"}});
    }
    // Three failures for three calls, although the first call has five differences. This proves
    // each call gathers all its differences into one failure rather than one per difference.
    ASSERT_EQ(failures.size(), 3);
    // The message is copied into a std::string so that find can search it for each expected
    // fragment.
    const std::string report = failures.GetTestPartResult(0).message();
    // The exact wording of each difference is part of what is checked. Rewording the checker's
    // messages means updating these fragments and the two finds below.
    for (const char* part : {"script base: expected CGameClass, registered CScriptableClass",
                             "method frand: expected int(), registered float()", "missing method Reseed (void())",
                             "missing property seed (int)", "method order at 0: expected frand, registered SetSeed"})
        EXPECT_NE(report.find(part), std::string::npos) << part << " not in:\n" << report;
    // The unknown class must be reported by name as not registered, rather than compared against
    // an empty table.
    EXPECT_NE(std::string(failures.GetTestPartResult(1).message()).find("CNoSuchClass is not a registered class"),
              std::string::npos);
    // A registered method that is absent from the expected list is named as unexpected, together
    // with its registered signature.
    EXPECT_NE(std::string(failures.GetTestPartResult(2).message()).find("unexpected method frand (float())"),
              std::string::npos);
}

// Walks every registered class row. Each class must register members unless it is in `memberless`,
// and each listed class must register none. So a listed class that gains members fails as well as
// an unlisted one that has none.
TEST(ScriptTablesGameTest, EveryClassWithMembersGetsThemFromItsProvider) {
    // The classes that have no members of their own. The first three belong to lower libraries (the script
    // root, the GUI's static text, the keyboard input kind); the others are game classes that add only
    // behaviour.
    const std::vector<std::string> memberless = {
        "CScriptableClass", "CGuiText",         "CGameInput_Keyboard",
        "CNavPoint",        "CActorSimple",     "CTerrainActor",
        "CWaver",           "CRectangleVolume", "CRectVolumeWithCollision",
        "CAIBlockVolume",
    };
    // Registration runs before the rows and their members are read, so the check sees the tables
    // that start-up builds.
    scripttables::EnsureProgramClassesRegistered();
    // The rows form an array of ossel::kScriptClassCount entries, indexed from zero in the loop
    // below.
    const ossel::TScriptClassRow* rows = ossel::GetScriptClassRows();
    for (int i = 0; i < ossel::kScriptClassCount; ++i) {
        // Held as a std::string for both the lookup in `memberless` and the failure message.
        const std::string name = rows[i].name;
        // A plain linear search, one per class, over the ten names above.
        const bool expectEmpty = std::find(memberless.begin(), memberless.end(), name) != memberless.end();
        // Comparing the two booleans catches a mismatch in either direction. The message is chosen
        // by `expectEmpty`: a listed class that has members reads "registers members", and any
        // other class without members is blamed on its subsystem.
        EXPECT_EQ(scripttables::RegisteredMembers(rows[i].name).empty(), expectEmpty)
            << name << (expectEmpty ? " registers members" : " registers no members: its subsystem provides none");
    }
}

// Checks the chain of script bases: CScriptableClassWithScript on the root, CGameClass on it, and
// small classes hung on CGameClass's descendants or on the root directly.
TEST(ScriptTablesGameTest, TheGameClassBases) {
    // "(...)" is the script type of a variadic member. The four ScriptFunc variants differ only in
    // their return type, and ScriptFuncExists takes a fixed string.
    ExpectClassTable("CScriptableClassWithScript", "CScriptableClass",
                     {
                         {'m', "ScriptFunc", "int(...)"},
                         {'m', "ScriptFuncFloat", "float(...)"},
                         {'m', "ScriptFuncString", "string(...)"},
                         {'m', "ScriptFuncLNO", "CLocatedNamedObject(...)"},
                         {'m', "ScriptFuncExists", "bool(string)"},
                     });
    // Only CGameClass's own members are listed. The ScriptFunc family is reached through the base
    // named second, not repeated here.
    ExpectClassTable("CGameClass", "CScriptableClassWithScript",
                     {
                         {'p', "randomValue", "float"},
                         {'p', "gameClassName", "string"},
                         {'p', "scriptFileName", "string"},
                         {'m', "IsGameClass", "bool(string)"},
                         {'m', "ScriptFuncInt", "int(...)"},
                     });
    // An empty list means the class registers no members of its own; this agrees with CNavPoint's
    // place in the memberless list above.
    ExpectClassTable("CNavPoint", "CLocatedNamedObject", {});
    // The checker test at the top compares against this exact table. Changing its order, types or
    // base changes which differences that test must find.
    ExpectClassTable("CScriptRand", "CScriptableClass",
                     {
                         {'m', "SetSeed", "void(int)"},
                         {'m', "frand", "float()"},
                     });
    // The iterator's script base is the root, not CGameClass, so it has no gameClassName or
    // script-function members.
    ExpectClassTable("CGridIterator", "CScriptableClass",
                     {
                         {'m', "Get", "CActor()"},
                         {'m', "Move", "void()"},
                         {'m', "Release", "void()"},
                     });
}

// The biggest of the game-class bases, whose members actors and other located objects reach
// through their bases.
TEST(ScriptTablesGameTest, TheLocatedNamedObject) {
    // The group comments are for reading only. Moving entries between groups changes the order
    // that the checker compares, which it reports as "method order at N" when it differs.
    ExpectClassTable("CLocatedNamedObject", "CGameClass",
                     {
                         // Model and appearance
                         {'m', "LoadModel", "void(string)"},
                         {'m', "SetModelVisibility", "void(bool)"},
                         {'m', "IsModelVisible", "bool()"},
                         {'m', "ShowNodeByName", "void(string)"},
                         {'m', "HideNodeByName", "void(string)"},
                         {'m', "SetShadows", "void(bool)"},
                         {'m', "SetModelColor", "void(float,float,float,float)"},
                         {'m', "IsDestroyable", "bool()"},
                         {'p', "modelName", "string"},
                         {'p', "modelRotation", "float"},
                         {'p', "dontUseFixedRotationForModel", "int"},
                         // Animation
                         {'m', "SetModelAnimation", "float(string)"},
                         {'m', "SetModelAnimationCustom", "float(string,float,float,bool,float)"},
                         {'m', "SetSocketAnimationCustom", "float(string,string,float,float,bool,float)"},
                         {'m', "GetAnimationPosition", "float()"},
                         {'m', "RemoveModelAnimation", "void()"},
                         // Placement and motion
                         {'m', "SetPosition", "void(float,float)"},
                         {'m', "SetPosition3", "void(float,float,float)"},
                         {'m', "SetRotation", "void(float)"},
                         {'m', "SetScale", "void(float,float,float)"},
                         {'m', "GetScreenPosition", "void(CVector)"},
                         {'m', "GetAttackedPoint", "CVector()"},
                         {'m', "GetAttackedPointAtHeight", "CVector(float)"},
                         {'p', "position", "CVector"},
                         {'p', "center", "CVector"},
                         {'p', "centerOffsetX", "float"},
                         {'p', "centerOffsetY", "float"},
                         {'p', "rotation", "float"},
                         {'p', "radius", "float"},
                         {'p', "speed", "float"},
                         {'p', "realSpeed", "float"},
                         {'p', "maximumSpeed", "float"},
                         // Sockets
                         {'m', "AddEscortSocket", "int(float,float)"},
                         {'m', "AddEscortSocketOld", "bool(int,int,float,float)"},
                         {'m', "AddFireSocket", "int(float,float,float,float,string,bool)"},
                         {'m', "CheckSocket", "bool(string)"},
                         {'m', "GetSocket", "bool(string,CVector)"},
                         {'m', "GetSocketCount", "int()"},
                         {'m', "RemoveAllEscortSockets", "void()"},
                         {'m', "RemoveAllFireSockets", "void()"},
                         // Fire and particles
                         {'m', "StartFireOnBoard", "void()"},
                         {'m', "StopFireOnBoard", "void()"},
                         {'m', "AttachParticlesNew", "int(string,string,float)"},
                         {'m', "CreateParticlesOnSocket", "int(string,string,float)"},
                         {'m', "StopParticlesNew", "void(int)"},
                         {'m', "FadeOffParticles", "void(int,float)"},
                         {'m', "DetachAllParticles", "void()"},
                         // Height layers
                         {'m', "GetHeightLayer", "int()"},
                         {'m', "SetHeightLayer", "void(int)"},
                         {'m', "AddHeightLayer", "void(int)"},
                         {'m', "CheckHeightLayer", "int(int)"},
                         {'p', "heightLayer", "int"},
                         {'p', "collisionHeightLayer", "int"},
                         // Identity, state and lifetime
                         {'m', "GetName", "string()"},
                         {'m', "SetName", "void(string)"},
                         {'m', "AddRef", "void()"},
                         {'m', "Release", "void()"},
                         {'p', "name", "string"},
                         {'p', "lifeStatus", "int"},
                         {'p', "teamID", "int"},
                         {'p', "radarColor", "int"},
                         {'p', "attackable", "bool"},
                     });
}

// 27 properties and 99 methods, six of them variadic, and nothing inherited but the script root's.
TEST(ScriptTablesGameTest, TheGameObject) {
    // CGame derives from the root directly. StopParticlesNew, FadeOffParticles and
    // GetScreenPosition share their names with CLocatedNamedObject's methods but have their own
    // signatures here; each class's table is checked on its own.
    ExpectClassTable(
        "CGame", "CScriptableClass",
        {
            {'p', "time", "float"},
            {'p', "odeCFM", "float"},
            {'p', "odeERP", "float"},
            {'p', "odeMaxVel", "float"},
            {'p', "stormPower", "float"},
            {'p', "rainCount", "int"},
            {'p', "particlesEnabled", "bool"},
            {'p', "desaturation", "float"},
            {'p', "desaturationDuringMenu", "float"},
            {'p', "noise", "float"},
            {'p', "postProcessColorR", "float"},
            {'p', "postProcessColorG", "float"},
            {'p', "postProcessColorB", "float"},
            {'p', "rotatedCameraOffset", "float"},
            {'p', "rotatedCameraOffsetType", "float"},
            {'p', "cameraRotationSpeed", "float"},
            {'p', "screenCornerBottomRight", "CVector"},
            {'p', "screenCornerTopRight", "CVector"},
            {'p', "screenCenter", "CVector"},
            {'p', "projectilePrediction", "float"},
            {'p', "missionMessage", "string"},
            {'p', "missionLoaded", "string"},
            {'p', "navPointFileName", "string"},
            {'p', "numPlayersInMission_Loading", "int"},
            {'p', "skippingCutscene", "bool"},
            {'p', "showGrid", "bool"},
            {'p', "showActorBounds", "int"},
            {'m', "LoadLevel", "void(string)"},
            {'m', "LoadComix", "void(string)"},
            {'m', "AddLevelModel", "void(string)"},
            {'m', "LoadLevelAnimation", "void(string,float)"},
            {'m', "LoadLevelAnimationWithOffset", "void(string,float,float)"},
            {'m', "LoadLevelSetup", "void(string,float)"},
            {'m', "SetLevelSize", "void(float,float)"},
            {'m', "LoadMission", "void(string,string)"},
            {'m', "CalculatePaths", "void()"},
            {'m', "ForgetScript", "bool(string)"},
            {'m', "GetMissionList", "CStringArray()"},
            {'m', "GetMPMissionList", "CStringArray()"},
            {'m', "AddMissionLoadingTip", "void(string,string)"},
            {'m', "AddSecondaryMission", "int(string)"},
            {'m', "SecondaryMissionFailed", "void(int)"},
            {'m', "SecondaryMissionSuccessfull", "void(int)"},
            {'m', "CheckMem", "void(string)"},
            {'m', "CallMissionFunction", "int(string,CActor)"},
            {'m', "MissionFuncInt", "int(...)"},
            {'m', "MissionFunc", "int(...)"},
            {'m', "MissionFuncFloat", "float(...)"},
            {'m', "MissionFuncString", "string(...)"},
            {'m', "MissionFuncLNO", "CLocatedNamedObject(...)"},
            {'m', "CreateTimer", "int(...)"},
            {'m', "KillTimer", "void(int)"},
            {'m', "KillAllTimers", "void()"},
            {'m', "CreateActor", "CActor(string)"},
            {'m', "CreateWeapon", "CWeapon(string)"},
            {'m', "CreateProjectile", "CProjectile(string)"},
            {'m', "CreateController", "CController(string)"},
            {'m', "CreateAIModule", "CAIModule(string)"},
            {'m', "IsValidActorClassName", "bool(string)"},
            {'m', "AddActor", "void(CActor)"},
            {'m', "GetActor", "CActor(string)"},
            {'m', "GetNavigationPoint", "CNavPoint(string)"},
            {'m', "GetIsland", "CIsland(string)"},
            {'m', "FreezeActor", "void(string)"},
            {'m', "UnfreezeActor", "void(string)"},
            {'m', "FreezeAllActors", "void()"},
            {'m', "UnfreezeAllActors", "void()"},
            {'m', "StoreActor", "CActor(CActor)"},
            {'m', "StoreActorInMission", "CActor(CActor)"},
            {'m', "ReleaseActor", "void(CActor)"},
            {'m', "AddNonDestroyableWithHealth", "void(CActor)"},
            {'m', "CheckPlaceForSpawn", "bool(float,float,float)"},
            {'m', "GetNumActors", "int()"},
            {'m', "Actor", "CActor(int)"},
            {'m', "GetNeutralActorsNum", "int()"},
            {'m', "GetAllyActorsNum", "int()"},
            {'m', "GetEnemyActorsNum", "int()"},
            {'m', "GetAllyProjectilesNum", "int()"},
            {'m', "GetEnemyProjectilesNum", "int()"},
            {'m', "GetNeutralActor", "CActor(int)"},
            {'m', "GetAllyActor", "CActor(int)"},
            {'m', "GetEnemyActor", "CActor(int)"},
            {'m', "GetAllyProjectile", "CProjectile(int)"},
            {'m', "GetEnemyProjectile", "CProjectile(int)"},
            {'m', "GetPlayer", "CPlayer(int)"},
            {'m', "GetNumPlayers", "int()"},
            {'m', "SetPlayer", "void(int,CActor)"},
            {'m', "AddShip", "CPlayerShip(int,int)"},
            {'m', "CreateBasicTestPlayerSetup", "void()"},
            {'m', "GetTeamRelation", "int(int,int)"},
            {'m', "SetTeamRelation", "void(int,int,int)"},
            {'m', "SetTeamRelationAsymetric", "void(int,int,int)"},
            {'m', "GetClosestLivingActor", "CActor(int,int,int,float,float,float)"},
            {'m', "GetClosestLivingMobileEnemyActor", "CActor(int,int,CVector,float)"},
            {'m', "GetClosestLivingActorInCone", "CActor(int,int,CLocatedNamedObject,float,float,float,float,int)"},
            {'m', "CreateGridIterator", "CGridIterator(float,float,float)"},
            {'m', "GetTerrainHeight", "float(float,float)"},
            {'m', "GetHeightOverFrustum", "float(float,float)"},
            {'m', "GetFireDirection", "float(CVector,CVector,float,float,float,float)"},
            {'m', "GetScreenPosition", "void(CVector,CVector)"},
            {'m', "CreateRandGenerator", "CScriptRand(int)"},
            {'m', "ReleaseRandGenerator", "void(CScriptRand)"},
            {'m', "ShowAI", "bool()"},
            {'m', "SetCameraParameters", "void(float,float)"},
            {'m', "SetShakingCamera", "void(CVector,CVector,CVector,CVector,float,float,float)"},
            {'m', "MoveGameCameraTo", "void(CLocatedNamedObject,float)"},
            {'m', "ResetCameraPosition", "void()"},
            {'m', "SetCameraPositionToTarget", "void(CLocatedNamedObject)"},
            {'m', "SetCutsceneCamera", "void(float,float,float,float,float,float)"},
            {'m', "SetCutsceneCameraAccel", "void(float,float)"},
            {'m', "SetCutsceneCameraExported", "void(string,float,float)"},
            {'m', "DisableCutsceneCamera", "void()"},
            {'m', "AddRadarObject", "int(CLocatedNamedObject,int)"},
            {'m', "AddRadarObjectToGroup", "void(CLocatedNamedObject,int)"},
            {'m', "RemoveRadarObject", "void(CLocatedNamedObject)"},
            {'m', "RemoveRadarObjectGroup", "void(int)"},
            {'m', "RemoveAllRadarObjects", "void()"},
            {'m', "AddArrowObject", "void(CLocatedNamedObject,string,int,float,bool)"},
            {'m', "SetCurrentArrowText", "void(CStringWrap)"},
            {'m', "RemoveAllArrowObjects", "void()"},
            {'m', "CreateParticlesNew", "int(CVector,float,float,string)"},
            {'m', "StopParticlesNew", "bool(int)"},
            {'m', "FadeOffParticles", "bool(int,float)"},
            {'m', "ClearWaterWaves", "void()"},
            {'m', "LockStainHeight", "float()"},
            {'m', "UnlockStainHeight", "void(float)"},
        });
}

}  // namespace
