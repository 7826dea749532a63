// The player's Default ship, the all-rounder the campaign starts in: one slot for its gatling.

CPlayer this;

void Init() {
  this.mediumWeaponSlotsCount = 1;
  SetUpPlayerShip(this);
}
