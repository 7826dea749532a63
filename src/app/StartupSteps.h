#pragma once

// The pieces of the program's start-up around the application object: the logo frame, the loading-time
// report, and the loading of scripts by name or by folder.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/d3d/D3D9.h"
#include "platform/windows/ComPtr.h"

class CTimer;

namespace ossel {
class CScript;
}

// The logo texture from "logo.dds" (which may be in the program's scrambled "ZLM" form), else "logo.tga":
// DXT1, one level, in the managed pool. Null when neither can be read or made into a texture.
ComPtr<IDirect3DTexture9> LoadLogoTexture(IDirect3DDevice9* device);

// Draws the start-up logo straight on ei's device: a white frame with "logo.dds" (or "logo.tga") as a
// 1024 x 512 quad in the middle. Any problem with the logo leaves the white frame. Always 0.
std::int32_t ShowLogo();

// The loading-time list to the debug log, with the total and the shader times; then empties the list.
void PrintLoadingTimes();

// The script of that name through ei's directory loader, compiled against `base`; throws CRuntimeError
// "Nepodarilo sa naloadovat script <name>" when it cannot be read, and the compiler's errors.
ossel::CScript* LoadScriptOrThrow(const std::string& name, ossel::CScript* base);
// Compiles every ".sc" file (exact extension) of the folder and of its subfolders whose names do not begin
// with a point, by file name, and drops the scripts. A folder that cannot be searched is a trivial report.
void LoadScriptsInFolder(const std::string& folder, ossel::CScript* base);

// The start options of a command line, split at blanks: a word "-name" followed by a word that does not
// begin with "-" gives name -> that word, a "-name" without one gives name -> "". A later option of the
// same name replaces an earlier one. Every other word (a stray value, a lone "-") is reported once as a
// trivial soft check and left out. The values are text only; nothing here opens what they name.
std::map<std::string, std::string> ParseCommandLineOptions(std::string_view commandLine);

// The clock the loading screens pace their animation with; start-up sets it to 0.
CTimer& LoadingScreenTimer();
void ResetLoadingScreenTimer();

// Compiles "app.sc", "game.sc" on it, "cheats.sc" on that and every script of the folder on the game
// script, with a script machine and a directory loader of its own (the working folder and the given one),
// then frees everything; a failure is shown in the "Catched exception!" box. ei's directory loader is put
// back as it was. Nothing in a run calls it.
void CheckAllScripts(const std::string& folder);

// Makes the application object and installs it as the GUI's host, the text measurer and input's host, and
// the GUI's loading screens as the loading-screen thread's menus.
void CreateApp();
