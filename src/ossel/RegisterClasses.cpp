#include "ossel/RegisterClasses.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "ossel/Exceptions.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/ScriptMath.h"
#include "ossel/ScriptVector.h"
#include "ossel/ScriptableClass.h"
#include "ossel/StringObject.h"
#include "ossel/ValueArrays.h"

namespace ossel {

namespace {

template <class X>
TScriptClassRow MakeRow(const char* name, const char* baseName) {
    using S = CClassStatics<X>;
    return {name, baseName, &S::classIndex, &S::type, &S::properties, &S::methods, &S::documentation};
}

const std::array<TScriptClassRow, kScriptClassCount>& Rows() {
#define OSSEL_SCRIPT_CLASS_ROW(Class, Base) MakeRow<::Class>(#Class, Base),
    static const std::array<TScriptClassRow, kScriptClassCount> rows = {
        {OSSEL_SCRIPT_CLASS_LIST(OSSEL_SCRIPT_CLASS_ROW)}};
#undef OSSEL_SCRIPT_CLASS_ROW
    return rows;
}

int RowIndex(const char* name) {
    if (!name) return -1;
    const auto& rows = Rows();
    for (int i = 0; i < kScriptClassCount; ++i)
        if (std::strcmp(rows[static_cast<std::size_t>(i)].name, name) == 0) return i;
    return -1;
}

struct TProvision {
    DefineFunction define = nullptr;
    TypeFactory factory = nullptr;
};

template <class X>
void BuiltIn(std::array<TProvision, kScriptClassCount>& provisions, const char* name, DefineFunction define) {
    provisions[static_cast<std::size_t>(RowIndex(name))] = {define, &CreateTypeObject<X>};
}

// The classes this library defines itself. CScriptableClassWithScript gets its members from the game world,
// which provides its definition function. The two actor lists are left to the game subsystems entirely:
// their members (and even their type objects' casts) need the item classes complete.
std::array<TProvision, kScriptClassCount>& Provisions() {
    static std::array<TProvision, kScriptClassCount> provisions = [] {
        std::array<TProvision, kScriptClassCount> p{};
        BuiltIn<CScriptableClass>(p, "CScriptableClass", &CScriptableClass::DefineScriptInterface);
        BuiltIn<CScriptableClassWithScript>(p, "CScriptableClassWithScript", nullptr);
        BuiltIn<CScriptMath>(p, "CScriptMath", &CScriptMath::DefineScriptInterface);
        BuiltIn<CVector>(p, "CVector", &CVector::DefineScriptInterface);
        BuiltIn<CUniqueStringArray>(p, "CUniqueStringArray", &CUniqueStringArray::DefineScriptInterface);
        BuiltIn<CStringArray>(p, "CStringArray", &CStringArray::DefineScriptInterface);
        BuiltIn<CIntArray>(p, "CIntArray", &CIntArray::DefineScriptInterface);
        BuiltIn<CFloatArray>(p, "CFloatArray", &CFloatArray::DefineScriptInterface);
        return p;
    }();
    return provisions;
}

bool gStarted = false;

// Class index by type object, for the registry-checked casts.
std::unordered_map<const CType*, int>& TypeIndexes() {
    static std::unordered_map<const CType*, int> indexes;
    return indexes;
}

// The type object of a class whose native definition this library cannot see. Its cast asks the registry
// instead of the compiler: an object belongs to the class when the class is its own class or one of its
// script ancestors, which for every listed class is the chain of its native bases. Every listed class has
// its CObjectInterface base at the start of the object, so the object's address is also the class's.
class CListedClassType : public CTypeObject {
public:
    CListedClassType(const std::string& name, int classIndex) : CTypeObject(name), classIndex_(classIndex) {}

    CObjectInterface* CastObject(CObjectInterface* object) override {
        if (!object) return nullptr;
        const auto& indexes = TypeIndexes();
        auto it = indexes.find(object->GetType());
        if (it == indexes.end()) return nullptr;
        // Bounded by the class count: a malformed base map cannot loop forever.
        int index = it->second;
        for (int steps = GetClassCount(); index >= 0 && steps >= 0; --steps) {
            if (index == classIndex_) return object;
            index = GetBaseClassIndex(index);
        }
        return nullptr;
    }

private:
    int classIndex_;
};

CType* CreateListedClassType(const char* name, int classIndex) {
    if (CType* existing = FindType(name)) return existing;
    return RegisterType(new CListedClassType(name, classIndex));
}

// What a class without a provided definition gets: no members, its (empty) documentation written.
void DefineWithoutMembers(const TScriptClassRow& row) {
    CInterfaceDefinitionBase definition;
    definition.WriteDocXml(*row.documentation);
}

}  // namespace

const TScriptClassRow* GetScriptClassRows() { return Rows().data(); }

const TScriptClassRow* FindScriptClassRow(const char* name) {
    int i = RowIndex(name);
    return i < 0 ? nullptr : &Rows()[static_cast<std::size_t>(i)];
}

void SetScriptClassProvider(const char* name, const int* classIndexOfStatics, DefineFunction define,
                            TypeFactory factory) {
    const std::string shown = name ? name : "";
    int i = RowIndex(name);
    if (i < 0) throw CScriptInternalError("Script class \"" + shown + "\" is not in the registration list.");
    if (Rows()[static_cast<std::size_t>(i)].classIndex != classIndexOfStatics)
        throw CScriptInternalError("Script class \"" + shown + "\" provided with the native class of another name.");
    if (gStarted)
        throw CScriptInternalError("Script class \"" + shown + "\" provided after the classes were registered.");
    TProvision& provision = Provisions()[static_cast<std::size_t>(i)];
    provision.define = define;
    if (factory) provision.factory = factory;
}

bool ScriptClassesRegistered() { return gStarted; }

void RegisterScriptClasses() {
    if (gStarted) return;
    if (!CTypes::String || GetClassCount() != 1)
        throw CScriptInternalError(
            "RegisterScriptClasses needs the basic types made first, with the string class as the only class.");
    gStarted = true;

    const auto& rows = Rows();
    const auto& provisions = Provisions();
    auto& typeIndexes = TypeIndexes();
    typeIndexes[CTypes::String] = 0;

    // Pass 1: every record and type object exists before any definition runs.
    std::vector<DefineFunction> definitions;
    definitions.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TScriptClassRow& row = rows[i];
        const TProvision& provision = provisions[i];
        *row.classIndex = GetClassCount();
        TClassRecord record;
        record.name = row.name;
        record.properties = row.properties;
        record.methods = row.methods;
        record.documentation = row.documentation;
        RegisterClassRecord(record);
        *row.type = provision.factory ? provision.factory(row.name) : CreateListedClassType(row.name, *row.classIndex);
        typeIndexes[*row.type] = *row.classIndex;
        definitions.push_back(provision.define);
    }

    // The base links come from the list, so ancestry is whole even for classes nobody provides; a definition
    // function that records its base again records the same link.
    for (const TScriptClassRow& row : rows) {
        if (row.baseName)
            SetBaseClassIndex(*row.classIndex, *Rows()[static_cast<std::size_t>(RowIndex(row.baseName))].classIndex);
    }

    // Pass 2, in list order.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (definitions[i])
            definitions[i]();
        else
            DefineWithoutMembers(rows[i]);
    }

    for (const TScriptClassRow& row : rows) {
        const int expected = row.baseName ? FindClassIndex(row.baseName) : -1;
        const int recorded = GetBaseClassIndex(*row.classIndex);
        if (recorded != expected) {
            const TClassRecord* base = GetClassRecord(recorded);
            throw CScriptInternalError(std::string("Script class \"") + row.name + "\" records the base \"" +
                                       (base ? base->name : "") + "\" instead of \"" +
                                       (row.baseName ? row.baseName : "") + "\".");
        }
    }
}

void UnregisterScriptClasses() {
    // The string class registered with the basic types is part of the same registry.
    using String = CClassStatics<CStringObject>;
    String::properties.Clear();
    String::methods.Clear();
    String::documentation.clear();
    String::classIndex = -1;
    String::type = nullptr;
    for (const TScriptClassRow& row : Rows()) {
        row.properties->Clear();
        row.methods->Clear();
        row.documentation->clear();
        *row.classIndex = -1;
        *row.type = nullptr;
    }
    gClassRecords.clear();
    gBaseClassIndex.clear();
    TypeIndexes().clear();
    gStarted = false;
}

}  // namespace ossel
