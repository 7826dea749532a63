#pragma once

// Input replayed from a text file: the fake keyboard, mouse, cursor and XInput pads take their events from
// it instead of from a test, so that a headless run plays the same game every time.
//
// One event a line, words split by blanks:
//     <frame> key <0-255> down|up          a key, by DirectInput code
//     <frame> button <0-2> down|up         a mouse button (0 left, 1 right, 2 middle)
//     <frame> mouse <x> <y>                the cursor, in back-buffer pixels
//     <frame> pad <0-3> <0-11> down|up     a pad button: 0 A, 1 B, 2 X, 3 Y, 4 LB, 5 RB, 6 LT, 7 RT,
//                                          8 left stick, 9 right stick, 10 Start, 11 Back
// A word that begins with "#" starts a comment that runs to the end of the line; blank lines and
// comment lines are skipped. Frame n is the n-th poll that finds
// the message queue empty after the window was made (the polls SKERROW_CLOSE_AFTER_FRAMES counts); frame
// n's events arrive at that poll, so before the frame's input phase, in file order, after any of an
// earlier frame (frame 0 arrives with frame 1). Frames never fall from one line to the next. The file is
// untrusted: every number is bounded, and a line that does not read is refused with its line number.
//
// A pad named anywhere in the file is plugged in before the first frame, so that a pad never appears in
// the middle of a run. A cursor move also reports the mouse's motion by the same distance, as a mouse does.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TReplayEvent {
    enum class EKind : std::uint8_t { Key, Button, Mouse, Pad };
    std::int32_t frame = 0;
    EKind kind = EKind::Key;
    std::int32_t index = 0;      // key code, mouse button or pad
    std::int32_t padButton = 0;  // pad events only
    bool down = false;           // keys, buttons and pad buttons
    std::int32_t x = 0, y = 0;   // mouse events only

    bool operator==(const TReplayEvent&) const = default;
};

inline constexpr std::int32_t kReplayPadButtons = 12;

// Reads replay text. On a refusal returns false with `error` holding "<source>:<line>: <what>".
bool ParseInputReplay(std::string_view text, std::string_view source, std::vector<TReplayEvent>& events,
                      std::string& error);
// Reads a replay file the same way; a file that is missing, unreadable or not a regular file is refused
// with "<path>: <what>".
bool ReadInputReplayFile(const std::string& path, std::vector<TReplayEvent>& events, std::string& error);

// Hands each frame's events to the fakes.
class CInputReplay {
public:
    explicit CInputReplay(std::vector<TReplayEvent> events);
    // Plugs in every pad the events name.
    void PlugInPads() const;
    // Delivers every event not yet delivered whose frame is `frame` or earlier.
    void DeliverThrough(std::int32_t frame);
    bool Finished() const { return next_ >= events_.size(); }

private:
    void Deliver(const TReplayEvent& event);

    std::vector<TReplayEvent> events_;
    std::size_t next_ = 0;
};

// The replay of a run. Reads SKERROW_INPUT_SCRIPT when it is set and not empty, plugs in its pads and
// installs it for the message queue's empty polls; false with the reader's error when the file is
// refused, in which case nothing is installed. Without the variable nothing changes and the result is true.
bool StartInputReplayFromEnvironment(std::string& error);
// Installs a replay (null: none) for the empty polls; the frame count restarts with the next window.
void InstallInputReplay(std::unique_ptr<CInputReplay> replay);
bool InputReplayInstalled();
// Called by the message queue at its n-th empty poll since the window was made.
void DeliverInputReplayFrame(std::int32_t frame);
