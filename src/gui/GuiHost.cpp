#include "gui/GuiHost.h"

namespace {
IGuiHost* gHost = nullptr;
}

IGuiHost* GuiHost() { return gHost; }
void SetGuiHost(IGuiHost* host) { gHost = host; }
