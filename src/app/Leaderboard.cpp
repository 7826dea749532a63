// The leaderboard, storage, sign-in and achievement members of `app`: each answers locally with a fixed
// value, nothing, or a debug line; the leaderboard hands out generated entries.

#include "app/Leaderboard.h"

#include <string>

#include "app/App.h"
#include "core/LogFile.h"
#include "core/Random.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"

namespace {

constexpr std::int32_t kOnlineProfile = 3;

}  // namespace

void CLBItem::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CLBItem> def;
    def.Property("wave", &CLBItem::wave, "");
    def.Property("gamertag", &CLBItem::gamertag, "");
    def.Property("rank", &CLBItem::rank, "");
    def.Property("score", &CLBItem::score, "");
    def.WriteDocXml(ossel::CClassStatics<CLBItem>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CLBItem>(), ossel::ClassIndexOf<CScriptableClass>());
}

void ProvideLeaderboardScriptClass() { ossel::ProvideScriptClass<CLBItem>("CLBItem"); }

// ---- leaderboard -----------------------------------------------------------------------------------------

bool CApp::IsLeaderboardRefreshing() { return false; }

void CApp::SetLeaderboard(std::int32_t /*view*/) {}

std::int32_t CApp::GetLeaderboardCount() { return 35; }

std::int32_t CApp::GetLeaderboardDefaultItem() { return 0; }

CLBItem* CApp::GetLeaderboardItem(std::int32_t index) {
    auto* item = new CLBItem();
    item->rank = static_cast<std::uint32_t>(index);
    // A negative index has no letter count; its entry keeps the empty tag.
    if (index >= 0) item->gamertag.assign(static_cast<std::size_t>(index % 15 + 1), 'W');
    item->score = std::to_string(RandomInt(799901) + 100);
    // A new entry each call: the script's, to delete.
    HandToScript(item);
    return item;
}

std::int32_t CApp::LeaderboardFilter(std::int32_t /*request*/) { return 0; }

void CApp::ShowGamercard(std::int32_t /*player*/, CLBItem* /*entry*/) {}

std::int32_t CApp::GetLeaderboardError() { return 0; }

void CApp::SaveScore(std::int32_t player, std::int32_t /*score*/) {
    if (HasGame()) GetProfileType(player);
}

void CApp::SaveScoreAndWave(std::int32_t player, std::int32_t /*score*/, std::int32_t /*wave*/) {
    if (HasGame()) GetProfileType(player);
}

void CApp::SaveScoreAndWaveForMP(std::int32_t player1, std::int32_t /*score1*/, std::int32_t player2,
                                 std::int32_t /*score2*/, std::int32_t /*wave*/) {
    if (!HasGame()) return;
    GetProfileType(player1);
    GetProfileType(player2);
}

// ---- storage, sign-in, profiles --------------------------------------------------------------------------

bool CApp::AskChooseStorage(bool /*force*/) { return false; }

bool CApp::CheckChooseStorage() { return true; }

bool CApp::StorageChosen() { return true; }

bool CApp::IsControllerSignedIn(std::int32_t /*player*/) { return true; }

std::int32_t CApp::GetFirstSignedControllerIndex() { return 0; }

std::int32_t CApp::GetProfileType(std::int32_t player) {
    // The player number comes from a script: one outside the four slots reads no controller.
    const bool slot = player >= 0 && player < kPlayerSlots;
    const int controller = slot ? controllerMap[static_cast<std::size_t>(player)] : -1;
    LogPrintf("GetProfileType for player %i with controller %i returned %i\n", player, controller, kOnlineProfile);
    return kOnlineProfile;
}

std::int32_t CApp::ForcePlayerToSignIn(std::int32_t /*player*/, bool /*flag*/, const std::string& /*title*/,
                                       const std::string& /*text*/) {
    return 1;
}

void CApp::CheckIfProfileIsAvailable(std::int32_t /*player*/, std::int32_t /*controller*/) {}

void CApp::ResetNosaveFlags() {}

// ---- achievements and rewards ----------------------------------------------------------------------------

void CApp::ShowAchievments(std::int32_t /*player*/) {}

void CApp::GiveAchievement(std::int32_t /*player*/, std::int32_t achievement) {
    LogPrintf("Giving achievement %i\n", achievement);
}

bool CApp::CheckAchievement(std::int32_t /*player*/, std::int32_t /*achievement*/) { return false; }

void CApp::GiveGamerPicture(std::int32_t /*player*/, std::int32_t /*picture*/) {}

void CApp::GiveAvatarItem(std::int32_t /*player*/, std::int32_t /*item*/) {}
