// The terrain actor every mission load makes.

string GetCPPClassName() { return "CTerrainActor"; }
string GetGameClassName() { return "terrain"; }
