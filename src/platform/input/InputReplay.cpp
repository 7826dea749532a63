/*
 * Turns replay text into a list of timed input events and feeds them, frame by frame, into the
 * fake keyboard, mouse, cursor and XInput pads. ParseInputReplay cuts the text into lines and
 * words and checks each word's range through TLineReader; it keeps frames from falling between
 * lines. ReadInputReplayFile runs file checks before the parse. A CInputReplay walks its events
 * with one forward cursor, so each event is delivered once and in file order. One replay at a time
 * sits in a process-wide slot guarded by a mutex, and delivery runs while that mutex is held, so
 * installing a new replay waits for any delivery in progress.
 */
#include "platform/input/InputReplay.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "platform/input/FakeInput.h"
#include "platform/input/XInput.h"
#include "platform/windows/WinUser.h"

namespace {

// The top of std::int32_t, so any frame that reads always fits TReplayEvent::frame.
constexpr std::int32_t kMaxFrame = 0x7FFFFFFF;
// A replay of a long campaign is large, but not this large; a bigger "file" is a mistake (a device, a
// disk image) that would only exhaust memory.
constexpr std::uintmax_t kMaxReplayBytes = 256u << 20;

// The pad buttons in the order of the pad record's button array; the triggers have no bit and are
// pressed by pulling them all the way.
struct TPadButton {
    // The XInput button mask this entry sets or clears; 0 for the two trigger entries, which
    // Deliver handles through `trigger` instead.
    WORD bit;
    int trigger;  // 0 none, 1 left, 2 right
};
// Indexed by TReplayEvent::padButton, which the parser bounds to 0..kReplayPadButtons-1; entries 6
// and 7 are the left and right triggers.
constexpr TPadButton kPadButtons[kReplayPadButtons] = {
    {XINPUT_GAMEPAD_A, 0},
    {XINPUT_GAMEPAD_B, 0},
    {XINPUT_GAMEPAD_X, 0},
    {XINPUT_GAMEPAD_Y, 0},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, 0},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, 0},
    {0, 1},
    {0, 2},
    {XINPUT_GAMEPAD_LEFT_THUMB, 0},
    {XINPUT_GAMEPAD_RIGHT_THUMB, 0},
    {XINPUT_GAMEPAD_START, 0},
    {XINPUT_GAMEPAD_BACK, 0},
};

// Newline is not a blank here because ParseInputReplay has already cut the text at each '\n'; the
// '\r' of a CRLF line end is dropped as a blank.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits a line into words as views into `line`, so they live only as long as that text. For "12
// key 30 down # jump" it yields four words; a later word starting with "#" ends the line, but a
// "#" inside a word such as "a#b" does not.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        const std::size_t start = at;
        // A word that begins with "#" starts a comment to the end of the line.
        if (start < line.size() && line[start] == '#') break;
        while (at < line.size() && !IsBlank(line[at])) ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// A whole word as a decimal number within [low, high]; a sign is allowed only when low is negative.
bool Number(std::string_view word, std::int64_t low, std::int64_t high, std::int32_t& value) {
    // Twelve characters hold any 32-bit value with its sign ("-2147483648" has eleven), so longer
    // words are refused before parsing.
    if (word.empty() || word.size() > 12) return false;
    // from_chars takes '-' but not '+'; refusing '-' for a non-negative range makes "-0" fail for
    // a frame or key code instead of reading as 0.
    if (word.front() == '+' || (word.front() == '-' && low >= 0)) return false;
    std::int64_t n = 0;
    const auto [end, code] = std::from_chars(word.data(), word.data() + word.size(), n);
    // The whole word must be consumed: "12abc" stops at 'a' and is refused, as is any value
    // outside [low, high], such as 256 for a key code.
    if (code != std::errc() || end != word.data() + word.size() || n < low || n > high) return false;
    value = static_cast<std::int32_t>(n);
    return true;
}

// Holds a reference to the caller's error string; each helper returns false after Fail writes it,
// so a check can end the parse with a plain `return false`.
struct TLineReader {
    std::string_view source;
    std::size_t line = 0;
    std::string& error;

    bool Fail(const std::string& what) {
        error = std::string(source) + ":" + std::to_string(line) + ": " + what;
        return false;
    }
    bool Bounded(std::string_view word, const char* what, std::int64_t low, std::int64_t high, std::int32_t& value) {
        if (Number(word, low, high, value)) return true;
        return Fail(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not \"" + std::string(word) + "\"");
    }
    bool UpOrDown(std::string_view word, bool& down) {
        if (word == "down" || word == "up") {
            down = word == "down";
            return true;
        }
        return Fail("expected \"down\" or \"up\", not \"" + std::string(word) + "\"");
    }
    // Checks the exact word count, so extra trailing words are refused just like missing ones;
    // `form` is the expected shape shown in the message.
    bool Count(const std::vector<std::string_view>& words, std::size_t wanted, const char* form) {
        if (words.size() == wanted) return true;
        return Fail(std::string("expected \"") + form + "\"");
    }
};

// The process-wide replay slot; `lock` guards `replay` for install, query and delivery.
struct TInstalled {
    std::mutex lock;
    std::unique_ptr<CInputReplay> replay;
};

// A function-local static is built on first use, so the slot exists before any caller reaches it,
// whatever the order of static initialisation.
TInstalled& Installed() {
    static TInstalled installed;
    return installed;
}

}  // namespace

bool ParseInputReplay(std::string_view text, std::string_view source, std::vector<TReplayEvent>& events,
                      std::string& error) {
    // Cleared first; on a refusal `events` holds the lines read before the failing one, not a list
    // from an earlier parse.
    events.clear();
    TLineReader reader{source, 0, error};
    // Starts at 0, the smallest frame allowed, so the first line may give any frame.
    std::int32_t lastFrame = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // Steps past the '\n'. Text "a\n" ends the loop with `at` equal to size(), so a trailing
        // newline adds no empty line.
        at = end + 1;
        ++reader.line;
        const std::vector<std::string_view> words = Words(line);
        // Blank and comment-only lines still advance reader.line, so later errors name the right
        // line.
        if (words.empty()) continue;

        TReplayEvent event;
        if (!reader.Bounded(words[0], "the frame", 0, kMaxFrame, event.frame)) return false;
        // Equal frames are allowed, so events may share a frame: frames 5, 5, 9 read, but 9
        // followed by 7 is refused at the 7's line.
        if (event.frame < lastFrame)
            return reader.Fail("frame " + std::to_string(event.frame) + " comes after frame " +
                               std::to_string(lastFrame) + " of an earlier line");
        if (words.size() < 2) return reader.Fail("expected an event after the frame");
        const std::string_view kind = words[1];
        if (kind == "key") {
            event.kind = TReplayEvent::EKind::Key;
            if (!reader.Count(words, 4, "<frame> key <0-255> down|up") ||
                !reader.Bounded(words[2], "a key code", 0, 255, event.index) || !reader.UpOrDown(words[3], event.down))
                return false;
        } else if (kind == "button") {
            event.kind = TReplayEvent::EKind::Button;
            if (!reader.Count(words, 4, "<frame> button <0-2> down|up") ||
                !reader.Bounded(words[2], "a mouse button", 0, 2, event.index) ||
                !reader.UpOrDown(words[3], event.down))
                return false;
        } else if (kind == "mouse") {
            event.kind = TReplayEvent::EKind::Mouse;
            if (!reader.Count(words, 4, "<frame> mouse <x> <y>") ||
                !reader.Bounded(words[2], "x", INT32_MIN, INT32_MAX, event.x) ||
                !reader.Bounded(words[3], "y", INT32_MIN, INT32_MAX, event.y))
                return false;
        } else if (kind == "pad") {
            event.kind = TReplayEvent::EKind::Pad;
            if (!reader.Count(words, 5, "<frame> pad <0-3> <0-11> down|up") ||
                !reader.Bounded(words[2], "a pad", 0, 3, event.index) ||
                !reader.Bounded(words[3], "a pad button", 0, kReplayPadButtons - 1, event.padButton) ||
                !reader.UpOrDown(words[4], event.down))
                return false;
        } else {
            return reader.Fail("unknown event \"" + std::string(kind) + "\"");
        }
        lastFrame = event.frame;
        events.push_back(event);
    }
    return true;
}

bool ReadInputReplayFile(const std::string& path, std::vector<TReplayEvent>& events, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    // The error_code overload reports problems through `code` instead of throwing; a missing path
    // is not an error there, so exists() is checked too.
    const fs::file_status status = fs::status(path, code);
    if (code || !fs::exists(status)) {
        error = path + ": cannot be found";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = path + ": is not a regular file";
        return false;
    }
    const std::uintmax_t size = fs::file_size(path, code);
    if (code || size > kMaxReplayBytes) {
        error = path + (code ? ": cannot be read" : ": is too large");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text;
    // A stream that failed to open leaves `text` empty and is caught by the check below.
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reading to the end sets both failbit and eofbit, which is the normal outcome; only a failure
    // without end of file, such as a failed open, is refused.
    if (!in && !in.eof()) {
        error = path + ": cannot be read";
        return false;
    }
    return ParseInputReplay(text, path, events, error);
}

CInputReplay::CInputReplay(std::vector<TReplayEvent> events) : events_(std::move(events)) {}

// Marks each pad number seen in a pad event, then under the pad lock plugs in only marked pads
// that are not connected, leaving connected pads as they are.
void CInputReplay::PlugInPads() const {
    bool named[XUSER_MAX_COUNT] = {};
    for (const TReplayEvent& e : events_)
        if (e.kind == TReplayEvent::EKind::Pad) named[e.index] = true;
    std::lock_guard lock(FakeXInputPadLock());
    for (DWORD pad = 0; pad < XUSER_MAX_COUNT; ++pad)
        if (named[pad] && !FakeXInputPad(pad).connected) FakeXInputPad(pad).PlugIn();
}

// `next_` only moves forward: with frames 1, 1, 4, a call for frame 3 delivers the first two
// events and a later call for frame 4 the third.
void CInputReplay::DeliverThrough(std::int32_t frame) {
    while (next_ < events_.size() && events_[next_].frame <= frame) Deliver(events_[next_++]);
}

void CInputReplay::Deliver(const TReplayEvent& e) {
    switch (e.kind) {
        case TReplayEvent::EKind::Key: {
            TFakeInputHardware& hardware = FakeInputHardware();
            std::lock_guard lock(hardware.lock);
            hardware.keyboard.Key(static_cast<BYTE>(e.index), e.down);
            break;
        }
        case TReplayEvent::EKind::Button: {
            TFakeInputHardware& hardware = FakeInputHardware();
            std::lock_guard lock(hardware.lock);
            hardware.mouse.Button(e.index, e.down);
            break;
        }
        case TReplayEvent::EKind::Mouse: {
            POINT was{};
            GetCursorPos(&was);
            {
                TFakeInputHardware& hardware = FakeInputHardware();
                std::lock_guard lock(hardware.lock);
                // In 64 bits and cut back to the device's range: the two positions may lie far apart.
                const auto clamp = [](std::int64_t v) {
                    return static_cast<LONG>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
                };
                // The reported motion is the distance from the old cursor position: with the
                // cursor at (100, 50), a pending moveX of 3 and an event to (140, 50), moveX
                // becomes 3 + 140 - 100 = 43 and moveY gains 0.
                hardware.mouse.moveX = clamp(std::int64_t{hardware.mouse.moveX} + e.x - was.x);
                hardware.mouse.moveY = clamp(std::int64_t{hardware.mouse.moveY} + e.y - was.y);
            }
            SetCursorPos(e.x, e.y);
            break;
        }
        case TReplayEvent::EKind::Pad: {
            // The same lock XInputGetState takes, so a poll never sees a half-changed pad.
            std::lock_guard lock(FakeXInputPadLock());
            TFakeXInputPad& pad = FakeXInputPad(static_cast<DWORD>(e.index));
            const TPadButton& button = kPadButtons[e.padButton];
            XINPUT_GAMEPAD& state = pad.state.Gamepad;
            // A trigger is all or nothing, 255 down and 0 up. Other buttons set or clear only
            // their own bit.
            if (button.trigger == 1)
                state.bLeftTrigger = e.down ? 255 : 0;
            else if (button.trigger == 2)
                state.bRightTrigger = e.down ? 255 : 0;
            else if (e.down)
                state.wButtons = static_cast<WORD>(state.wButtons | button.bit);
            else
                state.wButtons = static_cast<WORD>(state.wButtons & ~button.bit);
            // Bumped on every pad event, even one that changes nothing, so a reader comparing
            // packet numbers sees a new state.
            pad.state.dwPacketNumber++;
            break;
        }
    }
}

bool StartInputReplayFromEnvironment(std::string& error) {
    const char* path = std::getenv("SKERROW_INPUT_SCRIPT");
    // An unset or empty variable means no replay and no error.
    if (path == nullptr || *path == '\0') return true;
    std::vector<TReplayEvent> events;
    if (!ReadInputReplayFile(path, events, error)) return false;
    auto replay = std::make_unique<CInputReplay>(std::move(events));
    // Pads are plugged in before installing, so they are present before the first delivered frame.
    replay->PlugInPads();
    InstallInputReplay(std::move(replay));
    return true;
}

void InstallInputReplay(std::unique_ptr<CInputReplay> replay) {
    TInstalled& installed = Installed();
    std::lock_guard lock(installed.lock);
    // Any previous replay is destroyed here under the lock, so it cannot be in the middle of a
    // delivery.
    installed.replay = std::move(replay);
}

bool InputReplayInstalled() {
    TInstalled& installed = Installed();
    std::lock_guard lock(installed.lock);
    return installed.replay != nullptr;
}

void DeliverInputReplayFrame(std::int32_t frame) {
    TInstalled& installed = Installed();
    std::lock_guard lock(installed.lock);
    // Deliver takes the hardware or pad lock while this lock is held, so those locks are always
    // taken after this one.
    if (installed.replay) installed.replay->DeliverThrough(frame);
}
