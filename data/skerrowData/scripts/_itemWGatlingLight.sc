// The light gatling as an item of the player's inventory.

string GetCPPClassName() { return "CInventoryItem"; }
string GetGameClassName() { return "ItemWGatlingLight"; }

CInventoryItem this;

void Init() {
  this.type = 1;
  this.equipName = "WGatlingLight";
  this.itemNameID = "ITEM_WGATLING_LIGHT";
  this.itemDescID = "ITEM_WGATLING_LIGHT_DESC";
  this.cost = 100;
}
