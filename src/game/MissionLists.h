#pragma once

// The lists of mission files that menus show, and the loading tips of the missions.

#include <map>
#include <string>
#include <vector>

#include "ossel/ValueArrays.h"

class CDirLoader;

// A mission list that the game hands to a script. The game keeps it until no script refers to it any more
// (CGame::GetMissionList); a script that ends it itself ends it through the game.
class CHandedMissionList final : public CStringArray {
public:
    void ReleaseByScript(const char* member) override;
};

// A string array that the game owns and hands to scripts as it is (the multiplayer mission list): a
// script's delete is refused with a report.
class CGameOwnedStringArray final : public CStringArray {
public:
    void ReleaseByScript(const char* member) override;
};

// The upper-cased names (without extension) of the registered "msn" files whose names are longer than the
// prefix and begin with it in any letter case, in the directory loader's order.
std::vector<std::string> FindMissionFiles(CDirLoader& loader, const std::string& prefix);

// The campaign missions ("mission..."), into a new array.
void FillMissionList(CDirLoader& loader, CStringArray& names);
// The multiplayer missions ("mpmission..."), index-aligned with their flags: 1 when the name holds "01".
void FillMPMissionList(CDirLoader& loader, CStringArray& names, CIntArray& flags);

// Tips shown while a mission loads, by lower-cased mission name.
class CMissionLoadingTips {
public:
    void Add(const std::string& mission, const std::string& tip);
    // A random tip (the shared generator) of the mission that a path names ("missions\\Mission01.sc" is
    // "mission01"); empty when it has none.
    std::string Pick(const std::string& missionPath) const;

    std::map<std::string, std::vector<std::string>> tips;
};
