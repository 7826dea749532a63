// Shown when a mission is won: the mission's message and "Continue", which leads on in the campaign.

CGuiMenu this;
CGuiText message;
CGuiButton next;

void Init() {
  this.SetPosition(0.0, 0.0);
  this.SetSize(1.0, 1.0);
  message = gui.CreateText(app.GetLocalizedString("MISSION_COMPLETE"));
  message.SetPosition(0.3, 0.3);
  message.SetSize(0.4, 0.06);
  this.AddChild(message);
  next = gui.CreateButton();
  next.SetText(app.GetLocalizedString("MENU_CONTINUE"));
  next.SetPosition(0.35, 0.6);
  next.SetSize(0.3, 0.06);
  next.canGetFocus = true;
  this.AddChild(next);
}

void OnA(CGuiObject item) {
  if (item == next) {
    this.Delete();
    ContinueCampaign();
  }
}
