// The player's Juggernaut ship, the heavy one: one slot for its gatling.

void Init() {
  this.heavyWeaponSlotsCount = 1;
  SetUpShip();
}
