// The medium gatling: one shell a shot along the fire angle; each shell that hits takes 18 health.

string GetCPPClassName() { return "CWeapon"; }
string GetGameClassName() { return "WGatlingMedium"; }

CWeapon this;

void Init() {
  this.fireDelay = 0.25;
  this.projectileClassName = "gatlingShell";
  this.projectilePower = 18.0;
  this.projectileMaxSpeed = 1300.0;
  this.projectileLifeSpan = 0.9;
}

int Fire(float angle) {
  return FireGatlingShell(this, angle);
}
