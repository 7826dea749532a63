// The gatlings' shell: a basic projectile that flies straight and takes the gun's power from what it hits.

string GetCPPClassName() { return "CProjectileBasic"; }
string GetGameClassName() { return "gatlingShell"; }

CProjectileBasic this;

void Init() {
  // The shell has no model to be seen by: the player's shells would otherwise end at once as off screen.
  this.dieOffScreen = false;
}

void Hit(CActor target) {
  if (target != NULL) target.TakeDamage(this.power);
  this.SetDead();
}
