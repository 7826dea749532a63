// The sample gun's shell: a basic projectile that ends on whatever it hits.

string GetCPPClassName() { return "CProjectileBasic"; }
string GetGameClassName() { return "shell"; }

CProjectileBasic this;

void Hit(CActor target) {
  app.Log("HIT " + target.name + "\n");
  CActor shooter = this.GetOwner();
  if (shooter != NULL) app.Log("shot by " + shooter.name + " hit " + target.name + "\n");
  this.SetDead();
}
