/*
 * Checks the text the disassembler prints for a script built by hand: each instruction's byte
 * offset, its name and its decoded operand, and the error raised for a byte that is no
 * instruction. ScriptBuilder assembles one function op by op against the fixture's machine. Finish
 * hands the script over to a unique_ptr. SetUp registers the basic types before any builder asks
 * for them.
 */
#include "ossel/Disassembler.h"

#include <gtest/gtest.h>

#include <memory>

#include "ScriptBuilder.h"
#include "ossel/Exceptions.h"

namespace ossel {
namespace {

using test::ScriptBuilder;

class DisassemblerTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureBasicTypes(); }
    test::LiteralTableCleaner literals;
    CVirtualMachine vm;
};

// Offsets follow the operand sizes: pushsf takes one byte and pushint five, so the float starts at
// 6. With one parameter, load -1 prints as arg:0, and local operands count from 2 (2 is loc:0, 3
// is loc:1). jmp_rel -5 at 62 prints its target as 67 - 5 = 62, counting from the next
// instruction. A call to a function of this script prints its index, and one to a function defined
// elsewhere prints -1.
TEST_F(DisassemblerTest, ListsEveryOperandForm) {
    ScriptBuilder b(vm, "list.sc");
    std::int32_t g = b.Global(CTypes::Integer, "score");
    std::int32_t far = b.ExternalGlobal(CTypes::Float, "speed");
    std::int32_t self = b.FunctionRef("F");
    std::int32_t other = b.FunctionRef("Elsewhere");
    b.Function("F", CTypes::Void, {CTypes::Integer});
    b.Op(Op::pushsf);
    b.Op(Op::pushint, -3);
    b.Float(1.5f);
    b.Op(Op::pushstring, b.Script()->AddString("hi"));
    b.Op(Op::load, -1);
    b.Op(Op::load_ref, 2);
    b.Op(Op::store, 3);
    b.Op(Op::gload, g);
    b.Op(Op::gstore, far);
    b.Op(Op::eload, b.Script()->AddPropertyRef("CShip", "speed"));
    b.Op(Op::ecall, b.Script()->AddMethodRef("CShip", "Fire"));
    b.Op(Op::pderef);
    b.Op(Op::popn, 2);
    b.Op(Op::jnt_pop, 7);
    b.Op(Op::jmp_rel, -5);
    b.Op(Op::call, self);
    b.Op(Op::call, other);
    // dcall and cast take their operands byte by byte: a string index for the name, the return
    // type, a count byte and then each argument type. By the expected offsets a type takes eight
    // bytes, so dcall spans 1+4+8+1+8+8 = 30 bytes (77 to 107) and cast 1+8 = 9.
    b.Code().EmitOp(Op::dcall);
    b.Code().EmitInt32(b.Script()->AddString("Aim"));
    b.Code().EmitType(CTypes::Boolean);
    b.Code().EmitByte(2);
    b.Code().EmitType(CTypes::Integer);
    b.Code().EmitType(CTypes::String);
    b.Code().EmitOp(Op::cast);
    b.Code().EmitType(CTypes::String);
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());

    EXPECT_EQ(DisassembleScript(script.get()),
              "    0  pushsf\n"
              "    1  -3 (int)\n"
              "    6  1.500000 (float)\n"
              "   11  \"hi\" (string)\n"
              "   16  load [arg:0]\n"
              "   21  load_ref [loc:0]\n"
              "   26  store [loc:1]\n"
              "   31  gload [score] (int)\n"
              "   36  gstore [speed] (float)\n"
              "   41  eload \"CShip.speed\"\n"
              "   46  ecall \"CShip.Fire\"\n"
              "   51  deref\n"
              "   52  popn 2\n"
              "   57  jnt_pop 7\n"
              "   62  jmp +-5 (62)\n"
              "   67  call 0\n"
              "   72  call -1 (external)\n"
              "   77  dcall \"bool Aim(int, string)\"\n"
              "  107  cast (string)\n"
              "  116  ret\n");
    // F is the script's only function, so its listing equals the whole script's. A name that is
    // not found gives an empty string.
    EXPECT_EQ(DisassembleFunction(script.get(), "F"), DisassembleScript(script.get()));
    EXPECT_EQ(DisassembleFunction(script.get(), "G"), "");
}

TEST_F(DisassemblerTest, InvalidBytesAreReported) {
    ScriptBuilder b(vm, "bad.sc");
    b.Code().EmitByte(0xab);
    std::unique_ptr<CScript> script(b.Finish());
    try {
        DisassembleScript(script.get());
        FAIL() << "no error";
    } catch (const CScriptRuntimeError& e) {
        // The message gives the bad byte in hex, and no script location is attached.
        EXPECT_EQ(e.message, "Disassembler: Invalid bytecode: 0xab\n");
        EXPECT_EQ(e.location, "");
    }
}

}  // namespace
}  // namespace ossel
