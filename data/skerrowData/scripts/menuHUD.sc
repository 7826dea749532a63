// The HUD over the missions: the radar, the player's health and the mission's message. It takes no
// input, so the game plays on under it.

CGuiMenu this;
CGuiRadar radar;
CGuiProgressBar health;
CGuiText message;
string shownMessage = "";

void Init() {
  this.modal = false;
  this.SetPosition(0.0, 0.0);
  this.SetSize(1.0, 1.0);
  radar = gui.CreateRadar();
  radar.SetPosition(0.8, 0.7);
  radar.SetSize(0.18, 0.28);
  this.AddChild(radar);
  health = gui.CreateProgressBar();
  health.SetPosition(0.02, 0.93);
  health.SetSize(0.25, 0.03);
  this.AddChild(health);
  message = gui.CreateText(app.GetEmptyString());
  message.SetPosition(0.3, 0.05);
  message.SetSize(0.4, 0.05);
  this.AddChild(message);
}

void Tick() {
  CPlayer player = game.GetPlayer(0);
  if (player != NULL && player.maxHealth > 0.0) health.SetProgress(player.health / player.maxHealth);
  else health.SetProgress(0.0);
  // The text object takes over a new text only when the message changed.
  if (game.missionMessage != shownMessage) {
    shownMessage = game.missionMessage;
    if (shownMessage == "") message.SetText(app.GetEmptyString());
    else message.SetText(app.GetLocalizedString(shownMessage));
  }
}
