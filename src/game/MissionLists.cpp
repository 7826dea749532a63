/*
 * Scans the directory loader's file list for mission files by name prefix and fills the menu
 * arrays from them. It also keeps loading tips by lower-cased mission name, and Pick draws one of
 * them at random.
 */
#include "game/MissionLists.h"

#include "core/DirLoader.h"
#include "core/FileEntry.h"
#include "core/Random.h"
#include "core/StringUtils.h"
#include "ossel/ValueArrays.h"

std::vector<std::string> FindMissionFiles(CDirLoader& loader, const std::string& prefix) {
    std::vector<std::string> names;
    for (const CFileEntry* entry : loader.GetFileList()) {
        if (!entry || entry->removed || entry->extension != "msn") continue;
        // A name equal to the prefix is skipped, so "mission" alone is not listed while
        // "Mission01" passes in any letter case.
        if (entry->name.size() <= prefix.size() || !EqualsNoCase(entry->name.substr(0, prefix.size()), prefix))
            continue;
        names.push_back(ToUpperCopy(entry->name));
    }
    return names;
}

void FillMissionList(CDirLoader& loader, CStringArray& names) {
    for (const std::string& name : FindMissionFiles(loader, "mission")) names.AddString(name);
}

void FillMPMissionList(CDirLoader& loader, CStringArray& names, CIntArray& flags) {
    for (const std::string& name : FindMissionFiles(loader, "mpmission")) {
        // The flag goes in at the same index as its name, so both arrays grow together:
        // "MPMISSION01" gets 1 and "MPMISSION02" gets 0.
        flags.AddItem(name.find("01") != std::string::npos ? 1 : 0);
        names.AddString(name);
    }
}

void CMissionLoadingTips::Add(const std::string& mission, const std::string& tip) {
    tips[ToLowerCopy(mission)].push_back(tip);
}

std::string CMissionLoadingTips::Pick(const std::string& missionPath) const {
    std::string directory, name, extension;
    SplitPath(missionPath, directory, name, extension);
    auto it = tips.find(ToLowerCopy(name));
    // An unknown mission or an empty tip list gives the empty string instead of an index into
    // nothing.
    if (it == tips.end() || it->second.empty()) return std::string();
    const auto count = static_cast<std::int32_t>(it->second.size());
    // The index relies on RandomInt(count) staying below count; with one tip it is always that
    // tip.
    return it->second[static_cast<std::size_t>(RandomInt(count))];
}
