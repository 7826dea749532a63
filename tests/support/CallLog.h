#pragma once

// Reading the call log of the headless device: the records of one kind, in the order they were made.

#include <cstddef>
#include <string>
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

// Where two call logs part: empty when they are equal, else the first call that differs (by kind and
// register or state index), so a failed comparison names a call instead of dumping both logs.
inline std::string FirstDifference(const std::vector<D3DCallRecord>& a, const std::vector<D3DCallRecord>& b) {
    auto describe = [](const std::vector<D3DCallRecord>& log, std::size_t i) {
        if (i >= log.size()) return std::string("(end of log)");
        return std::string(D3DCallName(log[i].call)) + " index " + std::to_string(log[i].index) + " state " +
               std::to_string(log[i].state);
    };
    for (std::size_t i = 0; i < a.size() || i < b.size(); ++i)
        if (i >= a.size() || i >= b.size() || !(a[i] == b[i]))
            return "call " + std::to_string(i) + ": " + describe(a, i) + " against " + describe(b, i);
    return {};
}

}  // namespace skerrow::test
