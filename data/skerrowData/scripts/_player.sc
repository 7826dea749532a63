// The player's warship. Every ship the player sails is a script of its own compiled on this one: the ship
// sets its weapon slots and calls SetUpShip from its "Init".

string GetCPPClassName() { return "CPlayer"; }
string GetGameClassName() { return "player"; }

CPlayer this;

float PLAYER_HEALTH = 400.0;

void Init() {
  SetUpShip();
}

// What every ship of the player shares: the hull, the side, the health and the player's controller.
void SetUpShip() {
  this.LoadModel("boat");
  this.teamID = TEAM_PLAYER;
  this.maximumSpeed = 200.0;
  this.rotationSpeed = 1.5;
  this.SetDestroyable(true);
  this.InitHealth(PLAYER_HEALTH);
  CController controller = game.CreateController("controllerPlayer");
  if (controller != NULL) this.SetController(controller);
}

void TakeDamage(float amount) {
  this.SetHealth(this.health - amount);
  if (this.health <= 0.0) {
    this.episodeDeaths = this.episodeDeaths + 1;
    this.chapterDeaths = this.chapterDeaths + 1;
    this.SetDead();
  }
}
