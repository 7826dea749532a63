/*
 * Holds the installed game view in an atomic so every thread reads it whole.
 */
#include "gui/GuiGameView.h"

#include <atomic>

namespace {
std::atomic<IGuiGameView*> gGuiGameView{nullptr};
}

IGuiGameView* GuiGameView() { return gGuiGameView.load(); }
void SetGuiGameView(IGuiGameView* view) { gGuiGameView.store(view); }
