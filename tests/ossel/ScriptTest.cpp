#include "ossel/Script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ScriptBuilder.h"
#include "ossel/Args.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "ossel/ScriptArray.h"

namespace ossel {
namespace {

using test::ScriptBuilder;

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureBasicTypes(); }

    // A base script with globals "shared" (int) and "own" (int[3]) and a function "Init".
    std::unique_ptr<CScript> MakeBase(const char* name = "base.sc") {
        ScriptBuilder b(vm, name);
        b.Global(CTypes::Integer, "shared");
        b.Global(MakeArray(CTypes::Integer, 3), "table", PtrToSlot(new CArrayInt32(3)));
        b.Function("Init", CTypes::Void);
        b.Op(Op::pushsf);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        return std::unique_ptr<CScript>(b.Finish());
    }

    // A script with its own global "mine" and a function Bump(): mine += 1; shared += 10 (shared is the
    // base's).
    std::unique_ptr<CScript> MakeDerived(CScript* base) {
        ScriptBuilder b(vm, "derived.sc");
        std::int32_t mine = b.Global(CTypes::Integer, "mine");
        std::int32_t shared = b.ExternalGlobal(CTypes::Integer, "shared");
        b.Function("Bump", CTypes::Void);
        b.Op(Op::pushsf);
        b.Op(Op::gload_ref, mine);
        b.Op(Op::one);
        b.Op(Op::radd);
        b.Op(Op::pop);
        b.Op(Op::gload_ref, shared);
        b.Op(Op::pushint, 10);
        b.Op(Op::radd);
        b.Op(Op::pop);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        std::unique_ptr<CScript> script(b.Finish());
        script->AttachBase(base);
        return script;
    }

    test::LiteralTableCleaner literals;
    CVirtualMachine vm;
};

TEST_F(ScriptTest, ClonesHaveTheirOwnGlobalsAndShareTheBase) {
    auto base = MakeBase();
    auto derived = MakeDerived(base.get());
    std::unique_ptr<CScript> a(derived->Clone());
    std::unique_ptr<CScript> b(derived->Clone());
    EXPECT_TRUE(a->isClone);
    EXPECT_EQ(a->clonedFrom, derived.get());
    EXPECT_EQ(a->code, derived->code);
    EXPECT_EQ(derived->code->refCount, 3);
    EXPECT_EQ(vm.LiveScripts().size(), 4u);

    CallScriptFunction(&vm, a.get(), "Bump", NoArgs, true);
    CallScriptFunction(&vm, a.get(), "Bump", NoArgs, true);
    CallScriptFunction(&vm, b.get(), "Bump", NoArgs, true);
    EXPECT_EQ(a->GetGlobal("mine"), 2);
    EXPECT_EQ(b->GetGlobal("mine"), 1);
    EXPECT_EQ(derived->GetGlobal("mine"), 0);
    EXPECT_EQ(base->GetGlobal("shared"), 30);

    a.reset();
    EXPECT_EQ(derived->code->refCount, 2);
    EXPECT_EQ(vm.LiveScripts().size(), 3u);
}

// The machine finds a live script in its list at once (every game object has a copy of its own, and a
// search of the whole list at each creation and deletion made n objects cost n squared): copies come and go
// in an order that is neither their creation order nor its reverse, each deletion moving the list's last
// entry into the gap, and the list holds exactly the live ones throughout.
TEST_F(ScriptTest, ManyCopiesJoinAndLeaveTheLiveListInAnyOrder) {
    auto base = MakeBase();
    auto derived = MakeDerived(base.get());
    const std::size_t before = vm.LiveScripts().size();
    constexpr std::size_t kCopies = 5000;
    std::vector<CScript*> copies;
    copies.reserve(kCopies);
    for (std::size_t i = 0; i < kCopies; ++i) copies.push_back(derived->Clone());
    ASSERT_EQ(vm.LiveScripts().size(), before + kCopies);
    // Every other copy from the front, then the rest from the back.
    for (std::size_t i = 0; i < kCopies; i += 2) DeleteScript(copies[i]);
    std::vector<CScript*> live(vm.LiveScripts().begin(), vm.LiveScripts().end());
    std::sort(live.begin(), live.end());
    std::vector<CScript*> expected{base.get(), derived.get()};
    for (std::size_t i = 1; i < kCopies; i += 2) expected.push_back(copies[i]);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(live, expected);
    for (std::size_t i = kCopies - 1; i < kCopies; i -= 2) DeleteScript(copies[i]);
    EXPECT_EQ(vm.LiveScripts().size(), before);
}

TEST_F(ScriptTest, ClonedArraysStartZeroed) {
    auto base = MakeBase();
    auto* table = static_cast<CArrayInt32*>(base->FindGlobal("table")->Array());
    table->Data()[1] = 99;
    std::unique_ptr<CScript> clone(base->Clone());
    auto* copy = static_cast<CArrayInt32*>(clone->FindGlobal("table")->Array());
    ASSERT_NE(copy, table);
    EXPECT_EQ(copy->Size(), 3);
    EXPECT_EQ(copy->Data()[1], 0);
    EXPECT_EQ(table->Data()[1], 99);
}

// A deleted copy's storage serves the next copy of the same code: it must come back set up as a new copy
// would be, with no trace of its previous life.
TEST_F(ScriptTest, ADeletedCopyComesBackAsAFreshCopy) {
    auto base = MakeBase();
    auto derived = MakeDerived(base.get());
    derived->SetGlobalInt("mine", 7);
    CScript* first = derived->Clone();
    CallScriptFunction(&vm, first, "Bump", NoArgs, true);
    EXPECT_EQ(first->GetGlobal("mine"), 8);
    DeleteScript(first);
    EXPECT_EQ(derived->code->refCount, 1) << "a kept copy holds no reference on the code";
    EXPECT_EQ(vm.LiveScripts().size(), 2u);

    CScript* second = derived->Clone();
    EXPECT_EQ(second, first) << "the deleted copy's storage is reused";
    EXPECT_EQ(derived->code->refCount, 2);
    EXPECT_EQ(vm.LiveScripts().size(), 3u);
    EXPECT_EQ(second->clonedFrom, derived.get());
    EXPECT_EQ(second->GetGlobal("mine"), 7) << "the source's value, not the old copy's";
    // Its own references lead to its own globals; the base's stay shared.
    CallScriptFunction(&vm, second, "Bump", NoArgs, true);
    EXPECT_EQ(second->GetGlobal("mine"), 8);
    EXPECT_EQ(derived->GetGlobal("mine"), 7);
    EXPECT_EQ(base->GetGlobal("shared"), 20);
    DeleteScript(second);

    // A copy with an array global gets a zeroed array of its own again.
    CScript* withArray = base->Clone();
    static_cast<CArrayInt32*>(withArray->FindGlobal("table")->Array())->Data()[1] = 5;
    DeleteScript(withArray);
    CScript* again = base->Clone();
    ASSERT_EQ(again, withArray);
    auto* table = static_cast<CArrayInt32*>(again->FindGlobal("table")->Array());
    EXPECT_NE(table, base->FindGlobal("table")->Array());
    EXPECT_EQ(table->Data()[1], 0);
    DeleteScript(again);
}

// Kept copies go with the last script of their code, whichever script goes last (checked for leaks and
// use after free by the address checker).
TEST_F(ScriptTest, KeptCopiesGoWithTheirCode) {
    auto base = MakeBase();
    auto derived = MakeDerived(base.get());
    CScript* kept = derived->Clone();
    CScript* last = derived->Clone();
    DeleteScript(kept);
    derived.reset();
    EXPECT_EQ(last->code->refCount, 1);
    CallScriptFunction(&vm, last, "Bump", NoArgs, true);
    EXPECT_EQ(last->GetGlobal("mine"), 1);
    DeleteScript(last);
    EXPECT_EQ(vm.LiveScripts().size(), 1u);
}

TEST_F(ScriptTest, HostAccessToGlobals) {
    auto base = MakeBase();
    base->SetGlobalFloat("shared", 1.5f);
    EXPECT_EQ(base->GetGlobal("shared"), FloatToSlot(1.5f)) << "the float's bits, unchecked";
    base->SetGlobalInt("shared", -4);
    Slot out = 0;
    base->GetGlobal("shared", &out);
    EXPECT_EQ(SlotToInt(out), -4);
    try {
        base->SetGlobalInt("nope", 1);
        FAIL();
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "Application tried to write to variable \"nope\" that is not declared within the script.");
    }
    try {
        base->GetGlobal("nope");
        FAIL();
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "Application asked for variable \"nope\" that is not declared within the script.");
    }
    EXPECT_EQ(base->FindFunction("init"), nullptr);
    EXPECT_EQ(base->FindFunctionNoCase("init"), base->FindFunction("Init"));
    EXPECT_EQ(base->AddGlobal(CTypes::Integer, "shared", 0), nullptr);
    EXPECT_EQ(base->AddFunction("Init", CTypes::Void), nullptr);
}

TEST_F(ScriptTest, BaseChainsResolveToTheNearestBase) {
    ScriptBuilder b1(vm, "b1.sc");
    b1.Global(CTypes::Integer, "g", 1);
    b1.Global(CTypes::Integer, "deep", 3);
    std::unique_ptr<CScript> s1(b1.Finish());
    ScriptBuilder b(vm, "b.sc");
    b.Global(CTypes::Integer, "g", 2);
    std::unique_ptr<CScript> s(b.Finish());
    s->AttachBase(s1.get());

    ScriptBuilder x(vm, "x.sc");
    std::int32_t g = x.ExternalGlobal(CTypes::Integer, "g");
    std::int32_t deep = x.ExternalGlobal(CTypes::Integer, "deep");
    std::unique_ptr<CScript> sx(x.Finish());
    sx->AttachBase(s.get());
    ASSERT_EQ(sx->code->bases.size(), 2u);
    EXPECT_EQ(sx->code->bases[0], s.get());
    EXPECT_EQ(sx->code->bases[1], s1.get());
    EXPECT_EQ(*sx->globalRefs[static_cast<std::size_t>(g)].address, 2);
    EXPECT_EQ(sx->globalRefs[static_cast<std::size_t>(g)].owner, s.get());
    EXPECT_EQ(*sx->globalRefs[static_cast<std::size_t>(deep)].address, 3);
    EXPECT_TRUE(sx->IsLinked());
}

TEST_F(ScriptTest, UnresolvedNamesFailWhenTheBaseIsAttached) {
    auto base = MakeBase();
    {
        ScriptBuilder b(vm, "x.sc");
        b.ExternalGlobal(CTypes::Float, "shared");  // declared int in the base
        std::unique_ptr<CScript> script(b.Finish());
        try {
            script->AttachBase(base.get());
            FAIL();
        } catch (const CScriptRuntimeError& e) {
            EXPECT_EQ(e.message, "Linker couldn't locate script variable 'float shared'.");
        }
    }
    {
        ScriptBuilder b(vm, "y.sc");
        b.FunctionRef("Absent");
        std::unique_ptr<CScript> script(b.Finish());
        try {
            script->AttachBase(base.get());
            FAIL();
        } catch (const CScriptRuntimeError& e) {
            EXPECT_EQ(e.message, "Linker couldn't locate script function 'Absent'.");
        }
    }
}

// Each relink leaves every script that the derived one names (the base stays among its bases) linked to once:
// a link counted again would keep a deleted base alive for ever.
TEST_F(ScriptTest, RelinkMovesReferencesToAReplacementBase) {
    auto base = MakeBase();
    auto derived = MakeDerived(base.get());
    auto replacement = MakeBase("base2.sc");
    derived->Relink(base.get(), replacement.get());
    EXPECT_EQ(base->LinkedScriptCount(), 1);
    EXPECT_EQ(replacement->LinkedScriptCount(), 1);
    derived->AttachBase(base.get());
    EXPECT_EQ(base->LinkedScriptCount(), 1) << "attached again";
    CallScriptFunction(&vm, derived.get(), "Bump", NoArgs, true);
    EXPECT_EQ(replacement->GetGlobal("shared"), 10);
    EXPECT_EQ(base->GetGlobal("shared"), 0);

    ScriptBuilder empty(vm, "empty.sc");
    std::unique_ptr<CScript> nothing(empty.Finish());
    try {
        derived->Relink(replacement.get(), nothing.get());
        FAIL();
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "Relinker could not locate a match to variable \"int shared\" in the script provided.");
    }
    EXPECT_EQ(replacement->LinkedScriptCount(), 1) << "a failed relink";
    derived->UnlinkFrom(replacement.get());
    EXPECT_FALSE(derived->IsLinked());
    EXPECT_EQ(replacement->LinkedScriptCount(), 0);
    EXPECT_EQ(base->LinkedScriptCount(), 1);
    derived->UnlinkForeign();
    EXPECT_EQ(base->LinkedScriptCount(), 1) << "still a base";
}

// A script that others are linked to outlives its owner's delete while they live, so that they still run
// through the link (a menu that outlives the game reads the game script's globals at its end), and goes
// with the last of them; a copy is linked as its source is.
TEST_F(ScriptTest, ADeletedScriptLivesOnWhileScriptsAreLinkedToIt) {
    CScript* base = MakeBase().release();
    CScript* derived = MakeDerived(base).release();
    CScript* copy = derived->Clone();
    EXPECT_EQ(base->LinkedScriptCount(), 2);
    DeleteScript(base);
    EXPECT_EQ(vm.LiveScripts().size(), 3u) << "held by the scripts linked to it";
    CallScriptFunction(&vm, derived, "Bump", NoArgs, true);
    CallScriptFunction(&vm, copy, "Bump", NoArgs, true);
    EXPECT_EQ(base->GetGlobal("shared"), 20);
    DeleteScript(derived);
    EXPECT_EQ(base->LinkedScriptCount(), 1);
    CallScriptFunction(&vm, copy, "Bump", NoArgs, true);
    DeleteScript(copy);
    EXPECT_TRUE(vm.LiveScripts().empty()) << "the base goes with the last script linked to it";
}

// A script that really goes (the scripts linked to it cut loose first, or destroyed outright) takes their
// links with it: the variables and functions they took from it are the "unresolved" script error, it
// leaves their bases, and nothing reaches it any more (the address checker sees to that).
TEST_F(ScriptTest, AScriptThatReallyGoesLeavesTheScriptsLinkedToItUnresolved) {
    enum Way { kCut, kReleasedThenCut, kDestroyed };
    for (const Way way : {kCut, kReleasedThenCut, kDestroyed}) {
        SCOPED_TRACE(way == kCut ? "cut, then deleted" : way == kReleasedThenCut ? "deleted, then cut" : "destroyed");
        CScript* base = MakeBase().release();
        auto derived = MakeDerived(base);
        std::unique_ptr<CScript> copy(derived->Clone());
        // void Go() { Init(); } with Init the base's.
        ScriptBuilder b(vm, "caller.sc");
        const std::int32_t init = b.FunctionRef("Init");
        b.Function("Go", CTypes::Void);
        b.Op(Op::pushsf);
        b.Op(Op::call, init);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        std::unique_ptr<CScript> caller(b.Finish());
        caller->AttachBase(base);
        CallScriptFunction(&vm, caller.get(), "Go", NoArgs, true);

        if (way == kCut) {
            UnlinkDependents(base);
            EXPECT_EQ(base->LinkedScriptCount(), 0);
            DeleteScript(base);
        } else if (way == kReleasedThenCut) {
            DeleteScript(base);
            UnlinkDependents(base);
        } else {
            delete base;
        }
        EXPECT_EQ(vm.LiveScripts().size(), 3u);
        EXPECT_TRUE(derived->code->bases.empty());
        EXPECT_TRUE(caller->code->bases.empty());
        for (CScript* script : {derived.get(), copy.get()}) {
            EXPECT_FALSE(script->IsLinked());
            try {
                CallScriptFunction(&vm, script, "Bump", NoArgs, true);
                ADD_FAILURE() << "no error";
            } catch (const CScriptRuntimeError& e) {
                EXPECT_EQ(e.message, "Unresolved reference to variable \"shared\".");
            }
        }
        try {
            CallScriptFunction(&vm, caller.get(), "Go", NoArgs, true);
            ADD_FAILURE() << "no error";
        } catch (const CScriptRuntimeError& e) {
            EXPECT_EQ(e.message, "Unresolved reference to function \"Init\".");
        }
        EXPECT_EQ(vm.StackTop(), vm.StackBase());
    }
}

TEST_F(ScriptTest, SignaturesLinesAndConstants) {
    CScript script;
    CScriptFunction* f = script.AddFunction("Hit", CTypes::Boolean);
    f->params.push_back({CTypes::Integer, "damage"});
    f->params.push_back({nullptr, "who"});
    EXPECT_EQ(CScript::GetSignature(f), "bool Hit(int damage,  who)");
    script.lineTable = {{4, 4, 1, 10}, {5, 8, 11, 30}};
    EXPECT_EQ(script.LineText(10), "4");
    EXPECT_EQ(script.LineText(11), "5..8");
    EXPECT_EQ(script.LineText(31), "0");
    EXPECT_EQ(script.AddString("a"), 0);
    EXPECT_EQ(script.AddString("b"), 1);
    EXPECT_EQ(script.AddString("a"), 0);
    EXPECT_EQ(script.FindString("b"), 1);
    EXPECT_EQ(script.AddMethodRef("C", "m"), 0);
    EXPECT_EQ(script.AddMethodRef("C", "m"), 0);
    EXPECT_EQ(script.AddPropertyRef("C", "p"), 0);
    EXPECT_EQ(script.GetStringConstant(99), "");
    EXPECT_EQ(script.ListStringConstants(), "a, b, C, m, p");
}

}  // namespace
}  // namespace ossel
