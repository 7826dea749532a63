// The sample mission: the boat ship1 sails east across the level while a timer logs where it is.

CActorSimple ship1;
int reachTheRock = -1;

void LogShip() {
  if (ship1 != NULL) {
    ship1.SetPosition(ship1.position.x + ship1.speed * 0.1, ship1.position.y);
    app.Log("ship1 x " + string(ship1.position.x) + "\n");
  }
  game.CreateTimer(0.1, "LogShip");
}

void InitMission() {
  reachTheRock = game.AddSecondaryMission("Reach the rock");
  if (ship1 != NULL) ship1.speed = 40.0;
  game.CreateTimer(0.1, "LogShip");
}

void OnDestroy() {
  ship1 = NULL;
}
