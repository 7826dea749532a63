// The player's Flipper ship, the light one, quick and frail: one slot for its gatling.

void Init() {
  this.lightWeaponSlotsCount = 1;
  SetUpShip();
}
