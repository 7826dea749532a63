#pragma once

// The path-graph fixtures in pathfiles/ beside the tests.

#include <fstream>
#include <sstream>
#include <string>

namespace actortest {

inline std::string ReadPathFile(const char* name) {
    std::ifstream in(std::string(SKERROW_TEST_DIR) + "/pathfiles/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace actortest
