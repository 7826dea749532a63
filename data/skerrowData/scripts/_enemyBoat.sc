// The campaign's enemy boat: an AI-driven actor of the enemy's side that sinks when its health runs out.

string GetCPPClassName() { return "CActor"; }
string GetGameClassName() { return "enemyBoat"; }

CActor this;

void Init() {
  this.LoadModel("boat");
  this.teamID = TEAM_ENEMY;
  this.maximumSpeed = 70.0;
  this.SetDestroyable(true);
  this.InitHealth(90.0);
  this.soundSplash = "Splash";
}

void TakeDamage(float amount) {
  this.SetHealth(this.health - amount);
  if (this.health <= 0.0) this.SetDead();
}
