// The main menu: the campaign from its first mission, or the end of the program.

CGuiMenu this;
CGuiButton campaign;
CGuiButton quit;

CGuiButton AddButton(string textId, float y) {
  CGuiButton button = gui.CreateButton();
  button.SetText(app.GetLocalizedString(textId));
  button.SetPosition(0.35, y);
  button.SetSize(0.3, 0.06);
  button.canGetFocus = true;
  this.AddChild(button);
  return button;
}

void Init() {
  this.SetPosition(0.0, 0.0);
  this.SetSize(1.0, 1.0);
  campaign = AddButton("MENU_CAMPAIGN", 0.6);
  quit = AddButton("MENU_QUIT", 0.7);
}

void OnA(CGuiObject item) {
  if (item == campaign) {
    this.Delete();
    StartCampaign();
  } else if (item == quit) {
    this.Delete();
    app.Log("Quit from the main menu\n");
    app.Exit();
  }
}
