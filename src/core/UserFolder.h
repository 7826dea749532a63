#pragma once

// The per-user folder: where the program keeps what belongs to the player (profile, screenshots). It is
// $XDG_DATA_HOME/Skerrow, or ~/.local/share/Skerrow when that variable is unset or empty. It is not
// created here: writers create the folders they write into.

#include <filesystem>

std::filesystem::path UserDataFolder();
