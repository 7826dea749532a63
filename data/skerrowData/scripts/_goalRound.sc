// A mission's round goal: it reports the player sailing in and out to the mission script.

string GetCPPClassName() { return "CTrigger"; }
string GetGameClassName() { return "goalRound"; }
