// The GUI's script interfaces: registration order, member tables and their texts, binding types, lookup along
// the base chain, and a script driving elements through the global `gui`.

#include "gui/GuiScriptClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiFixture.h"
#include "GuiScriptWorld.h"
#include "gui/GuiArgs.h"
#include "gui/GuiCreator.h"
#include "gui/GuiMenu.h"
#include "gui/GuiRadar.h"
#include "gui/GuiValueControls.h"
#include "ossel/CPPExports.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "text/StringWrap.h"
#include "text/TextScriptClasses.h"

namespace guitest {
namespace {

// Returns the names in a class's own member table: every property name, then a "|" separator, then
// every method name. A class with no own members gives just {"|"}. The CGuiText expectation shows
// that members inherited along the base chain are not listed.
std::vector<std::string> MemberNames(int classIndex) {
    std::vector<std::string> out;
    const ossel::TClassRecord* record = ossel::GetClassRecord(classIndex);
    for (auto* p : record->properties->Items()) out.push_back(p->GetName());
    out.push_back("|");
    for (auto* m : record->methods->Items()) out.push_back(m->GetName());
    return out;
}

// Counts how often `what` occurs in `text`. Each search restarts one character after the last hit,
// so overlapping matches count too. The trailing space in the "<prop " and "<method " patterns
// keeps longer tag names from matching.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Fixture that gives each test the GUI fixture plus the registered GUI script classes. The tests
// below look classes up by index and members by name, and both depend on that registration.
class GuiScripts : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Runs after the base SetUp, so the fixture's own state is in place before any script
        // class is registered.
        EnsureScriptClasses();
    }
};

// Checks two things. The ten GUI classes take consecutive class indexes, creator + 0 through
// creator + 9, in exactly this order. Each class also records the script base chosen for it;
// CGuiText and CGuiCheckbox, for example, extend CGuiButton rather than CGuiObject.
TEST_F(GuiScripts, ClassesRegisterInOneRunWithTheirScriptBases) {
    using namespace ossel;
    const int creator = ClassIndexOf<CGuiCreator>();
    EXPECT_EQ(ClassIndexOf<CGuiObject>(), creator + 1);
    EXPECT_EQ(ClassIndexOf<CGuiRadar>(), creator + 2);
    EXPECT_EQ(ClassIndexOf<CGuiMenu>(), creator + 3);
    EXPECT_EQ(ClassIndexOf<CGuiButton>(), creator + 4);
    EXPECT_EQ(ClassIndexOf<CGuiText>(), creator + 5);
    EXPECT_EQ(ClassIndexOf<CGuiProgressBar>(), creator + 6);
    EXPECT_EQ(ClassIndexOf<CGuiCheckbox>(), creator + 7);
    EXPECT_EQ(ClassIndexOf<CGuiSelector>(), creator + 8);
    EXPECT_EQ(ClassIndexOf<CGuiSlider>(), creator + 9);
    // Only some base links are checked here. Radar, menu, selector and slider bases are left
    // untested.
    EXPECT_EQ(GetBaseClassIndex(creator), ClassIndexOf<CScriptableClass>());
    EXPECT_EQ(GetBaseClassIndex(ClassIndexOf<CGuiObject>()), ClassIndexOf<CScriptableClass>());
    EXPECT_EQ(GetBaseClassIndex(ClassIndexOf<CGuiText>()), ClassIndexOf<CGuiButton>());
    EXPECT_EQ(GetBaseClassIndex(ClassIndexOf<CGuiCheckbox>()), ClassIndexOf<CGuiButton>());
    EXPECT_EQ(GetBaseClassIndex(ClassIndexOf<CGuiProgressBar>()), ClassIndexOf<CGuiObject>());
    EXPECT_EQ(GetBaseClassIndex(ClassIndexOf<CGuiButton>()), ClassIndexOf<CGuiObject>());
}

TEST_F(GuiScripts, MemberTablesInOrder) {
    using namespace ossel;
    // The creator has no properties, so its list opens with the separator, followed by nine
    // factory methods.
    EXPECT_EQ(MemberNames(ClassIndexOf<CGuiCreator>()),
              (std::vector<std::string>{"|", "CreateMenu", "CreateButton", "CreateText", "CreateFrame", "CreateRadar",
                                        "CreateProgressBar", "CreateCheckbox", "CreateSelector", "CreateSlider"}));
    // The expected order is the registration order, not alphabetical. A reordered table fails this
    // test even when every name is still present.
    EXPECT_EQ(MemberNames(ClassIndexOf<CGuiObject>()), (std::vector<std::string>{"resolutionScale",
                                                                                 "isHighlightRoot",
                                                                                 "canGetFocus",
                                                                                 "color",
                                                                                 "borderColor",
                                                                                 "clipTexture",
                                                                                 "userData",
                                                                                 "menuColor",
                                                                                 "fadeSpeed",
                                                                                 "name",
                                                                                 "enabled",
                                                                                 "multiplyByBackgroundTexture",
                                                                                 "rotation",
                                                                                 "hidden",
                                                                                 "|",
                                                                                 "DeleteGuiObject",
                                                                                 "AddChild",
                                                                                 "SetPosition",
                                                                                 "SetSize",
                                                                                 "SetPositionInPixels",
                                                                                 "SetSizeInPixels",
                                                                                 "SetTextureOffset",
                                                                                 "GetPosX",
                                                                                 "GetPosY",
                                                                                 "GetPosXInPixels",
                                                                                 "GetPosYInPixels",
                                                                                 "GetSizeX",
                                                                                 "GetSizeY",
                                                                                 "GetSizeXInPixels",
                                                                                 "GetSizeYInPixels",
                                                                                 "GetBottom",
                                                                                 "GetBottomInPixels",
                                                                                 "GetRight",
                                                                                 "GetRightInPixels",
                                                                                 "SetName",
                                                                                 "GetName",
                                                                                 "SetBackgroundTexture",
                                                                                 "SetBackgroundTextureW",
                                                                                 "GetBackgroundTexture",
                                                                                 "SetTileableTextures",
                                                                                 "SetMydloTextures",
                                                                                 "SetFocusTexture",
                                                                                 "SetMenuAlpha",
                                                                                 "GetMenuAlpha",
                                                                                 "Fade",
                                                                                 "GetChild",
                                                                                 "GetNumChildren",
                                                                                 "RemoveAllChildren",
                                                                                 "Remove"}));
    EXPECT_EQ(MemberNames(ClassIndexOf<CGuiButton>()),
              (std::vector<std::string>{"verticalAlign", "horizontalAlign", "blurColor", "focusColor", "glow", "|",
                                        "SetText", "ContainsText", "SetFont", "Disable", "Enable"}));
    // CGuiText registers nothing of its own, yet FindMethod still reaches the button and object
    // members through its base chain.
    EXPECT_EQ(MemberNames(ClassIndexOf<CGuiText>()), (std::vector<std::string>{"|"}));
    EXPECT_EQ(MemberNames(ClassIndexOf<CGuiCheckbox>()), (std::vector<std::string>{"checked", "|"}));
    EXPECT_EQ(MemberNames(ClassIndexOf<CGuiProgressBar>()),
              (std::vector<std::string>{"|", "SetProgress", "SetDirectionUp", "SetDirectionDown", "SetDirectionLeft",
                                        "SetDirectionRight"}));
}

TEST_F(GuiScripts, MenuAndValueControlTablesInOrder) {
    using namespace ossel;
    EXPECT_EQ(MemberNames(ClassIndexOf<CGuiMenu>()), (std::vector<std::string>{"autoDisableScriptInputIfNoInput",
                                                                               "scriptInputOnly",
                                                                               "topModal",
                                                                               "needsTheGamePausedIfItHasInput",
                                                                               "menuID",
                                                                               "uberMenu",
                                                                               "delayedInput",
                                                                               "modal",
                                                                               "enabled",
                                                                               "focusedObject",
                                                                               "rightStickControl",
                                                                               "playDefaultSounds",
                                                                               "controllerLastPressedOK",
                                                                               "controllerLastPressedCancel",
                                                                               "checkPlayerInputFrom",
                                                                               "|",
                                                                               "MoveFocus",
                                                                               "Init",
                                                                               "InitFocusableLeaves",
                                                                               "Delete",
                                                                               "CallLaunchScriptFunction",
                                                                               "ScriptFuncInt",
                                                                               "ScriptFunc",
                                                                               "ScriptFuncFloat",
                                                                               "ScriptFuncString",
                                                                               "ScriptFuncLNO",
                                                                               "GetXCoordInPixels",
                                                                               "GetYCoordInPixels",
                                                                               "CreateSubmenu",
                                                                               "HasSubmenu",
                                                                               "DeleteSubmenus",
                                                                               "UpdateButtons",
                                                                               "SetPrimaryController",
                                                                               "SetPrimaryControllerX",
                                                                               "GetFocusedItemIndex",
                                                                               "GetFocusableItemsCount",
                                                                               "SetFocusedItemByIndex"}));
    EXPECT_EQ(MemberNames(ClassIndexOf<CGuiSelector>()),
              (std::vector<std::string>{"moveDirection", "|", "AddItem", "AddItemWithData", "AddItemDisabled",
                                        "GetItemsCount", "SetItemEnabled", "GetItemData", "SetActiveItem",
                                        "GetActiveItem", "RemoveAllItems", "GetActiveString", "IsActiveItemEnabled",
                                        "SetLabel", "SetLabelWidth", "MoveRight", "MoveLeft", "SetPadding"}));
    EXPECT_EQ(
        MemberNames(ClassIndexOf<CGuiSlider>()),
        (std::vector<std::string>{"stepCount", "activeStep", "|", "SetRange", "GetCurrentValue", "SetLabelWidth"}));

    // Every member is documented with its text.
    const std::string& menu = CClassStatics<CGuiMenu>::documentation;
    // The 36 tags are the menu's 15 properties plus its 21 methods, one documentation entry per
    // table member.
    EXPECT_EQ(Count(menu, "<prop ") + Count(menu, "<method "), 36u);
    EXPECT_NE(menu.find("prvych 500ms sa neberie input aby nedoslo k nechcenemu odkliknutiu"), std::string::npos);
    EXPECT_NE(menu.find("vrati pocet focuosvatelnych objektov"), std::string::npos);
    const std::string& selector = CClassStatics<CGuiSelector>::documentation;
    // The 17 tags are 1 property (moveDirection) plus 16 methods.
    EXPECT_EQ(Count(selector, "<prop ") + Count(selector, "<method "), 17u);
    EXPECT_NE(selector.find("nastavi left a right padding pre selector, kresli sa len vo vnutornom priestore, ale "
                            "raguje na celu size"),
              std::string::npos);
    // The 5 tags are 2 properties (stepCount, activeStep) plus 3 methods.
    EXPECT_EQ(Count(CClassStatics<CGuiSlider>::documentation, "<prop ") +
                  Count(CClassStatics<CGuiSlider>::documentation, "<method "),
              5u);

    // Types as scripts see them: the controller indexes are 8-bit, the variadic calls take any arguments.
    std::unique_ptr<CGuiMenu> m(new CGuiMenu);
    // The property is written and read through the script binding, not through the native field.
    // This exercises the binding's conversion to the 8-bit type.
    interface_property* ok = m->FindProperty("controllerLastPressedOK");
    ok->Set(m.get(), 200);
    // Writing 200 into an 8-bit field and reading it back as a signed value gives 200 - 256 = -56.
    EXPECT_EQ(ok->Get(Machine(), m.get()), -56);
    // Object-typed properties carry the exact script class, so a script can call menu or element
    // members on the value without a cast.
    EXPECT_EQ(m->FindProperty("uberMenu")->GetType(), TypeObjectOf<CGuiMenu>());
    EXPECT_EQ(m->FindProperty("focusedObject")->GetType(), TypeObjectOf<CGuiObject>());
    EXPECT_EQ(m->FindMethod("ScriptFuncLNO")->GetReturnType(), TypeObjectOf<CLocatedNamedObject>());
    // A null parameter list marks a method with no fixed parameters. Its arguments are not checked
    // against a list.
    EXPECT_EQ(m->FindMethod("ScriptFunc")->GetParamTypes(), nullptr);
    EXPECT_EQ(m->FindMethod("ScriptFuncString")->GetReturnType(), CTypes::String);
}

TEST_F(GuiScripts, DocumentationHoldsEveryMemberWithItsText) {
    using namespace ossel;
    const std::string& doc = CClassStatics<CGuiObject>::documentation;
    // The 48 tags are CGuiObject's 14 properties plus its 34 methods. The single "Members" section
    // means all of them sit under one heading.
    EXPECT_EQ(Count(doc, "<prop ") + Count(doc, "<method "), 48u);
    EXPECT_EQ(Count(doc, "<section description=\"Members\">"), 1u);
    // Matches the exact serialized form, including the newline and three tabs before the
    // description. Any change to the indentation of the generated text breaks this check.
    EXPECT_NE(doc.find("<method name=\"Remove\" return=\"void\">\n\t\t\t<description>POZOR!!! UNSAFE</description>"),
              std::string::npos);
    EXPECT_NE(doc.find("ak je true, tak sa textura neskaluje a co presahuje rozmery gui objektu tak sa odsekne"),
              std::string::npos);
    const std::string& button = CClassStatics<CGuiButton>::documentation;
    // The 10 tags are the button's 5 properties and 5 methods.
    EXPECT_EQ(Count(button, "<prop ") + Count(button, "<method "), 10u);
    EXPECT_NE(button.find("farba textu ktory nieje focusnuty, default cierna"), std::string::npos);
    // The creator's text holds 9 method entries, one per factory method in its table.
    EXPECT_EQ(Count(CClassStatics<CGuiCreator>::documentation, "<method "), 9u);
}

TEST_F(GuiScripts, BindingTypesFollowTheNativeSignatures) {
    using namespace ossel;
    CGuiObject frame;
    // Checks that a binding's parameter and return types match the native method signature, in
    // declaration order.
    interface_method* mydlo = frame.FindMethod("SetMydloTextures");
    ASSERT_NE(mydlo, nullptr);
    EXPECT_EQ(mydlo->GetReturnType(), CTypes::Void);
    EXPECT_EQ(*mydlo->GetParamTypes(),
              (std::vector<CType*>{CTypes::String, CTypes::String, CTypes::String, CTypes::Integer, CTypes::Integer}));
    // color is exposed as a plain integer, while menuColor is an object reference to a CVector.
    // This difference is what lets menuColor share a vector with a script.
    EXPECT_EQ(frame.FindProperty("color")->GetType(), CTypes::Integer);
    EXPECT_EQ(frame.FindProperty("menuColor")->GetType(), TypeObjectOf<CVector>());
    EXPECT_EQ(frame.FindMethod("GetChild")->GetReturnType(), TypeObjectOf<CGuiObject>());
    EXPECT_EQ(frame.FindMethod("GetBottomInPixels")->GetReturnType(), CTypes::Float);
    CGuiCreator gui;
    EXPECT_EQ(gui.FindMethod("CreateText")->GetReturnType(), TypeObjectOf<CGuiText>());
    // CreateText takes a wrapped string object rather than the built-in String type.
    EXPECT_EQ(*gui.FindMethod("CreateText")->GetParamTypes(), (std::vector<CType*>{TypeObjectOf<CStringWrap>()}));

    // Lookup runs along the base chain; each object answers its own class's type.
    CGuiCheckbox box;
    // GetType returns the most derived class's type, even though the members found below come from
    // base classes.
    EXPECT_EQ(box.GetType(), TypeObjectOf<CGuiCheckbox>());
    EXPECT_NE(box.FindProperty("checked"), nullptr);
    EXPECT_NE(box.FindMethod("SetText"), nullptr);
    EXPECT_NE(box.FindMethod("GetPosX"), nullptr);
    // A plain CGuiObject does not see members of its derived classes. Lookup walks only toward the
    // base.
    EXPECT_EQ(frame.FindMethod("SetText"), nullptr);
    // Name lookup is case-sensitive, so a lower-cased member name is not found.
    EXPECT_EQ(frame.FindMethod("getposx"), nullptr);
}

TEST_F(GuiScripts, PropertiesConvertColoursAndFlags) {
    using namespace ossel;
    CGuiButton button;
    interface_property* color = button.FindProperty("color");
    // The default colour has every bit set. Read back as a signed 32-bit integer, that is -1.
    EXPECT_EQ(color->Get(Machine(), &button), -1);
    // The script passes the colour as an integer slot value. The field stores those same bits
    // unsigned, so 0x7F00FF00 reads back unchanged.
    color->Set(&button, static_cast<intptr_t>(0x7F00FF00));
    EXPECT_EQ(button.color, 0x7F00FF00u);
    // Any nonzero integer written to the flag property becomes true; 5 is used to show it is not
    // limited to 1.
    button.FindProperty("glow")->Set(&button, 5);
    EXPECT_TRUE(button.glow);
}

// menuColor uses the very vector a script writes: a later change to it is the element's colour. Once that
// vector ends the element falls back on its own, and a NULL write points it back at its own at once.
TEST_F(GuiScripts, MenuColorSharesTheVectorItIsGivenUntilItEnds) {
    using namespace ossel;
    // The script keeps its own global v. Tint stores v into radar.menuColor before it changes v.x,
    // so the new x is visible only if the two share one vector. Red maps the x component to 25,
    // 100 or -1 so the test can tell which vector is in use.
    const char* source =
        "CGuiCreator gui;\n"
        "CGuiRadar radar;\n"
        "CVector v;\n"
        "void Make() { radar = gui.CreateRadar(); }\n"
        "void Tint() { radar.menuColor = v; v.x = 0.25; }\n"
        "void Clear() { radar.menuColor = NULL; }\n"
        "int Red() { float r = radar.menuColor.x; if (r == 0.25) return 25; if (r == 1.0) return 100; return -1; }\n"
        "bool Shared() { return radar.menuColor == v; }\n"
        "void Done() { radar.Remove(); }\n";
    CScript* script = CompileScript("tint.sc", source, nullptr, Machine(), Exports());
    ASSERT_NE(script, nullptr);
    CGuiCreator gui;
    script->SetGlobalObject("gui", &gui);
    // Invokes a script function and ignores its result. The result type is named explicitly
    // because a nullptr result pointer gives nothing to deduce it from.
    const auto call = [&](const char* function) {
        RInvoke<std::int32_t>(script->FindFunction(function), script, Machine(), nullptr);
    };
    const auto red = [&] {
        std::int32_t result = 0;
        RInvoke(script->FindFunction("Red"), script, Machine(), &result);
        return result;
    };
    const auto shared = [&] {
        bool result = false;
        RInvoke(script->FindFunction("Shared"), script, Machine(), &result);
        return result;
    };
    // Make builds the radar through the native creator. Red then returns 100 because the radar's
    // own colour has x = 1.0.
    call("Make");
    // Converts the script global's slot back into the native object. dynamic_cast confirms that
    // the creator produced a CGuiRadar.
    auto* radar = dynamic_cast<CGuiRadar*>(SlotToObject(script->GetGlobal("radar")));
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(red(), 100);

    // v starts with x = 1. Tint overwrites x with 0.25 after assigning, so Red returning 25 proves
    // the radar reads v itself and not a copy taken at assignment.
    auto* v = new CVector(D3DXVECTOR3(1, 0.5f, 0.5f));
    script->SetGlobalObject("v", v);
    call("Tint");
    EXPECT_TRUE(shared());
    EXPECT_EQ(red(), 25);
    // Equal addresses show that MenuColor returns the given vector, not a copy of it.
    EXPECT_EQ(&radar->MenuColor(), v);
    v->y = 0.75f;  // a change made anywhere
    EXPECT_EQ(radar->MenuColor().y, 0.75f);
    // The element's own vector keeps (1, 1, 1) while the shared one is in use. Assigning menuColor
    // never writes into ownColor.
    EXPECT_EQ(static_cast<const D3DXVECTOR3&>(radar->ownColor), D3DXVECTOR3(1, 1, 1));

    // The vector ends: the element uses its own again, and the script's v reads NULL.
    delete v;
    EXPECT_EQ(red(), 100);
    EXPECT_EQ(&radar->MenuColor(), &radar->ownColor);
    EXPECT_EQ(SlotToObject(script->GetGlobal("v")), nullptr);

    // A NULL write points the element back at its own vector while the given one still lives.
    CVector kept(D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    script->SetGlobalObject("v", &kept);
    call("Tint");
    EXPECT_EQ(&radar->MenuColor(), &kept);
    call("Clear");
    EXPECT_FALSE(shared());
    EXPECT_EQ(&radar->MenuColor(), &radar->ownColor);
    // Changing kept after Clear leaves Red at 100. This confirms the radar no longer reads kept.
    kept.x = 0.0f;
    EXPECT_EQ(red(), 100);

    // The radar is removed through the script before the script is deleted. Garbage collection
    // then reclaims whatever the script still holds.
    call("Done");
    DeleteScript(script);
    CollectGarbage(Machine());
}

// The object properties of the GUI and text classes, written as scripts write them and read back after
// what was given is gone: a menu's focus and uberMenu read null, a tint is the element's own vector again, and a
// sentence's message is the sentence's, so the script cannot end it.
TEST_F(GuiScripts, ObjectPropertiesHoldWhatTheyWereGiven) {
    using namespace ossel;
    // Each case names a property, builds a fresh holder and a value to give it, ends that value
    // the way its owner would, and then checks what the holder reads back.
    struct TCase {
        const char* property;
        std::function<CObjectInterface*()> holder;
        std::function<CObjectInterface*()> given;
        std::function<void(CObjectInterface*)> end;             // the script's end of what it gave
        std::function<void(CObjectInterface*, intptr_t)> read;  // the holder, the value read back
    };
    // Ends an object the way a script ends an object it made, through DeleteByScript. Holders must
    // then read null rather than the ended object.
    auto deleteObject = [](CObjectInterface* object) { static_cast<CScriptableClass*>(object)->DeleteByScript(); };
    // The hud is owned by the stack and serves as the holder for the focusedObject case, so that
    // case has nothing to delete afterwards.
    CGuiMenu hud("hud.sc");
    const TCase cases[] = {
        {"focusedObject", [&] { return &hud; }, [] { return new CGuiButton; }, deleteObject,
         [](CObjectInterface*, intptr_t read) { EXPECT_EQ(read, 0); }},
        {"uberMenu", [] { return new CGuiMenu("first.sc"); }, [] { return new CGuiMenu("other.sc"); }, deleteObject,
         [](CObjectInterface* first, intptr_t read) {
             EXPECT_EQ(read, 0);
             delete first;  // its destructor leaves the uberMenu's submenus
         }},
        {"menuColor", [] { return new CGuiButton; }, [] { return new CVector(D3DXVECTOR3(0.25f, 0.5f, 0.75f)); },
         [](CObjectInterface* vector) { delete vector; },
         [](CObjectInterface* button, intptr_t read) {
             // After the vector is deleted, the property reads back the slot of the button's own
             // ownColor, and that vector is still white (1, 1, 1).
             auto* element = static_cast<CGuiButton*>(button);
             EXPECT_EQ(read, ObjectToSlot(&element->ownColor));
             EXPECT_EQ(static_cast<const D3DXVECTOR3&>(element->MenuColor()), D3DXVECTOR3(1, 1, 1));
             delete element;
         }},
    };
    // The order within each case matters: set, end, then read. Reading before ending would only
    // show that the value was stored.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.property);
        CObjectInterface* holder = c.holder();
        CObjectInterface* given = c.given();
        interface_property* property = holder->FindProperty(c.property);
        ASSERT_NE(property, nullptr);
        property->Set(holder, ObjectToSlot(given));
        c.end(given);
        // Get needs the machine to build the slot value it returns. Each case's read callback also
        // deletes any heap holder it owns.
        c.read(holder, property->Get(Machine(), holder));
    }
}

// Covers the whole path from a script: create a frame through gui, place it, read a property, look
// up children, set a texture, and add a child built by the same creator.
TEST_F(GuiScripts, AScriptBuildsAndQueriesElementsThroughGui) {
    using namespace ossel;
    CPPExports* exports = Exports();
    const char* source =
        "CGuiCreator gui;\n"
        "CGuiObject frame;\n"
        "int Make() { frame = gui.CreateFrame(); frame.SetPosition(0.5, 0.5); return frame.GetPosXInPixels(); }\n"
        "int Colour() { return frame.color; }\n"
        "int NoChild() { if (frame.GetChild(-1) == NULL) return 1; return 0; }\n"
        "bool NoBackground() { return frame.SetBackgroundTexture(\"\"); }\n"
        "int Children() { CGuiButton b = gui.CreateButton(); frame.AddChild(b); b.SetSizeInPixels(30, 8);\n"
        "  b.userData = 902; return frame.GetNumChildren() * 100 + frame.GetChild(0).GetSizeXInPixels(); }\n"
        "void Done() { frame.Remove(); }\n";
    // The same export table lets the compiler resolve the GUI class names and members used in the
    // source.
    CScript* script = CompileScript("gui.sc", source, nullptr, Machine(), exports);
    ASSERT_NE(script, nullptr);
    CGuiCreator gui;
    script->SetGlobalObject("gui", &gui);
    std::int32_t result = 0;
    RInvoke(script->FindFunction("Make"), script, Machine(), &result);
    // SetPosition(0.5, 0.5) is in screen fractions. GetPosXInPixels returns 640 for it, which is
    // 0.5 of the fixture's screen width.
    EXPECT_EQ(result, 640);
    RInvoke(script->FindFunction("Colour"), script, Machine(), &result);
    // A frame's default colour has every bit set, so the script reads -1 as an int.
    EXPECT_EQ(result, -1);
    RInvoke(script->FindFunction("NoChild"), script, Machine(), &result);
    // Asking for child -1 returns NULL to the script rather than raising an error, so NoChild
    // returns 1.
    EXPECT_EQ(result, 1);
    bool ok = false;
    RInvoke(script->FindFunction("NoBackground"), script, Machine(), &ok);
    // The test expects SetBackgroundTexture called with an empty name to return true.
    EXPECT_TRUE(ok);
    RInvoke(script->FindFunction("Children"), script, Machine(), &result);
    // After adding one button sized 30 x 8 pixels, Children returns 1 child × 100 + 30 pixels of
    // width = 130.
    EXPECT_EQ(result, 130);
    // Done removes the frame and its child before the script is deleted.
    RInvoke<std::int32_t>(script->FindFunction("Done"), script, Machine(), nullptr);
    DeleteScript(script);
    CollectGarbage(Machine());
}

// Remove ends the element: the script's name of it must read null afterwards, so that a second Remove is the
// usual script error rather than a use of the freed element.
TEST_F(GuiScripts, ASecondRemoveIsAScriptError) {
    using namespace ossel;
    // Twice calls Remove on the same name twice. After the first Remove, b reads null, so the
    // second call is a member call on null.
    CScript* script = CompileScript("twice.sc",
                                    "CGuiCreator gui;\n"
                                    "void Twice() { CGuiButton b = gui.CreateButton(); b.Remove(); b.Remove(); }\n",
                                    nullptr, Machine(), Exports());
    ASSERT_NE(script, nullptr);
    CGuiCreator gui;
    script->SetGlobalObject("gui", &gui);
    // The runtime error is raised inside the script and passes out through RInvoke as a
    // CScriptRuntimeError.
    EXPECT_THROW(RInvoke<std::int32_t>(script->FindFunction("Twice"), script, Machine(), nullptr), CScriptRuntimeError);
    DeleteScript(script);
    CollectGarbage(Machine());
}

// Each argument pack hands its native values to a script event as the typed parameters the event
// declares. A null element arrives as NULL.
TEST_F(GuiScripts, EventPacksCarryTheirScriptTypes) {
    using namespace ossel;
    CPPExports* exports = Exports();
    const char* source =
        "int seen = 0;\n"
        "void OnA(CGuiObject o) { if (o == NULL) seen = -1; else seen = o.userData; }\n"
        "void SelectorChanged(CGuiSelector s, int index) { seen = s.userData * 10 + index; }\n"
        "void SliderChanged(CGuiSlider s) { seen = s.GetSizeXInPixels(); }\n"
        "int Seen() { return seen; }\n";
    CScript* script = CompileScript("events.sc", source, nullptr, Machine(), exports);
    ASSERT_NE(script, nullptr);
    // The native fields set here are what the script reads back through its parameters, so each
    // expected number can be traced from them.
    CGuiButton button;
    button.userData = 902;
    CGuiSelector selector;
    selector.userData = 4;
    CGuiSlider slider;
    slider.SetSizeInPixels(77, 1);
    std::int32_t seen = 0;
    // Calls the named event with the given pack, then reads the script's global seen through Seen.
    // Both calls share the one local seen, so each check sees only the latest event's effect.
    const auto seenAfter = [&](const char* event, const CArgs& args) {
        EXPECT_TRUE(CallScriptFunction(Machine(), script, event, args, true)) << event;
        RInvoke(script->FindFunction("Seen"), script, Machine(), &seen);
        return seen;
    };
    EXPECT_EQ(seenAfter("OnA", CGuiElementArgs(Machine(), &button)), 902);
    EXPECT_EQ(seenAfter("OnA", CGuiElementArgs(Machine(), nullptr)), -1);
    // The selector's userData of 4 and index 2 give 4 × 10 + 2 = 42.
    EXPECT_EQ(seenAfter("SelectorChanged", CGuiSelectorArgs(Machine(), &selector, 2)), 42);
    // The slider was sized 77 pixels wide, and the handler returns GetSizeXInPixels through seen.
    EXPECT_EQ(seenAfter("SliderChanged", CGuiSliderArgs(Machine(), &slider)), 77);
    // A missing event is no error.
    EXPECT_FALSE(CallScriptFunction(Machine(), script, "OnB", CGuiElementArgs(Machine(), &button), true));
    // Deleting the script and collecting afterwards frees anything the handlers left the machine
    // holding.
    DeleteScript(script);
    CollectGarbage(Machine());
}

}  // namespace
}  // namespace guitest
