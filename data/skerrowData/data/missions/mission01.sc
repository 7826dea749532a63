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
  game.LoadLevelSetup("mission01.lvl", 0.0);
  reachTheRock = game.AddSecondaryMission("Reach the rock");
  if (ship1 != NULL) ship1.speed = 40.0;
  game.CreateTimer(0.1, "LogShip");
  ArmShip1();
}

// ship1's gun fires at the rock and at boat2 in turn. The rock is land that stops shells; boat2 sails
// for another side, so ship1's shells do not pass it by as a friend.
CActorSimple boat2;
int gunTarget = 0;

void ArmShip1() {
  CIsland rock = game.GetIsland("rock");
  if (rock != NULL) rock.heightLayer = 4;
  if (boat2 != NULL) boat2.teamID = 2;
  if (ship1 == NULL) return;
  ship1.teamID = 1;
  ship1.SetWeapon("gun");
  game.CreateTimer(0.3, "FireGun");
}

void FireGun() {
  if (ship1 == NULL || ship1.weapon == NULL) return;
  float x = 0.0;
  float y = 0.0;
  if (gunTarget == 1 && boat2 != NULL) {
    x = boat2.position.x;
    y = boat2.position.y;
  }
  ship1.weapon.Fire(math.atan2(ship1.position.x - x, ship1.position.y - y));
  gunTarget = 1 - gunTarget;
  game.CreateTimer(0.3, "FireGun");
}

void OnDestroy() {
  ship1 = NULL;
  boat2 = NULL;
}
