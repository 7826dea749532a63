// The light gatling: one shell a shot along the fire angle; each shell that hits takes 12 health.

string GetCPPClassName() { return "CWeapon"; }
string GetGameClassName() { return "WGatlingLight"; }

CWeapon this;

void Init() {
  this.fireDelay = 0.2;
  this.projectileClassName = "gatlingShell";
  this.projectilePower = 12.0;
  this.projectileMaxSpeed = 1300.0;
  this.projectileLifeSpan = 0.8;
}

int Fire(float angle) {
  return FireGatlingShell(this, angle);
}
