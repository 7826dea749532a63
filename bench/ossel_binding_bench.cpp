// Cost of a native call through a method binding, as the machine's linked call makes it: on an object of
// exactly the bound class, on an object of a class derived from it (the class check then walks the
// dynamic type), and through the by-name lookup of the call by name.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "ossel/InterfaceDefinition.h"
#include "ossel/ScriptableClass.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"

namespace {

// A scriptable class whose one real method adds the hull field to its two arguments, so a call's
// result depends on the object it runs on.
class CBenchShip : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CBenchShip)

public:
    // With the benches' arguments 40 and 2 and the default hull of 1, every call returns 43.
    int Add(int a, int b) { return a + b + hull; }
    int hull = 1;
};

class CBenchBattleship : public CBenchShip {
    OSSEL_SCRIPT_CLASS(CBenchBattleship)
};

void CBenchShip::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CBenchShip> def;
    // Eight other methods, each bound to the same member function, are added before Add, so the
    // class holds nine methods and Add is the last one added.
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
        def.AddMethod(ossel::new_method<CBenchShip>(name, &CBenchShip::Add), "");
    def.AddMethod(ossel::new_method<CBenchShip>("Add", &CBenchShip::Add), "");
    def.WriteDocXml(ossel::CClassStatics<CBenchShip>::documentation);
    // Links CBenchShip under CScriptableClass in the machine's class chain.
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CBenchShip>(), ossel::ClassIndexOf<CScriptableClass>());
}

void CBenchBattleship::DefineScriptInterface() {
    // This link is the chain the class check follows when a CBenchShip method is called on a
    // CBenchBattleship.
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CBenchBattleship>(), ossel::ClassIndexOf<CBenchShip>());
}

ossel::CVirtualMachine* Setup() {
    // Built once per process and shared by all three benchmarks; the interfaces are defined only
    // after all three classes are registered, so every ClassIndexOf they use names a registered
    // class.
    static ossel::CVirtualMachine* vm = [] {
        auto* machine = new ossel::CVirtualMachine;
        ossel::CreateBasicTypes();
        ossel::RegisterScriptClass<CScriptableClass>("CScriptableClass");
        ossel::RegisterScriptClass<CBenchShip>("CBenchShip");
        ossel::RegisterScriptClass<CBenchBattleship>("CBenchBattleship");
        CBenchShip::DefineScriptInterface();
        CBenchBattleship::DefineScriptInterface();
        return machine;
    }();
    return vm;
}

template <class Ship>
void BM_LinkedCall(benchmark::State& state) {
    ossel::CVirtualMachine* vm = Setup();
    Ship ship;
    // The method is found once, in CBenchShip, before the timed loop, so the loop times only Call;
    // the derived-class run uses the same method on a CBenchBattleship.
    ossel::interface_method* add = ossel::FindMethodInClass(ossel::ClassIndexOf<CBenchShip>(), "Add");
    intptr_t args[2] = {40, 2};
    intptr_t result = 0;
    // Each iteration writes 43 into result, and DoNotOptimize keeps that store from being dropped.
    for (auto _ : state) {
        add->Call(vm, &ship, &result, 2, args, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LinkedCall<CBenchShip>)->Name("LinkedCall/exact_class");
BENCHMARK(BM_LinkedCall<CBenchBattleship>)->Name("LinkedCall/derived_class");

void BM_CallByName(benchmark::State& state) {
    ossel::CVirtualMachine* vm = Setup();
    CBenchBattleship ship;
    intptr_t args[2] = {40, 2};
    intptr_t result = 0;
    ossel::CType* types[2] = {ossel::CTypes::Integer, ossel::CTypes::Integer};
    for (auto _ : state) {
        // Lookup, the argument count check and the type check all sit inside the loop, so each
        // iteration pays the whole by-name path; unlike the linked call, Call also receives the
        // types array here rather than nullptr.
        ossel::interface_method* add = ship.FindMethod("Add");
        add->CheckArgCount(2);
        add->CheckArgTypes(types);
        add->Call(vm, &ship, &result, 2, args, types);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CallByName)->Name("CallByName/derived_class");

}  // namespace

BENCHMARK_MAIN();
