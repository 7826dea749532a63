// The player's Default ship, the all-rounder the campaign starts in: one slot for its gatling.

void Init() {
  this.mediumWeaponSlotsCount = 1;
  SetUpShip();
}
