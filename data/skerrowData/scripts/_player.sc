// The player's warship. Every ship the player sails is a script of its own (compiled on this one) that
// sets its weapon slots and then the rest of the ship through the game's SetUpPlayerShip.

string GetCPPClassName() { return "CPlayer"; }
string GetGameClassName() { return "player"; }

CPlayer this;

void Init() {
  SetUpPlayerShip(this);
}

void TakeDamage(float amount) {
  this.SetHealth(this.health - amount);
  if (this.health <= 0.0) {
    this.episodeDeaths = this.episodeDeaths + 1;
    this.chapterDeaths = this.chapterDeaths + 1;
    this.SetDead();
  }
}
