/*
 * Builds the text of script declarations that the application supplies to app.sc. It writes one
 * line "int NAME;" for each name in a fixed list, then one line for each of four engine objects.
 * The caller can pass one name in skip to leave a single declaration out of the text. A constant
 * is dropped when its name equals skip, and an object is dropped when skip is its variable name.
 */
#pragma once

#include <string>

namespace skerrow::test {

// Every constant and object global the application gives app.sc.
inline std::string AppScriptDeclarations(const std::string& skip = "") {
    std::string text;
    // A constant is dropped only on an exact match with skip, so passing "FINAL_RELEASE" removes
    // just its line and keeps every ACHIEVEMENT_ and STATS_ line.
    for (const char* name : {"ACHIEVEMENT_A01_FIRST_KILL",
                             "ACHIEVEMENT_A02_FIN_M02",
                             "ACHIEVEMENT_A03_UNLOCK_SHIP",
                             "ACHIEVEMENT_A04_FIN_M08",
                             "ACHIEVEMENT_A05_FIN_M10",
                             "ACHIEVEMENT_A06_ALL_COLLECT",
                             "ACHIEVEMENT_A07_FIN_EXTREM",
                             "ACHIEVEMENT_A08_KILL_XXX",
                             "ACHIEVEMENT_A09_KILL_TURRET",
                             "ACHIEVEMENT_A10_GOD_EXTREM",
                             "ACHIEVEMENT_A11_XWAVE_SKIR",
                             "ACHIEVEMENT_A12_XWIN_CHASE",
                             "STATS_VIEW_LB_CAMP_01",
                             "STATS_VIEW_LB_SKIR_01",
                             "STATS_VIEW_LB_SKIR_02",
                             "STATS_VIEW_LB_SKIR_03",
                             "STATS_VIEW_LB_HORD_01",
                             "STATS_VIEW_LB_HORD_02",
                             "STATS_VIEW_LB_HORD_03",
                             "STATS_VIEW_LB_CHAS_01",
                             "STATS_VIEW_LB_CHAS_02",
                             "STATS_VIEW_LB_CHAS_03",
                             "GAMER_PICTURE_GREY",
                             "GAMER_PICTURE_KESTA",
                             "AVATARASSETAWARD_ZELM_HAT_NOGENRE",
                             "AVATARASSETAWARD_AVATAR_SUIT",
                             "FINAL_RELEASE"})
        if (skip != name) text += std::string("int ") + name + ";\n";
    // An object is dropped when its text holds a space, then skip, then a semicolon. Passing
    // "sound" drops "ZelmSoundEngine sound;", but passing the type name "CApp" finds no " CApp;"
    // in "CApp app;" and drops nothing.
    for (const char* object : {"ZelmSoundEngine sound;\n", "CApp app;\n", "CGuiCreator gui;\n", "CScriptMath math;\n"})
        if (std::string(object).find(" " + skip + ";") == std::string::npos) text += object;
    return text;
}

}  // namespace skerrow::test
