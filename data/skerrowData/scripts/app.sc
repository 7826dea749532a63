// The application script of the sample data: the constants and objects the program hands it, the
// clock it writes each frame, and the two functions it calls.

int ACHIEVEMENT_A01_FIRST_KILL;
int ACHIEVEMENT_A02_FIN_M02;
int ACHIEVEMENT_A03_UNLOCK_SHIP;
int ACHIEVEMENT_A04_FIN_M08;
int ACHIEVEMENT_A05_FIN_M10;
int ACHIEVEMENT_A06_ALL_COLLECT;
int ACHIEVEMENT_A07_FIN_EXTREM;
int ACHIEVEMENT_A08_KILL_XXX;
int ACHIEVEMENT_A09_KILL_TURRET;
int ACHIEVEMENT_A10_GOD_EXTREM;
int ACHIEVEMENT_A11_XWAVE_SKIR;
int ACHIEVEMENT_A12_XWIN_CHASE;
int STATS_VIEW_LB_CAMP_01;
int STATS_VIEW_LB_SKIR_01;
int STATS_VIEW_LB_SKIR_02;
int STATS_VIEW_LB_SKIR_03;
int STATS_VIEW_LB_HORD_01;
int STATS_VIEW_LB_HORD_02;
int STATS_VIEW_LB_HORD_03;
int STATS_VIEW_LB_CHAS_01;
int STATS_VIEW_LB_CHAS_02;
int STATS_VIEW_LB_CHAS_03;
int GAMER_PICTURE_GREY;
int GAMER_PICTURE_KESTA;
int AVATARASSETAWARD_ZELM_HAT_NOGENRE;
int AVATARASSETAWARD_AVATAR_SUIT;
int FINAL_RELEASE;

ZelmSoundEngine sound;
CApp app;
CGuiCreator gui;
CScriptMath math;
CGame game;

float time;
float timeDelta;
float realTimeDelta;

int ticks = 0;

void AppInit() {
  ticks = 0;
}

void AppTick() {
  ticks = ticks + 1;
}
