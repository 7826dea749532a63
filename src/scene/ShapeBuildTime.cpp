/*
 * Keeps the process-wide sum of seconds that each CShapeBuildTimer adds to when it ends.
 */
#include "scene/ShapeBuildTime.h"

namespace {

double gShapeBuildSeconds = 0.0;

}  // namespace

void ClearShapeBuildTime() { gShapeBuildSeconds = 0.0; }

double GetShapeBuildTime() { return gShapeBuildSeconds; }

CShapeBuildTimer::~CShapeBuildTimer() { gShapeBuildSeconds += timer_.GetTime(); }
