#pragma once

// The class registry (which native classes scripts can use, their member tables, documentation texts and
// script bases) and the class header table `CPPExports` that the compiler checks scripts against.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ossel/ObjectInterface.h"

namespace ossel {

struct ScriptParam;
class CScriptFunction;

// The property bindings one class declares itself (not those of its bases), in registration order.
// Owns the bindings.
class CPropertyTable {
public:
    CPropertyTable() = default;
    ~CPropertyTable();
    CPropertyTable(const CPropertyTable&) = delete;
    CPropertyTable& operator=(const CPropertyTable&) = delete;

    interface_property* Find(const char* name) const;
    // Throws CScriptRuntimeError when the name is already registered; the binding is deleted then, so that
    // a definition function that fails half-way leaks nothing.
    interface_property* Register(interface_property* binding);
    // Deletes every binding (they hold type objects that die with the type table).
    void Clear();

    const std::vector<interface_property*>& Items() const { return items_; }

private:
    std::vector<interface_property*> items_;
};

class CMethodTable {
public:
    CMethodTable() = default;
    ~CMethodTable();
    CMethodTable(const CMethodTable&) = delete;
    CMethodTable& operator=(const CMethodTable&) = delete;

    interface_method* Find(const char* name) const;
    interface_method* Register(interface_method* binding);
    void Clear();

    const std::vector<interface_method*>& Items() const { return items_; }

private:
    std::vector<interface_method*> items_;
};

struct TClassRecord {
    const char* name = nullptr;  // static text
    CPropertyTable* properties = nullptr;
    CMethodTable* methods = nullptr;
    std::string* documentation = nullptr;
};

// The registry. A record's position is its class index; records are removed only all at once, when the
// classes are unregistered with the type table gone (UnregisterScriptClasses).
extern std::vector<TClassRecord> gClassRecords;
// Direct script base per class index, -1 where a class has none. (Kept as a vector indexed by class; walking
// it in index order is the ascending walk of the base map.)
extern std::vector<int> gBaseClassIndex;

int RegisterClassRecord(const TClassRecord& record);
int GetClassCount();
int FindClassIndex(const char* name);
const TClassRecord* FindClassRecord(const char* name);
const TClassRecord* GetClassRecord(int index);  // null outside the registry
void SetBaseClassIndex(int classIndex, int baseIndex);
int GetBaseClassIndex(int classIndex);
// Own table first, then the direct base's, and so on up the chain (nearest base first).
interface_property* FindPropertyInClass(int classIndex, const char* name);
interface_method* FindMethodInClass(int classIndex, const char* name);

// Compile-time description of one class: member names and script types.
class CClassHeader {
public:
    CClassHeader();
    ~CClassHeader();
    CClassHeader(const CClassHeader&) = delete;
    CClassHeader& operator=(const CClassHeader&) = delete;

    // Adds nothing when the name is present.
    void AddProperty(CType* type, const std::string& name);
    // Returns the new entry for the caller to fill in its parameters; null (and nothing added) when the name
    // is present.
    CScriptFunction* AddMethod(CType* returnType, const std::string& name);
    // Adds a copy of a whole function record; false (nothing added) when the name is present.
    bool AddMethod(const CScriptFunction& function);

    const ScriptParam* FindProperty(const std::string& name) const;
    const CScriptFunction* FindMethod(const std::string& name) const;

    int PropertyCount() const { return static_cast<int>(properties_.size()); }
    int MethodCount() const { return static_cast<int>(methods_.size()); }
    const ScriptParam& PropertyAt(int index) const { return *properties_[index]; }
    const CScriptFunction& MethodAt(int index) const { return *methods_[index]; }

private:
    std::vector<std::unique_ptr<ScriptParam>> properties_;
    std::vector<std::unique_ptr<CScriptFunction>> methods_;
    // Name -> entry: the declarations of a large base script are looked up once per name compiled.
    std::unordered_map<std::string, const ScriptParam*> propertyIndex_;
    std::unordered_map<std::string, const CScriptFunction*> methodIndex_;
};

// Result of a member lookup in the header table: the class index where the member was found and its entry.
template <class Entry>
struct TMemberHit {
    int classIndex = -1;
    const Entry* entry = nullptr;
};

class CPPExports {
public:
    CPPExports() = default;
    ~CPPExports();
    CPPExports(const CPPExports&) = delete;
    CPPExports& operator=(const CPPExports&) = delete;

    void AddClass(const std::string& name, CClassHeader* header);  // takes ownership of the header
    void AddDerivation(int classIndex, int ancestorIndex);

    int ClassCount() const { return static_cast<int>(classes_.size()); }
    int IndexOf(const std::string& name) const;
    CClassHeader* FindHeader(const std::string& name) const;
    CClassHeader* HeaderAt(int index) const;
    const std::string& ClassNameByIndex(int index) const;  // throws CScriptInternalError outside the list

    bool Inherits(const std::string& className, const std::string& ancestorName);  // throws for unknown names
    bool IsDerived(int classIndex, int ancestorIndex);
    // The ancestors of a class in ascending class index.
    std::vector<int> Ancestors(const std::string& className) const;  // throws for an unknown name
    std::vector<int> AncestorsOf(int classIndex) const;

    // Own header first, then the ancestors from the nearest upwards.
    TMemberHit<ScriptParam> FindProperty(int classIndex, const std::string& name) const;
    TMemberHit<ScriptParam> FindProperty(const std::string& className, const std::string& name) const;
    TMemberHit<CScriptFunction> FindMethod(int classIndex, const std::string& name) const;
    TMemberHit<CScriptFunction> FindMethod(const std::string& className, const std::string& name) const;
    const ScriptParam* FindOwnProperty(int classIndex, const std::string& name) const;
    const ScriptParam* FindOwnProperty(const std::string& className, const std::string& name) const;
    const CScriptFunction* FindOwnMethod(int classIndex, const std::string& name) const;
    const CScriptFunction* FindOwnMethod(const std::string& className, const std::string& name) const;

    // Frees every header and empties both lists.
    void Clear();

private:
    std::vector<int> AncestorsNearestFirst(int classIndex) const;
    void EnsureSorted() const;

    std::vector<std::pair<std::string, CClassHeader*>> classes_;
    // Sorted lazily by the first query; the build adds the pairs in ascending order already.
    mutable std::vector<std::pair<int, int>> derivations_;
    mutable bool sorted_ = false;
};

// Square bit matrix, row by row in 32-bit words; the work object of the ancestor closure.
class CBitMatrix {
public:
    void Resize(int n);
    void ClearAll();
    bool Test(int row, int column) const;
    void Set(int row, int column);
    void Reset(int row, int column);
    int Size() const { return size_; }
    // Afterwards bit a of row c is set exactly when a is reachable from c through set bits.
    void TransitiveClosure();

private:
    int size_ = 0;
    int wordsPerRow_ = 0;
    std::vector<std::uint32_t> words_;
};

// Builds the header table from the registry; called once, after every class is registered.
CPPExports* BuildClassHeaderTable();
void DestroyClassHeaderTable(CPPExports* table);

// The table made at start-up, handed to every compiler instance; null before it is built.
extern CPPExports* gClassHeaderTable;

}  // namespace ossel
