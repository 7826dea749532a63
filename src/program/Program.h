#pragma once

// The program run: start-up in its fixed order of timed steps, the main loop, and shutdown.

#include <cstdint>

#include "platform/windows/WinUser.h"

// The whole run. Always 0, as the system's entry point answers; ReachedMainLoop tells how it went.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand);
// True when the last WinMain passed every start-up step and ran the main loop.
bool ReachedMainLoop();
// True when the last WinMain's main loop ended on an exception (a script run-time error, for example).
bool MainLoopFailed();
// True when the last WinMain passed start-up, its main loop ended without an exception and its shutdown
// noted no error (a script that the game's teardown runs and that failed, for example): the run's exit
// status is 0 then, 1 otherwise.
bool RunSucceeded();
// WinMain's start-up, from storing the command line to creating the game; true when every step passed.
// The start-up loading screen still runs: the first frame ends it.
bool StartProgram(const char* commandLine);

// Every scriptable class of the program hands its interface in; start-up does so once per process, before
// the registration runs.
void ProvideScriptClasses();

// Creates the game object (deleting one that exists) and loads its scripts. Always 0.
std::int32_t CreateGame();
// Deletes the application object and the static registries. Always false.
bool ShutdownApp();

// The command line WinMain stored, and the per-user folder it made (UserDataFolder, with a separator at
// the end).
const char* StoredCommandLine();
const char16_t* UserFolderPath();
