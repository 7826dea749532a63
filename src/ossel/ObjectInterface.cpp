#include "ossel/ObjectInterface.h"

#include <sys/mman.h>

#include <memory>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "ossel/DocWriter.h"
#include "ossel/Exceptions.h"

namespace ossel {

namespace handles {

namespace {

constexpr std::size_t kTableBytes = std::size_t{kMaxEntries} * sizeof(Entry);
// Entries become writable a chunk at a time as they are first given out, so memory is committed only for
// the entries in use; the rest of the range stays read-only zeroes.
constexpr std::uint32_t kChunkEntries = 4096;

// The range comes from the system, not the heap: the leak checker does not take the objects it names for
// reachable. Reserved read-only, it costs address space and no memory until a chunk is made writable.
// Runs before every ordinary static initialiser, so no slot can be resolved before the table exists.
[[gnu::constructor(101)]] void ReserveTable() {
    void* memory = mmap(nullptr, kTableBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) {
        std::fputs("Cannot reserve the table of script object handles.\n", stderr);
        std::abort();
    }
    gEntries = static_cast<Entry*>(memory);
}

}  // namespace

Entry* gEntries = nullptr;

namespace {

constexpr std::uint32_t kNoFree = 0xFFFFFFFFu;
// Generations 0 and 0xFFFFFFFF are never given out: they are the upper halves of sign-extended ints.
constexpr std::uint32_t kFirstGeneration = 1;
constexpr std::uint32_t kLastGeneration = 0xFFFFFFFEu;

// Objects are made and destroyed on the main thread in play, but a loading thread may build and drop
// objects too; only the table's bookkeeping is shared, so one lock around it is enough.
std::mutex gLock;
std::uint32_t gFreeHead = kNoFree;
std::uint32_t gLive = 0;
std::uint32_t gEntryCount = 0;  // entries ever made
std::uint32_t gRetiredForGood = 0;

// Makes the chunk that starts at `index` writable. A lookup may read it meanwhile: it reads zeroes before
// and after.
void MakeChunk(std::uint32_t index) {
    if (mprotect(gEntries + index, sizeof(Entry) * kChunkEntries, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
}

Entry& At(std::uint32_t index) { return gEntries[index]; }

ObjectSlot MakeSlot(std::uint32_t index, std::uint32_t generation) {
    return static_cast<ObjectSlot>((static_cast<std::uint64_t>(generation) << 32) |
                                   (static_cast<std::uint64_t>(index) << 1) | 1u);
}

}  // namespace

ObjectSlot Assign(CObjectInterface* object) {
    std::lock_guard<std::mutex> lock(gLock);
    std::uint32_t index;
    if (gFreeHead != kNoFree) {
        index = gFreeHead;
        gFreeHead = At(index).nextFree;
    } else {
        index = gEntryCount;
        if (index == kMaxEntries) {
            throw CScriptRuntimeError("Too many objects named by scripts at once (" + std::to_string(kMaxEntries) +
                                      ").");
        }
        if (index % kChunkEntries == 0) MakeChunk(index);
        At(index).generation = kFirstGeneration;
        gEntryCount = index + 1;
    }
    Entry& entry = At(index);
    entry.object = object;
    ++gLive;
    object->slot_ = MakeSlot(index, entry.generation);
    return object->slot_;
}

void Retire(ObjectSlot handle) {
    const auto bits = static_cast<std::uint64_t>(handle);
    const auto index = static_cast<std::uint32_t>(bits) >> 1;
    std::lock_guard<std::mutex> lock(gLock);
    Entry& entry = At(index);
    entry.object = nullptr;
    --gLive;
    // The next object in this entry gets another generation, so the retired handle resolves to null for
    // good. An entry that has used up its generations is never given out again: coming round to the first
    // would let a handle kept from four billion objects ago name whatever holds the entry then (a pooled
    // text reused at once takes the same entry every time). Generation 0 reads as an entry never given out.
    if (entry.generation >= kLastGeneration) {
        entry.generation = 0;
        ++gRetiredForGood;
        return;
    }
    ++entry.generation;
    entry.nextFree = gFreeHead;
    gFreeHead = index;
}

void ThrowUnnamedObject() { throw CScriptRuntimeError("A native object reached a script slot without its handle."); }

std::uint32_t LiveCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return gLive;
}

std::uint32_t RetiredForGoodCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return gRetiredForGood;
}

bool SetNextFreeGenerationForTests(std::uint32_t generation) {
    std::lock_guard<std::mutex> lock(gLock);
    if (gFreeHead == kNoFree || generation < kFirstGeneration || generation > kLastGeneration) return false;
    At(gFreeHead).generation = generation;
    return true;
}

}  // namespace handles

void interface_method_known_params::CheckArgCount(int count) const {
    if (count == static_cast<int>(paramTypes_.size())) return;
    throw CScriptRuntimeError("Passing " + std::to_string(count) + " arguments to \"" + GetName() + "\", should be " +
                              std::to_string(paramTypes_.size()) + ".");
}

void interface_method_known_params::CheckArgTypes(CType* const* types) const {
    for (std::size_t i = 0; i < paramTypes_.size(); ++i) {
        if (types[i] == paramTypes_[i]) continue;
        throw CScriptRuntimeError("Method \"" + std::string(GetName()) + "\" awaits arg. " + std::to_string(i + 1) +
                                  " of type '" + DocTypeName(paramTypes_[i]) + "', whereas you provided '" +
                                  DocTypeName(types[i]) + "'.");
    }
}

}  // namespace ossel
