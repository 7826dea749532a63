// The player's Juggernaut ship, the heavy one: one slot for its gatling.

CPlayer this;

void Init() {
  this.heavyWeaponSlotsCount = 1;
  SetUpPlayerShip(this);
}
