// The secret chart: an upgrade item that the campaign keeps among the profile's unlocked items.

string GetCPPClassName() { return "CInventoryItem"; }
string GetGameClassName() { return "ItemSecretChart"; }

CInventoryItem this;

void Init() {
  this.type = 4;
  this.equipName = "ModChart";
  this.itemNameID = "ITEM_SECRET_CHART";
  this.itemDescID = "ITEM_SECRET_CHART_DESC";
  this.cost = 0;
}
