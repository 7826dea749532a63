/*
 * Holds the installed measurer in an atomic pointer, stored with release and read with acquire.
 */
#include "text/TextMeasure.h"

#include <atomic>

namespace {
std::atomic<ITextMeasure*> gTextMeasure{nullptr};
}

ITextMeasure* GetTextMeasure() { return gTextMeasure.load(std::memory_order_acquire); }

void SetTextMeasure(ITextMeasure* measure) { gTextMeasure.store(measure, std::memory_order_release); }
