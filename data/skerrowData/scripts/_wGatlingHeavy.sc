// The heavy gatling: one shell a shot along the fire angle; each shell that hits takes 35 health.

string GetCPPClassName() { return "CWeapon"; }
string GetGameClassName() { return "WGatlingHeavy"; }

CWeapon this;

void Init() {
  this.fireDelay = 0.4;
  this.projectileClassName = "gatlingShell";
  this.projectilePower = 35.0;
  this.projectileMaxSpeed = 1200.0;
  this.projectileLifeSpan = 1.0;
}

int Fire(float angle) {
  return FireGatlingShell(this, angle);
}
