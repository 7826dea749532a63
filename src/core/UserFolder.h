#pragma once

// The per-user folder: where the program keeps what belongs to the player (profile, control layouts,
// screenshots). Every reader and writer asks this one function, so that start-up creates the folder that
// the saves later use. The base is the first application-data folder the shell gives (the user's, the
// local one, then the common one); the per-user folder is the base followed by "Skerrow". When the shell
// gives none it is "Skerrow" in the working folder. It is not created here: start-up and the writers
// create it.

#include <filesystem>

std::filesystem::path UserDataFolder();
