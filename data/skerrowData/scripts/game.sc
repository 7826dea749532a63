// The game script of the sample data: the mission kinds, the campaign's road from the main menu through
// its missions, and the functions the program calls.

int MISSION_TYPE_CAMPAIGN = 1;
int missionType = 0;
bool subtitles = false;
int newCards = 0;
// Set when the start option named the mission to play.
bool missionRequested = false;

// The player's side and the enemy's.
int TEAM_PLAYER = 1;
int TEAM_ENEMY = 2;

// Points of the campaign.
int SCORE_KILL = 100;
int SCORE_PICKUP = 50;
int SCORE_MISSION = 500;

// The campaign's missions in the order they are played.
string CAMPAIGN_FIRST = "mission01";
string CAMPAIGN_LAST = "mission02";

// What the campaign carries from one mission into the player of the next: every mission makes a new
// player, and these are the figures the profile keeps.
int carriedScore = 0;
int carriedKills = 0;
int carriedDeaths = 0;
int carriedCollectibles = 0;
// The mission being played ("" before the first), and whether it has ended.
string currentMission = "";
bool missionOver = false;
// The HUD lives from the first mission on, over every mission load.
CGuiMenu hud;

void InitGame() {
  missionType = MISSION_TYPE_CAMPAIGN;
  game.SetTeamRelation(TEAM_PLAYER, TEAM_ENEMY, -1);
  // Without a mission from the start option, the game starts in the main menu.
  if (!missionRequested) OpenMenu("menuMain.sc");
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
  PlayMission(name);
}

CGuiMenu OpenMenu(string name) {
  CGuiMenu menu = gui.CreateMenu(name);
  if (menu != NULL) menu.Init();
  return menu;
}

// "Campaign" in the main menu: a fresh campaign from its first mission.
void StartCampaign() {
  carriedScore = 0;
  carriedKills = 0;
  carriedDeaths = 0;
  carriedCollectibles = 0;
  PlayMission(CAMPAIGN_FIRST);
}

void PlayMission(string name) {
  currentMission = name;
  missionOver = false;
  game.LoadMission(name + ".sc", name + ".msn");
}

void MissionPreInit() {
  game.SetTeamRelation(TEAM_PLAYER, TEAM_ENEMY, -1);
}

void MissionPostInit() {
  if (hud == NULL) hud = OpenMenu("menuHUD.sc");
}

// The mission's player at the navigation point: the test outfit of three ships, the default one sailed,
// and what the campaign has gathered so far.
CPlayer CreateCampaignPlayer(string navpoint) {
  CPlayer player = CPlayer(game.CreateActor("player"));
  if (player == NULL) return NULL;
  game.SetPlayer(0, player);
  game.CreateBasicTestPlayerSetup();
  player.LocateAtNavpoint(navpoint);
  player.score = carriedScore;
  player.episodeScore = carriedScore;
  player.killsTotal = carriedKills;
  player.episodeKills = carriedKills;
  player.episodeDeaths = carriedDeaths;
  player.totalCollectibles = carriedCollectibles;
  player.episodeCollectibles = carriedCollectibles;
  return player;
}

float PLAYER_HEALTH = 400.0;

// What every ship of the player shares: the hull, the side, the health, the engine and the player's
// controller. Each ship's script calls it from its "Init".
void SetUpPlayerShip(CPlayer ship) {
  ship.LoadModel("boat");
  ship.teamID = TEAM_PLAYER;
  ship.maximumSpeed = 200.0;
  ship.rotationSpeed = 1.5;
  ship.soundEngine = "Player:Engine";
  ship.SetDestroyable(true);
  ship.InitHealth(PLAYER_HEALTH);
  CController controller = game.CreateController("controllerPlayer");
  if (controller != NULL) ship.SetController(controller);
}

// An enemy of the player's went down by the player's hand.
void CountKill() {
  CPlayer player = game.GetPlayer(0);
  if (player == NULL) return;
  player.IncreaseScore(SCORE_KILL);
  player.killsTotal = player.killsTotal + 1;
  player.episodeKills = player.episodeKills + 1;
  player.chapterKills = player.chapterKills + 1;
}

void CountPickup(bool collectible) {
  CPlayer player = game.GetPlayer(0);
  if (player == NULL) return;
  player.IncreaseScore(SCORE_PICKUP);
  if (collectible) {
    player.totalCollectibles = player.totalCollectibles + 1;
    player.episodeCollectibles = player.episodeCollectibles + 1;
    player.chapterCollectibles = player.chapterCollectibles + 1;
  }
}

// A number with two decimals, rounded half away from zero.
string TwoDecimals(float value) {
  int cents = 0;
  if (value < 0.0) cents = int(value * 100.0 - 0.5);
  else cents = int(value * 100.0 + 0.5);
  string sign = "";
  if (cents < 0) {
    sign = "-";
    cents = -cents;
  }
  int fraction = cents % 100;
  string digits = string(fraction);
  if (fraction < 10) digits = "0" + digits;
  return sign + string(cents / 100) + "." + digits;
}

// The mission's goal is reached: the score, the line of the log, the campaign data saved to the profile,
// and the menu that leads on. `detail` is the mission's own figures for the log line.
void MissionSucceeded(string detail) {
  if (missionOver) return;
  missionOver = true;
  CPlayer player = game.GetPlayer(0);
  if (player == NULL) return;
  player.IncreaseScore(SCORE_MISSION);
  player.DisableController();
  carriedScore = player.score;
  carriedKills = player.episodeKills;
  carriedDeaths = player.episodeDeaths;
  carriedCollectibles = player.episodeCollectibles;
  app.Log("MISSION " + currentMission + " success " + detail + " score=" + string(player.score) + " time=" +
          TwoDecimals(game.time) + " at=" + TwoDecimals(player.position.x) + "," + TwoDecimals(player.position.y) +
          "\n");
  if (currentMission == CAMPAIGN_LAST) app.Log("CAMPAIGN done score=" + string(player.score) + "\n");
  player.SaveCampaignData();
  app.SaveProfileData(0);
  OpenMenu("menuMissionEnd.sc");
}

// The player's ship went down: the lost life counts, and the mission starts again with what the campaign
// had gathered when it began.
void PlayerSunk(CPlayer player) {
  if (missionOver || player == NULL) return;
  missionOver = true;
  carriedDeaths = player.episodeDeaths;
  app.Log("MISSION " + currentMission + " failed deaths=" + string(carriedDeaths) + " time=" + TwoDecimals(game.time) +
          "\n");
  PlayMission(currentMission);
}

// "Continue" after a mission: the next mission of the campaign, or the main menu after the last.
void ContinueCampaign() {
  if (currentMission == CAMPAIGN_FIRST) {
    PlayMission(CAMPAIGN_LAST);
    return;
  }
  OpenMenu("menuMain.sc");
}

// An AI boat of the fixed controller: the weapon, then a brain that sails the mission's paths and attacks
// from within `closeEnough`. 1 when the boat has its brain.
int ArmAIBoat(CActor boat, string weapon, float closeEnough) {
  if (boat == NULL) return 0;
  boat.SetWeapon(weapon);
  CAIControllerFixed brain = CAIControllerFixed(game.CreateController("controllerAIFixed"));
  if (brain == NULL) return 0;
  boat.SetController(brain);
  brain.SetAIGoto(game.CreateAIModule("aiGoto"));
  CAIModuleAttackFixed attack = CAIModuleAttackFixed(game.CreateAIModule("aiAttack"));
  if (attack != NULL) attack.closeEnoughDistance = closeEnough;
  brain.SetAIAttack(attack);
  return 1;
}

// A gatling's shot: one shell of the weapon's projectile class from its first spawn point along the
// angle, on its carrier's side, with the weapon's power. 1 when a shell left.
int FireGatlingShell(CWeapon gun, float angle) {
  if (game.time - gun.lastTimeFired < gun.fireDelay) return 0;
  CProjectile shell = game.CreateProjectile(gun.projectileClassName);
  if (shell == NULL) return 0;
  gun.lastTimeFired = game.time;
  // The shell knows its gun and so its carrier: it never hits the ship that fired it.
  shell.SetUsedWeapon(gun);
  CActor carrier = gun.owner;
  if (carrier != NULL) shell.teamID = carrier.teamID;
  CVector from = gun.GetSpawnPoint(0);
  shell.SetPosition(from.x, from.y);
  shell.rotation = angle;
  shell.rotationDesired = angle;
  shell.maximumSpeed = gun.projectileMaxSpeed;
  shell.speed = 1.0;
  shell.speedDesired = 1.0;
  shell.lifeSpan = gun.projectileLifeSpan;
  shell.power = gun.projectilePower;
  return 1;
}
