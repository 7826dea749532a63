// Compiled into every test executable: the suites read the headless device's call log, which the program
// leaves off. Runs before main, so every device a test makes records from its first call.

#include "platform/d3d/D3D9Headless.h"

namespace {
const bool recordDeviceCalls = [] {
    HeadlessRecordNewDevices(true);
    return true;
}();
}  // namespace
