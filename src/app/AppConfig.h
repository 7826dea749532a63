#pragma once

// The settings file "config.cfg": extra data folders, the script and language folders, the window,
// sound, vibration and two system switches, read into the application object. Section and key names
// are compared lower-cased; each key takes the first value of its property; sections nested deeper
// than the root's children, and unknown sections and keys, are ignored.

#include <string>

class CApp;

// False when the application's directory loader does not know the file (or cannot read it); nothing
// changes then. Throws CConfigParseError with the file name "config.cfg" on a syntax error, before any
// setting has changed. The "dirloader" section is read only when readFolders is set.
bool ParseAppConfig(CApp& app, const std::string& fileName, bool readFolders);

// The same on a text already in memory (NUL-terminated).
void ApplyAppConfigText(CApp& app, const char* text, bool readFolders);
