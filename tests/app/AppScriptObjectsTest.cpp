// The application's script members for menus, script-owned objects, temporary vectors, localised texts and
// script error reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AppScriptMachine.h"
#include "support/ScriptMachine.h"
#include "app/App.h"
#include "app/Leaderboard.h"
#include "app/Multithreading.h"
#include "core/LogFile.h"
#include "gui/GuiControls.h"
#include "gui/GuiFrame.h"
#include "gui/GuiCreator.h"
#include "gui/GuiFrame.h"
#include "gui/GuiHost.h"
#include "gui/GuiMenu.h"
#include "gui/GuiScriptClasses.h"
#include "gui/GuiValueControls.h"
#include "input/InputScriptClasses.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/ObjectInterface.h"
#include "ossel/Script.h"
#include "ossel/RegisterClasses.h"
#include "ossel/ScriptMath.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/ValueArrays.h"
#include "sound/ZelmSoundEngine.h"
#include "text/Dialogue.h"
#include "text/NumberString.h"
#include "text/StringWrap.h"
#include "text/TextDB.h"
#include "text/TextScriptClasses.h"
#include "FakeGameWorld.h"
#include "UiSoundBank.h"

namespace skerrow::test {
namespace {

// Searches the capture's joined text, so a report matches anywhere among the entries, including as
// part of a longer entry.
bool Logged(const CLogCapture& log, const std::string& text) { return log.Joined().find(text) != std::string::npos; }

// ---- localised texts -------------------------------------------------------------------------------------

// The argument list of a variadic call as the script machine hands it over: slots and their types.
class ScriptArgs {
public:
    // Keeps the machine only so that Str can make its strings as script string objects on it.
    explicit ScriptArgs(ossel::CVirtualMachine* vm) : vm_(vm) {}

    // The id, each placeholder name and string values all travel this way: as a pointer to a
    // script string in the slot, typed CTypes::String.
    ScriptArgs& Str(const char* text) {
        return Add(ossel::PtrToSlot(ossel::NewString(vm_, text)), ossel::CTypes::String);
    }
    // Int, Float and Bool pack their value with the ossel slot conversions and pair it with the
    // basic type that GetLocalizedString checks.
    ScriptArgs& Int(std::int32_t value) { return Add(ossel::IntToSlot(value), ossel::CTypes::Integer); }
    ScriptArgs& Float(float value) { return Add(ossel::FloatToSlot(value), ossel::CTypes::Float); }
    // A boolean is stored as 1 or 0. The tests use it as a value type that GetLocalizedString
    // refuses.
    ScriptArgs& Bool(bool value) { return Add(value ? 1 : 0, ossel::CTypes::Boolean); }
    // Casts to CObjectInterface before packing, so the slot holds the interface pointer a script
    // object slot would hold, typed with CStringWrap's registered class type.
    ScriptArgs& Wrap(CStringWrap* wrap) {
        return Add(ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(wrap)),
                   ossel::CClassStatics<CStringWrap>::type);
    }

    // The count of arguments, id included. The two vectors grow together in Add, so index i of
    // Slots and Types is one argument.
    int Count() const { return static_cast<int>(slots_.size()); }
    const intptr_t* Slots() const { return slots_.data(); }
    ossel::CType* const* Types() const { return types_.data(); }

private:
    // Pushes slot and type in the same step so the parallel arrays never differ in length, and
    // returns the list so calls chain.
    ScriptArgs& Add(intptr_t slot, ossel::CType* type) {
        slots_.push_back(slot);
        types_.push_back(type);
        return *this;
    }

    ossel::CVirtualMachine* vm_;
    std::vector<intptr_t> slots_;
    std::vector<ossel::CType*> types_;
};

// A bare machine is enough here: it creates the basic types and registers whatever classes are
// provided, without providing the application's own script classes as StartAppScriptMachine does.
class LocalizedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine is created before its holder is published in gVirtualMachineHolder, and the
        // basic types are created only once per process, guarded by CTypes::Void.
        CreateVirtualMachine(&holder);
        gVirtualMachineHolder = &holder;
        if (!ossel::CTypes::Void) ossel::CreateBasicTypes();
        ossel::RegisterScriptClasses();
        // GOT has one placeholder n and PAIR has two, a and b, for the pair-filling cases. ODD's
        // text begins with '<' for the existence check.
        app.textDb->AddText("GOT", u"Got $n$.");
        app.textDb->AddText("PAIR", u"$a$ and $b$");
        app.textDb->AddText("ODD", u"<looks like a placeholder");
    }
    // Clears the global holder after destroying the machine, so the next test never reaches a
    // machine that has ended.
    void TearDown() override {
        DestroyVirtualMachine();
        gVirtualMachineHolder = nullptr;
    }

    // Builds on holder.machine, so it can only be called after SetUp has created the machine.
    ScriptArgs Args() { return ScriptArgs(holder.machine); }

    // The text of the wrapper that the call returns; the wrapper is ended.
    std::u16string Call(const ScriptArgs& args) {
        // Hands over the three parallel arrays exactly as the script machine would for a variadic
        // call.
        CStringWrap* wrap = app.GetLocalizedString(args.Count(), args.Slots(), args.Types());
        // On null the marker text is returned instead, so the comparison in the test fails with a
        // readable value rather than crashing.
        EXPECT_NE(wrap, nullptr);
        if (wrap == nullptr) return u"(null)";
        // The text is copied out before Destroy ends the wrapper, because the caller owns the
        // returned wrapper.
        std::u16string text = wrap->text;
        CStringWrap::Destroy(wrap);
        return text;
    }

    TVirtualMachineHolder holder;
    CApp app;
};

TEST_F(LocalizedTextTest, ValuesOfEachTypeBecomeTheirTexts) {
    // The expected result whenever no pair is applied: the database's own text for GOT, whatever
    // it does with the unfilled placeholder.
    const std::u16string bare = app.textDb->GetText("GOT");
    EXPECT_EQ(Call(Args().Str("GOT")), bare);
    // Integers are formatted by CNumberString, so the expectation follows its separators rather
    // than a fixed spelling of 1234.
    EXPECT_EQ(Call(Args().Str("GOT").Str("n").Int(1234)), u"Got " + CNumberString().FormatInt(1234) + u".");
    // Floats come out with one digit after the point: 2.5 stays "2.5", and 0.04 gives "0.0".
    // Further down, 1.25 gives "1.2".
    EXPECT_EQ(Call(Args().Str("GOT").Str("n").Float(2.5f)), u"Got 2.5.");
    EXPECT_EQ(Call(Args().Str("GOT").Str("n").Float(0.04f)), u"Got 0.0.");
    EXPECT_EQ(Call(Args().Str("GOT").Str("n").Str("\xE9x")), u"Got \u00E9x.");
    // Two pairs of different value types fill both placeholders of PAIR: a gets the int 1 and b
    // gets the string "two".
    EXPECT_EQ(Call(Args().Str("PAIR").Str("a").Int(1).Str("b").Str("two")), u"1 and two");
    // An unknown id comes back as the database's placeholder.
    EXPECT_EQ(Call(Args().Str("NOPE")), std::u16string(app.textDb->GetText("NOPE")));
}

TEST_F(LocalizedTextTest, AWrapperGivenAsAValueIsEndedByTheCall) {
    // A wrapper passed as a value is consumed: its text is copied into the result and the wrapper
    // itself is ended by GetLocalizedString.
    CStringWrap* value = CStringWrap::Create(u"wrapped");
    EXPECT_EQ(Call(Args().Str("GOT").Str("n").Wrap(value)), u"Got wrapped.");
    EXPECT_FALSE(value->IsAlive());
    // Also when its pair is left out for a bad name.
    value = CStringWrap::Create(u"wrapped");
    // Here the int 3 stands where a name must be, so the pair (3, wrapper) is bad and left out.
    // The log is captured so the report does not reach the output.
    CLogCapture log;
    // Only the wrapper's end matters here, so the returned text is dropped after Call has
    // destroyed it.
    Call(Args().Str("GOT").Int(3).Wrap(value));
    EXPECT_FALSE(value->IsAlive());
}

TEST_F(LocalizedTextTest, BadArgumentListsAreReportedAndTheirBadPairsLeftOut) {
    // The text that cases 2 and 3 expect once their only pair has been left out.
    const std::u16string bare = app.textDb->GetText("GOT");
    struct Case {
        ScriptArgs args;
        std::u16string text;
        const char* report;
    };
    // Case 1: four arguments after the id count is even; the whole pair n=7 is still applied and
    // the dangling "extra" is dropped. Cases 2 and 3: the only pair is bad, so the bare text comes
    // back. Case 4: a's pair is dropped and its placeholder comes out empty, while b still gets 2.
    // Cases 5 and 6: a non-string id or no arguments read as the empty id. The "1." and "2." in
    // the reports number the position within a pair, not the pair itself.
    const std::vector<Case> cases = {
        {Args().Str("GOT").Str("n").Int(7).Str("extra"), u"Got 7.",
         "GetLocalizedString - nespravny pocet parametrov, musi ich byt neparny pocet"},
        {Args().Str("GOT").Int(5).Str("x"), bare, "GetLocalizedString - 1. parameter musi byt string"},
        {Args().Str("GOT").Str("n").Bool(true), bare,
         "GetLocalizedString - 2. parameter musi byt CStringWrap, string, int alebo float"},
        {Args().Str("PAIR").Str("a").Bool(true).Str("b").Int(2), u" and 2",
         "GetLocalizedString - 2. parameter musi byt CStringWrap, string, int alebo float"},
        {Args().Int(5), std::u16string(app.textDb->GetText("")),
         "GetLocalizedString - prvy parameter musi byt string urcujuci id lokalizovaneho stringu"},
        {Args(), std::u16string(app.textDb->GetText("")),
         "GetLocalizedString - nespravny pocet parametrov, musi ich byt neparny pocet"},
    };
    // Each case gets its own capture, so a report is matched only against the call that made it.
    for (const Case& c : cases) {
        CLogCapture log;
        EXPECT_EQ(Call(c.args), c.text) << c.report;
        EXPECT_TRUE(Logged(log, c.report)) << log.Joined();
        // Besides the message, every bad list must also log the failed-expression locus naming
        // 'app'.
        EXPECT_TRUE(Logged(log, "Expression '0' failed in 'app', line: ")) << log.Joined();
    }
    // Seven arguments of mixed types fit.
    CLogCapture log;
    // An id and three pairs make seven arguments, an odd count, so it is accepted. The pair for c
    // names no placeholder in PAIR and is silently unused, which is why the log must stay empty.
    EXPECT_EQ(Call(Args().Str("PAIR").Str("a").Float(1.25f).Str("b").Int(-3).Str("c").Str("unused")),
              u"1.2 and " + CNumberString().FormatInt(-3));
    EXPECT_EQ(log.Joined(), "");
}

TEST_F(LocalizedTextTest, ExistenceEmptyTextsAndDialogues) {
    EXPECT_TRUE(app.LocalizedStringExists("GOT"));
    EXPECT_FALSE(app.LocalizedStringExists("NOPE"));
    // ODD was added to the database, yet it is reported as absent; its text is the one that begins
    // with '<'.
    EXPECT_FALSE(app.LocalizedStringExists("ODD"));

    // GetEmptyString hands out a new wrapper with empty text that the script owns, so DeleteObject
    // ends it without a report.
    CStringWrap* empty = app.GetEmptyString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text, u"");
    app.DeleteObject(empty);
    EXPECT_FALSE(empty->IsAlive());

    // An unknown dialogue id still yields a dialogue, one with no sentences, and not null. It is
    // deleted like any script-owned object.
    CDialogue* dialogue = app.GetDialogue("NO_SUCH_DIALOGUE");
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->GetSentencesCount(), 0);
    app.DeleteObject(dialogue);
}

// ---- texts, log and error reports --------------------------------------------------------------------------

TEST(AppScriptTexts, CompareStringsIgnoresTheCaseOfLettersOnly) {
    CApp app;
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // ASCII letters are compared without case. Lengths must match, and two empty strings are
    // equal. Digits and '_' must be identical. "\xC1"/"\xE1" and "["/"{" differ by the same 0x20
    // bit as a case pair, but they are not ASCII letters, so they stay unequal.
    for (const Case& c : {Case{"MainMenu", "mAINmENU", true}, Case{"abc", "abcd", false}, Case{"", "", true},
                          Case{"a1_", "A1_", true}, Case{"\xC1", "\xE1", false}, Case{"[", "{", false}})
        EXPECT_EQ(app.CompareStrings(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(AppScriptTexts, LogPrintsTheScriptsTextAsText) {
    CApp app;
    CLogCapture log;
    // The text goes to the log verbatim: its '%' sequences are not read as format directives.
    app.Log("100%s done %n%x");
    // Comparing the whole capture below shows that WriteConsoleMessage adds no log entry.
    app.WriteConsoleMessage("nowhere");
    EXPECT_EQ(log.Joined(), "100%s done %n%x");
}

TEST(AppScriptTexts, ScriptErrorsAreFiledWithTheirLevelAndSite) {
    CApp app;
    CLogCapture log;
    // A critical script error is logged with its level prefix, the "Error from script:" text and a
    // locus line naming the expression site in app.
    app.ErrorCritical("x");
    EXPECT_TRUE(Logged(log, "Critical error: Error from script: x\n")) << log.Joined();
    EXPECT_TRUE(Logged(log, "Locus: Expression '0' failed in 'viewer\\code\\app', line: 1485")) << log.Joined();
    // Cleared so the trivial checks below see only the second report.
    log.Clear();
    app.ErrorTrivial("y");
    EXPECT_TRUE(Logged(log, "Trivial error: Error from script: y\n")) << log.Joined();
    EXPECT_TRUE(Logged(log, "line: 1484")) << log.Joined();
}

TEST(AppScriptTexts, FontsOutsideTheListAreNull) {
    CApp app;
    app.fonts.push_back(std::make_unique<CBitmapFont>());
    CLogCapture log;
    // Valid indices return the owned font. Indices past the end or negative return null, and any
    // report is kept in the capture.
    EXPECT_EQ(app.GetFont(0), app.fonts[0].get());
    EXPECT_EQ(app.GetFont(1), nullptr);
    EXPECT_EQ(app.GetFont(-1), nullptr);
}

// ---- temporary vectors -----------------------------------------------------------------------------------

TEST(AppTempVectors, TheRingGoesRoundAfterAHundredAndHandsOutClearedVectors) {
    CApp app;
    // The init variant writes all three components into the slot it hands out.
    CVector* first = app.GetInitTempVector(1, 2, 3);
    EXPECT_EQ(first->x, 1);
    EXPECT_EQ(first->y, 2);
    EXPECT_EQ(first->z, 3);
    std::vector<CVector*> taken{first};
    // Takes the rest of the ring, CApp::kTempVectors slots in all counting first, so the next call
    // must wrap around.
    for (int i = 1; i < CApp::kTempVectors; ++i) taken.push_back(app.GetTempVector());
    // Only neighbours are compared: each call moves on to a different slot.
    for (std::size_t i = 1; i < taken.size(); ++i) EXPECT_NE(taken[i], taken[i - 1]);
    // After a full round the ring hands out first's slot again, and it comes back zeroed:
    // GetTempVector clears what GetInitTempVector had set.
    CVector* again = app.GetTempVector();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->x, 0);
    EXPECT_EQ(again->z, 0);
}

// ---- menus -----------------------------------------------------------------------------------------------

class AppMenuTest : public ::testing::Test {
protected:
    // A menu without a script (no GUI host is installed), listed with the flags given.
    CGuiMenu* Listed(const char* scriptName, bool modal = false, bool enabled = true) {
        // Allocated with new because the list takes it over once AddMenu lists it. The later tests
        // rely on app.menus freeing it.
        auto* menu = new CGuiMenu(scriptName);
        menu->modal = modal;
        menu->enabled = enabled;
        app.AddMenu(menu);
        return menu;
    }
    // A snapshot of the listed menus in list order. The back of the vector is the top.
    std::vector<CGuiMenu*> List() {
        std::vector<CGuiMenu*> list;
        for (const auto& m : app.menus) list.push_back(m.get());
        return list;
    }

    CApp app;
    // Declared after app, so it is constructed after app and ends before app does. It captures the
    // fixture's reports for the whole test.
    CLogCapture log;
};

TEST_F(AppMenuTest, TheListKeepsEachMenuOnceAndMovesOneToTheTop) {
    CGuiMenu* a = Listed("a.sc");
    CGuiMenu* b = Listed("b.sc");
    CGuiMenu* c = Listed("c.sc");
    // Adding a menu already listed leaves the list unchanged rather than listing it twice.
    app.AddMenu(a);
    EXPECT_EQ(List(), (std::vector<CGuiMenu*>{a, b, c}));
    // Moving to the front puts the menu at the back of the vector: b, c, a.
    app.PushMenuToFront(a);
    EXPECT_EQ(List(), (std::vector<CGuiMenu*>{b, c, a}));
    // A menu on the stack that was never listed. Pushing or removing it must leave the list alone,
    // and it is not freed by app.
    CGuiMenu stray("stray.sc");
    app.PushMenuToFront(&stray);
    app.RemoveMenu(&stray);
    EXPECT_EQ(List(), (std::vector<CGuiMenu*>{b, c, a}));
}

TEST_F(AppMenuTest, MenusAreFoundByScriptNameIgnoringCaseAndById) {
    Listed("Other.sc");
    CGuiMenu* main = Listed("MainMenu.sc");
    // The script name is matched whole, ignoring case. "mainmenu" without ".sc" matches nothing,
    // and each lookup logs its outcome.
    EXPECT_EQ(app.GetMenu("MAINMENU.SC"), main);
    EXPECT_EQ(app.GetMenu("mainmenu"), nullptr);
    EXPECT_TRUE(Logged(log, "return menu 1 MainMenu.sc\n"));
    EXPECT_TRUE(Logged(log, "return NULL\n"));
    // GetMenuByID looks up the menu's own menuID. A negative id finds nothing.
    EXPECT_EQ(app.GetMenuByID(main->menuID), main);
    EXPECT_EQ(app.GetMenuByID(-5), nullptr);
}

TEST_F(AppMenuTest, TheModalMenuIsTheFirstEnabledOneElseTheFirst) {
    Listed("hud.sc", false, true);
    // A listed menu that is not modal is never chosen, even though it is enabled.
    EXPECT_EQ(app.FirstEnabledModalMenu(), nullptr);
    CGuiMenu* first = Listed("first.sc", true, false);
    CGuiMenu* second = Listed("second.sc", true, true);
    // Among modal menus the first enabled one in list order wins, here second over the disabled
    // first.
    EXPECT_EQ(app.FirstEnabledModalMenu(), second);
    second->enabled = false;
    // When no modal menu is enabled, the first modal one is returned.
    EXPECT_EQ(app.FirstEnabledModalMenu(), first);
}

TEST_F(AppMenuTest, ARemovedMenuLivesOnUntilAddedAgainOrDeleted) {
    CGuiMenu* a = Listed("a.sc");
    CGuiMenu* b = Listed("b.sc");
    // Removal takes the menu out of the list but not out of existence: it is put aside in
    // removedMenus and GetMenu no longer finds it.
    app.RemoveMenu(a);
    EXPECT_EQ(List(), (std::vector<CGuiMenu*>{b}));
    EXPECT_EQ(app.GetMenu("a.sc"), nullptr);
    // Adding it again lists it at the top and takes it out of removedMenus.
    app.AddMenu(a);
    EXPECT_EQ(List(), (std::vector<CGuiMenu*>{b, a}));
    EXPECT_TRUE(app.removedMenus.empty());

    // A listed menu belongs to the list; one taken out belongs to the script.
    app.DeleteObject(a);
    EXPECT_EQ(List(), (std::vector<CGuiMenu*>{b, a}));
    EXPECT_TRUE(Logged(log, "DeleteObject: the object belongs to the application"));
    app.RemoveMenu(a);
    // Once removed it is the script's: the delete frees it and clears it from removedMenus.
    app.DeleteObject(a);
    EXPECT_TRUE(app.removedMenus.empty());
    EXPECT_EQ(List(), (std::vector<CGuiMenu*>{b}));
}

// ---- script-owned objects --------------------------------------------------------------------------------

// Only what a script was handed to own is the script's to delete: anything else is refused with a report.
TEST(AppScriptObjects, WhatTheApplicationOwnsIsNotDeleted) {
    CApp app;
    app.guiCreator = std::make_unique<CGuiCreator>();
    app.scriptMath = std::make_unique<CScriptMath>();
    auto* listed = new CGuiMenu("listed.sc");
    app.AddMenu(listed);
    app.gameInputs.push_back(std::make_unique<CGameInput>(app));
    // The game object is a script object as well.
    struct ScriptedGame : CScriptableClass, FakeGameWorld {};
    // A local type that is both a script object and a game world, so the game object can be handed
    // to DeleteObject like any script object.
    ScriptedGame game;
    // Members of app (a temp vector slot and a pad record), app itself, its helpers, the sound
    // engine, a listed menu and the game: none of these was handed to a script to own.
    const std::vector<CScriptableClass*> owned = {&game,
                                                  &app,
                                                  app.guiCreator.get(),
                                                  app.scriptMath.get(),
                                                  &TheSoundEngine(),
                                                  &app.tempVectors[7],
                                                  listed,
                                                  &app.padRecords[2],
                                                  app.gameInputs[0].get()};
    for (CScriptableClass* object : owned) {
        CLogCapture log;
        app.DeleteObject(object);
        // Each refusal carries one of two report wordings, depending on which check in
        // DeleteObject turns the object away.
        EXPECT_TRUE(Logged(log, "DeleteObject: the object belongs to the application") ||
                    Logged(log, " object is not the script's to delete"))
            << log.Joined();
    }
    // The refused delete left the listed menu in the list.
    EXPECT_EQ(app.menus.size(), 1u);
}

// A GUI element is deleted wherever it is, as Remove deletes it: out of its parent's children and its menu's
// focus and focusable leaves, with its subtree, and without a report.
TEST(AppScriptObjects, AGuiElementIsDeletedOutOfItsTree) {
    CApp app;
    CGuiMenu menu;
    auto* frame = new CGuiObject;
    auto* child = new CGuiButton;
    auto* other = new CGuiButton;
    auto* nested = new CGuiButton;
    // A tree of menu, frame, two buttons and nested. Only child and nested can take focus, so the
    // collected leaves are child and nested.
    menu.AddChild(frame);
    frame->AddChild(child);
    frame->AddChild(other);
    other->AddChild(nested);
    for (CGuiButton* button : {child, nested}) button->canGetFocus = true;
    menu.CollectFocusableLeaves();
    // Focus sits on the element about to be deleted, to show that the delete clears it.
    menu.focusedObject = child;
    CLogCapture log;
    // Deleting child takes it out of frame, clears the menu's focus and drops it from the
    // focusable leaves. nested stays.
    app.DeleteObject(child);
    EXPECT_EQ(frame->GetNumChildren(), 1);
    EXPECT_EQ(frame->GetChild(0), other);
    EXPECT_EQ(menu.focusedObject, nullptr);
    EXPECT_EQ(menu.focusableLeaves, (std::vector<CGuiObject*>{nested}));
    // A parent goes with its subtree.
    app.DeleteObject(frame);
    EXPECT_EQ(menu.GetNumChildren(), 0);
    EXPECT_TRUE(menu.focusableLeaves.empty());
    // A parentless element is deleted just as quietly: the log must stay empty through all three
    // deletes.
    app.DeleteObject(new CGuiButton);
    EXPECT_EQ(log.Joined(), "");
}

TEST(AppScriptObjects, ScriptObjectsAreMadeAndReleased) {
    CApp app;
    CLogCapture log;
    // Each array app creates is filled once and then released through its matching release method,
    // without any report.
    CFloatArray* floats = app.CreateFloatArray();
    floats->AddItem(1.5f);
    app.ReleaseFloatArray(floats);
    CIntArray* ints = app.CreateIntArray();
    ints->AddItem(3);
    app.ReleaseIntArray(ints);
    CStringArray* strings = app.CreateStringArray();
    strings->AddString("a");
    app.ReleaseStringArray(strings);
    // DeleteObject also ends an array app made, and the leaderboard item that app hands out.
    app.DeleteObject(app.CreateIntArray());
    app.DeleteObject(app.GetLeaderboardItem(3));

    // Without a game there is nobody to make the game's objects.
    EXPECT_EQ(app.CreateActorArray(), nullptr);
    EXPECT_EQ(app.CreateLNOArray(), nullptr);
    EXPECT_EQ(app.CreatePlayerShip(), nullptr);
    EXPECT_EQ(log.Joined(), "");
}

// A release or delete of what app made ends it once. A second one handed the same address and an array app
// did not make are refused with a report, unread (a script's second one hands in null: see below).
TEST(AppScriptObjects, WhatAppMadeIsReleasedOnceAndNothingElse) {
    CApp app;
    CFloatArray* floats = app.CreateFloatArray();
    CIntArray* ints = app.CreateIntArray();
    CStringArray* strings = app.CreateStringArray();
    // floats is ended by its release and ints by a delete, so the second call on each below is
    // refused.
    app.ReleaseFloatArray(floats);
    app.DeleteObject(ints);
    // Arrays on the stack, which app never made, are refused with the same report as the second
    // releases.
    CFloatArray notMade;
    CIntArray notMadeEither;
    struct TCase {
        const char* member;
        std::function<void()> call;
        const char* report;
    };
    const TCase cases[] = {
        {"float array twice", [&] { app.ReleaseFloatArray(floats); }, "ReleaseFloatArray: not an array that app made"},
        {"int array twice", [&] { app.ReleaseIntArray(ints); }, "ReleaseIntArray: not an array that app made"},
        {"a float array app did not make", [&] { app.ReleaseFloatArray(&notMade); },
         "ReleaseFloatArray: not an array that app made"},
        {"an int array app did not make", [&] { app.ReleaseIntArray(&notMadeEither); },
         "ReleaseIntArray: not an array that app made"},
    };
    // Each call gets its own capture, so its report is checked in isolation.
    for (const TCase& c : cases) {
        CLogCapture log;
        c.call();
        EXPECT_TRUE(Logged(log, c.report)) << c.member << "\n" << log.Joined();
    }
    // Null does nothing, without a report.
    CLogCapture quiet;
    // Null goes through every release and delete, the sound engine's callback delete included,
    // without a word in the log.
    app.ReleaseFloatArray(nullptr);
    app.ReleaseIntArray(nullptr);
    app.ReleaseStringArray(nullptr);
    app.ReleaseActorArray(nullptr);
    app.ReleaseLNOArray(nullptr);
    app.DeleteObject(nullptr);
    TheSoundEngine().DeleteDestroyCallback(nullptr);
    EXPECT_EQ(quiet.Joined(), "");
    // The one app still holds is untouched by all of it.
    strings->AddString("kept");
    app.ReleaseStringArray(strings);
}

// ---- through the script binding -------------------------------------------------------------------------

// `app` registered as the program registers it, with a script that sees it.
class AppObjectsScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the application's classes and makes app the global application before anything
        // is added to its texts.
        StartAppScriptMachine(app, holder);
        // GOT is redefined here with two placeholders, n and m, for the script's call.
        app.textDb->AddText("GOT", u"Got $n$ and $m$.");
    }
    void TearDown() override {
        // The script is freed before StopAppScriptMachine destroys the machine, as the helper
        // requires.
        script.reset();
        StopAppScriptMachine();
    }

    // Compiles the body beside `app`, lets `globals` set the script's other globals, and runs its F.
    void Run(const std::string& body, const std::function<void(ossel::CScript&)>& globals = {}) {
        // The prefix declares app and the globals r and s that Int and String read back. The body
        // supplies F.
        script.reset(loadScript1(nullptr, "test.sc", ("CApp app;\nint r;\nstring s;\n" + body).c_str()));
        ASSERT_TRUE(script);
        // app is bound after loading and before globals runs, so the callback can bind further
        // objects beside it.
        script->SetGlobalObject("app", &app);
        if (globals) globals(*script);
        ASSERT_TRUE(ossel::CallScriptFunction(script.get(), "F", ossel::CArgsImpl0(), true));
    }
    // Reads an int global's slot as an integer. The script must have run.
    std::int32_t Int(const char* name) { return ossel::SlotToInt(script->GetGlobal(name)); }
    std::string String(const char* name) {
        return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(script->GetGlobal(name)));
    }

    CApp app;
    TVirtualMachineHolder holder;
    ScriptPtr script;
};

// Each check in F adds its own power of ten to r, so 11111 means all five held, and a missing
// digit shows which one failed.
TEST_F(AppObjectsScriptTest, ScriptsGetTextsMenusVectorsAndEntriesThroughApp) {
    auto* first = new CGuiMenu("First.sc");
    auto* second = new CGuiMenu("Second.sc");
    // first is disabled, so the modal menu the script gets must be second.
    first->enabled = false;
    app.AddMenu(first);
    app.AddMenu(second);
    CLogCapture log;
    Run("CStringWrap text;\n"
        "void F() {\n"
        "  text = app.GetLocalizedString(\"GOT\", \"n\", 1234, \"m\", 2.5);\n"
        "  r = 0;\n"
        "  if (app.GetModalMenu() == app.GetMenu(\"SECOND.SC\")) r = r + 1;\n"
        "  if (app.GetInitTempVector(1.0, 2.0, 3.0).y == 2.0) r = r + 10;\n"
        "  if (app.CreateActorArray() == NULL) r = r + 100;\n"
        "  CLBItem item = app.GetLeaderboardItem(14);\n"
        "  s = item.gamertag;\n"
        "  if (item.rank == 14) r = r + 1000;\n"
        "  app.DeleteObject(item);\n"
        "  app.DeleteObject(app);\n"
        "  if (app.CompareStrings(\"Abc\", \"aBC\")) r = r + 10000;\n"
        "  app.Log(\"%s\");\n"
        "  app.ErrorCritical(\"x\");\n"
        "}\n");
    EXPECT_EQ(Int("r"), 11111);
    // The leaderboard item hands out a gamertag of fifteen 'W' characters.
    EXPECT_EQ(String("s"), std::string(15, 'W'));
    // The wrapper is still held by the script global text, so the test reads it through the slot
    // and destroys it itself.
    auto* text = dynamic_cast<CStringWrap*>(ossel::SlotToPtr<ossel::CObjectInterface>(script->GetGlobal("text")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, u"Got " + CNumberString().FormatInt(1234) + u" and 2.5.");
    CStringWrap::Destroy(text);
    // The script's attempt to delete app is refused with a report, and F carries on to the checks
    // and calls after it.
    EXPECT_TRUE(Logged(log, "DeleteObject: the CApp object is not the script's to delete"));
    EXPECT_TRUE(Logged(log, "Critical error: Error from script: x\n"));
}

// Null does nothing in every delete and release, without a report; a second one from a script names an
// object that the first one ended, which reads as null and so does nothing too. The script runs on.
TEST_F(AppObjectsScriptTest, ANullOrSecondDeleteOrReleaseDoesNothing) {
    const char* const cases[] = {
        "CFloatArray a = app.CreateFloatArray(); app.DeleteObject(a); app.DeleteObject(a);",
        "CFloatArray a = app.CreateFloatArray(); app.ReleaseFloatArray(a); app.ReleaseFloatArray(a);",
        "CIntArray a = app.CreateIntArray(); app.ReleaseIntArray(a); app.DeleteObject(a);",
        "CStringArray a = app.CreateStringArray(); app.ReleaseStringArray(a); app.ReleaseStringArray(a);",
        "CLBItem a = app.GetLeaderboardItem(1); app.DeleteObject(a); app.DeleteObject(a);",
        "CGuiButton b = gui.CreateButton(); app.DeleteObject(b); app.DeleteObject(b);",
        "CSoundCueDestroyCallback c = sound.CreateDestroyCallback(); sound.DeleteDestroyCallback(c);"
        " sound.DeleteDestroyCallback(c); app.DeleteObject(c);",
        "CScriptableClass o; app.DeleteObject(o);",
        "CFloatArray f; app.ReleaseFloatArray(f); CIntArray i; app.ReleaseIntArray(i);"
        " CStringArray t; app.ReleaseStringArray(t);",
        "CSoundCueDestroyCallback c; sound.DeleteDestroyCallback(c);",
    };
    // A creator local to the test, bound as gui in every case's script. sound is bound to the
    // process's sound engine.
    CGuiCreator gui;
    // Each body runs in a fresh script. r = 1 at the end shows the script reached it after the
    // null or second calls.
    for (const char* body : cases) {
        CLogCapture log;
        Run(std::string("CGuiCreator gui;\nZelmSoundEngine sound;\nvoid F() { ") + body + " r = 1; }\n",
            [&](ossel::CScript& s) {
                s.SetGlobalObject("gui", &gui);
                s.SetGlobalObject("sound", &TheSoundEngine());
            });
        EXPECT_EQ(Int("r"), 1) << body;
        // No entry mentioning "error" may appear, so every call in every case did nothing,
        // quietly.
        EXPECT_FALSE(Logged(log, "error")) << body << "\n" << log.Joined();
    }
}

// A device whose confirm and menu direction the test sets.
class PressedInput : public CGameInput {
public:
    // Marked connected with its configuration loaded, so the device is set up before any menu
    // tick.
    explicit PressedInput(IInputHost& host) : CGameInput(host) {
        connected = true;
        configLoaded = true;
    }
    // Returns the test's direction whatever the argument.
    int GetMenuDirectionInternal(bool) override { return direction; }
    // Reports ACTION_OK just pressed while confirm is set and ACTION_CANCEL while back is set; no
    // other action.
    bool IsActionJustPressed(int action) override {
        return (confirm && action == ACTION_OK) || (back && action == ACTION_CANCEL);
    }

    int direction = MENU_NONE;
    bool confirm = false;
    bool back = false;
};

// A script's delete of a GUI element from an event that the menu's tick runs in the GUI pass: the element
// leaves its tree at once, as Remove takes it out, and what the tick does after the event finds it gone (the
// sanitizers see any use of it). The events log what they are given.
TEST_F(AppObjectsScriptTest, AnElementDeletedFromAMenusEventLeavesItsTreeAtOnce) {
    struct TCase {
        const char* name;
        const char* events;
        bool onSelector;    // the selector has the focus and the input is a move right; else a confirm
        const char* log;    // what the events logged
        int frameChildren;  // left in the frame afterwards; -1: the frame went too
    };
    // Note writes "(-)" for a null element. An element ended by the event reads null to every
    // later event: in the last case the selector's change, the move cue, OnRight and the second
    // move cue.
    const TCase cases[] = {
        {"OnA deletes its button", "void OnA(CGuiObject o) { app.DeleteObject(o); Note(\"A\", o); }\n", false, "A(-) ",
         2},
        {"OnA removes its button", "void OnA(CGuiObject o) { o.Remove(); Note(\"A\", o); }\n", false, "A(-) ", 2},
        {"OnA deletes its button's parent",
         "void OnA(CGuiObject o) { app.DeleteObject(this.GetChild(0)); Note(\"A\", o); }\n", false, "A(-) ", -1},
        {"the confirm sound deletes the button",
         "void PlayConfirmSound(CGuiObject o) { app.DeleteObject(o); }\n"
         "void OnA(CGuiObject o) { Note(\"A\", o); }\n",
         false, "A(-) ", 2},
        {"SelectorChanged deletes its selector",
         "void SelectorChanged(CGuiSelector s, int i) { Note(\"S\", s); app.DeleteObject(s); }\n"
         "void PlayMoveSound(CGuiObject o) { Note(\"M\", o); }\n"
         "void OnRight(CGuiObject o) { Note(\"R\", o); }\n",
         true, "S(9) M(-) R(-) M(-) ", 2},
    };
    // The previous GUI host is restored at the end, so later tests see the host they had.
    IGuiHost* const previousHost = GuiHost();
    SetGuiHost(&app);
    // The device goes to app.gameInputs, which owns it. The reference keeps access for setting its
    // input.
    auto device = std::make_unique<PressedInput>(app);
    PressedInput& input = *device;
    app.gameInputs.push_back(std::move(device));
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A distinct script name per case, because emplace does not replace a script already
        // stored under a name.
        const std::string name = "events" + std::to_string(number++) + ".sc";
        // The script is stored in app.menuScripts before the menu is made; the menu then gets its
        // script, as the assertion below checks.
        app.menuScripts.emplace(
            name, ossel::ScriptPtr(loadScript1(
                      nullptr, name.c_str(),
                      (std::string("CApp app;\nCGuiMenu this;\nstring log = \"\";\n"
                                   "void Note(string what, CGuiObject o) { if (o == NULL) log = log + what + \"(-) \";"
                                   " else log = log + what + \"(\" + string(o.userData) + \") \"; }\n") +
                       c.events)
                          .c_str())));
        app.menuScripts.at(name)->SetGlobalObject("app", &app);
        auto* menu = new CGuiMenu(name);
        ASSERT_TRUE(menu->script);
        menu->creationIndex = 1;  // modal and on top: it takes the input
        auto* frame = new CGuiObject;
        menu->AddChild(frame);
        auto* selector = new CGuiSelector;
        // userData 9 is what Note prints for the selector, as in "S(9)".
        selector->userData = 9;
        for (const char16_t* item : {u"a", u"b"}) selector->AddItem(CStringWrap::Create(item));
        selector->SetActiveItem(0);
        // Three focusable children of frame. A deleted button or selector leaves two, which is
        // what frameChildren expects.
        for (CGuiObject* element : {static_cast<CGuiObject*>(new CGuiButton), static_cast<CGuiObject*>(selector),
                                    static_cast<CGuiObject*>(new CGuiButton)}) {
            element->canGetFocus = true;
            frame->AddChild(element);
        }
        // Init lists the menu, and the assertion confirms it is the only one.
        menu->Init();
        ASSERT_EQ(app.menus.size(), 1u);
        CGuiObject* doomed = c.onSelector ? static_cast<CGuiObject*>(selector) : frame->GetChild(0);
        // The slot is taken before the delete. Reading it afterwards shows whether the object was
        // ended.
        const ossel::ObjectSlot named = ossel::ObjectToSlot(doomed);
        UpdateGuiMenus();  // the first tick takes no input
        // Focus is set after the first tick, so the input tick starts on the element to be ended.
        menu->focusedObject = doomed;
        // A confirm for the button cases, a move right for the selector case.
        input.confirm = !c.onSelector;
        input.direction = c.onSelector ? MENU_RIGHT : MENU_NONE;
        UpdateGuiMenus();
        // The input is cleared and a third tick runs, so anything the menu still did with the
        // ended element would happen here.
        input.confirm = false;
        input.direction = MENU_NONE;
        UpdateGuiMenus();
        // The ended element must read null through the slot taken before it went.
        EXPECT_EQ(ossel::SlotToObject(named), nullptr);
        const ossel::ObjectSlot log = menu->script->GetGlobal("log");
        EXPECT_EQ(ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(log)), c.log);
        EXPECT_EQ(menu->GetNumChildren(), c.frameChildren < 0 ? 0 : 1);
        if (c.frameChildren >= 0) EXPECT_EQ(frame->GetNumChildren(), c.frameChildren);
        // Whatever the events did, the ended element is in no focusable list and holds no focus.
        EXPECT_EQ(std::count(menu->focusableLeaves.begin(), menu->focusableLeaves.end(), doomed), 0);
        EXPECT_NE(menu->focusedObject, doomed);
        // Ends the menu between cases so each case starts with an empty list.
        DestroyGuiMenus(app.menus);
    }
    // Devices and menu scripts are cleared before the host is restored.
    app.gameInputs.clear();
    app.menuScripts.clear();
    SetGuiHost(previousHost);
}

// ---- texts that natives take over ---------------------------------------------------------------------------

// Wrappers, dialogues and sentences come from pools that reuse them. A script's variables must never reach
// the object's next owner through a reuse, and a wrapper a GUI element or a sentence took over belongs to
// it: no release, delete or second holder elsewhere may end its text.
class AppTextOwnershipTest : public AppObjectsScriptTest {
protected:
    void SetUp() override {
        AppObjectsScriptTest::SetUp();
        // One dialogue named TALK with three sentence lines. sizeof minus one leaves the
        // terminating zero out of the length, and a result of 0 means it loaded.
        const char dialogues[] = "dialog TALK\n ann\n bob\n carl\nend\n";
        ASSERT_EQ(app.textDb->LoadDialogFile(static_cast<int>(sizeof dialogues - 1), dialogues), 0);
        app.textDb->AddText("TALK_01", u"one");
        app.textDb->AddText("TALK_02", u"two");
        app.textDb->AddText("TALK_03", u"three");
        app.textDb->AddText("HELLO", u"hello");
        // Run after the texts exist, so the dialogue's sentences can be given their messages from
        // them.
        app.textDb->ResolveDialogueTexts();
    }
    // `body` sees `app`, `gui`, the ints r and the globals it declares; F runs it. The log is kept in `log`.
    void RunWithGui(const std::string& body) {
        // Cleared so that Refused sees only the run that follows.
        log.Clear();
        // Prefix declaring app, gui and r. The body declares its own globals and F.
        script.reset(loadScript1(nullptr, "test.sc", ("CApp app;\nCGuiCreator gui;\nint r;\n" + body).c_str()));
        ASSERT_TRUE(script);
        script->SetGlobalObject("app", &app);
        script->SetGlobalObject("gui", &gui);
        ASSERT_TRUE(ossel::CallScriptFunction(script.get(), "F", ossel::CArgsImpl0(), true));
    }
    // dynamic_cast gives null when the slot holds nothing or an object of another type, so an
    // ended object reads as null.
    template <class T>
    T* Global(const char* name) {
        return dynamic_cast<T*>(ossel::SlotToObject(script->GetGlobal(name)));
    }
    // Each refusal names the holder that already has the text, in the form "the text belongs to
    // <holder>".
    bool Refused(const char* holder) { return Logged(log, std::string("the text belongs to ") + holder); }

    CGuiCreator gui;
    CLogCapture log;
};

TEST_F(AppTextOwnershipTest, AReleasedTextObjectReadsNullAndItsReuseIsAnotherObject) {
    // Releasing an object nulls every script variable naming it. When the pool hands the same
    // object out again, the old variables stay null, and the new holder's reference differs from
    // them. Releasing a dialogue ends its sentences and their messages too.
    RunWithGui(
        "CStringWrap kept; CDialogue talk; CDialogueSentence said;\n"
        "void F() {\n"
        "  CStringWrap a = app.GetEmptyString(); CStringWrap same = a;\n"
        "  a.Release();\n"
        "  if (a == NULL && same == NULL) r = r + 1;\n"
        "  kept = app.GetLocalizedString(\"HELLO\");\n"  // the pool hands the same object out again
        "  if (same == NULL && kept != same) r = r + 10;\n"
        "  CDialogue d = app.GetDialogue(\"TALK\"); CDialogueSentence s = d.GetSentence(1);\n"
        "  CStringWrap m = s.message;\n"
        "  d.Release();\n"
        "  if (d == NULL && s == NULL && m == NULL) r = r + 100;\n"
        "  talk = app.GetDialogue(\"TALK\"); said = talk.GetSentence(1);\n"
        "  if (s == NULL && m == NULL && said.GetMessageLength() == 3) r = r + 1000;\n"
        "}\n");
    // Four checks, each adding a power of ten: 1111 means all held.
    EXPECT_EQ(Int("r"), 1111);
    ASSERT_NE(Global<CStringWrap>("kept"), nullptr);
    EXPECT_EQ(Global<CStringWrap>("kept")->text, u"hello");
    // The globals kept and talk still hold live objects, so the test ends them itself.
    CStringWrap::Destroy(Global<CStringWrap>("kept"));
    CDialogue::Destroy(Global<CDialogue>("talk"));
}

TEST_F(AppTextOwnershipTest, AGuiTextIsItsElementsUntilTheElementEnds) {
    // Once the button holds t, a release or a delete of t is refused. later is a fresh wrapper and
    // not t, and the second release of t is refused again.
    RunWithGui(
        "CGuiButton b; CStringWrap t; CStringWrap later;\n"
        "void F() {\n"
        "  b = gui.CreateButton(); t = app.GetLocalizedString(\"HELLO\");\n"
        "  b.SetText(t);\n"
        "  t.Release(); app.DeleteObject(t);\n"  // both refused: the button holds it
        "  later = app.GetEmptyString();\n"
        "  t.Release();\n"
        "  if (t != NULL && later != t) r = 1;\n"
        "}\n");
    EXPECT_EQ(Int("r"), 1);
    // The refusal names the button's text as the holder.
    EXPECT_TRUE(Refused("a GUI text")) << log.Joined();
    auto* button = Global<CGuiButton>("b");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text, u"hello");
    EXPECT_EQ(Global<CStringWrap>("later")->text, u"");
    // The element ends its text with itself.
    app.DeleteObject(button);
    EXPECT_EQ(Global<CStringWrap>("t"), nullptr);
    CStringWrap::Destroy(Global<CStringWrap>("later"));
}

TEST_F(AppTextOwnershipTest, ATextHasOneHolderAtATime) {
    struct TCase {
        const char* what;
        const char* body;  // the second hand-over of `t` must be refused
        const char* holder;
    };
    // Every case hands t to one holder and then to a second. The second hand-over is refused,
    // naming the first holder. Measuring and passing t as a localised value count as hand-overs,
    // since both consume the wrapper.
    const TCase cases[] = {
        {"button, then a selector label", "b.SetText(t); sel.SetLabel(t);", "a GUI text"},
        {"label, then a button", "sel.SetLabel(t); b.SetText(t);", "a selector label"},
        {"button, then another button", "b.SetText(t); sel.SetText(t);", "a GUI text"},
        {"button, then a selector item", "b.SetText(t); sel.AddItem(t);", "a GUI text"},
        {"button, then measuring", "b.SetText(t); r = app.GetStringWrapWidth(t, 0);", "a GUI text"},
        {"button, then a localised value", "b.SetText(t); app.GetLocalizedString(\"HELLO\", \"n\", t).Release();",
         "a GUI text"},
        {"button, then a sentence", "b.SetText(t); d.GetSentence(0).message = t;", "a GUI text"},
        {"a sentence, then a button", "d.GetSentence(0).message = t; b.SetText(t);", "a dialogue sentence"},
        {"a sentence, then another", "d.GetSentence(0).message = t; d.GetSentence(1).message = t;",
         "a dialogue sentence"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunWithGui(std::string("CGuiButton b; CGuiSelector sel; CStringWrap t; CDialogue d;\n"
                               "void F() {\n"
                               "  b = gui.CreateButton(); sel = gui.CreateSelector(); d = app.GetDialogue(\"TALK\");\n"
                               "  t = app.GetLocalizedString(\"HELLO\");\n  ") +
                   c.body + "\n}\n");
        EXPECT_TRUE(Refused(c.holder)) << log.Joined();
        // Whichever holder took it keeps it whole while the others go, and ends it with itself.
        auto* text = Global<CStringWrap>("t");
        ASSERT_NE(text, nullptr);
        auto* button = Global<CGuiButton>("b");
        auto* selector = Global<CGuiSelector>("sel");
        auto* dialogue = Global<CDialogue>("d");
        // Owner gives the holder's description or null. Only the sentence holder is recognised by
        // that description.
        const std::string holder = text->Owner() ? text->Owner() : "";
        const bool buttonHolds = button->textSource == text;
        const bool selectorHolds = selector->textSource == text || selector->labelSource == text;
        const bool dialogueHolds = holder == "a dialogue sentence";
        // Exactly one of the three may hold the text: the bools add up to 1.
        EXPECT_EQ(buttonHolds + selectorHolds + dialogueHolds, 1) << holder;
        // The non-holders are ended first, and the text must come through whole.
        if (!buttonHolds) app.DeleteObject(button);
        if (!selectorHolds) app.DeleteObject(selector);
        if (!dialogueHolds) dialogue->Release();
        EXPECT_EQ(text->text, u"hello");
        // Then the holder is ended, and the text must go with it.
        if (buttonHolds) app.DeleteObject(button);
        if (selectorHolds) app.DeleteObject(selector);
        if (dialogueHolds) dialogue->Release();
        EXPECT_EQ(Global<CStringWrap>("t"), nullptr);
    }
}

TEST_F(AppTextOwnershipTest, ASentenceKeepsItsMessageAndAScriptEndedOneLeavesItsDialogue) {
    // A deleted sentence leaves its dialogue, so the count drops from 3 to 2 and the old second
    // sentence becomes index 0. A sentence given a new message hands its old one back for the
    // script to release, and refuses a release of the new one. A second GetDialogue gives a fresh
    // TALK with three sentences, untouched by the delete.
    RunWithGui(
        "CDialogue d; CStringWrap mine; CStringWrap old; CDialogueSentence gone;\n"
        "void F() {\n"
        "  d = app.GetDialogue(\"TALK\");\n"
        "  gone = d.GetSentence(0); app.DeleteObject(gone);\n"
        "  if (gone == NULL && d.GetSentencesCount() == 2 && d.GetSentence(0).GetMessageLength() == 3) r = 1;\n"
        "  old = d.GetSentence(1).message;\n"
        "  mine = app.GetLocalizedString(\"HELLO\");\n"
        "  d.GetSentence(1).message = mine;\n"
        "  mine.Release();\n"  // refused: the sentence has it
        "  old.Release();\n"   // given back by the sentence: the script's to end
        "  if (old == NULL && mine != NULL && d.GetSentence(1).message == mine) r = r + 10;\n"
        "  CDialogue next = app.GetDialogue(\"TALK\");\n"
        "  if (next.GetSentencesCount() == 3 && d.GetSentencesCount() == 2) r = r + 100;\n"
        "  next.Release();\n"
        "}\n");
    // Three checks, each adding a power of ten: 111 means all held.
    EXPECT_EQ(Int("r"), 111);
    EXPECT_TRUE(Refused("a dialogue sentence")) << log.Joined();
    // Releasing d ends its sentences' messages, so mine reads null.
    Global<CDialogue>("d")->Release();
    EXPECT_EQ(Global<CStringWrap>("mine"), nullptr);
}

// A menu whose OnDestroy deletes itself, or lists itself again, is being destroyed already: both are refused
// with a report and the menu goes once, whether no list held it or app had put it aside.
TEST_F(AppObjectsScriptTest, AMenuThatDeletesItselfAsItGoesIsDestroyedOnce) {
    IGuiHost* const previousHost = GuiHost();
    SetGuiHost(&app);
    // OnDestroy logs once, then tries to delete and to re-list its own menu. Both tries are
    // refused with a report.
    app.menuScripts.emplace(
        "selfish.sc",
        ossel::ScriptPtr(loadScript1(nullptr, "selfish.sc",
                                     "CApp app;\nCGuiMenu this;\n"
                                     "void OnDestroy() {\n"
                                     "  app.ErrorTrivial(\"menu ends\"); app.DeleteObject(this); app.AddMenu(this);\n"
                                     "}\n")));
    // The script's app is bound once; both loop cases share this script.
    app.menuScripts.at("selfish.sc")->SetGlobalObject("app", &app);
    for (const bool putAside : {false, true}) {
        SCOPED_TRACE(putAside ? "put aside" : "never listed");
        auto* menu = new CGuiMenu("selfish.sc");
        ASSERT_TRUE(menu->script);
        // Put aside: Init lists the menu and RemoveMenu moves it to removedMenus. Never listed:
        // Init does not run, so the script's this is bound by hand.
        if (putAside) {
            menu->Init();
            app.RemoveMenu(menu);
        } else {
            menu->script->SetGlobalObject("this", menu);
        }
        CLogCapture log;
        app.DeleteObject(menu);
        const std::string text = log.Joined();
        // The first and last positions of the OnDestroy report coincide, so it appeared at most
        // once; Logged below makes it exactly once.
        EXPECT_EQ(text.find("Trivial error: Error from script: menu ends"),
                  text.rfind("Trivial error: Error from script: menu ends"))
            << text;
        EXPECT_TRUE(Logged(log, "menu ends")) << text;
        EXPECT_TRUE(Logged(log, "DeleteObject: menu selfish.sc is being destroyed")) << text;
        EXPECT_TRUE(Logged(log, "AddMenu: menu selfish.sc is being destroyed")) << text;
        // Both lists end empty: the menu is gone from removedMenus as well.
        EXPECT_TRUE(app.menus.empty());
        EXPECT_TRUE(app.removedMenus.empty());
    }
    SetGuiHost(previousHost);
}

// A menu that deletes itself from inside a call on it (its Init; its Tick, after taking itself out of the list;
// a function of its script that a host runs directly, where the run alone holds it) is ended at the delete:
// its OnDestroy runs there, once, and from then on it gets no event (no PostInit or OnItemFocus after an Init
// that deleted it, and no AddMenu that would report it as being destroyed). Its script goes on with it to the
// end, and the run's result is its own; the menu is freed as the call returns and never touched afterwards.
TEST_F(AppObjectsScriptTest, AMenuThatDeletesItselfInsideACallEndsThereAndIsFreedWhenTheCallReturns) {
    IGuiHost* const previousHost = GuiHost();
    SetGuiHost(&app);
    // Gone deletes this and then, while this still reads non-null, logs "went on" and returns 5.
    // Init calls Gone in mode 0. Tick calls it in mode 1, after removing the menu. End calls it
    // for a host's direct call. OnDestroy logs "destroyed".
    app.menuScripts.emplace("gone.sc", ossel::ScriptPtr(loadScript1(
                                           nullptr, "gone.sc",
                                           "CApp app;\nCGuiMenu this;\nint mode = 0;\n"
                                           "int Gone() {\n"
                                           "  app.DeleteObject(this);\n"
                                           "  if (this == NULL) return 0;\n"
                                           "  this.SetPosition(0.5, 0.5); app.ErrorTrivial(\"went on\"); return 5;\n"
                                           "}\n"
                                           "int Leftover() { return 99; }\n"
                                           "void Init() {\n"
                                           "  if (mode == 0) Gone(); else this.modal = false;\n"
                                           "}\n"
                                           "void PostInit() { app.ErrorTrivial(\"post init\"); }\n"
                                           "void OnItemFocus(CGuiObject o) { app.ErrorTrivial(\"item focus\"); }\n"
                                           "void Tick() {\n"
                                           "  if (mode != 1) return;\n"
                                           "  app.RemoveMenu(this); Gone(); this.hidden = true;\n"
                                           "}\n"
                                           "int End() { return Gone(); }\n"
                                           "void OnDestroy() { Leftover(); app.ErrorTrivial(\"destroyed\"); }\n")));
    app.menuScripts.at("gone.sc")->SetGlobalObject("app", &app);
    for (const char* mode : {"Init", "Tick", "a host's direct call"}) {
        SCOPED_TRACE(mode);
        // The mode's first letter picks the number: 'I' gives 0, 'T' gives 1, anything else gives
        // 2.
        const int number = mode[0] == 'I' ? 0 : mode[0] == 'T' ? 1 : 2;
        auto* menu = new CGuiMenu("gone.sc");
        ASSERT_TRUE(menu->script);
        menu->script->SetGlobalInt("mode", number);
        menu->script->SetGlobalObject("this", menu);
        // Taken before any call, so it can show after the call returns that the menu was freed.
        const ossel::ObjectSlot slot = ossel::ObjectToSlot(menu);
        CLogCapture log;
        if (number == 0) menu->Init();
        if (number == 1) {
            // In mode 1, Init only makes the menu non-modal. The tick is where Gone runs.
            menu->Init();
            ASSERT_EQ(app.menus.size(), 1u);
            UpdateGuiMenus();
        }
        if (number == 2) {
            // A second script calls End on the menu directly. The menu is not listed, so this run
            // alone holds it.
            Run("CGuiMenu m;\nvoid F() { r = m.ScriptFuncInt(\"End\"); if (m == NULL) s = \"gone\"; }\n",
                [&](ossel::CScript& run) { run.SetGlobalObject("m", menu); });
            // r is Gone's own result, 5: the script went on after the delete. Once the call
            // returns, m reads null.
            EXPECT_EQ(Int("r"), 5);
            EXPECT_EQ(String("s"), "gone");
        }
        const std::string text = log.Joined();
        const std::size_t wentOn = text.find("Trivial error: Error from script: went on");
        const std::size_t destroyed = text.find("Trivial error: Error from script: destroyed");
        ASSERT_NE(wentOn, std::string::npos) << text;
        // OnDestroy ran at the delete, before Gone's script went on, and only once.
        EXPECT_LT(destroyed, wentOn) << text;
        EXPECT_EQ(destroyed, text.rfind("Trivial error: Error from script: destroyed")) << text;
        if (number == 0) {
            // After an Init that deleted the menu, neither PostInit nor OnItemFocus runs, and
            // AddMenu reports nothing.
            EXPECT_EQ(text.find("post init"), std::string::npos) << text;
            EXPECT_EQ(text.find("item focus"), std::string::npos) << text;
            EXPECT_EQ(text.find("is being destroyed"), std::string::npos) << text;
        }
        EXPECT_EQ(ossel::SlotToObject(slot), nullptr);
        EXPECT_TRUE(app.menus.empty());
        EXPECT_TRUE(app.removedMenus.empty());
    }
    SetGuiHost(previousHost);
}

// A menu whose end one of its tick's events began (out of the list and deleted, as scripts end a listed menu)
// gets nothing more in that tick: not the other bool events after the first, no OnA and no line saying it ran
// after a confirm sound, no back cue after OnB, no move cue or direction event after a focus move or a
// selector's change. Its OnDestroy runs at the delete, and the tick's end frees it.
TEST_F(AppObjectsScriptTest, AMenuWhoseEndAnEventOfItsTickBeganGetsNothingMore) {
    struct TCase {
        const char* ender;  // the event that ends the menu
        int code;           // its number in the script
        bool confirm, back;
        int direction;
        const char* events;
    };
    // Each case ends the menu in a different event. The expected sequence stops at that event and
    // then shows only Destroy. W, O and X are the bool queries, asked in that order.
    const TCase cases[] = {
        {"WaitsForSigninOK", 1, false, false, MENU_NONE, "W Destroy "},
        {"PlayConfirmSound", 2, true, false, MENU_NONE, "W O X S(5) Destroy "},
        {"OnB", 3, false, true, MENU_NONE, "W O X B(5) Destroy "},
        {"OnItemFocus", 4, false, false, MENU_DOWN, "W O X F(6) Destroy "},
        {"SelectorChanged", 5, false, false, MENU_RIGHT, "W O X C(9) Destroy "},
    };
    IGuiHost* const previousHost = GuiHost();
    SetGuiHost(&app);
    // A sound bank with the three menu cues, so any cue a tick started would show in
    // StartedCueNames.
    const UiSoundBank bank(
        "xgs 1\nchannels 2\nvariable SpeedOfSound 343.5\ncategory UISounds\n",
        "xsb 1\ncue MenuMove UISounds 0.5\ncue MenuConfirm UISounds 0.5\ncue MenuBack UISounds 0.5\n");
    ASSERT_TRUE(bank.Started());
    ZelmSoundEngine& sound = TheSoundEngine();
    auto device = std::make_unique<PressedInput>(app);
    PressedInput& input = *device;
    app.gameInputs.push_back(std::move(device));
    // End logs the event and, when its number matches ender, removes and deletes the menu, as
    // scripts end a listed menu.
    app.menuScripts.emplace("ender.sc",
                            ossel::ScriptPtr(loadScript1(
                                nullptr, "ender.sc",
                                "CApp app;\nCGuiMenu this;\nint ender = 0;\n"
                                "void Note(string what, CGuiObject o) {\n"
                                "  if (o == NULL) app.Log(\"ev:\" + what + \" \"); else app.Log(\"ev:\" + what + \"(\" "
                                "+ string(o.userData) + \") \");\n"
                                "}\n"
                                "void End(int at, string what, CGuiObject o) {\n"
                                "  Note(what, o); if (at == ender) { app.RemoveMenu(this); app.DeleteObject(this); }\n"
                                "}\n"
                                "bool WaitsForSigninOK() { End(1, \"W\", NULL); return false; }\n"
                                "bool WaitsForSignout() { Note(\"O\", NULL); return false; }\n"
                                "bool AcceptsInputOnDisabledButtons() { Note(\"X\", NULL); return false; }\n"
                                "void PlayConfirmSound(CGuiObject o) { End(2, \"S\", o); }\n"
                                "void OnB(CGuiObject o) { End(3, \"B\", o); }\n"
                                "void OnItemFocus(CGuiObject o) { End(4, \"F\", o); }\n"
                                "void SelectorChanged(CGuiSelector s, int i) { End(5, \"C\", s); }\n"
                                "void OnA(CGuiObject o) { Note(\"A\", o); }\n"
                                "void OnDown(CGuiObject o) { Note(\"D\", o); }\n"
                                "void OnRight(CGuiObject o) { Note(\"R\", o); }\n"
                                "void OnDestroy() { Note(\"Destroy\", NULL); }\n")));
    app.menuScripts.at("ender.sc")->SetGlobalObject("app", &app);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ender);
        auto* menu = new CGuiMenu("ender.sc");
        ASSERT_TRUE(menu->script);
        menu->creationIndex = 1;  // modal and on top: it takes the input
        auto* selector = new CGuiSelector;
        selector->userData = 9;
        // The selector sits to the right at x 300 and below sits at y 50, so a move down from the
        // button reaches below (F(6)). A move right acts on the focused selector (C(9)).
        selector->SetPositionInPixels(300, 0);
        selector->SetSizeInPixels(100, 10);
        for (const char16_t* item : {u"a", u"b"}) selector->AddItem(CStringWrap::Create(item));
        selector->SetActiveItem(0);
        CGuiObject* button = new CGuiButton;
        button->userData = 5;
        button->SetSizeInPixels(10, 10);
        auto* below = new CGuiButton;
        below->userData = 6;
        below->SetPositionInPixels(0, 50);
        below->SetSizeInPixels(10, 10);
        for (CGuiObject* element : {button, static_cast<CGuiObject*>(below), static_cast<CGuiObject*>(selector)}) {
            element->canGetFocus = true;
            menu->AddChild(element);
        }
        menu->Init();
        ASSERT_EQ(app.menus.size(), 1u);
        UpdateGuiMenus();  // the first tick takes no input
        // The selector is focused for the move right, and the button for every other input.
        menu->focusedObject = c.direction == MENU_RIGHT ? static_cast<CGuiObject*>(selector) : button;
        // Set only after the first tick: ender starts at 0, so the first tick's WaitsForSigninOK,
        // which ends at 1, did not end the menu.
        menu->script->SetGlobalInt("ender", c.code);
        const ossel::ObjectSlot named = ossel::ObjectToSlot(menu);
        // Cleared so only cues started by the input tick are compared.
        sound.ClearStartedCueNames();
        input.confirm = c.confirm;
        input.back = c.back;
        input.direction = c.direction;
        // Captures only the input tick.
        CLogCapture log;
        UpdateGuiMenus();
        input.confirm = input.back = false;
        input.direction = MENU_NONE;
        std::string events;
        // Keeps the entries that start with "ev:" and drops the prefix, so the other reports do
        // not disturb the sequence.
        for (const std::string& text : log.Texts())
            if (text.rfind("ev:", 0) == 0) events += text.substr(3);
        EXPECT_EQ(events, c.events);
        // No entry containing "OnA in" may appear in any case.
        EXPECT_FALSE(Logged(log, "OnA in")) << log.Joined();
        // No case may start any cue at all.
        EXPECT_EQ(sound.StartedCueNames(), std::vector<std::string>{});
        EXPECT_EQ(ossel::SlotToObject(named), nullptr);
        EXPECT_TRUE(app.menus.empty());
        EXPECT_TRUE(app.removedMenus.empty());
    }
    app.gameInputs.clear();
    app.menuScripts.clear();
    SetGuiHost(previousHost);
}

// Every member of `app` in its published order, which scripts and the manual rely on.
constexpr const char* kAppMembers =
    "maxFps GetGameInputP1 GetGameInputP2 GameInputJustPressed GetGameInput GetNumberOfGameInputs "
    "GetNumberOfUsefullGameInputs GetPrimaryPlayerInput GetSecondaryPlayerInput SetPrimaryPlayerInput "
    "SetSecondaryPlayerInput CheckNewGamepads UsingController mouseMB mouseLB mouseRB mouseWheel "
    "refreshSync guiResult lowRes language GetDebugTime AddFuncDuration UsePivotForTransparent "
    "showUserSignoffNotification showUserSignonNotification DebugSleep EventStart EventEndAndStart EventEnd "
    "IsLeaderboardRefreshing SetLeaderboard GetLeaderboardCount GetLeaderboardDefaultItem "
    "GetLeaderboardItem LeaderboardFilter ShowGamercard GetLeaderboardError topScore safe AskChooseStorage "
    "CheckChooseStorage StorageChosen IsControllerSignedIn InitSettingsForPlayer InitControllerForPlayer "
    "GetPrimaryPlayerControllerIndex GetSecondaryPlayerControllerIndex GetPlayerName "
    "GetPlayerNameByControllerIndex GetFirstSignedControllerIndex GetProfileType ForcePlayerToSignIn "
    "IsControllerConnected ShowAchievments GiveAchievement CheckAchievement GiveGamerPicture GiveAvatarItem "
    "sendingScoreToLeaderboard stopSendingScoreToLeaderboard SaveScore SaveScoreAndWave "
    "SaveScoreAndWaveForMP ResetStorage SetPlayer1Controller SetPlayer2Controller ResetPlayerControllers "
    "ToggleRenderingThread ResetMaxBars showWater speed hideDebugPrimitives IsKeyJustPressed IsKeyPressed "
    "IsKeyJustReleased IsKeyReleased VisualiseFloat IdentifyBigTextures disableTerrainNM windowsLoginName "
    "AdvanceTimeTo GetStringWidth GetStringHeight GetStringWrapWidth GetStringWrapHeight "
    "GetStringWrapHeightNewLined CompareStrings SetCameraPosition SetCameraRotation SetFogColor SetFogRange "
    "WriteConsoleMessage Console SetLeftMotorRumble SetRightMotorRumble RenderCircle RenderPoint "
    "ShowDebugPoint ShowDebugPoint2 ShowDebugLine ShowDebugLine2 ShowDebugLineColored ShowDebugLine2Colored "
    "ShowDebugFloat ShowDebugVector ShowDebugString ShowDebugCircle ShowDebugCircle2 ShowDebugBool Log "
    "GetTempVector GetInitTempVector skipRendering AddMenu RemoveMenu PushMenuToFront DeleteObject Pause "
    "UnPause GetPause Exit ToggleEditorMode IsInEditorMode GetScreenX GetScreenY GetShowTextureSizes "
    "SetShowTextureSizes Profile editorEnabled showGraphs showBars SetShadowBias numQuerries Reflections "
    "Shadows HWShadows ShowFPS ShowStats ShowTime HudLess ShowShadowMap ReloadShaders CreateFloatArray "
    "CreateActorArray CreateLNOArray CreateIntArray CreateStringArray ReleaseActorArray ReleaseLNOArray "
    "ReleaseFloatArray ReleaseIntArray ReleaseStringArray ErrorTrivial ErrorCritical LocalizedStringExists "
    "GetLocalizedString GetEmptyString GetDialogue CreatePlayerShip radarHidden LoadFinished "
    "LoadProfileData LoadProfileDataFromMemory SaveProfileData CheckIfProfileIsAvailable ResetNosaveFlags "
    "UnlockCard CardUnlocked ClearCards SetGlobalMusicVolume GetGlobalMusicVolume SetGlobalSoundVolume "
    "GetGlobalSoundVolume SetGlobalVoiceVolume GetGlobalVoiceVolume SetMusicVolume GetMusicVolume "
    "SetSoundVolume GetSoundVolume SetVoiceVolume GetVoiceVolume SetVibrations GetVibrations GetSubtitles "
    "SetSubtitles SetDifficulty GetDifficulty GetTotalKills SetTotalKills GetChaseWins SetChaseWins "
    "GetCampaignProgress SetCampaignProgress GetSingleMissionProgress SetSingleMissionProgress "
    "ClearEquipedItems ClearUnlockedItems GetCurrentCampaignScore SetCurrentCampaignScore GetActiveShip "
    "SetActiveShip GetActiveWeapon SetActiveWeapon IsCollectiblePicked PickCollectible ResetCollectibles "
    "SetEquipedWeapon GetEquipedWeapon SetEquipedUpgrade GetEquipedUpgrade SetEpisodeKillCount "
    "GetEpisodeKillCount SetEpisodeDeathCount GetEpisodeDeathCount SetEpisodeTime GetEpisodeTime "
    "SetEpisodeCoinsFound GetEpisodeCoinsFound SetEpisodeCollectiblesFound GetEpisodeCollectiblesFound "
    "SetEpisodeScore GetEpisodeScore SetEpisodeEndScore GetEpisodeEndScore WasWarshopHintDisplayed "
    "WasSquadshopHintDisplayed SetWarshopHintDisplayed SetSquadshopHintDisplayed WasTutorialStarted "
    "SetTurorialStarted GetCurrentControllerSetup SetCurrentControllerSetup UnlockExtreme IsExtremeUnlocked "
    "GetMenu GetModalMenu GetMenuByID GetSupportedResolutions GetSupportedAntialiasingLevel "
    "SetSelectedAntialiasing SetSelectedResolution";

// The names of the elements that begin with `tag` ("<prop name=\"" or "<method name=\""), in text order.
std::vector<std::string> ElementNames(const std::string& doc, const std::string& tag) {
    // Each search starts one character past the last match. The name runs from the end of the tag
    // to the next '"'.
    std::vector<std::string> names;
    for (std::size_t at = doc.find(tag); at != std::string::npos; at = doc.find(tag, at + 1)) {
        const std::size_t start = at + tag.size();
        names.push_back(doc.substr(start, doc.find('"', start) - start));
    }
    return names;
}

using AppDocumentationTest = AppObjectsScriptTest;

// Requires the machine to be started, as the fixture does, so CApp's class is registered with its
// documentation.
TEST_F(AppDocumentationTest, TheManualListsEveryMemberInThePublishedOrderUnderMembers) {
    std::vector<std::string> properties, methods;
    std::istringstream list(kAppMembers);
    // A lower-case first letter marks a property, anything else a method. The cast to unsigned
    // char keeps islower defined for every byte value.
    for (std::string name; list >> name;)
        (std::islower(static_cast<unsigned char>(name[0])) ? properties : methods).push_back(name);

    // The manual writes the properties first, then the methods, each group in registration order.
    const std::string& doc = ossel::CClassStatics<CApp>::documentation;
    EXPECT_EQ(ElementNames(doc, "<prop name=\""), properties);
    EXPECT_EQ(ElementNames(doc, "<method name=\""), methods);
    // All in the one section "Members", open from the first property to the last method.
    EXPECT_EQ(ElementNames(doc, "<section description=\""), std::vector<std::string>{"Members"});
    // rfind at position 0 is a starts-with test: the text must open with the Members section.
    EXPECT_EQ(doc.rfind("\t<section description=\"Members\">\n", 0), 0u);
    // The last twelve characters are the tab, the ten of "</section>" and the newline, so the
    // section closes the text.
    EXPECT_EQ(doc.substr(doc.size() - 12), "\t</section>\n");
}

}  // namespace
}  // namespace skerrow::test
