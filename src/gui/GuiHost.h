#pragma once

// What the GUI needs of the application: its fonts, text measuring and the frame's real time step. The
// application implements it and installs it at start-up; tests install a double. Without a host the GUI
// draws no text and its fades stand still.

#include <string_view>

class CBitmapFont;

class IGuiHost {
public:
    // The index-th font of the application's font list (index below GetFontCount).
    virtual CBitmapFont* GetFont(int index) = 0;
    virtual int GetFontCount() = 0;
    // Pixel width of the widest line of `text` in the font of that index.
    virtual int GetWideTextWidth(std::u16string_view text, int font) = 0;
    // Real seconds since the previous frame: unclamped, and running while the game is paused.
    virtual double GetRealTimeStep() = 0;

protected:
    ~IGuiHost() = default;
};

// The installed host, or null.
IGuiHost* GuiHost();
// Installs a host (null removes it); the caller keeps it alive while installed.
void SetGuiHost(IGuiHost* host);
