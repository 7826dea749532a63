// The game script of the sample data: the mission kinds, and the functions the program calls.

int MISSION_TYPE_CAMPAIGN = 1;
int missionType = 0;
bool subtitles = false;
int newCards = 0;

void InitGame() {
  missionType = MISSION_TYPE_CAMPAIGN;
}

void TurnOnSubtitles() {
  subtitles = true;
}

void TurnOffSubtitles() {
  subtitles = false;
}

void ClearNewCards() {
  newCards = 0;
}

// The start option "-m <name>" plays that mission, with the configuration file of the same name.
void SetCommandLineMission(string name) {
  game.LoadMission(name + ".sc", name + ".msn");
}
