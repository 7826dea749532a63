#pragma once

// What the input tests share: an application double behind IInputHost, and a fixture that gives every
// test a fresh fake keyboard and mouse under a created gKeyboardMouseInput and steps frames over it.

#include "input/InputHost.h"
#include "input/KeyboardMouseInput.h"
#include "input/XboxGamepadInput.h"
#include "platform/input/FakeInput.h"
#include "support/TempDir.h"
#include "text/StringWrap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace skerrow::test {

class CTestInputHost final : public IInputHost {
public:
    HWND GetWindowHandle() override { return window; }
    std::filesystem::path GetUserFolder() override { return userFolder; }
    CXboxGamepadInput& GetGamepadRecord(int userIndex) override { return records[userIndex & 3]; }
    TXInputPollEntry& GetXInputPollEntry(int userIndex) override { return poll[userIndex & 3]; }
    CStringWrap* CreateLocalizedString(const char* key) override {
        localizedKeys.emplace_back(key);
        std::u16string text;
        for (const char* c = key; *c; ++c) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
        return CStringWrap::Create(std::move(text));
    }

    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5150));
    std::filesystem::path userFolder;
    CXboxGamepadInput records[4];
    TXInputPollEntry poll[4];
    std::vector<std::string> localizedKeys;
};

class KeyboardMouseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakeInputHardware();
        SetCursorPos(0, 0);
        host.userFolder = folder.Path();
        gKeyboardMouseInput.Create(host.window, false, false, false, false, false);
    }
    void TearDown() override { gKeyboardMouseInput.Release(); }

    TFakeKeyboard& Keyboard() { return FakeInputHardware().keyboard; }
    TFakeMouse& Mouse() { return FakeInputHardware().mouse; }

    // One frame: the listed key events (code, down) happen, then the reader updates.
    void Frame(std::initializer_list<std::pair<int, bool>> events = {}) {
        for (const auto& [code, down] : events) Keyboard().Key(static_cast<BYTE>(code), down);
        gKeyboardMouseInput.Update();
    }

    TempDir folder;
    CTestInputHost host;
};

}  // namespace skerrow::test
