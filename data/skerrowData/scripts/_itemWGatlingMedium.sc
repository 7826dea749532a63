// The medium gatling as an item of the player's inventory.

string GetCPPClassName() { return "CInventoryItem"; }
string GetGameClassName() { return "ItemWGatlingMedium"; }

CInventoryItem this;

void Init() {
  this.type = 2;
  this.equipName = "WGatlingMedium";
  this.itemNameID = "ITEM_WGATLING_MEDIUM";
  this.itemDescID = "ITEM_WGATLING_MEDIUM_DESC";
  this.cost = 200;
}
