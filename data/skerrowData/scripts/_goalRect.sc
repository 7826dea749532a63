// A mission's rectangular goal: it reports the player sailing in and out to the mission script.

string GetCPPClassName() { return "CTriggerRect"; }
string GetGameClassName() { return "goalRect"; }
