// The player's Flipper ship, the light one, quick and frail: one slot for its gatling.

CPlayer this;

void Init() {
  this.lightWeaponSlotsCount = 1;
  SetUpPlayerShip(this);
}
