#pragma once

// What a class's definition function fills: each binding is registered in the class's tables as it is added,
// and its documentation (text, section, parameter texts) is kept until WriteDocXml writes it.
//
//   void CTest::DefineScriptInterface() {
//       ossel::CInterfaceDefinition<CTest> def;
//       def.Property("value", &CTest::value, "The value.");
//       def.Method("Add", &CTest::Add, "Adds two numbers.");
//       def.AddParamDoc("a", "First addend.");
//       def.WriteDocXml(ossel::CClassStatics<CTest>::documentation);
//       ossel::SetBaseClassIndex(ossel::ClassIndexOf<CTest>(), ossel::ClassIndexOf<CScriptableClass>());
//   }

#include <string>
#include <utility>
#include <vector>

#include "ossel/CPPExports.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/ObjectInterface.h"
#include "ossel/TypeObject.h"

namespace ossel {

// The default section. Sections are told apart by the identity of their text, so every member that gets the
// default shares this one object.
extern const char kDefaultSection[];

class CInterfaceDefinitionBase {
public:
    struct TPropertyEntry {
        interface_property* binding;
        const char* text;
        const char* section;
    };
    struct TMethodEntry {
        interface_method* binding;
        const char* text;
        std::string returnText;
        std::vector<std::pair<const char*, const char*>> params;  // {name, text}
        const char* section;
    };

    CInterfaceDefinitionBase() = default;
    explicit CInterfaceDefinitionBase(const char* section) : section_(section) {}
    CInterfaceDefinitionBase(const CInterfaceDefinitionBase&) = delete;
    CInterfaceDefinitionBase& operator=(const CInterfaceDefinitionBase&) = delete;

    // The section given to the members added from now on.
    void SetSection(const char* section) { section_ = section; }
    const char* GetSection() const { return section_; }
    void SetClassInfo(const std::string& text) { classInfo_ = text; }

    // Documents a parameter of the method added last; nothing when the last member was a property or the
    // method takes a variable argument list.
    void AddParamDoc(const char* name, const char* text);
    // The return text of the method added last.
    void AddReturnDoc(const char* text);

    // Appends the members' XML to the class's documentation text.
    void WriteDocXml(std::string& documentation) const;

    const std::vector<TPropertyEntry>& Properties() const { return properties_; }
    const std::vector<TMethodEntry>& Methods() const { return methods_; }

protected:
    void AppendProperty(interface_property* binding, const char* text);
    void AppendMethod(interface_method* binding, const char* text);

private:
    std::string classInfo_;
    std::vector<TPropertyEntry> properties_;
    std::vector<TMethodEntry> methods_;
    int lastMethod_ = -1;
    const char* section_ = nullptr;
};

template <class X>
class CInterfaceDefinition : public CInterfaceDefinitionBase {
public:
    using CInterfaceDefinitionBase::CInterfaceDefinitionBase;

    // Registers the binding in X's table (throws on a duplicate name, the binding is deleted then) and keeps
    // its documentation.
    interface_property* AddProperty(interface_property* binding, const char* text) {
        CClassStatics<X>::properties.Register(binding);
        AppendProperty(binding, text);
        return binding;
    }
    interface_method* AddMethod(interface_method* binding, const char* text) {
        CClassStatics<X>::methods.Register(binding);
        AppendMethod(binding, text);
        return binding;
    }

    // The binding of a member of X (declared by X or inherited), of a function taking X* first, or of a
    // data member, with its type and arity taken from the pointer: no site restates either.
    //   def.Method("Add", &X::Add, "Adds two numbers.");
    //   def.Method("Length", &StringLength, "Length of the string.");   // int StringLength(X*)
    //   def.Property("value", &X::value, "The value.");
    template <class Member>
    interface_method* Method(const char* name, Member method, const char* text) {
        return AddMethod(new_method<X>(name, method), text);
    }
    // A method called without an object: R f(A...).
    template <class Function>
    interface_method* StaticMethod(const char* name, Function function, const char* text) {
        return AddMethod(new_static_method<X>(name, function), text);
    }
    // A method that takes any number of arguments: R (B::*)(int count, const intptr_t* args, CType* const* types).
    template <class Member>
    interface_method* VarMethod(const char* name, Member method, const char* text) {
        return AddMethod(new_varmethod<X>(name, method), text);
    }
    template <class Field>
    interface_property* Property(const char* name, Field field, const char* text) {
        return AddProperty(new_property<X>(name, field), text);
    }
};

}  // namespace ossel
