/*
 * Checks the two mission-list builders against one loader's set of files, and checks that the
 * loading-tip table looks tips up by mission name. The lists are filled straight from the loader's
 * files. Tips added under one name in any case are picked at random, so the second test samples
 * fifty picks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/DirLoader.h"
#include "game/MissionLists.h"
#include "ossel/ValueArrays.h"

namespace {

TEST(MissionLists, MissionFilesAreListedByPrefixAndLengthInTheLoadersOrder) {
    CDirLoader loader;
    // Only .msn names made of the prefix and two digits are expected back, in upper case.
    // mission.msn, mission04.txt, xmission05.msn and mpmission.msn all drop out.
    for (const char* path :
         {"data\\missions\\mission12.msn", "data\\mission.msn", "data\\Mission03.MSN", "data\\mission04.txt",
          "data\\mpmission01.msn", "data\\MPMission02.msn", "data\\mpmission.msn", "data\\xmission05.msn"})
        loader.AddFile(path, 0);
    CStringArray missions;
    FillMissionList(loader, missions);
    EXPECT_EQ(missions.strings, (std::vector<std::string>{"MISSION03", "MISSION12"}));  // the index order
    CStringArray names;
    CIntArray flags;
    FillMPMissionList(loader, names, flags);
    EXPECT_EQ(names.strings, (std::vector<std::string>{"MPMISSION01", "MPMISSION02"}));
    EXPECT_EQ(flags.items, (std::vector<std::int32_t>{1, 0}));
}

TEST(MissionLists, LoadingTipsAreFoundByTheMissionsBareNameInAnyCase) {
    CMissionLoadingTips tips;
    tips.Add("Mission01", "first");
    tips.Add("MISSION01", "second");
    std::set<std::string> seen;
    // Fifty picks make it all but certain that both tips show up if both are candidates for the
    // name.
    for (int i = 0; i < 50; ++i) seen.insert(tips.Pick("missions\\Mission01.sc"));
    EXPECT_EQ(seen, (std::set<std::string>{"first", "second"}));
    EXPECT_EQ(tips.Pick("missions/mission01.sc").empty(), false);
    EXPECT_EQ(tips.Pick("missions/mission02.sc"), "");
    EXPECT_EQ(tips.Pick(""), "");
}

}  // namespace
