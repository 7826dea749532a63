// The player's controller: the steering actions sail the ship, and while the fire action is held the
// ship's gun fires at the closest living enemy in its range.

string GetCPPClassName() { return "CController"; }
string GetGameClassName() { return "controllerPlayer"; }

CController this;

int ACTION_WEAPON_FIRE = 8;
int ACTION_UP = 13;
int ACTION_DOWN = 14;
int ACTION_LEFT = 15;
int ACTION_RIGHT = 16;
// How far ahead of the ship's heading a steering key turns it, in radians.
float TURN = 1.0;

void Tick() {
  CActor ship = this.owner;
  CGameInput input = app.GetGameInputP1();
  if (ship == NULL || input == NULL || ship.lifeStatus != 0) return;
  if (input.ButtonPressed(ACTION_UP)) ship.speedDesired = 1.0;
  else if (input.ButtonPressed(ACTION_DOWN)) ship.speedDesired = 0.0;
  if (input.ButtonPressed(ACTION_LEFT)) ship.rotationDesired = ship.rotation + TURN;
  else if (input.ButtonPressed(ACTION_RIGHT)) ship.rotationDesired = ship.rotation - TURN;
  else ship.rotationDesired = ship.rotation;
  if (input.ButtonPressed(ACTION_WEAPON_FIRE)) FireAtClosestEnemy(ship);
}

void FireAtClosestEnemy(CActor ship) {
  CWeapon gun = ship.weapon;
  if (gun == NULL) return;
  CActor enemy = game.GetClosestLivingActor(ship.teamID, -1, -1, ship.position.x, ship.position.y, gun.GetRange());
  if (enemy == NULL) return;
  // The script's atan2(a, b) is the heading of the vector (-b, -a): from the enemy back to the ship.
  gun.Fire(math.atan2(ship.position.x - enemy.position.x, ship.position.y - enemy.position.y));
}
