// Cheats of the sample data, compiled on top of the game script.

void CheatFinishMission() {
  missionType = MISSION_TYPE_CAMPAIGN;
}
