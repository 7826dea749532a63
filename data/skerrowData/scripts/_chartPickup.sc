// The chart floating in the sea: the player who sails over it gets the secret chart and a collectible.

string GetCPPClassName() { return "CPickup"; }
string GetGameClassName() { return "chartPickup"; }

CPickup this;

void PickedUpByPlayer(CPlayer player) {
  CInventory inventory = player.inventory;
  if (inventory != NULL) inventory.AddSecretItem("ItemSecretChart");
  CountPickup(true);
  game.CallMissionFunction("ChartPickedUp", player);
  this.Remove();
}
