#pragma once

// The fixture of the suites that start the program on the sample data: the data linked into the program
// folder, the player's folder in a temporary folder, the headless window and device as new, and all of it
// put back afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ProgramFolder.h"
#include "platform/d3d/D3D9Headless.h"
#include "platform/windows/WinUser.h"
#include "support/TempDir.h"

namespace skerrow::test {

class SampleRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        LinkSampleData();
        setenv("XDG_DATA_HOME", userData.Str().c_str(), 1);
        ResetHeadlessWindows();
        HeadlessWindows().printMessageBoxes = false;
        ResetHeadlessSettings();
    }
    void TearDown() override {
        UnlinkSampleData();
        std::filesystem::current_path(saved_);
        unsetenv("SKERROW_CLOSE_AFTER_FRAMES");
        ResetHeadlessWindows();
        ResetHeadlessSettings();
    }

    TempDir userData;

private:
    std::filesystem::path saved_;
};

}  // namespace skerrow::test
