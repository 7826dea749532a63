#pragma once

// Reading the call log of the headless device: the records of one kind, in the order they were made.

#include <cstddef>
#include <vector>

#include "platform/d3d/D3D9Headless.h"

namespace skerrow::test {

inline std::vector<D3DCallRecord> CallsOf(const HeadlessDeviceControl& control, D3DCall call) {
    std::vector<D3DCallRecord> out;
    for (const D3DCallRecord& r : control.Log())
        if (r.call == call) out.push_back(r);
    return out;
}

inline std::size_t CountCalls(const HeadlessDeviceControl& control, D3DCall call) {
    std::size_t n = 0;
    for (const D3DCallRecord& r : control.Log())
        if (r.call == call) ++n;
    return n;
}

}  // namespace skerrow::test
