#include "ossel/InterfaceImpl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "BindingFixture.h"
#include "ossel/Exceptions.h"

namespace {

using namespace bindtest;
using ossel::CType;
using ossel::CTypes;
using ossel::detail::FloatToSlot;
using ossel::detail::SlotToFloat;

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureRegistered(); }

    static CType* Int() { return CTypes::Get(2); }
    static CType* Float() { return CTypes::Get(3); }
    static CType* Bool() { return CTypes::Get(1); }
    static CType* String() { return ossel::TypeObjectOf<ossel::CStringObject>(); }

    // Calls a method the object finds by name, as the machine's call by name does, and returns the result
    // slot (left at -7 when the method writes none).
    static intptr_t Call(ossel::CObjectInterface* object, const char* name, std::vector<intptr_t> args) {
        ossel::interface_method* m = object->FindMethod(name);
        EXPECT_NE(m, nullptr) << name;
        intptr_t result = -7;
        m->Call(TestMachine(), object, &result, static_cast<int>(args.size()), args.data(), nullptr);
        return result;
    }

    static std::string Text(intptr_t slot) {
        return ossel::StringArgToStdString(reinterpret_cast<ossel::CStringObject*>(slot));
    }

    template <class F>
    static std::string ErrorOf(F&& f) {
        try {
            f();
        } catch (const ossel::CScriptRuntimeError& e) {
            return e.message;
        }
        return "(no error)";
    }

    static intptr_t S(ossel::CObjectInterface* object) { return ossel::ObjectToSlot(object); }
};

TEST_F(BindingTest, AddBoundThroughTheDefinitionFunctionAddsItsArgumentSlots) {
    CBindBase object;
    ossel::interface_method* add = object.FindMethod("Add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GetReturnType(), Int());
    ASSERT_NE(add->GetParamTypes(), nullptr);
    EXPECT_EQ(*add->GetParamTypes(), (std::vector<CType*>{Int(), Int()}));

    intptr_t slots[2] = {40, 2};
    intptr_t result = 0;
    add->Call(TestMachine(), &object, &result, 2, slots, nullptr);
    EXPECT_EQ(result, 42);
    // Only the low 32 bits of a slot are the int; a negative result comes back sign-extended.
    EXPECT_EQ(Call(&object, "Add", {intptr_t{0x700000000} - 50, 8}), -42);
    EXPECT_EQ(Call(&object, "Sum10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 55);
}

TEST_F(BindingTest, ArgumentCountAndTypeChecksGiveTheirTexts) {
    CBindBase object;
    ossel::interface_method* add = object.FindMethod("Add");
    EXPECT_NO_THROW(add->CheckArgCount(2));
    EXPECT_EQ(ErrorOf([&] { add->CheckArgCount(3); }), "Passing 3 arguments to \"Add\", should be 2.");
    EXPECT_EQ(ErrorOf([&] { add->CheckArgCount(1); }), "Passing 1 arguments to \"Add\", should be 2.");

    CType* good[] = {Int(), Int()};
    EXPECT_NO_THROW(add->CheckArgTypes(good));
    CType* floatSecond[] = {Int(), Float()};
    EXPECT_EQ(ErrorOf([&] { add->CheckArgTypes(floatSecond); }),
              "Method \"Add\" awaits arg. 2 of type 'int', whereas you provided 'float'.");
    CType* missing[] = {nullptr, Int()};
    EXPECT_EQ(ErrorOf([&] { add->CheckArgTypes(missing); }),
              "Method \"Add\" awaits arg. 1 of type 'int', whereas you provided 'unknown-type'.");

    // A derived class is not the declared class: the types must be the very same object.
    ossel::interface_method* link = object.FindMethod("Link");
    CType* derived[] = {ossel::TypeObjectOf<CBindMid>()};
    EXPECT_EQ(ErrorOf([&] { link->CheckArgTypes(derived); }),
              "Method \"Link\" awaits arg. 1 of type 'CBindBase', whereas you provided 'CBindMid'.");

    // A linked call with the wrong count never reaches the native function.
    intptr_t one[] = {1};
    intptr_t result = 0;
    EXPECT_EQ(ErrorOf([&] { add->Call(TestMachine(), &object, &result, 1, one, nullptr); }),
              "Passing 1 arguments to \"Add\", should be 2.");
}

TEST_F(BindingTest, ResultsAndArgumentsConvertByNativeType) {
    CBindBase object;
    object.value = 3;
    object.letter = -1;
    object.label = "deck";

    EXPECT_EQ(Call(&object, "Letter", {}), -1);  // char is sign-extended
    EXPECT_EQ(Call(&object, "IsPositive", {5}), 1);
    EXPECT_EQ(Call(&object, "IsPositive", {-5}), 0);
    EXPECT_EQ(Call(&object, "Byte", {-1}), 255);  // unsigned char is not
    EXPECT_FLOAT_EQ(SlotToFloat(Call(&object, "Scale", {FloatToSlot(1.5f)})), 4.5f);
    EXPECT_EQ(Text(Call(&object, "Label", {})), "deck");
    EXPECT_EQ(Text(Call(&object, "RawLabel", {})), "deck");

    // Narrowed and boolean arguments; a void method leaves the result slot alone.
    EXPECT_EQ(Call(&object, "Store", {0x12345, 7}), -7);
    EXPECT_EQ(object.value, 0x2345);
    EXPECT_TRUE(object.flag);

    // Strings arrive as copies or as the string's own text; NULL reads as the empty text.
    EXPECT_EQ(Call(&object, "Length", {S(Str("hello"))}), 5);
    EXPECT_EQ(Call(&object, "Length", {0}), 0);
    Call(&object, "SetLabel", {S(Str("bow"))});
    EXPECT_EQ(object.label, "bow");
    Call(&object, "SetLabel", {0});
    EXPECT_EQ(object.label, "");

    CBindMid other;
    EXPECT_EQ(Call(&object, "Link", {S(&other)}), S(&other));
    EXPECT_EQ(object.link.Get(), &other);
    EXPECT_EQ(Call(&object, "Link", {0}), 0);
}

TEST_F(BindingTest, PropertiesReadAndWriteTheirFields) {
    CBindBase object;
    auto get = [&](const char* name) { return object.FindProperty(name)->Get(TestMachine(), &object); };
    auto set = [&](const char* name, intptr_t slot) { object.FindProperty(name)->Set(&object, slot); };

    EXPECT_EQ(object.FindProperty("value")->GetType(), Int());
    EXPECT_EQ(object.FindProperty("label")->GetType(), String());
    EXPECT_EQ(object.FindProperty("link")->GetType(), ossel::TypeObjectOf<CBindBase>());

    set("value", -12);
    EXPECT_EQ(object.value, -12);
    EXPECT_EQ(get("value"), -12);
    set("speed", FloatToSlot(0.25f));
    EXPECT_EQ(object.speed, 0.25f);
    EXPECT_EQ(SlotToFloat(get("speed")), 0.25f);
    set("flag", 5);
    EXPECT_EQ(get("flag"), 1);  // a bool set from 5 reads back as 1
    set("letter", 0x1FF);
    EXPECT_EQ(object.letter, -1);  // the low byte ...
    EXPECT_EQ(get("letter"), -1);  // ... sign-extended
    set("mask", -1);
    EXPECT_EQ(object.mask, 0xFFFFFFFFu);

    set("label", S(Str("stern")));
    EXPECT_EQ(Text(get("label")), "stern");
    set("label", 0);  // a NULL string writes the empty text
    EXPECT_EQ(object.label, "");
    EXPECT_EQ(Text(get("label")), "");

    {
        CBindLeaf leaf;
        set("link", S(&leaf));
        EXPECT_EQ(object.link.Get(), &leaf);
        EXPECT_EQ(get("link"), S(&leaf));
    }
    // An object field holds what it was given by handle: once that is gone it reads null.
    EXPECT_EQ(object.link.Get(), nullptr);
    EXPECT_EQ(get("link"), 0);
}

TEST_F(BindingTest, VariableArgumentMethodTakesAnyCountAndType) {
    CBindBase object;
    ossel::interface_method* sum = object.FindMethod("Sum");
    EXPECT_EQ(sum->GetParamTypes(), nullptr);
    EXPECT_NO_THROW(sum->CheckArgCount(17));
    CType* types[] = {Float(), Int(), Bool()};
    EXPECT_NO_THROW(sum->CheckArgTypes(types));

    intptr_t args[] = {1, 2, 3};
    intptr_t result = 0;
    sum->Call(TestMachine(), &object, &result, 3, args, types);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(object.seenTypes, (std::vector<CType*>{Float(), Int(), Bool()}));
}

// A script can smuggle an object of another class into a typed variable; the binding must refuse to run a
// member on it, or to hand it to a member, rather than reinterpret its memory.
TEST_F(BindingTest, MembersRefuseObjectsOfAnotherClass) {
    CBindOther stranger;
    CBindBase object;
    ossel::interface_method* add = object.FindMethod("Add");
    intptr_t args[] = {40, 2};
    intptr_t result = 0;
    EXPECT_EQ(ErrorOf([&] { add->Call(TestMachine(), &stranger, &result, 2, args, nullptr); }),
              "Trying to use method \"Add\" of class 'CBindBase' on an object of class 'CBindOther'.");
    EXPECT_EQ(ErrorOf([&] { add->Call(TestMachine(), nullptr, &result, 2, args, nullptr); }),
              "Trying to use method \"Add\" of class 'CBindBase' on an object of class 'NULL'.");
    EXPECT_EQ(ErrorOf([&] { object.FindProperty("value")->Get(TestMachine(), &stranger); }),
              "Trying to use property \"value\" of class 'CBindBase' on an object of class 'CBindOther'.");
    EXPECT_EQ(ErrorOf([&] { Call(&object, "Link", {S(&stranger)}); }),
              "Method \"Link\" awaits arg. 1 of type 'CBindBase', whereas you provided 'CBindOther'.");
    EXPECT_EQ(ErrorOf([&] { object.FindProperty("link")->Set(&object, S(&stranger)); }),
              "Property \"link\" awaits a value of type 'CBindBase', whereas you provided 'CBindOther'.");
    EXPECT_EQ(object.link.Get(), nullptr);
    // A string slot holding another object is refused before its memory is read as text.
    EXPECT_EQ(ErrorOf([&] { Call(&object, "Length", {S(&stranger)}); }),
              "Method \"Length\" awaits arg. 1 of type 'string', whereas you provided 'CBindOther'.");
    EXPECT_EQ(ErrorOf([&] { Call(&object, "SetLabel", {S(&stranger)}); }),
              "Method \"SetLabel\" awaits arg. 1 of type 'string', whereas you provided 'CBindOther'.");
    EXPECT_EQ(ErrorOf([&] { object.FindProperty("label")->Set(&object, S(&stranger)); }),
              "Property \"label\" awaits a value of type 'string', whereas you provided 'CBindOther'.");

    // Objects of derived classes are welcome.
    CBindLeaf leaf;
    add->Call(TestMachine(), &leaf, &result, 2, args, nullptr);
    EXPECT_EQ(result, 42);
}

}  // namespace
