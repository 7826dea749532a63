/*
 * Tests string storage and the pieces it rests on: capacity growth by Reserve, and pool-backed
 * strings made from text, by copy, by concatenation and from raw bytes. It also covers the
 * heap-full error once the VM's block pool runs out, the block pool's free list and its exact
 * membership check, and interning of string literals. Last come the index checks and empty clones
 * of an int32 script array. Each fixture case gets a fresh virtual machine whose pool holds the
 * strings it makes, plus a literal table cleaner.
 */
#include "ossel/StringObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ScriptBuilder.h"
#include "ossel/BlockPool.h"
#include "ossel/Exceptions.h"
#include "ossel/ScriptArray.h"

namespace ossel {
namespace {

class StringObjectTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureBasicTypes(); }
    test::LiteralTableCleaner literals;
    CVirtualMachine vm;
};

TEST_F(StringObjectTest, ReserveGrowsByHalfRoundedToFour) {
    CStringObject* s = NewString(&vm, std::string_view());
    // The new empty string is stripped of its buffer so that growth starts from capacity 0.
    s->capacity = 0;
    std::free(s->buffer);
    s->buffer = nullptr;
    // Growth takes the larger of the request and the current capacity plus half, rounded up to a
    // multiple of four. From 0, a request of 10 gives 12; 13 gives 18, rounded to 20; 5 leaves 20;
    // 100 is more than 20 plus 10 and is taken as it is.
    Reserve(s, 10);
    EXPECT_EQ(s->capacity, 12);
    Reserve(s, 13);
    EXPECT_EQ(s->capacity, 20);  // 12 + 6 = 18, rounded to 20
    Reserve(s, 5);
    EXPECT_EQ(s->capacity, 20);
    Reserve(s, 100);
    EXPECT_EQ(s->capacity, 100);
}

TEST_F(StringObjectTest, PoolStringsAndTexts) {
    // Size and capacity both include the terminator: abc gives 4 for each.
    CStringObject* a = NewString(&vm, "abc");
    EXPECT_EQ(a->size, 4);
    EXPECT_EQ(a->capacity, 4);
    CStringObject* empty = NewString(&vm, "");
    CStringObject* cat = NewStringConcat(&vm, a, empty);
    EXPECT_EQ(ToStdString(cat), "abc");
    EXPECT_EQ(cat->size, 4);
    CStringObject* copy = NewStringCopy(&vm, a);
    EXPECT_NE(copy, a);
    EXPECT_EQ(ToStdString(copy), "abc");
    EXPECT_EQ(ToStdString(NewStringCopy(&vm, nullptr)), "");
    EXPECT_EQ(ToStdString(nullptr), "");
    // Embedded bytes survive: the size, not a terminator, gives the length.
    CStringObject* bytes = NewString(&vm, std::string_view("a\0b", 3));
    EXPECT_EQ(bytes->Length(), 3);
    // Six blocks are in use, one for each string made here: a, empty, cat, copy, the copy of NULL
    // and bytes; ToStdString takes none.
    EXPECT_EQ(vm.Pool().UsedCount(), 6);
}

TEST_F(StringObjectTest, PoolExhaustionThrowsHeapFull) {
    // Fills every block of a default-size pool, so the next string has nowhere to go.
    for (std::int32_t i = 0; i < CBlockPool::kDefaultBlockCount; ++i) NewString(&vm, "x");
    EXPECT_EQ(vm.Pool().FreeCount(), 0);
    EXPECT_EQ(vm.Pool().HighWater(), CBlockPool::kDefaultBlockCount);
    try {
        NewString(&vm, "one too many");
        FAIL() << "no error";
    } catch (const CScriptInternalError& e) {
        EXPECT_STREQ(e.what(), "Ossel internal error: VM heap full\n\n");
    }
}

TEST(BlockPoolTest, FreeListIsLastFreedFirstAndMembershipIsExact) {
    CBlockPool pool(24, 4);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 24) << "blocks start linked in address order";
    EXPECT_EQ(pool.AllocatedIndexOf(a), 0);
    // Only a block's start address counts as allocated: an address 8 bytes inside a block, a block
    // still on the free list and NULL all give -1.
    EXPECT_EQ(pool.AllocatedIndexOf(static_cast<char*>(a) + 8), -1) << "inside a block";
    EXPECT_EQ(pool.AllocatedIndexOf(pool.BlockAt(2)), -1) << "a free block";
    EXPECT_EQ(pool.AllocatedIndexOf(nullptr), -1);
    EXPECT_EQ(pool.Free(a), 0);
    EXPECT_EQ(pool.AllocatedIndexOf(a), -1);
    // The block freed last is handed out first.
    EXPECT_EQ(pool.Allocate(), a);
    pool.Allocate();
    pool.Allocate();
    // Once a, b and the two remaining blocks are taken, all four are in use, so a fifth allocation
    // returns null instead of throwing.
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.HighWater(), 4);
}

TEST(StringLiteralTest, InterningIsExactAndShared) {
    test::LiteralTableCleaner cleaner;
    std::int32_t hello = InternStringLiteral("hello");
    EXPECT_EQ(InternStringLiteral("hello"), hello);
    // Interning is case sensitive: Hello gets its own index, right after hello, which is why
    // FindStringLiteral finds it at hello + 1.
    EXPECT_NE(InternStringLiteral("Hello"), hello);
    EXPECT_EQ(GetStringLiteralCount(), 2);
    EXPECT_EQ(GetStringLiteralText(hello), "hello");
    EXPECT_EQ(FindStringLiteral("Hello"), hello + 1);
    EXPECT_EQ(FindStringLiteral("absent"), -1);
    EXPECT_EQ(GetStringLiteral(99), nullptr);
    // The literal's size is the five letters plus the terminator.
    EXPECT_EQ(GetStringLiteral(hello)->size, 6);
}

TEST(ScriptArrayTest, IndexChecksAndEmptyClones) {
    CArrayInt32 array(3);
    Slot v = 42;
    array.SetAt(2, &v);
    Slot out = 0;
    array.GetAt(2, &out);
    EXPECT_EQ(out, 42);
    *static_cast<Slot*>(array.RefAt(0)) = -7;
    // CloneEmpty keeps the size but none of the values, not even the -7 written through RefAt.
    std::unique_ptr<CArrayInterface> clone(array.CloneEmpty());
    EXPECT_EQ(clone->Size(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        clone->GetAt(i, &out);
        EXPECT_EQ(out, 0);
    }
    // -1 and 3 lie just outside the valid indices 0 to 2.
    for (std::int32_t bad : {-1, 3}) {
        try {
            array.GetAt(bad, &out);
            FAIL() << "no error";
        } catch (const CScriptRuntimeError& e) {
            EXPECT_EQ(e.message, "Out-of-range with index " + std::to_string(bad) +
                                     " on array of size 3.\n\nExpression 'false' failed in 'Array', line: 22");
        }
    }
    // A negative size is rejected at construction as an internal error, not as a script runtime
    // error.
    EXPECT_THROW(CArrayInt32(-1), CScriptInternalError);
}

}  // namespace
}  // namespace ossel
