#pragma once

// The controls scheme reader: a configuration text (file "<scheme>.cntrl") that names, per command, the
// pad button or, after a "KEYBOARD" entry, the key that serves it, for one player's pad record and the
// button labels. Nothing in the game reads schemes; the reader documents the format.
//
//     KEYBOARD = 1
//     CMD_MINE_FIRE = DIK_SPACE
//     CMD_BOOST = Q

#include <string>

class CDirLoader;
class IInputHost;

// Reads "<schemeName>.cntrl" through the directory loader for player 0 to 3. False for another player,
// a missing file, or a scheme that names an unknown command, key or button (reported). A syntax error
// throws CConfigParseError carrying the scheme's file name.
bool LoadControlScheme(IInputHost& host, CDirLoader& loader, const std::string& schemeName, int player);

// The same for a scheme's text; `fileName` names it in a parse error.
bool ApplyControlScheme(IInputHost& host, const char* text, const std::string& fileName, int player);
