#pragma once

// The debug print entry points and the engine log.
//
// Every report and every debug text of the engine leaves through LogPrintf, DebugPrintf or LogText.
// In the program they go nowhere: the entry points return 1 and drop the text. A sink can be installed
// (tests do, through CLogCapture) to receive each fully composed text.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

int LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int LogText(const char* text);

// Receives each composed text of the print entry points. Called on whatever thread printed, with the
// sink lock held, so a sink must not print.
using LogSink = void (*)(void* context, const char* text);

// Installs `sink` (null: drop every text again). Returns the previous sink and its context.
struct LogSinkBinding {
    LogSink sink = nullptr;
    void* context = nullptr;
};
LogSinkBinding SetLogSink(LogSinkBinding binding);

// Collects every printed text while it lives, then puts back the sink it replaced.
class CLogCapture {
public:
    CLogCapture();
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::vector<std::string> Texts() const;
    std::string Joined() const;  // every text in order, concatenated
    void Clear();

private:
    static void Receive(void* context, const char* text);

    mutable std::mutex lock_;
    std::vector<std::string> texts_;
    LogSinkBinding previous_;
};

// The log object. Nothing writes into its stream; dump code reads `indent` to pad its debug lines.
class CLogFile : public std::ostringstream {
public:
    CLogFile();
    ~CLogFile() override;
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Add to or subtract from the indentation of the log that engineLog points at; the counter never
    // goes below 0. Nothing happens while engineLog is null.
    static void Indent(std::int32_t n);
    static void Unindent(std::int32_t n);

    std::string fileName = "log.txt";
    std::FILE* file = nullptr;
    std::int32_t indent = 0;
};

// The one log object of the program, alive from static initialisation to exit.
extern CLogFile gLogFile;

// The current engine log; null until start-up points it at gLogFile.
extern CLogFile* engineLog;

// Points engineLog at gLogFile, deleting first another (heap) log object it pointed at.
void UseGlobalEngineLog();
