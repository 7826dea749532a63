#pragma once

// The path-graph fixtures in pathfiles/ beside the tests.

#include <fstream>
#include <sstream>
#include <string>

namespace actortest {

inline std::string ReadPathFile(const char* name) {
    // Appended piece by piece: g++ 12 warns falsely about a chain of + on a temporary here.
    std::string path = SKERROW_TEST_DIR;
    path += "/pathfiles/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace actortest
