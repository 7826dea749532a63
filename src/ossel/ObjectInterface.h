#pragma once

// The door between the virtual machine and native objects: the root interface of every object a script can
// hold, and the two kinds of member binding (property, method) through which the machine reads, writes and
// calls native members. The concrete bindings are the templates of InterfaceImpl.h.
//
// Slots. Every value that crosses a binding is one pointer-sized slot (intptr_t): an int in its low 32 bits
// (sign-extended when written), the 32 bits of a float (zero-extended when written), 0 or 1 for a bool, or an
// object.
//
// Objects in slots. Scripts are untrusted, and the engine frees objects whenever the game says so (a sunk
// ship, a removed menu, a spent shell) while a global, an array element, a running call's local or a timer's
// argument may still name them. So a slot never holds the address of a native object: it holds a handle, an
// index into one process-wide table with the entry's generation beside it (bit 0 set, index in bits 1-24,
// generation in bits 32-63). The object's destructor retires its entry and bumps the generation, so every
// slot that named it, wherever it lies, converts to null from then on, and an address the allocator hands
// to a new object is never reached through an old slot. An entry whose generations run out is never given
// out again, so a generation never comes round to name a newer object. Pool strings are the exception: the collector
// keeps them alive while any slot can reach them, so their slots are their plain (even) addresses.
//
// Every conversion goes through ObjectToSlot and SlotToObject below; a live object's slot never changes
// (its handle is made when it first enters a slot and kept until it dies), so comparisons of object slots
// in scripts mean what they meant. An int can never pass for a handle: sign-extended, its upper half is
// 0 or all ones, two generations the table never gives out.

#include <cstdint>
#include <vector>

namespace ossel {

class CType;
class CVirtualMachine;
class interface_property;
class interface_method;
class CObjectInterface;

using ObjectSlot = std::intptr_t;

namespace handles {

inline constexpr std::uint32_t kMaxEntries = 1u << 24;  // objects named by scripts at once

struct Entry {
    CObjectInterface* object;  // null while the entry is free
    std::uint32_t generation;  // of the object the entry names now (or named last)
    std::uint32_t nextFree;    // free-list link while free
};
static_assert(sizeof(Entry) == 16, "Resolve scales the handle's index bits straight to the entry's offset");

// All kMaxEntries entries, reserved in one range before any other initialisation runs and never moved or
// freed, so a lookup needs neither a lock nor a bounds check: any index reads a real entry. The part not
// yet given out reads as free entries at generation 0, which no handle carries.
extern Entry* gEntries;

// A new handle for the object (the conversion's slow path); throws CScriptRuntimeError when the table is
// full.
ObjectSlot Assign(CObjectInterface* object);
// Makes the handle's entry free, so that no slot resolves through it again.
void Retire(ObjectSlot handle);
[[noreturn]] void ThrowUnnamedObject();
// Live handles, for tests and the benchmark's figures.
std::uint32_t LiveCount();
// Entries whose generations ran out, never given out again.
std::uint32_t RetiredForGoodCount();
// Gives the entry that the next new handle takes from the free list that generation (1 to 0xFFFFFFFE), so a
// test reaches the end of an entry's generations without four billion objects; false when no entry is free.
bool SetNextFreeGenerationForTests(std::uint32_t generation);

// The object of a handle, or null. An odd slot that is no handle (an int of a wrong conversion) reads an
// entry whose generation it cannot match, or a free entry: null either way.
inline CObjectInterface* Resolve(ObjectSlot slot) {
    const auto bits = static_cast<std::uint64_t>(slot);
    // Bits 1-24 are the index; kept in place they are the index times two, so the entry's byte offset is
    // one scaled address (a shift and a mask fewer on every member access).
    const std::uint32_t twiceIndex = static_cast<std::uint32_t>(bits) & ((kMaxEntries - 1) << 1);
    const Entry& entry =
        *reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(gEntries) + twiceIndex * (sizeof(Entry) / 2));
    return entry.generation == static_cast<std::uint32_t>(bits >> 32) ? entry.object : nullptr;
}

// True when the slot is a handle: bit 0 set and a generation the table gives out. Ints (upper half 0 or all
// ones), floats (upper half 0), bools and addresses (even) never are.
inline bool IsHandle(ObjectSlot slot) {
    const auto bits = static_cast<std::uint64_t>(slot);
    return (bits & 1u) != 0 && static_cast<std::uint32_t>((bits >> 32) + 1) > 1;
}

// True for a slot that reads as NULL: 0, or the handle of an object that is gone.
inline bool IsNullSlot(ObjectSlot slot) { return slot == 0 || (IsHandle(slot) && !Resolve(slot)); }

// Slot equality as scripts see it: the same bits, or two values that both read as NULL (a gone object
// equals NULL). For ints, floats and bools it is plain equality.
inline bool SlotsEqual(ObjectSlot x, ObjectSlot y) {
    if (x == y) return true;
    if (((x | y) & 1) == 0) return false;  // neither can be a handle
    return IsNullSlot(x) && IsNullSlot(y);
}

}  // namespace handles

class CObjectInterface {
public:
    CObjectInterface() = default;
    // A copy is another object: it gets a handle of its own when it first enters a slot.
    CObjectInterface(const CObjectInterface&) {}
    CObjectInterface& operator=(const CObjectInterface&) { return *this; }
    virtual ~CObjectInterface() {
        if (slot_ & 1) handles::Retire(slot_);
    }
    // Member lookups by exact (case-sensitive) script name; null when the object's class chain has none.
    virtual interface_property* FindProperty(const char* /*name*/) { return nullptr; }
    virtual interface_method* FindMethod(const char* /*name*/) { return nullptr; }
    // The object's script type (the type object of its class); null for the bare interface.
    virtual CType* GetType() { return nullptr; }

    friend ObjectSlot ObjectToSlot(const CObjectInterface* object);
    // The slot naming this object when it has entered one; 0 when no slot can name it (nothing is made).
    ObjectSlot ExistingSlot() const { return slot_; }
    // For an object that ends without being freed (a pool keeps it for reuse): every slot that named it reads
    // null from now on, as after a destructor, and the object gets a new handle when it next enters a slot.
    void RetireHandle() {
        if (slot_ & 1) handles::Retire(slot_);
        slot_ = 0;
    }

protected:
    // Objects the collector keeps alive while slots reach them (pool strings) are named by their address.
    void NameBySelf() { slot_ = reinterpret_cast<ObjectSlot>(this); }

private:
    friend ObjectSlot handles::Assign(CObjectInterface* object);
    ObjectSlot slot_ = 0;
};

// The slot that names an object (0 for null); makes the handle when the object first enters a slot.
inline ObjectSlot ObjectToSlot(const CObjectInterface* object) {
    if (!object) return 0;
    if (object->slot_) return object->slot_;
    return handles::Assign(const_cast<CObjectInterface*>(object));
}

// The object a slot names: null for 0, for a handle whose object is gone, and for a handle that never was.
inline CObjectInterface* SlotToObject(ObjectSlot slot) {
    // Handles are the common case on the member-access paths, so they fall through; strings take the branch.
    if (__builtin_expect(slot & 1, 1)) return handles::Resolve(slot);
    auto* object = reinterpret_cast<CObjectInterface*>(slot);
#ifndef NDEBUG
    // Only self-named objects travel as addresses; anything else got into a slot past ObjectToSlot.
    if (object && object->ExistingSlot() != slot) handles::ThrowUnnamedObject();
#endif
    return object;
}

// Reads and writes one field of a native object. Owned by its class's property table.
class interface_property {
public:
    interface_property(const char* name, CType* type) : name_(name), type_(type) {}
    virtual ~interface_property() = default;
    interface_property(const interface_property&) = delete;
    interface_property& operator=(const interface_property&) = delete;

    virtual intptr_t Get(CVirtualMachine* vm, CObjectInterface* object) const = 0;
    virtual void Set(CObjectInterface* object, intptr_t value) const = 0;

    const char* GetName() const { return name_; }
    CType* GetType() const { return type_; }

private:
    const char* name_;  // static text, not owned
    CType* type_;
};

// Calls one member function of a native object. Owned by its class's method table.
class interface_method {
public:
    interface_method(const char* name, CType* returnType) : name_(name), returnType_(returnType) {}
    virtual ~interface_method() = default;
    interface_method(const interface_method&) = delete;
    interface_method& operator=(const interface_method&) = delete;

    // Checks of a call by name; the base accepts anything. CheckArgTypes reads as many types as the method
    // declares parameters, so callers check the count first.
    virtual void CheckArgCount(int /*count*/) const {}
    virtual void CheckArgTypes(CType* const* /*types*/) const {}
    // The declared parameter types, or null for a method with a variable argument list.
    virtual const std::vector<CType*>* GetParamTypes() const { return nullptr; }
    // `args` points at the lowest of `count` consecutive slots, first argument first; `types` points at their
    // script types, or is null for a call the linker resolved. The result slot is written unless the method
    // returns void.
    virtual void Call(CVirtualMachine* vm, CObjectInterface* object, intptr_t* result, int count, const intptr_t* args,
                      CType* const* types) const = 0;

    const char* GetName() const { return name_; }
    CType* GetReturnType() const { return returnType_; }

private:
    const char* name_;  // static text, not owned
    CType* returnType_;
};

// A method with a fixed, declared parameter list: count and types of a call by name must match exactly.
class interface_method_known_params : public interface_method {
public:
    using interface_method::interface_method;

    void CheckArgCount(int count) const override;
    void CheckArgTypes(CType* const* types) const override;
    const std::vector<CType*>* GetParamTypes() const override { return &paramTypes_; }

protected:
    std::vector<CType*> paramTypes_;  // filled by the concrete binding's constructor, in parameter order
};

}  // namespace ossel
