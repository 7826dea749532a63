// The native AI modules: follow a leader, attack a target, go to a target.

#include <string>

#include "actors/AIController.h"

// Each native module copies itself with its own class, so a copy keeps these native bodies; an
// empty name reuses the prototype's script file, and FinishFromPrototype runs the script's Init on
// the copy.
CAIModule* CAIModuleFollowFixed::CreateFromPrototype(const std::string& scriptName) {
    return FinishFromPrototype(new CAIModuleFollowFixed(scriptName.empty() ? scriptFileName : scriptName));
}

// These bodies answer fixed values, ACTION_NONE and ACTION_GOTO, whatever the target, and call
// none of the script's functions.
std::int32_t CAIModuleFollowFixed::GetAction(CAITarget*) { return ACTION_NONE; }

std::int32_t CAIModuleFollowFixed::Go(CAITarget*) { return ACTION_GOTO; }

// Nothing is added to the base constructor: the script copy and its "getaction" and "go" handles
// come from CAIModule.
CAIModuleAttackFixed::CAIModuleAttackFixed(const std::string& scriptName) : CAIModule(scriptName) {}

CAIModule* CAIModuleAttackFixed::CreateFromPrototype(const std::string& scriptName) {
    return FinishFromPrototype(new CAIModuleAttackFixed(scriptName.empty() ? scriptFileName : scriptName));
}

std::int32_t CAIModuleAttackFixed::GetAction(CAITarget*) { return ACTION_NONE; }

std::int32_t CAIModuleAttackFixed::Go(CAITarget*) { return ACTION_GOTO; }

CAIModule* CAIModuleGotoFixed::CreateFromPrototype(const std::string& scriptName) {
    return FinishFromPrototype(new CAIModuleGotoFixed(scriptName.empty() ? scriptFileName : scriptName));
}

std::int32_t CAIModuleGotoFixed::GetAction(CAITarget*) { return ACTION_NONE; }

std::int32_t CAIModuleGotoFixed::Go(CAITarget*) { return ACTION_GOTO; }
