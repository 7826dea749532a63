/*
 * Reclaims unreachable blocks of the machine's string pool by mark and sweep. A Marker reuses the
 * pool's own mark bitmap, first zeroed to the size of the allocation bitmap. It sets one bit for
 * each allocated block reached from the globals of dirty scripts, the stack slots and the return
 * register. CollectGarbage then destroys and frees each block that is allocated but unmarked. A
 * script whose globals reach no block loses its dirty flag, so later passes skip it.
 */
#include "ossel/Collector.h"

#include <vector>

#include "ossel/ScriptArray.h"
#include "ossel/StringObject.h"
#include "ossel/VirtualMachine.h"

namespace ossel {

namespace {

class Marker {
public:
    // Clears the pool's kept mark bitmap and marks into it.
    explicit Marker(CBlockPool& pool) : pool_(pool), marks_(pool.MarkBits()) {
        marks_.assign(pool.AllocatedBits().size(), 0);
    }

    // True when the value is an allocated block (and now marked).
    bool Mark(Slot value) {
        std::int32_t index = pool_.AllocatedIndexOf(SlotToPtr<const void>(value));
        if (index < 0) return false;
        // Block index i sets bit i%64 of word i/64: block 70 sets bit 6 of word 1.
        marks_[static_cast<std::size_t>(index) >> 6] |= std::uint64_t{1} << (index & 63);
        return true;
    }

    const std::vector<std::uint64_t>& Marks() const { return marks_; }

private:
    const CBlockPool& pool_;
    std::vector<std::uint64_t>& marks_;
};

bool MarkGlobals(Marker& marker, CScript* script) {
    bool marked = false;
    for (GlobalVariable& global : script->globals) {
        if (global.IsArray()) {
            CArrayInterface* array = global.Array();
            if (!array) continue;
            for (std::int32_t i = 0, n = array->Size(); i < n; ++i) {
                marked |= marker.Mark(*static_cast<const Slot*>(array->RefAt(i)));
            }
        } else {
            marked |= marker.Mark(global.value);
        }
    }
    return marked;
}

}  // namespace

std::int32_t CollectGarbage(CVirtualMachine* vm) {
    CBlockPool& pool = vm->Pool();
    Marker marker(pool);

    for (CScript* script : vm->LiveScripts()) {
        if (!script->gcDirty) continue;
        // Only a script that marked nothing is cleared; one that reached any block stays dirty and
        // is scanned again next time.
        if (!MarkGlobals(marker, script)) script->gcDirty = 0;
    }
    // Starts one slot past the base and includes the top slot itself.
    for (const Slot* slot = vm->StackBase() + 1; slot <= vm->StackTop(); ++slot) marker.Mark(*slot);
    marker.Mark(vm->ReturnValue());

    // Sweep in ascending block order: allocated and not marked is garbage.
    const std::vector<std::uint64_t>& allocated = pool.AllocatedBits();
    const std::vector<std::uint64_t>& marks = marker.Marks();
    for (std::size_t word = 0; word < allocated.size(); ++word) {
        // The result is a local copy, so freeing blocks below cannot disturb which bits this loop
        // still has to visit.
        std::uint64_t garbage = allocated[word] & ~marks[word];
        while (garbage) {
            int bit = __builtin_ctzll(garbage);
            // Clears the lowest set bit, the one ctz just found, so each garbage block is visited
            // exactly once.
            garbage &= garbage - 1;
            void* block = pool.BlockAt(static_cast<std::int32_t>(word * 64 + static_cast<std::size_t>(bit)));
            // Frees the text; the block itself goes back to the pool.
            static_cast<CStringObject*>(block)->~CStringObject();
            pool.Free(block);
        }
    }
    return pool.FreeCount();
}

void CollectGarbageIfLow(CVirtualMachine* vm) {
    if (vm->Pool().FreeCount() < 3000) CollectGarbage(vm);
}

}  // namespace ossel
