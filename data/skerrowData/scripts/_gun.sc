// The sample's gun: every shot is one basic shell that leaves the carrier along the fire angle and
// flies straight on at the gun's shell speed.

string GetCPPClassName() { return "CWeapon"; }
string GetGameClassName() { return "gun"; }

CWeapon this;

void Init() {
  this.fireDelay = 0.25;
  this.projectileClassName = "shell";
  this.projectileMaxSpeed = 1500.0;
  this.projectileLifeSpan = 3.0;
}

int Fire(float angle) {
  if (game.time - this.lastTimeFired < this.fireDelay) return 0;
  CProjectile shell = game.CreateProjectile(this.projectileClassName);
  if (shell == NULL) return 0;
  this.lastTimeFired = game.time;
  // The shell takes the gun and its carrier: it never hits the ship that fired it.
  shell.SetUsedWeapon(this);
  CActor carrier = this.owner;
  if (carrier != NULL) shell.teamID = carrier.teamID;
  CVector from = this.GetSpawnPoint(0);
  shell.SetPosition(from.x, from.y);
  shell.rotation = angle;
  shell.rotationDesired = angle;
  shell.maximumSpeed = this.projectileMaxSpeed;
  shell.speed = 1.0;
  shell.speedDesired = 1.0;
  shell.lifeSpan = this.projectileLifeSpan;
  return 1;
}
