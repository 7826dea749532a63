// The harbour, the sample mission: ship1 sails east across the level while a timer logs where it is.

CActorSimple ship1;
// Units a second that the timer moves ship1 by; the boat's own drive stays off, so the log is the same
// whatever the frame rate.
float ship1Speed = 40.0;
int reachTheRock = -1;

void LogShip() {
  if (ship1 != NULL) {
    ship1.SetPosition(ship1.position.x + ship1Speed * 0.1, ship1.position.y);
    app.Log("ship1 x " + string(ship1.position.x) + "\n");
  }
  if (hunter != NULL) app.Log("hunter at " + string(hunter.position.x) + " " + string(hunter.position.y) + "\n");
  game.CreateTimer(0.1, "LogShip");
}

void InitMission() {
  game.LoadLevelSetup("harbour.lvl", 0.0);
  reachTheRock = game.AddSecondaryMission("Reach the rock");
  game.CreateTimer(0.1, "LogShip");
  ArmShip1();
  ArmHunter();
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

// The hunter, an AI boat of a third side, has ship1 as its attack target. It starts east of the rock, which
// stands between them: it sails round the rock over the mission's path graph and fires the sample gun at
// ship1 all the while; the rock takes the shells until the hunter is past it.
CActor hunter;
int AI_ATTACK = 0;

void ArmHunter() {
  if (hunter == NULL || ship1 == NULL) return;
  hunter.teamID = 3;
  hunter.maximumSpeed = 80.0;
  game.SetTeamRelation(3, 1, -1);
  if (ArmAIBoat(hunter, "gun", 900.0) == 1) hunter.AddMainTarget(ship1, AI_ATTACK);
}

void OnDestroy() {
  hunter = NULL;
  ship1 = NULL;
  boat2 = NULL;
}
