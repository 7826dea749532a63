// The interpreter's dispatch loop on hand-assembled code shaped as the code generator emits it: a
// counting loop (load/compound-assign/compare/jump traffic) and a doubly recursive function (call,
// frame and return traffic), both entered from native code by name.
#include <benchmark/benchmark.h>

#include <memory>

#include "ossel/Args.h"
#include "ossel/CodeBuffer.h"
#include "ossel/HostCalls.h"
#include "ossel/ObjectInterface.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"

namespace {

using namespace ossel;

// The machine and the basic types are made once and shared by all three benchmarks, but each
// benchmark builds its own script against it.
CVirtualMachine& Machine() {
    static CVirtualMachine* vm = [] {
        auto* machine = new CVirtualMachine();
        CreateBasicTypes();
        return machine;
    }();
    return *vm;
}

// Emits a jump op followed by a reference to a label; ResolveLabels patches every such reference
// once all labels are placed.
void Label(CCodeBuffer& c, Op op, std::int32_t label) {
    c.EmitOp(op);
    c.EmitLabelRef(label);
}

// int Sum(int n) { int sum = 0; int i = 0; while (i < n) { sum += i; i++; } return sum; }
// int Fib(int n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); }
std::unique_ptr<CScript> BuildScript(CVirtualMachine& vm) {
    auto script = std::make_unique<CScript>();
    script->SetName("bench.sc");
    CCodeBuffer& c = script->code->code;

    CScriptFunction* sum = script->AddFunction("Sum", CTypes::Integer);
    sum->params.push_back({CTypes::Integer, "n"});
    // The entry offset is taken before anything is emitted, so Sum starts at its pushsf.
    sum->codeOffset = c.Len();
    std::int32_t body = c.NewLabel(), cond = c.NewLabel(), ret = c.NewLabel();
    // After the frame push, the two zeros become the locals sum (slot 2) and i (slot 3); the
    // parameter n is read at slot -1.
    c.EmitOp(Op::pushsf);
    c.Emit(Op::pushint, 0);
    c.Emit(Op::pushint, 0);
    // The loop enters at the condition, so for n = 0 the body never runs and Sum returns 0.
    Label(c, Op::jmp, cond);
    c.PlaceLabel(body);
    // The body is sum += i followed by i++, with each pop discarding the expression's value; these
    // seven ops plus the four of the condition make the 11 per iteration.
    c.Emit(Op::load_ref, 2);
    c.Emit(Op::load, 3);
    c.EmitOp(Op::radd);
    c.EmitOp(Op::pop);
    c.Emit(Op::load_ref, 3);
    c.EmitOp(Op::rpostinc);
    c.EmitOp(Op::pop);
    c.PlaceLabel(cond);
    c.Emit(Op::load, 3);
    c.Emit(Op::load, -1);
    c.EmitOp(Op::lt);
    // Jumps back to the body while i < n, popping the comparison either way.
    Label(c, Op::jt_pop, body);
    // The result goes to the return register, and popn 2 drops both locals before the frame is
    // popped.
    c.Emit(Op::load, 2);
    c.EmitOp(Op::store_a);
    c.Emit(Op::popn, 2);
    // The jump targets the very next instruction, so it costs one dispatch and leaves the flow
    // unchanged.
    Label(c, Op::jmp, ret);
    c.PlaceLabel(ret);
    c.EmitOp(Op::popsf);
    c.EmitOp(Op::ret);

    // Fib calls itself through a function reference created before Fib exists; the reference's
    // owner, offset and function are filled in only after the labels are resolved.
    FunctionRef ref;
    ref.nameIndex = script->AddString("Fib");
    std::int32_t self = script->AddFunctionRef(ref);
    CScriptFunction* fib = script->AddFunction("Fib", CTypes::Integer);
    fib->params.push_back({CTypes::Integer, "n"});
    fib->codeOffset = c.Len();
    std::int32_t other = c.NewLabel(), end = c.NewLabel();
    c.EmitOp(Op::pushsf);
    c.Emit(Op::load, -1);
    c.Emit(Op::pushint, 2);
    c.EmitOp(Op::lt);
    // When n < 2 is false, control jumps to the recursive branch; otherwise Fib returns n.
    Label(c, Op::jnt_pop, other);
    c.Emit(Op::load, -1);
    c.EmitOp(Op::store_a);
    Label(c, Op::jmp, end);
    c.PlaceLabel(other);
    // Fib(n - 2) is computed first, then Fib(n - 1). After each call, the pop clears the pushed
    // argument and load_a fetches the call's result, so the first result waits on the stack until
    // add. For example, n = 2 gives Fib(0) = 0 and Fib(1) = 1, which returns 1.
    c.Emit(Op::load, -1);
    c.Emit(Op::pushint, 2);
    c.EmitOp(Op::sub);
    c.Emit(Op::call, self);
    c.EmitOp(Op::pop);
    c.EmitOp(Op::load_a);
    c.Emit(Op::load, -1);
    c.Emit(Op::pushint, 1);
    c.EmitOp(Op::sub);
    c.Emit(Op::call, self);
    c.EmitOp(Op::pop);
    c.EmitOp(Op::load_a);
    c.EmitOp(Op::add);
    c.EmitOp(Op::store_a);
    Label(c, Op::jmp, end);
    c.PlaceLabel(end);
    c.EmitOp(Op::popsf);
    c.EmitOp(Op::ret);

    c.ResolveLabels();
    FunctionRef& fibRef = script->functionRefs[static_cast<std::size_t>(self)];
    fibRef.owner = script.get();
    fibRef.codeOffset = fib->codeOffset;
    fibRef.function = fib;
    // The listener and OnScriptCreated register the script with the machine before any call is
    // made by name.
    script->listener = &vm;
    vm.OnScriptCreated(script.get());
    return script;
}

void BM_SumLoop(benchmark::State& state) {
    CVirtualMachine& vm = Machine();
    // Building the script happens outside the timed loop.
    auto script = BuildScript(vm);
    const auto n = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        CallScriptFunction(&vm, script.get(), "Sum", CArgsImpl1<std::int32_t>(&vm, n), true);
        benchmark::DoNotOptimize(vm.ReturnValue());
    }
    state.SetItemsProcessed(state.iterations() * n);  // loop iterations (11 instructions each)
}
BENCHMARK(BM_SumLoop)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void BM_RecursiveFib(benchmark::State& state) {
    CVirtualMachine& vm = Machine();
    auto script = BuildScript(vm);
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::int64_t calls = 0;
    // At step i, b holds fib(i + 1). For n = 27 this gives fib(28) = 317,811, so one call of
    // Fib(27) makes 635,621 script calls.
    for (std::int64_t a = 1, b = 1, i = 1; i <= n; ++i) {
        calls = 2 * b - 1;  // calls of Fib(i) = 2 * fib(i + 1) - 1
        std::int64_t next = a + b;
        a = b;
        b = next;
    }
    for (auto _ : state) {
        CallScriptFunction(&vm, script.get(), "Fib", CArgsImpl1<std::int32_t>(&vm, n), true);
        benchmark::DoNotOptimize(vm.ReturnValue());
    }
    state.SetItemsProcessed(state.iterations() * calls);  // script calls
}
BENCHMARK(BM_RecursiveFib)->Arg(27)->Unit(benchmark::kMillisecond);

void BM_HostCallByName(benchmark::State& state) {
    CVirtualMachine& vm = Machine();
    auto script = BuildScript(vm);
    for (auto _ : state) {
        // Fib(1) returns on the n < 2 branch with no nested call, so each iteration mostly times
        // the by-name entry from native code and the return.
        CallScriptFunction(&vm, script.get(), "Fib", CArgsImpl1<std::int32_t>(&vm, 1), true);
        benchmark::DoNotOptimize(vm.ReturnValue());
    }
}
BENCHMARK(BM_HostCallByName);

}  // namespace
