// The sample's attack behaviour: circles the target and fires the ship's gun at it.

string GetCPPClassName() { return "CAIModuleAttackFixed"; }
string GetGameClassName() { return "aiAttack"; }
