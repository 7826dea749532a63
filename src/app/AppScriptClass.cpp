// The script interface of the application object, the global `app`: every member in registration order
// with its documentation text (the documentation file lists them in this order), all in the default
// section, and CScriptableClass as the script base, whose members scripts reach through `app` as well.
// The members' bodies live with their themes (input, profile, menus and texts, platform services, the
// frame, control); a new member joins this list at its published place.

#include <cstdint>
#include <string>

#include "app/App.h"
#include "app/Leaderboard.h"
#include "gui/GuiMenu.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "ossel/ScriptVector.h"
#include "ossel/ValueArrays.h"
#include "text/Dialogue.h"
#include "text/StringWrap.h"

// Only declared; its script type is reached through CClassStatics when TLocatedObject arguments
// are converted.
class CLocatedNamedObject;

namespace {

// A script object of a class that lives in a library above this one (X is only declared here). Its
// script type is X's; its class is checked through X's type object, and the member receives the object
// interface, which is all the members below need.
template <class X>
struct TScriptObjectOf {
    // Stays null when the script passes null; ArgConv lets null through without a type check.
    ossel::CObjectInterface* object = nullptr;
};

}  // namespace

namespace ossel::detail {

// Gives the binding layer X's registered script type for parameters and results of this wrapper.
template <class X>
struct TypeMapImpl<TScriptObjectOf<X>> {
    static CType* TypeOf() { return CClassStatics<X>::type; }
};

template <class X>
struct ArgConv<TScriptObjectOf<X>> {
    using Storage = TScriptObjectOf<X>;
    // Turns a script argument slot into the wrapper, rejecting a non-null object whose class
    // cannot be cast to X.
    static TScriptObjectOf<X> From(intptr_t slot, const char* methodName, int position) {
        CObjectInterface* object = SlotToObject(slot);
        CType* type = CClassStatics<X>::type;
        // If X has no registered type, every non-null object is rejected; only null gets through.
        if (object != nullptr && (type == nullptr || type->CastObject(object) == nullptr))
            ThrowWrongArgument(methodName, position, type, object);
        // Returns the object interface as received; the result of CastObject serves only as the
        // check and is not kept.
        return {object};
    }
};

template <class X>
struct ResultConv<TScriptObjectOf<X>> {
    // Hands the interface pointer back to the virtual machine unchecked; the script sees it typed
    // as X through TypeMapImpl.
    static intptr_t To(CVirtualMachine*, const TScriptObjectOf<X>& value) { return ObjectToSlot(value.object); }
};

}  // namespace ossel::detail

namespace {

using TLocatedObject = TScriptObjectOf<CLocatedNamedObject>;

// Members kept for scripts that call them; they take and check their arguments and do nothing.
void AddFuncDuration(CApp*, const std::string&, float) {}
// Like the other stubs, registered as a member so scripts can call it without an error.
void EventStart(CApp*, const std::string&) {}
void EventEndAndStart(CApp*, const std::string&) {}
void EventEnd(CApp*) {}
void Profile(CApp*) {}
void VisualiseFloat(CApp*, float, bool) {}
// The player and controller numbers are accepted and dropped; no controller setup changes.
void InitControllerForPlayer(CApp*, std::int32_t, std::int32_t) {}
void ShowDebugPoint(CApp*, float, float, float, const std::string&, float) {}
// The object argument still goes through ArgConv, so a script passing an object of the wrong class
// gets a wrong-argument error even though the body does nothing.
void ShowDebugPoint2(CApp*, TLocatedObject, const std::string&, float) {}
void ShowDebugLine(CApp*, float, float, float, float, float, float, const std::string&, float) {}
void ShowDebugLine2(CApp*, TLocatedObject, TLocatedObject, const std::string&, float) {}
// Same parameters as ShowDebugLine followed by two colour words.
void ShowDebugLineColored(CApp*, float, float, float, float, float, float, const std::string&, float, std::uint32_t,
                          std::uint32_t) {}
void ShowDebugLine2Colored(CApp*, TLocatedObject, TLocatedObject, const std::string&, float, std::uint32_t,
                           std::uint32_t) {}
void ShowDebugFloat(CApp*, float, const std::string&, float) {}
void ShowDebugVector(CApp*, CVector*, const std::string&, float) {}
void ShowDebugString(CApp*, const std::string&, float) {}
void ShowDebugCircle(CApp*, float, float, float, const std::string&, float, float) {}
void ShowDebugCircle2(CApp*, float, float, float, const std::string&, float, float, std::uint32_t) {}
void ShowDebugBool(CApp*, bool, const std::string&, float) {}

// The game's script objects, which the game makes and lets go (the application only hands them on).
TScriptObjectOf<CActorArray> MakeActorArray(CApp* app) { return {app->CreateActorArray()}; }
// The wrapper type makes the returned pointer carry CLNOArray's script type rather than a plain
// object.
TScriptObjectOf<CLNOArray> MakeLNOArray(CApp* app) { return {app->CreateLNOArray()}; }
TScriptObjectOf<CPlayerShip> MakePlayerShip(CApp* app) { return {app->CreatePlayerShip()}; }
// Returns the interface through ArgConv unchanged; a null argument reaches ReleaseActorArray as
// null.
void FreeActorArray(CApp* app, TScriptObjectOf<CActorArray> array) { app->ReleaseActorArray(array.object); }
void FreeLNOArray(CApp* app, TScriptObjectOf<CLNOArray> array) { app->ReleaseLNOArray(array.object); }

}  // namespace

// The order of these calls is the order the documentation is written in, and properties bind
// fields directly, so scripts read and write them with no hook. Scripts can set editorEnabled, for
// example, and UnPause then keeps the game paused.
void CApp::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CApp> def;
    def.Property("maxFps", &CApp::maxFps, "ake je maximalne fps");
    def.Method("GetGameInputP1", &CApp::GetGameInputP1, "vrati gi primarneho hraca");
    def.Method("GetGameInputP2", &CApp::GetGameInputP2, "vrati gi sekundarneho hraca");
    // Locks the input list and returns the index of the first connected, configured input that
    // just pressed the action; otherwise -1.
    def.Method("GameInputJustPressed", &CApp::GameInputJustPressed,
               "vrati index gameinputu ktory prave stlacil zadanu akciu. ak nikto tak -1");
    // A negative index gives null.
    def.Method("GetGameInput", &CApp::GetGameInput, "ziska niektory z game inputov");
    def.Method("GetNumberOfGameInputs", &CApp::GetNumberOfGameInputs, "vrati pocet game inputov");
    // Counted under the input lock; inputs that are disconnected or have no loaded configuration
    // are left out.
    def.Method("GetNumberOfUsefullGameInputs", &CApp::GetNumberOfUsefullGameInputs,
               "vrati pocet game inputov, ktore su pripojene a maju nastavene ovladanie");
    def.Method("GetPrimaryPlayerInput", &CApp::GetPrimaryPlayerInput, "ktory input pouziva primary player");
    def.Method("GetSecondaryPlayerInput", &CApp::GetSecondaryPlayerInput, "ktory input pouziva secondary player");
    // The primary setter also refreshes that input's button labels; the secondary setter only
    // stores the index.
    def.Method("SetPrimaryPlayerInput", &CApp::SetPrimaryPlayerInput, "nastavi input, ktory pouziva primary player");
    def.Method("SetSecondaryPlayerInput", &CApp::SetSecondaryPlayerInput,
               "nastavi input, ktory pouziva secondary player");
    // Uses the separate input host when one is set, otherwise the application itself, and appends
    // under the input lock.
    def.Method("CheckNewGamepads", &CApp::CheckNewGamepads, "skontroluje ci sa nahodou nepripojil nejaky novy gamepad");
    // True only when the primary input is a type above keyboard, connected and configured.
    def.Method("UsingController", &CApp::UsingController, "ci sa pouziva nejaky kontroller, nemusi byt nutne xbox");
    // Raw fields; a script writing them overwrites the mouse state until the input code next sets
    // it.
    def.Property("mouseMB", &CApp::mouseMB,
                 "stav kolieskoveho buttonu na mysi,  -2=cerstvo pustene, -1=pustene,  1-stlacene, 2-cerstvo stlacene");
    def.Property("mouseLB", &CApp::mouseLB,
                 "stav laveho buttonu na mysi,  -2=cerstvo pustene, -1=pustene,  1-stlacene, 2-cerstvo stlacene");
    def.Property("mouseRB", &CApp::mouseRB,
                 "stav praveho buttonu na mysi,  -2=cerstvo pustene, -1=pustene,  1-stlacene, 2-cerstvo stlacene");
    def.Property("mouseWheel", &CApp::mouseWheel,
                 "stav kolieska na mysi -1=potocilo sa dole, 0=nepohlo sa, 1=potocilo sa hore");
    // Also set from the "refreshsync" key of the settings file.
    def.Property("refreshSync", &CApp::refreshSync, "ci je zapnuty vsync");
    def.Property("guiResult", &CApp::guiResult, "vysledok z messageboxu  0-este nic, 1-continue, 2-skip");
    def.Property("lowRes", &CApp::lowRes, "ci hra bezi v 480p rozliseni");
    def.Property("language", &CApp::language, "which language game runs in");
    // The game timer's time, narrowed to float.
    def.Method("GetDebugTime", &CApp::GetDebugTime, "for testing only");
    def.Method("AddFuncDuration", &AddFuncDuration, "for testing only");
    // Sets the global gPivotSortTransparent; the value persists until changed again.
    def.Method(
        "UsePivotForTransparent", &CApp::UsePivotForTransparent,
        "ina metoda sortovania transparentnych objektov. pred komixom to treba dat na true, po komixe zasa na false");
    def.Property("showUserSignoffNotification", &CApp::showUserSignoffNotification,
                 "ci sa zobrazi signoff notifikacia pri najblizsej prilezitosti");
    def.Property("showUserSignonNotification", &CApp::showUserSignonNotification,
                 "ci sa zobrazi signon notifikacia pri najblizsej prilezitosti");
    // Sleeps only for a positive count; zero and negative counts return at once.
    def.Method("DebugSleep", &CApp::DebugSleep, "debugovacie hovadiny..");
    def.Method("EventStart", &EventStart, "zacne profajlovaci event");
    def.Method("EventEndAndStart", &EventEndAndStart, "skonci event, zacne novy");
    def.Method("EventEnd", &EventEnd, "skonci event");
    def.Method("IsLeaderboardRefreshing", &CApp::IsLeaderboardRefreshing, "");
    def.Method("SetLeaderboard", &CApp::SetLeaderboard, "");
    def.Method("GetLeaderboardCount", &CApp::GetLeaderboardCount, "");
    def.Method("GetLeaderboardDefaultItem", &CApp::GetLeaderboardDefaultItem, "");
    def.Method("GetLeaderboardItem", &CApp::GetLeaderboardItem, "");
    def.Method("LeaderboardFilter", &CApp::LeaderboardFilter,
               "1-nasledujuci filter. 2-friends. 0-nic. vrati aktualny filter (0-friends, 1-myscore, 2-overall)");
    def.Method("ShowGamercard", &CApp::ShowGamercard, "zobrazi gamercard pre polozku z leaderboardu");
    def.Method("GetLeaderboardError", &CApp::GetLeaderboardError,
               "vrati co za error nastal v nacitavani leaderboardu: 0-nic, 1-timeout, 2-other");
    def.Property("topScore", &CApp::topScore, "najviac nahrate score. podla leaderboardu");
    def.Property("safe", &CApp::safe, "if the safe area is displayed");
    def.Method("AskChooseStorage", &CApp::AskChooseStorage, "poziada o vyber storage media");
    def.Method("CheckChooseStorage", &CApp::CheckChooseStorage, "pozre ci uz je vybraty storage");
    def.Method("StorageChosen", &CApp::StorageChosen, "spyta sa ci je vybraty nejaky storage");
    def.Method("IsControllerSignedIn", &CApp::IsControllerSignedIn, "ci je dany hrac prisignovany");
    def.Method("InitSettingsForPlayer", &CApp::InitSettingsForPlayer, "nastavi hlasitost podla daneho hraca");
    def.Method("InitControllerForPlayer", &InitControllerForPlayer,
               "nastavi ovladanie pre daneho hraca podla jeho ulozenej schemy");
    // Reads entries 0 and 1 of controllerMap, not the game-input indices of GetPrimaryPlayerInput.
    def.Method("GetPrimaryPlayerControllerIndex", &CApp::GetPrimaryPlayerControllerIndex, "ktory hrac je primarny");
    def.Method("GetSecondaryPlayerControllerIndex", &CApp::GetSecondaryPlayerControllerIndex, "");
    // "Player 1" to "Player 4" for indices 0 to 3, an empty string otherwise.
    def.Method("GetPlayerName", &CApp::GetPlayerName, "nazov hraca so zadanym indexom");
    // Same result as GetPlayerName for the same index.
    def.Method("GetPlayerNameByControllerIndex", &CApp::GetPlayerNameByControllerIndex,
               "nazov hraca podla indexu controllera");
    def.Method("GetFirstSignedControllerIndex", &CApp::GetFirstSignedControllerIndex,
               "vrati index ovladaca prveho prisignovaneho usera");
    def.Method("GetProfileType", &CApp::GetProfileType,
               "0-neni profil alebo guest, 1-lokalny, 2-live enabled a offline, 3-live enabled a online, PC vracia 3");
    def.Method("ForcePlayerToSignIn", &CApp::ForcePlayerToSignIn, "0-signed out, 1-local profile, 2-live profile");
    // Out-of-range slots give false; otherwise reads the pad record under the input lock.
    def.Method("IsControllerConnected", &CApp::IsControllerConnected, "ci je dany controller pripojeny");
    def.Method("ShowAchievments", &CApp::ShowAchievments, "zobrazi achievments ui");
    def.Method("GiveAchievement", &CApp::GiveAchievement, "da hracovi achievment");
    def.Method("CheckAchievement", &CApp::CheckAchievement, "overi ci hrac uz ma achievment");
    def.Method("GiveGamerPicture", &CApp::GiveGamerPicture, "da hracovi gamerpicture");
    def.Method("GiveAvatarItem", &CApp::GiveAvatarItem, "da hracovi avatar item");
    def.Property("sendingScoreToLeaderboard", &CApp::sendingScoreToLeaderboard, "");
    def.Property("stopSendingScoreToLeaderboard", &CApp::stopSendingScoreToLeaderboard, "");
    def.Method("SaveScore", &CApp::SaveScore, "ulozi score do leaderboardu");
    def.Method("SaveScoreAndWave", &CApp::SaveScoreAndWave, "ulozi score a cislo vlny do zadaneho leaderboardu");
    def.Method("SaveScoreAndWaveForMP", &CApp::SaveScoreAndWaveForMP,
               "ulozi score a cislo vlny do zadaneho leaderboardu dvom hracom z multiplayeru");
    def.Method("ResetStorage", &CApp::ResetStorage, "resetne storage");
    def.Method("SetPlayer1Controller", &CApp::SetPlayer1Controller,
               "nastavi ktory controller patri hracovi 1 a da ho na prve miesto v xgi poli");
    def.Method("SetPlayer2Controller", &CApp::SetPlayer2Controller,
               "nastavi ktory controller patri hracovi 2 a da ho na druhe miesto v xgi poli");
    def.Method("ResetPlayerControllers", &CApp::ResetPlayerControllers,
               "nastavi pozicie controllerov na povodne hodnoty");
    def.Method("ToggleRenderingThread", &CApp::ToggleRenderingThread, "");
    // Sets the maximum of every performance bar record back to zero.
    def.Method("ResetMaxBars", &CApp::ResetMaxBars, "len pre zasvetenych");
    def.Property("showWater", &CApp::showWater, "ci sa renderuje voda");
    def.Property("speed", &CApp::speed, "rychlost aplikacie, 1=normalna");
    def.Property("hideDebugPrimitives", &CApp::hideDebugPrimitives, "ak je true, nezobrazuju sa debugovacie hovadiny");
    def.Method("IsKeyJustPressed", &CApp::IsKeyJustPressed, "vrati true ak hrac prave stlacil nejaku klavesu");
    def.Method("IsKeyPressed", &CApp::IsKeyPressed, "vrati true ak je stlacena nejaku klavesu");
    def.Method("IsKeyJustReleased", &CApp::IsKeyJustReleased, "vrati true ak hrac prave pustil nejaku klavesu");
    def.Method("IsKeyReleased", &CApp::IsKeyReleased, "vrati true ak je pustena nejaku klavesu");
    def.Method("VisualiseFloat", &VisualiseFloat, "float graph na debugovacie ucely");
    // Overwrites mip levels 1 and up of 24- and 32-bit diffuse textures: level 1 with 0xff0000ff,
    // level 2 with 0xff00ff00 and every deeper level with 0xffff0000. Level 0 is untouched, and
    // materials of the terrain, water, rain and particle scripts are skipped.
    def.Method("IdentifyBigTextures", &CApp::IdentifyBigTextures, "vyfarbi miplevely difusiek na cervenu");
    def.Property("disableTerrainNM", &CApp::disableTerrainNM, "ci sa maju vypnut normalmapy na terene");
    def.Property("windowsLoginName", &CApp::windowsLoginName, "ake meno ma aktualny user vo windowse");
    // Only stores the target time.
    def.Method("AdvanceTimeTo", &CApp::AdvanceTimeTo,
               "zrychli cas az do zadaneho casu. nerenderuje sa nic kym sa nedosiahne");
    def.Method("GetStringWidth", &CApp::GetStringWidth, "");
    def.Method("GetStringHeight", &CApp::GetStringHeight, "");
    def.Method("GetStringWrapWidth", &CApp::GetStringWrapWidth, "");
    def.Method("GetStringWrapHeight", &CApp::GetStringWrapHeight, "");
    def.Method("GetStringWrapHeightNewLined", &CApp::GetStringWrapHeightNewLined,
               "vrati vysku stringu po tom ako sa tam doplnia new line znaky podla max danej sirky");
    def.Method("CompareStrings", &CApp::CompareStrings, "porovna stringy, case insensitive");
    def.Method("SetCameraPosition", &CApp::SetCameraPosition, "nastavi poziciu kamery");
    def.AddParamDoc("x", "x-ova suradnica pozicie");
    def.AddParamDoc("y", "y-ova suradnica pozicie");
    def.AddParamDoc("z", "z-ova suradnica pozicie");
    def.Method("SetCameraRotation", &CApp::SetCameraRotation, "nastavi poziciu kamery");
    def.AddParamDoc("h", "rotacia okolo z-ovej osi");
    def.AddParamDoc("v", "uhol so z-ovou osou");
    def.Method("SetFogColor", &CApp::SetFogColor, "nastavi sa farba hmly");
    def.Method("SetFogRange", &CApp::SetFogRange, "nastavi odkial kam je hmla");
    def.Method("WriteConsoleMessage", &CApp::WriteConsoleMessage, "vypise text do konzoly");
    // The same member under a second script name; both names get documentation entries.
    def.Method("Console", &CApp::WriteConsoleMessage, "vypise text do konzoly");
    // A request is added only with vibrations on, a game present and an XInput pad of slot 0 to 3.
    // Its end time is game time plus duration, so 10.0 and 0.5 end at 10.5, and a non-zero last
    // argument picks the secondary player's input.
    def.Method("SetLeftMotorRumble", &CApp::SetLeftMotorRumble, "vibracie gamepadu");
    def.Method("SetRightMotorRumble", &CApp::SetRightMotorRumble, "vibracie gamepadu");
    def.Method("RenderCircle", &CApp::RenderCircle, "");
    def.Method("RenderPoint", &CApp::RenderPoint, "");
    def.Method("ShowDebugPoint", &ShowDebugPoint, "zobrazi bod s popisom");
    def.Method("ShowDebugPoint2", &ShowDebugPoint2, "zobrazi bod s popisom");
    def.Method("ShowDebugLine", &ShowDebugLine, "zobrazi ciaru");
    def.Method("ShowDebugLine2", &ShowDebugLine2, "zobrazi ciaru");
    def.Method("ShowDebugLineColored", &ShowDebugLineColored, "zobrazi ciaru");
    def.Method("ShowDebugLine2Colored", &ShowDebugLine2Colored, "zobrazi ciaru");
    def.Method("ShowDebugFloat", &ShowDebugFloat, "zobrazi cislo s popisom");
    def.Method("ShowDebugVector", &ShowDebugVector, "zobrazi hodnoty vektora s popisom");
    def.Method("ShowDebugString", &ShowDebugString, "zobrazi message");
    def.Method("ShowDebugCircle", &ShowDebugCircle, "zobrazi vodorovny kruh s popisom");
    def.Method("ShowDebugCircle2", &ShowDebugCircle2, "zobrazi vodorovny kruh s popisom, moznost zadat farbu");
    def.Method("ShowDebugBool", &ShowDebugBool, "zobrazi hodnotu bool premennej");
    def.Method("Log", &CApp::Log, "");
    def.Method("GetTempVector", &CApp::GetTempVector, "vrati naalokovany vektor na docasne pouzitie");
    def.Method("GetInitTempVector", &CApp::GetInitTempVector,
               "vrati naalokovany vektor na docasne pouzitie a rovno ho nainicializuje");
    def.Property("skipRendering", &CApp::skipRendering, "");
    // Refuses a menu that is being destroyed and takes back a menu that RemoveMenu put aside, so
    // one list owns it.
    def.Method("AddMenu", &CApp::AddMenu, "");
    def.Method("RemoveMenu", &CApp::RemoveMenu, "");
    def.Method("PushMenuToFront", &CApp::PushMenuToFront, "presunie menu pred vsetky ostatne");
    def.Method("DeleteObject", &CApp::DeleteObject, "");
    // Logs the caller, sets paused, clears pending rumble and pauses the Voices, ComicsMusic and
    // Sounds categories.
    def.Method("Pause", &CApp::Pause, "");
    // Does nothing while editorEnabled is non-zero.
    def.Method("UnPause", &CApp::UnPause, "");
    def.Method("GetPause", &CApp::GetPause, "");
    // Posts the quit message and returns; the application stops when the message loop sees it.
    def.Method("Exit", &CApp::Exit, "");
    def.Method("ToggleEditorMode", &CApp::ToggleEditorMode, "");
    def.Method("IsInEditorMode", &CApp::IsInEditorMode, "");
    def.Method("GetScreenX", &CApp::GetScreenX, "");
    def.Method("GetScreenY", &CApp::GetScreenY, "");
    def.Method("GetShowTextureSizes", &CApp::GetShowTextureSizes, "");
    def.Method("SetShowTextureSizes", &CApp::SetShowTextureSizes, "");
    def.Method("Profile", &Profile, "togglne profilovanie skriptu");
    // A writable property, so a script can set it directly; non-zero makes UnPause do nothing.
    def.Property("editorEnabled", &CApp::editorEnabled, "ci sme v editore");
    def.Property("showGraphs", &CApp::showGraphs, "ci ma zobrazovat grafy");
    def.Property("showBars", &CApp::showBars, "ci ma zobrazovat performance bary");
    def.Method("SetShadowBias", &CApp::SetShadowBias, "default je -0.01");
    // Reset to 0 each time a settings text is applied.
    def.Property("numQuerries", &CApp::numQuerries, "DO NOT USE!!!");
    // Flips the off flag and returns its new value, so 1 means reflections are now off; Shadows
    // and ShowShadowMap work the same way.
    def.Method("Reflections", &CApp::Reflections, "vypne/zapne odrazy, vrati aktualny stav");
    def.Method("Shadows", &CApp::Shadows, "vypne/zapne tiene, vrati aktualny stav");
    // Returns the value before flipping: 0 becomes 1 and 0 is returned.
    def.Method("HWShadows", &CApp::HWShadows, "vypne/zapne hw podporu tienov, vrati aktualny stav");
    def.Method("ShowFPS", &CApp::ShowFPS, "vypne/zapne zobrazovanie fps, vrati aktualny stav");
    def.Method("ShowStats", &CApp::ShowStats, "zobrazi nejake debugovacie hovadiny");
    def.Method("ShowTime", &CApp::ShowTime, "vypne/zapne zobrazovanie mission casu, vrati aktualny stav");
    // Returns the new state as 0 or 1.
    def.Method("HudLess", &CApp::HudLess, "vypne/zapne hud, vrati aktualny stav");
    def.Method("ShowShadowMap", &CApp::ShowShadowMap, "vypne/zapne zobrazenie shadowmapy, vrati aktualny stav");
    // Stops the render thread first, then recompiles only if the material manager and its shaders
    // exist.
    def.Method("ReloadShaders", &CApp::ReloadShaders, "reloadne shadere");
    def.Method("CreateFloatArray", &CApp::CreateFloatArray, "vytvori dynamicke pole na ulozenie floatov");
    // Goes through the wrapper so the result is typed as CActorArray for scripts.
    def.Method("CreateActorArray", &MakeActorArray, "vytvori dynamicke pole na ulozenie actorov");
    def.Method("CreateLNOArray", &MakeLNOArray, "vytvori dynamicke pole na ulozenie lno");
    def.Method("CreateIntArray", &CApp::CreateIntArray, "vytvori dynamicke pole na ulozenie intov");
    def.Method("CreateStringArray", &CApp::CreateStringArray, "vytvori dynamicke pole na ulozenie stringov");
    def.Method("ReleaseActorArray", &FreeActorArray, "zmaze pole");
    def.Method("ReleaseLNOArray", &FreeLNOArray, "zmaze pole");
    def.Method("ReleaseFloatArray", &CApp::ReleaseFloatArray, "zmaze pole");
    def.Method("ReleaseIntArray", &CApp::ReleaseIntArray, "");
    def.Method("ReleaseStringArray", &CApp::ReleaseStringArray, "");
    // Prefixes the text with "Error from script: " and reports it at the trivial level.
    def.Method("ErrorTrivial", &CApp::ErrorTrivial, "vypise trivial error");
    def.Method("ErrorCritical", &CApp::ErrorCritical, "vypise critical error");
    def.Method("LocalizedStringExists", &CApp::LocalizedStringExists, "");
    def.VarMethod("GetLocalizedString", &CApp::GetLocalizedString, "vrati string z lokalizacneho suboru");
    def.Method("GetEmptyString", &CApp::GetEmptyString, "vrati prazdny string");
    def.Method("GetDialogue", &CApp::GetDialogue, "vrati CDialogue ktory s anaplni z textaku");
    def.Method("CreatePlayerShip", &MakePlayerShip, "vytvori novu instanciu playershipu");
    def.Property("radarHidden", &CApp::radarHidden, "ci je radar vidiet v hude");
    def.Method("LoadFinished", &CApp::LoadFinished,
               "vrati ci je v pamati pripraveny nalodovany sejv:  0=work in progress, -1=corrupted, -2=can not load, "
               "-3=not found, 1=ok");
    def.Method("LoadProfileData", &CApp::LoadProfileData,
               "nahra udaje z pamati ak tam su, ak nie tak zacne load z profilu xboxu");
    def.Method("LoadProfileDataFromMemory", &CApp::LoadProfileDataFromMemory, "sparsuje a nacita udaje z pamate");
    def.Method("SaveProfileData", &CApp::SaveProfileData, "ulozi vsetky udaje do profilu a do pamate");
    def.Method("CheckIfProfileIsAvailable", &CApp::CheckIfProfileIsAvailable,
               "skusi ci sa da pristupit profilovym datam");
    def.Method("ResetNosaveFlags", &CApp::ResetNosaveFlags,
               "resetne nosave flagy, ktore obmedzuju sejvovanie nejakemu profilu");
    def.Method("UnlockCard", &CApp::UnlockCard, "");
    def.Method("CardUnlocked", &CApp::CardUnlocked, "");
    def.Method("ClearCards", &CApp::ClearCards, "");
    def.Method("SetGlobalMusicVolume", &CApp::SetGlobalMusicVolume, "");
    def.Method("GetGlobalMusicVolume", &CApp::GetGlobalMusicVolume, "");
    def.Method("SetGlobalSoundVolume", &CApp::SetGlobalSoundVolume, "");
    def.Method("GetGlobalSoundVolume", &CApp::GetGlobalSoundVolume, "");
    def.Method("SetGlobalVoiceVolume", &CApp::SetGlobalVoiceVolume, "");
    def.Method("GetGlobalVoiceVolume", &CApp::GetGlobalVoiceVolume, "");
    def.Method("SetMusicVolume", &CApp::SetMusicVolume, "");
    def.Method("GetMusicVolume", &CApp::GetMusicVolume, "");
    def.Method("SetSoundVolume", &CApp::SetSoundVolume, "");
    def.Method("GetSoundVolume", &CApp::GetSoundVolume, "");
    def.Method("SetVoiceVolume", &CApp::SetVoiceVolume, "");
    def.Method("GetVoiceVolume", &CApp::GetVoiceVolume, "");
    def.Method("SetVibrations", &CApp::SetVibrations, "");
    def.Method("GetVibrations", &CApp::GetVibrations, "");
    def.Method("GetSubtitles", &CApp::GetSubtitles, "");
    def.Method("SetSubtitles", &CApp::SetSubtitles, "");
    def.Method("SetDifficulty", &CApp::SetDifficulty, "");
    def.Method("GetDifficulty", &CApp::GetDifficulty, "");
    def.Method("GetTotalKills", &CApp::GetTotalKills, "vrati kolko hraz doteraz zabil");
    def.Method("SetTotalKills", &CApp::SetTotalKills, "updatne celkovy pocit zabiti");
    def.Method("GetChaseWins", &CApp::GetChaseWins, "vrati pocet suvislych vyhrati v chase");
    def.Method("SetChaseWins", &CApp::SetChaseWins, "nastavi pocet suvislych vyhier v chase");
    def.Method("GetCampaignProgress", &CApp::GetCampaignProgress, "kam sa hrac dostal v kampani");
    def.Method("SetCampaignProgress", &CApp::SetCampaignProgress, "updatne kampanovy progres");
    def.Method("GetSingleMissionProgress", &CApp::GetSingleMissionProgress,
               "kam sa hrac dostal v kampani najdalej ever");
    def.Method("SetSingleMissionProgress", &CApp::SetSingleMissionProgress, "updatne single mission progres");
    def.Method("ClearEquipedItems", &CApp::ClearEquipedItems, "vynuluje equipnute veci");
    def.Method("ClearUnlockedItems", &CApp::ClearUnlockedItems, "vynuluje unlocknute veci");
    def.Method("GetCurrentCampaignScore", &CApp::GetCurrentCampaignScore, "");
    def.Method("SetCurrentCampaignScore", &CApp::SetCurrentCampaignScore, "");
    def.Method("GetActiveShip", &CApp::GetActiveShip, "vrati ktora lod je aktivna");
    def.Method("SetActiveShip", &CApp::SetActiveShip, "nastavi ktora lod je aktivna");
    def.Method("GetActiveWeapon", &CApp::GetActiveWeapon, "vrati index zbrane ktora bola posledne aktivna");
    def.Method("SetActiveWeapon", &CApp::SetActiveWeapon, "nastavi index zbrane ktora bola posledne aktivna");
    def.Method("IsCollectiblePicked", &CApp::IsCollectiblePicked, "ci sa dany collectible uz zobral");
    def.Method("PickCollectible", &CApp::PickCollectible, "oznaci dany collectible za zobrany");
    def.Method("ResetCollectibles", &CApp::ResetCollectibles, "oznaci vsetky collectible ako nezobrate");
    def.Method("SetEquipedWeapon", &CApp::SetEquipedWeapon, "ulozi danu zbran ako oblecenu");
    def.Method("GetEquipedWeapon", &CApp::GetEquipedWeapon, "vrati aka zbran je ulozena ako oblecena na danom indexe");
    def.Method("SetEquipedUpgrade", &CApp::SetEquipedUpgrade, "ulozi dany upgrade ako obleceny");
    def.Method("GetEquipedUpgrade", &CApp::GetEquipedUpgrade,
               "vrati aky upgrade je ulozeny ako obleceny na danom indexe");
    def.Method("SetEpisodeKillCount", &CApp::SetEpisodeKillCount, "");
    def.Method("GetEpisodeKillCount", &CApp::GetEpisodeKillCount, "");
    def.Method("SetEpisodeDeathCount", &CApp::SetEpisodeDeathCount, "");
    def.Method("GetEpisodeDeathCount", &CApp::GetEpisodeDeathCount, "");
    def.Method("SetEpisodeTime", &CApp::SetEpisodeTime, "");
    def.Method("GetEpisodeTime", &CApp::GetEpisodeTime, "");
    def.Method("SetEpisodeCoinsFound", &CApp::SetEpisodeCoinsFound, "");
    def.Method("GetEpisodeCoinsFound", &CApp::GetEpisodeCoinsFound, "");
    def.Method("SetEpisodeCollectiblesFound", &CApp::SetEpisodeCollectiblesFound, "");
    def.Method("GetEpisodeCollectiblesFound", &CApp::GetEpisodeCollectiblesFound, "");
    def.Method("SetEpisodeScore", &CApp::SetEpisodeScore, "");
    def.Method("GetEpisodeScore", &CApp::GetEpisodeScore, "");
    def.Method("SetEpisodeEndScore", &CApp::SetEpisodeEndScore, "");
    def.Method("GetEpisodeEndScore", &CApp::GetEpisodeEndScore, "");
    def.Method("WasWarshopHintDisplayed", &CApp::WasWarshopHintDisplayed, "ci uz sa raz zobrazil warshopovy hint");
    def.Method("WasSquadshopHintDisplayed", &CApp::WasSquadshopHintDisplayed,
               "ci uz sa raz zobrazil squadshopovy hint");
    def.Method("SetWarshopHintDisplayed", &CApp::SetWarshopHintDisplayed,
               "nastavi warshopovy hint ako uz raz zobrazeny");
    def.Method("SetSquadshopHintDisplayed", &CApp::SetSquadshopHintDisplayed,
               "nastavi squadshopovy hint ako uz raz zobrazeny");
    def.Method("WasTutorialStarted", &CApp::WasTutorialStarted, "ci uz hrac hral tutorial");
    def.Method("SetTurorialStarted", &CApp::SetTurorialStarted, "nastavi ze hrac uz hral tutorial");
    def.Method("GetCurrentControllerSetup", &CApp::GetCurrentControllerSetup, "");
    def.Method("SetCurrentControllerSetup", &CApp::SetCurrentControllerSetup, "");
    def.Method("UnlockExtreme", &CApp::UnlockExtreme, "odomkne extreme obtiaznost");
    def.Method("IsExtremeUnlocked", &CApp::IsExtremeUnlocked, "ci je odomknuta extreme obtiaznost");
    def.Method("GetMenu", &CApp::GetMenu, "vrati menu podla nazvu scriptu ak take existuje, ak nie vrati null");
    // The script name GetModalMenu is bound to FirstEnabledModalMenu, not to CApp::GetModalMenu,
    // which returns the stored modalMenu field.
    def.Method("GetModalMenu", &CApp::FirstEnabledModalMenu, "vrati aktualne modalne menu, tj. take co ma focus");
    def.Method("GetMenuByID", &CApp::GetMenuByID, "vrati menu podla IDcka");
    def.Method("GetSupportedResolutions", &CApp::GetSupportedResolutions, "vrati podporovane rozlisenia");
    def.Method("GetSupportedAntialiasingLevel", &CApp::GetSupportedAntialiasingLevel,
               "vrati podporovane urovne antialisu pre dane rozlisenie");
    def.Method("SetSelectedAntialiasing", &CApp::SetSelectedAntialiasing, "ulozi aktualne zvolenu uroven antialisingu");
    def.Method("SetSelectedResolution", &CApp::SetSelectedResolution, "ulozi aktualne zvolene rozlisenie");
    // Written after every registration; anything registered below this line would be missing from
    // the documentation.
    def.WriteDocXml(ossel::CClassStatics<CApp>::documentation);
    // Makes CScriptableClass the base, so its members are reachable through `app` as well.
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CApp>(), ossel::ClassIndexOf<CScriptableClass>());
}

// Registers CApp under the script name "CApp", then the leaderboard class.
void ProvideAppScriptClasses() {
    ossel::ProvideScriptClass<CApp>("CApp");
    ProvideLeaderboardScriptClass();
}
