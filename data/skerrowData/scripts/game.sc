// The game script of the sample data: the mission kinds, and the functions the program calls.

int MISSION_TYPE_CAMPAIGN = 1;
int missionType = 0;
bool subtitles = false;
int newCards = 0;
// Set when the start option named the mission to play.
bool missionRequested = false;

void InitGame() {
  missionType = MISSION_TYPE_CAMPAIGN;
  // Without a mission from the start option, the sample mission plays.
  if (!missionRequested) game.LoadMission("harbour.sc", "harbour.msn");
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
  missionRequested = true;
  game.LoadMission(name + ".sc", name + ".msn");
}
