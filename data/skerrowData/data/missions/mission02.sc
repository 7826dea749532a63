// The campaign's second mission: a chart floats west of the rock. Take it and sail into the harbour
// beyond.

CPickup chart;
CTrigger harbour;

int RADAR_PICKUP = -16711936;
int ARROW_COLOUR = -256;

bool chartTaken = false;
bool playerInHarbour = false;

void InitMission() {
  game.LoadLevelSetup("mission02.lvl", 0.0);
  CreateCampaignPlayer("start");
  if (chart != NULL) game.AddRadarObject(chart, RADAR_PICKUP);
  if (harbour != NULL) game.AddArrowObject(harbour, "ARROW_GOAL", ARROW_COLOUR, -1.0, true);
  game.missionMessage = "MISSION02_MESSAGE";
}

// Called by the chart when the player takes it; the game frees the chart afterwards.
int ChartPickedUp(CActor player) {
  chart = NULL;
  chartTaken = true;
  game.missionMessage = "MISSION02_GOAL";
  CheckGoal();
  return 1;
}

void ActorKilled(CActor actor) {
  CPlayer player = game.GetPlayer(0);
  if (actor == player) PlayerSunk(player);
}

void ActorTouched(CTrigger trigger, CActor actor) {
  if (trigger != harbour) return;
  playerInHarbour = true;
  CheckGoal();
}

void ActorUnTouched(CTrigger trigger, CActor actor) {
  if (trigger == harbour) playerInHarbour = false;
}

void CheckGoal() {
  if (!chartTaken || !playerInHarbour) return;
  CPlayer player = game.GetPlayer(0);
  if (player == NULL) return;
  MissionSucceeded("collectibles=" + string(player.episodeCollectibles));
}

void OnDestroy() {
  chart = NULL;
  harbour = NULL;
}
