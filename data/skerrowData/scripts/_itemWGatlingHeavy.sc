// The heavy gatling as an item of the player's inventory.

string GetCPPClassName() { return "CInventoryItem"; }
string GetGameClassName() { return "ItemWGatlingHeavy"; }

CInventoryItem this;

void Init() {
  this.type = 3;
  this.equipName = "WGatlingHeavy";
  this.itemNameID = "ITEM_WGATLING_HEAVY";
  this.itemDescID = "ITEM_WGATLING_HEAVY_DESC";
  this.cost = 400;
}
