// The benchmark: 200 AI boats in two hostile teams round the rock, b0..b99 on the west side (team 1) and
// b100..b199 on the east side (team 2). Each boat carries the sample gun and the fixed AI, with the boat
// facing it on the other side as its main target; the AI also fires at any enemy it sees on its way. The
// player waits south of the rock with the campaign's outfit and does nothing.

int BOATS = 200;
int AI_ATTACK = 0;

void InitMission() {
  game.LoadLevelSetup("harbour.lvl", 0.0);
  game.SetTeamRelation(1, 2, -1);
  CreateCampaignPlayer("start");
  int half = BOATS / 2;
  int i;
  for (i = 0; i < half; i++) {
    CActor west = game.GetActor("b" + string(i));
    CActor east = game.GetActor("b" + string(i + half));
    Arm(west, 1);
    Arm(east, 2);
    if (west != NULL && east != NULL) {
      west.AddMainTarget(east, AI_ATTACK);
      east.AddMainTarget(west, AI_ATTACK);
    }
  }
}

void Arm(CActor boat, int team) {
  if (boat == NULL) return;
  boat.teamID = team;
  boat.maximumSpeed = 80.0;
  ArmAIBoat(boat, "gun", 900.0);
}
