// The sample's go-to behaviour: sails to the target over the mission's paths.

string GetCPPClassName() { return "CAIModuleGotoFixed"; }
string GetGameClassName() { return "aiGoto"; }
