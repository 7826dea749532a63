#pragma once

// The argument packs with which the GUI calls script events by name.

#include <cstdint>

#include "ossel/Args.h"

class CGuiObject;
class CGuiSelector;
class CGuiSlider;

// OnItemFocus, PlayMoveSound, PlayConfirmSound, PlayBackSound, OnA, OnB, OnUp, OnRight, OnDown, OnLeft: the
// focused (or newly focused) element, possibly null.
using CGuiElementArgs = ossel::CArgsImpl1<CGuiObject*>;
// SelectorChanged: the selector and its new active index.
using CGuiSelectorArgs = ossel::CArgsImpl2<CGuiSelector*, std::int32_t>;
// SliderChanged: the slider.
using CGuiSliderArgs = ossel::CArgsImpl1<CGuiSlider*>;
