// The program's entry: the command line as one string, the debug log on standard error, and an exit
// status that tells whether start-up reached the main loop, the main loop ended without an exception and
// the shutdown met no error.

#include <cstdio>
#include <string>

#include "core/LogFile.h"
#include "program/Program.h"

namespace {

void PrintToStandardError(void*, const char* text) { std::fputs(text, stderr); }

}  // namespace

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    SetLogSink({&PrintToStandardError, nullptr});
    WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), SW_SHOWDEFAULT);
    SetLogSink({});
    return RunSucceeded() ? 0 : 1;
}
