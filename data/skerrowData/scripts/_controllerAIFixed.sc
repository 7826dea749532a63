// The sample's AI brain: the fixed controller picks its targets and fights through its modules, with no
// script of its own.

string GetCPPClassName() { return "CAIControllerFixed"; }
string GetGameClassName() { return "controllerAIFixed"; }
