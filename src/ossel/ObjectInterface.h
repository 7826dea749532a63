#pragma once

// The door between the virtual machine and native objects: the root interface of every object a script can
// hold, and the two kinds of member binding (property, method) through which the machine reads, writes and
// calls native members. The concrete bindings are the templates of InterfaceImpl.h.
//
// Slots. Every value that crosses a binding is one pointer-sized slot (intptr_t): an int in its low 32 bits
// (sign-extended when written), the 32 bits of a float (zero-extended when written), 0 or 1 for a bool, or a
// pointer. An object pointer in a slot is always the object's CObjectInterface* (for every scriptable class
// that base sits at the start of the object, so it is also the address of the object itself).

#include <cstdint>
#include <vector>

namespace ossel {

class CType;
class CVirtualMachine;
class interface_property;
class interface_method;

class CObjectInterface {
public:
    virtual ~CObjectInterface() = default;
    // Member lookups by exact (case-sensitive) script name; null when the object's class chain has none.
    virtual interface_property* FindProperty(const char* /*name*/) { return nullptr; }
    virtual interface_method* FindMethod(const char* /*name*/) { return nullptr; }
    // The object's script type (the type object of its class); null for the bare interface.
    virtual CType* GetType() { return nullptr; }
};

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
