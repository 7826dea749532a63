// Input as scripts see it: the member tables of the pad record, the game-input device and the keyboard
// device, and a compiled script that uses an XInput pad, the keyboard and a DirectInput pad.

#include "input/InputScriptClasses.h"

#include "InputTestSupport.h"
#include "input/GameInputDiGamepad.h"
#include "input/GameInputKeyboard.h"
#include "input/GameInputXbox.h"
#include "ossel/CPPExports.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "support/ScriptMachine.h"
#include "text/TextScriptClasses.h"

#include <memory>
#include <string>
#include <vector>

namespace skerrow::test {
namespace {

// Builds one list per class record: the property names in table order, then a "|" marker, then the
// method names. A class that adds no members of its own therefore yields just {"|"}, and a whole
// table can be checked with one vector comparison.
std::vector<std::string> Members(int index) {
    std::vector<std::string> out;
    const ossel::TClassRecord* record = ossel::GetClassRecord(index);
    for (auto* p : record->properties->Items()) out.push_back(p->GetName());
    out.push_back("|");
    for (auto* m : record->methods->Items()) out.push_back(m->GetName());
    return out;
}

class InputScriptTest : public KeyboardMouseFixture {
protected:
    // The base SetUp runs first, so gKeyboardMouseInput exists before any device below is built.
    // The text and input script classes are then registered, and the class header table handed to
    // the compiler is built last.
    void SetUp() override {
        KeyboardMouseFixture::SetUp();
        RegisterScriptClassesOnce({ProvideTextScriptClasses, ProvideInputScriptClasses});
        exports.reset(ossel::BuildClassHeaderTable());
    }
    // The script is dropped before its header table is destroyed. The shared machine is then
    // collected and the string literal table cleared, and only after that does the base fixture
    // release the keyboard and mouse reader.
    void TearDown() override {
        script.reset();
        if (exports) ossel::DestroyClassHeaderTable(exports.get());
        ossel::CollectGarbage(SharedScriptMachine());
        ossel::ClearStringLiteralTable();
        KeyboardMouseFixture::TearDown();
    }

    // Runs a script function that takes no arguments on the shared machine. The result starts
    // value-initialised, so a T the call never writes reads as zero or false.
    template <class T>
    T Call(const char* function) {
        T result{};
        ossel::RInvoke<T>(script->FindFunction(function), script.get(), SharedScriptMachine(), &result, ossel::NoArgs);
        return result;
    }

    std::unique_ptr<ossel::CPPExports> exports;
    ScriptPtr script;
};

// Pins each member table in its exact order, the base class of each record and the documentation
// text. It also shows that concrete devices answer with the type objects scripts declare.
TEST_F(InputScriptTest, MemberTablesInOrder) {
    EXPECT_EQ(Members(ossel::ClassIndexOf<CGameInput>()), (std::vector<std::string>{"type",
                                                                                    "connected",
                                                                                    "configLoaded",
                                                                                    "name",
                                                                                    "|",
                                                                                    "ButtonPressed",
                                                                                    "ButtonReleased",
                                                                                    "ButtonJustPressed",
                                                                                    "ButtonJustReleased",
                                                                                    "GetMovementAngle",
                                                                                    "GetMovementStrength",
                                                                                    "GetFireAngle",
                                                                                    "GetFireStrength",
                                                                                    "GetLocalizedName",
                                                                                    "GetLayoutIndex",
                                                                                    "SetLayoutIndex",
                                                                                    "SaveLayout",
                                                                                    "BackupLayout",
                                                                                    "RestoreLayout",
                                                                                    "RestoreDefaultLayout",
                                                                                    "CaptureNewButtonForAction"}));
    EXPECT_EQ(ossel::GetBaseClassIndex(ossel::ClassIndexOf<CGameInput>()), ossel::ClassIndexOf<CScriptableClass>());
    EXPECT_EQ(Members(ossel::ClassIndexOf<CGameInput_Keyboard>()), (std::vector<std::string>{"|"}));
    EXPECT_EQ(ossel::GetBaseClassIndex(ossel::ClassIndexOf<CGameInput_Keyboard>()), ossel::ClassIndexOf<CGameInput>());

    const std::vector<std::string> record = Members(ossel::ClassIndexOf<CXboxGamepadInput>());
    // The table holds 8 properties from useKeyboard, 16 from xboxUp to xboxBack (indexes 8 to 23)
    // and 15 from CMD_MINE_FIRE to CMD_SQUADRON_DOWN (24 to 38). Index 39 is then the "|" marker
    // and 40 is the one method, Button, for 41 names in all.
    ASSERT_EQ(record.size(), 8u + 16u + 15u + 2u);
    EXPECT_EQ(std::vector<std::string>(record.begin(), record.begin() + 4),
              (std::vector<std::string>{"useKeyboard", "isConnected", "pretransformLAngle", "xboxL_Angle"}));
    EXPECT_EQ(record[8], "xboxUp");
    EXPECT_EQ(record[23], "xboxBack");
    EXPECT_EQ(record[24], "CMD_MINE_FIRE");
    EXPECT_EQ(record[38], "CMD_SQUADRON_DOWN");
    EXPECT_EQ(record.back(), "Button");

    // Every member is documented.
    const std::string& doc = ossel::CClassStatics<CGameInput>::documentation;
    // The documentation quotes member names in double quotes, so the search includes the quotes.
    // It also holds descriptive text such as the line for GetFireAngle.
    for (const char* text : {"\"CaptureNewButtonForAction\"", "\"GetFireAngle\"", "The weapon that aims.", "\"name\""})
        EXPECT_NE(doc.find(text), std::string::npos) << text;
    EXPECT_NE(ossel::CClassStatics<CXboxGamepadInput>::documentation.find("11 Back."), std::string::npos);

    // The pad kinds answer with CGameInput's type, the keyboard with its own.
    CGameInput_Xbox pad(host, 0);
    CGameInput_Keyboard keyboard(host);
    // An Xbox pad reports the plain CGameInput type object, so scripts see it only as CGameInput.
    // The keyboard keeps its own type.
    EXPECT_EQ(pad.GetType(), ossel::TypeObjectOf<CGameInput>());
    EXPECT_EQ(keyboard.GetType(), ossel::TypeObjectOf<CGameInput_Keyboard>());
    // Lookups through either object still find the members declared on CGameInput.
    EXPECT_NE(pad.FindMethod("ButtonPressed"), nullptr);
    EXPECT_NE(keyboard.FindProperty("configLoaded"), nullptr);
}

// Binds an XInput pad, the keyboard and a DirectInput stick to three CGameInput globals of one
// compiled script, then calls each script function and checks both the returned values and the
// native objects.
TEST_F(InputScriptTest, AScriptDrivesThreeKindsOfDevice) {
    CGameInput_Xbox pad(host, 0);
    pad.connected = false;  // the pad of user 0 was pulled out
    // A button is held in user 0's host record, yet Pressed, Released and Still below show that
    // the disconnected pad reports no button and no movement.
    host.records[0].buttons[XBOX_BUTTON_LT] = PAD_PRESSED;
    CGameInput_Keyboard keyboard(host);
    // The fake stick is created through the reader's DirectInput object, which exists because the
    // fixture created gKeyboardMouseInput. InitDevice must succeed before the script uses the
    // stick.
    TFakeJoystick& fake = AddFakeJoystick("Arcade Stick", 1, 0x12345678);
    ComPtr<IDirectInputDevice8A> device;
    ASSERT_EQ(
        gKeyboardMouseInput.GetDirectInput()->CreateDevice(fake.instance, device.ReleaseAndGetAddressOf(), nullptr),
        DI_OK);
    CGameInput_diGamepad stick(host, std::move(device));
    ASSERT_TRUE(stick.InitDevice({}));

    script.reset(ossel::CompileScript("input.sc",
                                      "CGameInput pad;\n"
                                      "CGameInput keyboard;\n"
                                      "CGameInput stick;\n"
                                      "CStringWrap named;\n"
                                      "bool Pressed() { return pad.ButtonPressed(0); }\n"
                                      "bool Released() { return pad.ButtonReleased(0); }\n"
                                      "bool Still() { return pad.GetMovementStrength() == 0.0; }\n"
                                      "int PadLayout() { pad.SetLayoutIndex(0); return pad.GetLayoutIndex(); }\n"
                                      "int KeyboardLayout() { keyboard.SetLayoutIndex(1); "
                                      "return keyboard.GetLayoutIndex(); }\n"
                                      "bool Capture() { return pad.CaptureNewButtonForAction(3); }\n"
                                      "int Name() { named = stick.GetLocalizedName(); return 0; }\n"
                                      "int SetType() { stick.type = 258; return stick.type; }\n"
                                      "bool Configure() { stick.configLoaded = true; return stick.configLoaded; }\n"
                                      "int Aim() { if (keyboard.GetFireAngle(NULL) == 0.0) return 1; return 0; }\n",
                                      nullptr, SharedScriptMachine(), exports.get()));
    ASSERT_NE(script, nullptr);
    // The globals are bound after compilation and before the first Call. Each function reads them
    // when it runs.
    script->SetGlobalObject("pad", &pad);
    script->SetGlobalObject("keyboard", &keyboard);
    script->SetGlobalObject("stick", &stick);

    EXPECT_FALSE(Call<bool>("Pressed"));
    EXPECT_FALSE(Call<bool>("Released"));
    EXPECT_TRUE(Call<bool>("Still"));
    // Asking the pad for layout 0 takes effect: it reads back 0 and mine fire moves to RB.
    EXPECT_EQ(Call<std::int32_t>("PadLayout"), 0);
    EXPECT_EQ(pad.bindings[ACTION_MINE_FIRE].code, XBOX_BUTTON_RB);
    // The keyboard is asked for layout 1 but still reports 0, and mine fire stays on scan code 57.
    EXPECT_EQ(Call<std::int32_t>("KeyboardLayout"), 0);
    EXPECT_EQ(keyboard.bindings[ACTION_MINE_FIRE].code, 57);
    // Capture reports true but leaves every binding of the pad as it was.
    const TBindings before = pad.bindings;
    EXPECT_TRUE(Call<bool>("Capture"));
    EXPECT_EQ(pad.bindings, before);

    Call<std::int32_t>("Name");
    // The name string is read straight from the script's global slot and destroyed here by the
    // test. The empty localizedKeys list shows the name did not come through the host's
    // CreateLocalizedString.
    auto* named = static_cast<CStringWrap*>(ossel::detail::SlotToObject(script->GetGlobal("named")));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text, u"Arcade Stick");
    CStringWrap::Destroy(named);
    EXPECT_TRUE(host.localizedKeys.empty());

    // The script writes 258 and reads back 2, which is 258 − 256, so the type field does not keep
    // the full int value.
    EXPECT_EQ(Call<std::int32_t>("SetType"), 2);
    EXPECT_EQ(stick.type, 2);
    EXPECT_FALSE(stick.configLoaded);
    EXPECT_TRUE(Call<bool>("Configure"));
    EXPECT_TRUE(stick.configLoaded);
    // With no keyboard or mouse input, the keyboard's fire angle for a NULL argument is 0.0.
    EXPECT_EQ(Call<std::int32_t>("Aim"), 1);
}

}  // namespace
}  // namespace skerrow::test
