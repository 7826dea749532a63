/*
 * Keeps two linked registries of native classes. The first is gClassRecords, with base links in
 * gBaseClassIndex: it holds the property and method bindings, and runtime lookups walk the base
 * links to search them. The second is a CPPExports table of class headers holding the
 * script-visible signatures. BuildClassHeaderTable copies one header from each record, in record
 * order, so a header index equals its record index. It also turns the base links into every
 * (class, ancestor) pair, which it stores for sorted binary searches. Records and base links must
 * all be registered before the table is built, because later registrations do not reach an
 * existing table.
 */
#include "ossel/CPPExports.h"

#include <algorithm>
#include <cstring>

#include "ossel/Exceptions.h"
#include "ossel/Script.h"
#include "ossel/Types.h"

namespace ossel {

// These two vectors grow together in RegisterClassRecord, so index i names the same class in both.
std::vector<TClassRecord> gClassRecords;
std::vector<int> gBaseClassIndex;
CPPExports* gClassHeaderTable = nullptr;

// ---- member tables ----------------------------------------------------------------------------------------

CPropertyTable::~CPropertyTable() { Clear(); }

// The table owns each binding it holds, so Clear and the destructor delete every one of them.
void CPropertyTable::Clear() {
    for (interface_property* binding : items_) delete binding;
    items_.clear();
}

// Linear search by strcmp that returns the first binding with the name, or null.
interface_property* CPropertyTable::Find(const char* name) const {
    for (interface_property* binding : items_)
        if (std::strcmp(binding->GetName(), name) == 0) return binding;
    return nullptr;
}

// Takes ownership of the binding. On a duplicate name the binding is deleted before the throw, so
// the caller must not use the pointer afterwards. The message is built before the delete because
// GetName may point into the binding.
interface_property* CPropertyTable::Register(interface_property* binding) {
    if (Find(binding->GetName())) {
        std::string message = std::string("Cannot register property \"") + binding->GetName() + "\" more than once.";
        delete binding;
        throw CScriptRuntimeError(message);
    }
    items_.push_back(binding);
    return binding;
}

CMethodTable::~CMethodTable() { Clear(); }

void CMethodTable::Clear() {
    for (interface_method* binding : items_) delete binding;
    items_.clear();
}

interface_method* CMethodTable::Find(const char* name) const {
    for (interface_method* binding : items_)
        if (std::strcmp(binding->GetName(), name) == 0) return binding;
    return nullptr;
}

// Same ownership and duplicate rules as the property table's Register.
interface_method* CMethodTable::Register(interface_method* binding) {
    if (Find(binding->GetName())) {
        std::string message = std::string("Cannot register method \"") + binding->GetName() + "\" more than once.";
        delete binding;
        throw CScriptRuntimeError(message);
    }
    items_.push_back(binding);
    return binding;
}

// ---- registry ---------------------------------------------------------------------------------------------

int RegisterClassRecord(const TClassRecord& record) {
    // A new record starts with no base (-1) until SetBaseClassIndex links it. The returned index
    // is its position in both vectors.
    gClassRecords.push_back(record);
    gBaseClassIndex.push_back(-1);
    return static_cast<int>(gClassRecords.size()) - 1;
}

int GetClassCount() { return static_cast<int>(gClassRecords.size()); }

// The first record with the name wins, and -1 means none. GetClassRecord turns -1 into null, so
// FindClassRecord of an unknown name is null.
int FindClassIndex(const char* name) {
    for (std::size_t i = 0; i < gClassRecords.size(); ++i)
        if (std::strcmp(gClassRecords[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

const TClassRecord* FindClassRecord(const char* name) { return GetClassRecord(FindClassIndex(name)); }

const TClassRecord* GetClassRecord(int index) {
    if (index < 0 || index >= GetClassCount()) return nullptr;
    return &gClassRecords[static_cast<std::size_t>(index)];
}

// An out-of-range index on either side is silently ignored, so a class's link can never be set
// back to -1 here.
void SetBaseClassIndex(int classIndex, int baseIndex) {
    if (classIndex == -1 || baseIndex == -1) return;
    if (classIndex < 0 || classIndex >= GetClassCount() || baseIndex < 0 || baseIndex >= GetClassCount()) return;
    gBaseClassIndex[static_cast<std::size_t>(classIndex)] = baseIndex;
}

int GetBaseClassIndex(int classIndex) {
    if (classIndex < 0 || classIndex >= static_cast<int>(gBaseClassIndex.size())) return -1;
    return gBaseClassIndex[static_cast<std::size_t>(classIndex)];
}

// The walk is bounded by the class count, so a cycle in the base links (a class recorded as its own
// ancestor) ends the search instead of hanging it.
interface_property* FindPropertyInClass(int classIndex, const char* name) {
    // Searches the class's own table, then its base, and so on. For example, with class 2 based on
    // 0, it checks 2, then 0, and GetBaseClassIndex(0) = -1 ends the walk.
    for (int steps = 0; classIndex >= 0 && classIndex < GetClassCount() && steps < GetClassCount(); ++steps) {
        const TClassRecord& record = gClassRecords[static_cast<std::size_t>(classIndex)];
        if (record.properties)
            if (interface_property* binding = record.properties->Find(name)) return binding;
        classIndex = GetBaseClassIndex(classIndex);
    }
    return nullptr;
}

interface_method* FindMethodInClass(int classIndex, const char* name) {
    for (int steps = 0; classIndex >= 0 && classIndex < GetClassCount() && steps < GetClassCount(); ++steps) {
        const TClassRecord& record = gClassRecords[static_cast<std::size_t>(classIndex)];
        if (record.methods)
            if (interface_method* binding = record.methods->Find(name)) return binding;
        classIndex = GetBaseClassIndex(classIndex);
    }
    return nullptr;
}

// ---- class headers ----------------------------------------------------------------------------------------

CClassHeader::CClassHeader() = default;
CClassHeader::~CClassHeader() = default;

// A duplicate name is ignored and the first entry is kept. The map holds raw pointers to the heap
// objects owned by properties_, and those stay valid when the vector grows.
void CClassHeader::AddProperty(CType* type, const std::string& name) {
    if (FindProperty(name)) return;
    auto entry = std::make_unique<ScriptParam>();
    entry->type = type;
    entry->name = name;
    propertyIndex_.emplace(name, entry.get());
    properties_.push_back(std::move(entry));
}

// Returns null on a duplicate name, and BuildClassHeaderTable relies on that to skip the method's
// parameters.
CScriptFunction* CClassHeader::AddMethod(CType* returnType, const std::string& name) {
    if (FindMethod(name)) return nullptr;
    auto entry = std::make_unique<CScriptFunction>();
    entry->returnType = returnType;
    entry->name = name;
    methodIndex_.emplace(name, entry.get());
    methods_.push_back(std::move(entry));
    return methods_.back().get();
}

// Stores a copy of the function and reports whether it was added.
bool CClassHeader::AddMethod(const CScriptFunction& function) {
    if (FindMethod(function.name)) return false;
    methods_.push_back(std::make_unique<CScriptFunction>(function));
    methodIndex_.emplace(function.name, methods_.back().get());
    return true;
}

const ScriptParam* CClassHeader::FindProperty(const std::string& name) const {
    auto it = propertyIndex_.find(name);
    return it == propertyIndex_.end() ? nullptr : it->second;
}

const CScriptFunction* CClassHeader::FindMethod(const std::string& name) const {
    auto it = methodIndex_.find(name);
    return it == methodIndex_.end() ? nullptr : it->second;
}

// ---- header table -----------------------------------------------------------------------------------------

CPPExports::~CPPExports() { Clear(); }

// Deletes the owned headers and forgets the derivation pairs; the destructor runs this too.
void CPPExports::Clear() {
    for (auto& entry : classes_) delete entry.second;
    classes_.clear();
    derivations_.clear();
    sorted_ = false;
}

// The table takes ownership of the header. Nothing checks for a duplicate name, so IndexOf finds
// the first entry.
void CPPExports::AddClass(const std::string& name, CClassHeader* header) { classes_.emplace_back(name, header); }

// Appending leaves the pairs unsorted; the next query that needs order sorts them once.
void CPPExports::AddDerivation(int classIndex, int ancestorIndex) {
    derivations_.emplace_back(classIndex, ancestorIndex);
    sorted_ = false;
}

int CPPExports::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < classes_.size(); ++i)
        if (classes_[i].first == name) return static_cast<int>(i);
    return -1;
}

CClassHeader* CPPExports::FindHeader(const std::string& name) const { return HeaderAt(IndexOf(name)); }

CClassHeader* CPPExports::HeaderAt(int index) const {
    if (index < 0 || index >= ClassCount()) return nullptr;
    return classes_[static_cast<std::size_t>(index)].second;
}

// Unlike HeaderAt, an index out of range throws instead of returning a null value.
const std::string& CPPExports::ClassNameByIndex(int index) const {
    if (index < 0 || index >= ClassCount())
        throw CScriptInternalError("Out of range when indexing to C++ class headers from 'ClassNameByIndex'.");
    return classes_[static_cast<std::size_t>(index)].first;
}

// Unknown names throw. A class never inherits from itself, because no pair (c, c) is ever stored.
bool CPPExports::Inherits(const std::string& className, const std::string& ancestorName) {
    int c = IndexOf(className);
    int a = IndexOf(ancestorName);
    if (c == -1 || a == -1) throw CScriptInternalError("Passing non-registered class to 'CPPExports::Inherits()'.");
    return IsDerived(c, a);
}

// Sorting is lazy, so additions stay cheap; pairs order by class and then by ancestor. The method
// is const yet sorts, so derivations_ and sorted_ must be mutable.
void CPPExports::EnsureSorted() const {
    if (sorted_) return;
    std::sort(derivations_.begin(), derivations_.end());
    sorted_ = true;
}

// Exact-pair binary search over the sorted derivations.
bool CPPExports::IsDerived(int classIndex, int ancestorIndex) {
    EnsureSorted();
    return std::binary_search(derivations_.begin(), derivations_.end(), std::make_pair(classIndex, ancestorIndex));
}

std::vector<int> CPPExports::Ancestors(const std::string& className) const {
    int c = IndexOf(className);
    if (c == -1) throw CScriptInternalError("Passing non-registered class to 'CPPExports::Ancestors()'.");
    return AncestorsOf(c);
}

std::vector<int> CPPExports::AncestorsOf(int classIndex) const {
    EnsureSorted();
    // Pairing the class with INT32_MIN finds its first pair. The loop then collects that class's
    // ancestors in ascending index.
    auto first = std::lower_bound(derivations_.begin(), derivations_.end(), std::make_pair(classIndex, INT32_MIN));
    std::vector<int> result;
    for (auto it = first; it != derivations_.end() && it->first == classIndex; ++it) result.push_back(it->second);
    return result;
}

// Nearest ancestor first. Along a single-inheritance chain every ancestor has a distinct number of ancestors
// of its own, and the nearer one has more; ordering by that count gives the same order as walking the base
// links, which is the order the objects and the linker use. Searching in ascending class index instead would
// let the compiler type a call against one binding while the linker binds another of the same name.
std::vector<int> CPPExports::AncestorsNearestFirst(int classIndex) const {
    // Take a chain with class 3 based on 1, and 1 based on 0. Ancestors of 3 are {0, 1}, and class
    // 0 has no ancestors while class 1 has one. The keys are (0, 0) and (-1, 1), which sort to
    // (-1, 1) first, giving the order 1 then 0.
    std::vector<int> ancestors = AncestorsOf(classIndex);
    std::vector<std::pair<int, int>> keyed;  // (-depth, index)
    keyed.reserve(ancestors.size());
    for (int a : ancestors) keyed.emplace_back(-static_cast<int>(AncestorsOf(a).size()), a);
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i) ancestors[i] = keyed[i].second;
    return ancestors;
}

// The class's own header is checked before its ancestors, nearest first, and the hit carries the
// index of the class that declares the member. An unknown class (IndexOf -1) gives HeaderAt null
// and so an empty hit.
TMemberHit<ScriptParam> CPPExports::FindProperty(int classIndex, const std::string& name) const {
    CClassHeader* own = HeaderAt(classIndex);
    if (!own) return {};
    if (const ScriptParam* entry = own->FindProperty(name)) return {classIndex, entry};
    for (int a : AncestorsNearestFirst(classIndex))
        if (CClassHeader* header = HeaderAt(a))
            if (const ScriptParam* entry = header->FindProperty(name)) return {a, entry};
    return {};
}

TMemberHit<ScriptParam> CPPExports::FindProperty(const std::string& className, const std::string& name) const {
    return FindProperty(IndexOf(className), name);
}

// Same search order and empty-hit rules as FindProperty.
TMemberHit<CScriptFunction> CPPExports::FindMethod(int classIndex, const std::string& name) const {
    CClassHeader* own = HeaderAt(classIndex);
    if (!own) return {};
    if (const CScriptFunction* entry = own->FindMethod(name)) return {classIndex, entry};
    for (int a : AncestorsNearestFirst(classIndex))
        if (CClassHeader* header = HeaderAt(a))
            if (const CScriptFunction* entry = header->FindMethod(name)) return {a, entry};
    return {};
}

TMemberHit<CScriptFunction> CPPExports::FindMethod(const std::string& className, const std::string& name) const {
    return FindMethod(IndexOf(className), name);
}

// Looks in the class's own header only, with no ancestor search.
const ScriptParam* CPPExports::FindOwnProperty(int classIndex, const std::string& name) const {
    CClassHeader* own = HeaderAt(classIndex);
    return own ? own->FindProperty(name) : nullptr;
}

const ScriptParam* CPPExports::FindOwnProperty(const std::string& className, const std::string& name) const {
    return FindOwnProperty(IndexOf(className), name);
}

const CScriptFunction* CPPExports::FindOwnMethod(int classIndex, const std::string& name) const {
    CClassHeader* own = HeaderAt(classIndex);
    return own ? own->FindMethod(name) : nullptr;
}

const CScriptFunction* CPPExports::FindOwnMethod(const std::string& className, const std::string& name) const {
    return FindOwnMethod(IndexOf(className), name);
}

// ---- bit matrix -------------------------------------------------------------------------------------------

void CBitMatrix::Resize(int n) {
    // A negative size is treated as 0, and rows round up to whole 32-bit words. For example, n =
    // 40 gives 2 words per row and 80 words in all.
    size_ = n < 0 ? 0 : n;
    wordsPerRow_ = (size_ + 31) / 32;
    words_.assign(static_cast<std::size_t>(size_) * static_cast<std::size_t>(wordsPerRow_), 0u);
}

void CBitMatrix::ClearAll() { std::fill(words_.begin(), words_.end(), 0u); }

// There is no bounds check, so row and column must both be below the size.
bool CBitMatrix::Test(int row, int column) const {
    return (words_[static_cast<std::size_t>(row * wordsPerRow_ + column / 32)] >> (column % 32)) & 1u;
}

void CBitMatrix::Set(int row, int column) {
    words_[static_cast<std::size_t>(row * wordsPerRow_ + column / 32)] |= 1u << (column % 32);
}

void CBitMatrix::Reset(int row, int column) {
    words_[static_cast<std::size_t>(row * wordsPerRow_ + column / 32)] &= ~(1u << (column % 32));
}

// Warshall's closure: for each k, every row j that reaches k ORs in k's whole row. Afterwards bit
// (c, a) is set when a can be reached from c through base links.
void CBitMatrix::TransitiveClosure() {
    for (int k = 0; k < size_; ++k)
        for (int j = 0; j < size_; ++j)
            if (Test(j, k))
                for (int w = 0; w < wordsPerRow_; ++w)
                    words_[static_cast<std::size_t>(j * wordsPerRow_ + w)] |=
                        words_[static_cast<std::size_t>(k * wordsPerRow_ + w)];
}

// ---- build ------------------------------------------------------------------------------------------------

CPPExports* BuildClassHeaderTable() {
    // Headers are added in record order, so table indices match record indices.
    auto* table = new CPPExports;
    for (const TClassRecord& record : gClassRecords) {
        auto* header = new CClassHeader;
        if (record.properties)
            for (interface_property* p : record.properties->Items()) header->AddProperty(p->GetType(), p->GetName());
        if (record.methods)
            for (interface_method* m : record.methods->Items()) {
                CScriptFunction* entry = header->AddMethod(m->GetReturnType(), m->GetName());
                if (!entry) continue;
                // A null parameter list marks the method as variadic, so the entry gets
                // hasEllipsis and no parameters.
                if (const std::vector<CType*>* params = m->GetParamTypes()) {
                    for (CType* t : *params) {
                        ScriptParam param;
                        param.type = t;
                        entry->params.push_back(param);
                    }
                } else {
                    entry->hasEllipsis = 1;
                }
            }
        table->AddClass(record.name, header);
    }

    const int n = GetClassCount();
    CBitMatrix matrix;
    matrix.Resize(n);
    // Seeds the matrix with each class's direct base edge; out-of-range links are skipped.
    for (int c = 0; c < n; ++c) {
        int b = GetBaseClassIndex(c);
        if (b >= 0 && b < n) matrix.Set(c, b);
    }
    matrix.TransitiveClosure();
    // A cycle of base links would make a class its own ancestor; no class is.
    for (int c = 0; c < n; ++c)
        for (int a = 0; a < n; ++a)
            if (a != c && matrix.Test(c, a)) table->AddDerivation(c, a);
    return table;
}

// Empties the table and deletes its headers; a null table is ignored.
void DestroyClassHeaderTable(CPPExports* table) {
    if (table) table->Clear();
}

}  // namespace ossel
