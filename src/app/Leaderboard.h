#pragma once

// CLBItem: one leaderboard entry as scripts see it. The leaderboard is answered locally (CApp's
// GetLeaderboardItem makes generated entries); an entry belongs to the script that asked for it.

#include <cstdint>
#include <string>

#include "ossel/ScriptableClass.h"

class CLBItem : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CLBItem)

public:
    // Scripts read the unsigned rank as an int: an entry without a rank reads -1.
    std::uint32_t rank = 0xFFFFFFFFu;
    std::int32_t wave = -1;
    std::string gamertag;
    std::string score = "\xFF";
};

// Hands CLBItem's script interface to the class registration.
void ProvideLeaderboardScriptClass();
