// The campaign's first mission: two enemy boats come for the player round the rock. Sink both and sail
// into the goal east of the rock.

CActor enemy1;
CActor enemy2;
CTriggerRect goal;

int AI_ATTACK = 0;
int RADAR_ENEMY = -65536;
int ARROW_COLOUR = -256;

int enemiesSunk = 0;
bool playerInGoal = false;

void InitMission() {
  game.LoadLevelSetup("mission01.lvl", 0.0);
  CPlayer player = CreateCampaignPlayer("start");
  ArmEnemy(enemy1, player);
  ArmEnemy(enemy2, player);
  if (goal != NULL) game.AddArrowObject(goal, "ARROW_GOAL", ARROW_COLOUR, -1.0, true);
  game.missionMessage = "MISSION01_MESSAGE";
}

// A gun, an AI that hunts the player over the mission's paths, and a mark on the radar.
void ArmEnemy(CActor enemy, CPlayer player) {
  if (enemy == NULL) return;
  game.AddRadarObject(enemy, RADAR_ENEMY);
  if (ArmAIBoat(enemy, "WGatlingLight", 500.0) == 1 && player != NULL) enemy.AddMainTarget(player, AI_ATTACK);
}

void ActorKilled(CActor actor) {
  CPlayer player = game.GetPlayer(0);
  if (actor == player) {
    PlayerSunk(player);
    return;
  }
  if (actor == enemy1 || actor == enemy2) {
    // The game frees a sunk boat; the mission keeps no name for it.
    if (actor == enemy1) enemy1 = NULL;
    else enemy2 = NULL;
    enemiesSunk = enemiesSunk + 1;
    CountKill();
    if (enemiesSunk == 2) game.missionMessage = "MISSION01_GOAL";
    CheckGoal();
  }
}

void ActorTouched(CTrigger trigger, CActor actor) {
  if (trigger != goal) return;
  playerInGoal = true;
  CheckGoal();
}

void ActorUnTouched(CTrigger trigger, CActor actor) {
  if (trigger == goal) playerInGoal = false;
}

void CheckGoal() {
  if (enemiesSunk < 2 || !playerInGoal) return;
  CPlayer player = game.GetPlayer(0);
  if (player == NULL) return;
  MissionSucceeded("kills=" + string(player.episodeKills) + " deaths=" + string(player.episodeDeaths));
}

void OnDestroy() {
  enemy1 = NULL;
  enemy2 = NULL;
  goal = NULL;
}
