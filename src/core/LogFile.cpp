/*
 * Routes every print entry point to one optional sink and keeps the engine log's indentation
 * counter. A text is formatted only when an atomic flag says a sink is installed. It is then
 * handed to the sink under the same mutex that SetLogSink takes, so a sink that has been replaced
 * is not called after SetLogSink returns. CLogCapture installs itself as such a sink and restores
 * the one it replaced.
 */
#include "core/LogFile.h"

#include <atomic>
#include <cstdarg>

namespace {

// Guards the binding; `sinkInstalled` lets the common case (no sink) return without formatting.
std::mutex gSinkLock;
LogSinkBinding gSink;
std::atomic<bool> gSinkInstalled{false};

void Deliver(const char* text) {
    std::lock_guard<std::mutex> hold(gSinkLock);
    if (gSink.sink) gSink.sink(gSink.context, text);
}

void DeliverFormatted(const char* format, va_list args) {
    if (!gSinkInstalled.load(std::memory_order_acquire) || !format) return;
    va_list count;
    va_copy(count, args);
    // This pass only measures the length. It runs on a copy because formatting consumes a va_list.
    // A negative result is a formatting error, and the text is dropped.
    int length = std::vsnprintf(nullptr, 0, format, count);
    va_end(count);
    if (length < 0) return;
    std::string text(static_cast<std::size_t>(length), '\0');
    // The size + 1 lets the terminator land in the string's own terminating slot: a text of length
    // 5 is written with a limit of 6.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    Deliver(text.c_str());
}

}  // namespace

int LogPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    DeliverFormatted(format, args);
    va_end(args);
    return 1;
}

int DebugPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    DeliverFormatted(format, args);
    va_end(args);
    return 1;
}

int LogText(const char* text) {
    if (gSinkInstalled.load(std::memory_order_acquire) && text) Deliver(text);
    return 1;
}

LogSinkBinding SetLogSink(LogSinkBinding binding) {
    std::lock_guard<std::mutex> hold(gSinkLock);
    LogSinkBinding previous = gSink;
    gSink = binding;
    // The flag follows the binding, so removing the sink also stops the formatting work in
    // DeliverFormatted.
    gSinkInstalled.store(binding.sink != nullptr, std::memory_order_release);
    return previous;
}

CLogCapture::CLogCapture() { previous_ = SetLogSink({&CLogCapture::Receive, this}); }

CLogCapture::~CLogCapture() { SetLogSink(previous_); }

void CLogCapture::Receive(void* context, const char* text) {
    auto* self = static_cast<CLogCapture*>(context);
    // The capture's own lock, not the sink lock already held here, guards texts_ against Texts,
    // Joined and Clear, which never take the sink lock.
    std::lock_guard<std::mutex> hold(self->lock_);
    self->texts_.emplace_back(text);
}

std::vector<std::string> CLogCapture::Texts() const {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_;
}

std::string CLogCapture::Joined() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::string all;
    for (const std::string& text : texts_) all += text;
    return all;
}

void CLogCapture::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    texts_.clear();
}

CLogFile gLogFile;
CLogFile* engineLog = nullptr;

CLogFile::CLogFile() = default;

CLogFile::~CLogFile() {
    if (file) std::fclose(file);
}

namespace {

// The counter saturates instead of wrapping: dump code pads by it and must never see a negative.
std::int32_t ClampIndent(std::int64_t value) {
    if (value < 0) return 0;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

}  // namespace

void CLogFile::Indent(std::int32_t n) {
    // The sum is widened to 64 bits before the clamp so it cannot overflow: INT32_MAX plus 5 stays
    // INT32_MAX, and 3 minus 10 gives 0.
    if (engineLog) engineLog->indent = ClampIndent(std::int64_t{engineLog->indent} + n);
}

void CLogFile::Unindent(std::int32_t n) {
    if (engineLog) engineLog->indent = ClampIndent(std::int64_t{engineLog->indent} - n);
}

void UseGlobalEngineLog() {
    if (engineLog && engineLog != &gLogFile) delete engineLog;
    engineLog = &gLogFile;
}
