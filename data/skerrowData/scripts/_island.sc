// The islands of the sample mission: border pieces and the islands the mission names.

string GetCPPClassName() { return "CIsland"; }
string GetGameClassName() { return "island"; }
