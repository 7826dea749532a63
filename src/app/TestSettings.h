#pragma once

// The settings a test run (or ./run) gives the program through the environment, read once at start-up.
// An unset or empty variable keeps the default.
//     SKERROW_FIXED_STEP          0 or 1: frames timed by the virtual clocks (see FixedStepEnabled)
//     SKERROW_RENDER_THREAD       0 or 1: frames drawn on a thread of their own; the same value as the
//                                 settings file's multithreadedRendering, which start-up never reads
//     SKERROW_CLOSE_AFTER_FRAMES  a count: the window closes after that many frames
//     SKERROW_INPUT_SCRIPT        a replay file; its own reader refuses a file that does not parse
// A value a setting does not take stops start-up: a typo must not quietly run another game than the one
// the caller asked for.

#include <string>

class CApp;

// Empty when every setting holds a value it takes; otherwise a message naming the first variable that
// does not, with its value.
std::string TestSettingsError();

// Puts SKERROW_RENDER_THREAD into the application as the settings file's value would go in; without the
// variable nothing changes.
void ApplyTestSettings(CApp& app);
