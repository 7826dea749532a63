#pragma once

// Whether the game's world has settled, as the grouped mesh nodes ask it: a mission is loaded and the
// loading screen of its load is over. Until then grouped nodes re-file themselves every update, however
// the load's scripts moved what holds them. No game: settled, as with no query at all.
bool GameWorldSettled();
