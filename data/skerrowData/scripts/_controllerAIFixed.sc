// The sample's AI brain: the fixed controller picks its targets and fights through its modules, with no
// script of its own.

string GetCPPClassName() { return "CAIControllerFixed"; }
string GetGameClassName() { return "controllerAIFixed"; }

CAIControllerFixed this;

// A hit on the boat reaches its controller here: a shooter that annoys it enough becomes its side target.
void ProjectileHit(CProjectile p) {
  this.ProjectileHitFixed(p);
}
