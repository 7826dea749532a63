#include "ossel/VirtualMachine.h"

#include <gtest/gtest.h>

#include <memory>

#include "ScriptBuilder.h"
#include "ossel/Args.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"

namespace ossel {
namespace {

using test::ScriptBuilder;

class VirtualMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { test::EnsureBasicTypes(); }
  CVirtualMachine vm;
};

TEST_F(VirtualMachineTest, ComputesProductAndFindsFunctionByName) {
  ScriptBuilder b(vm, "math.sc");
  b.Function("Product", CTypes::Integer);
  b.Op(Op::pushsf);
  b.Op(Op::pushint, 6);
  b.Op(Op::pushint, 7);
  b.Op(Op::mul);
  b.Op(Op::store_a);
  b.Op(Op::popsf);
  b.Op(Op::ret);
  std::unique_ptr<CScript> script(b.Finish());

  ASSERT_TRUE(CallScriptFunction(&vm, script.get(), "Product", NoArgs, true));
  EXPECT_EQ(SlotToInt(vm.ReturnValue()), 42);
  EXPECT_EQ(vm.StackTop(), vm.StackBase());
}

}  // namespace
}  // namespace ossel
