/*
 * Manages script instances that share one compiled code record: copies made by Clone share a
 * CScriptCode through its reference count, and a retired copy is parked as a spare in that code
 * and reused by the next Clone. Scripts reach the globals and functions of other scripts through
 * GlobalRef and FunctionRef; UpdateLinks turns the scripts they name into counted links, and a
 * script released while others link to it, or while the interpreter runs in it, is deleted only
 * when the last link or run ends. Array globals own their arrays, which are handed to surviving
 * scripts whose globals still show them. The compiler fills a code through the Add methods; Link
 * binds native members, AttachBase resolves script references, and the Find lookups extend lazily
 * built indexes over the append-only tables.
 */
#include "ossel/Script.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <unordered_set>
#include <utility>

#include "ossel/CPPExports.h"
#include "ossel/Exceptions.h"
#include "ossel/ScriptArray.h"
#include "ossel/StringObject.h"
#include "core/StringUtils.h"

namespace ossel {

namespace {

// A null type prints as the empty string, so messages, signatures and dumps never dereference a
// missing type.
const std::string& TypeName(const CType* type) {
    static const std::string empty;
    return type ? type->name : empty;
}

// Every live script that has array globals, so that the arrays of a script being destroyed can be
// handed to the scripts whose globals still show them. Scripts are made and destroyed on the main
// thread only.
std::unordered_set<CScript*>& ArrayHolders() {
    // Never destroyed: scripts held by static owners may be destroyed after every static object.
    static auto* holders = new std::unordered_set<CScript*>;
    return *holders;
}

// The first of the scripts that have links (CScript::prevLinked_/nextLinked_).
CScript* gLinkedHead = nullptr;

}  // namespace

// --- CScriptCode ------------------------------------------------------------------------------

CScriptCode::~CScriptCode() {
    // The spares hold no reference on this code: their destructors must not give one back.
    for (CScript* spare : spareCopies_) {
        // Cleared first so that the spare's destructor skips the refCount decrement and cannot
        // delete this code a second time from inside its own destructor.
        spare->code = nullptr;
        delete spare;
    }
    // Built once by GetDeclarations and shared by every copy of the code, so it is freed here and
    // not by any script.
    delete declarations;
}

// --- CScript: life cycle ----------------------------------------------------------------------

CScript::CScript() : code(new CScriptCode()) {}

// The unnamed int only selects this copying constructor; the copy takes one more reference on the
// shared code before CopyFrom fills in its own state.
CScript::CScript(const CScript& source, int) : code(source.code) {
    ++code->refCount;
    CopyFrom(source);
}

// Turns this object into a fresh copy of source, both for a new copy and for a spare being reused;
// each caller has already counted this copy's reference on the code.
void CScript::CopyFrom(const CScript& source) {
    // The copied globals may hold pool strings, so the next collection scans this script.
    gcDirty = 1;
    isClone = 1;
    clonedFrom = const_cast<CScript*>(&source);
    baseFallback = 0;
    listener = source.listener;
    owner = nullptr;
    // Assigned over a spare copy's elements, these keep its storage (copies of one code have the same
    // globals and references).
    lineTable = source.lineTable;
    globals = source.globals;
    globalRefs = source.globalRefs;
    functionRefs = source.functionRefs;
    // Array globals start with arrays of their own, every element zero.
    for (GlobalVariable& global : globals)
        if (global.IsArray()) global.value = MakeArray(global.type);
    // Own references follow the copy's globals; references into base scripts keep pointing at the
    // bases' globals, which all copies share. The globals by name index, the first of equal ones
    // first; the list is kept from copy to copy (scripts are made on the main thread only).
    thread_local std::vector<std::pair<std::int32_t, std::size_t>> byName;
    // The vector is reused from call to call to keep its storage, so it is emptied before the
    // globals are listed again.
    byName.clear();
    for (std::size_t i = 0; i < globals.size(); ++i) byName.emplace_back(globals[i].nameIndex, i);
    std::sort(byName.begin(), byName.end());
    // Example: globals with name indexes 7, 3, 7 sort to (3,1), (7,0), (7,2); a reference with
    // name index 7 meets (7,0) by lower_bound with second element 0, so it points at the first
    // global of that name. A name not among the copy's globals leaves the address null.
    for (GlobalRef& ref : globalRefs) {
        // Only references the source had resolved to itself move; those owned by a base or still
        // unresolved (null owner) stay exactly as copied.
        if (ref.owner != &source) continue;
        ref.owner = this;
        auto it =
            std::lower_bound(byName.begin(), byName.end(), std::pair<std::int32_t, std::size_t>(ref.nameIndex, 0));
        ref.address = it == byName.end() || it->first != ref.nameIndex ? nullptr : &globals[it->second].value;
    }
    // Function references hold code offsets into the shared code, so only their owner changes.
    for (FunctionRef& ref : functionRefs) {
        if (ref.owner == &source) ref.owner = this;
    }
    // The copy names what the source names, except the source itself (its own references are the copy's).
    for (CScript* target : source.linkedTo_) LinkTo(target);
}

// released_ is cleared so that the Unlinked calls made while dependents let go of this script
// cannot reach DeleteScript for an object already being destroyed.
CScript::~CScript() {
    released_ = false;
    // Destroyed outright while others are linked to it: their links go with it.
    if (linkers_ > 0) UnlinkDependents(this);
    DropLinks();
    if (listener) listener->OnScriptDestroyed(this);
    functionRefs.clear();
    globalRefs.clear();
    globals.clear();
    // Runs after the globals are cleared, so any array this script owns goes to another holder
    // only if that holder's own globals still point at it.
    ReleaseArrays();
    // The last script of a code deletes it, and with it any spares still parked there.
    if (code && --code->refCount == 0) delete code;
}

// Parks this copy as a spare instead of deleting it. Only copies qualify, and only while another
// script still holds the code (refCount above 1), since the spares live in the code and die with
// it; false tells the caller to delete.
bool CScript::Retire() {
    if (!isClone || !code || code->refCount <= 1) return false;
    std::vector<CScript*>& spares = code->spareCopies_;
    if (spares.size() >= kKeptSpareCopies) return false;
    // The list reaches its full length at once, so keeping a copy never allocates again.
    if (spares.capacity() < kKeptSpareCopies) {
        try {
            spares.reserve(kKeptSpareCopies);
        } catch (const std::bad_alloc&) {
            // Without room the copy is not kept; DeleteScript then deletes it as usual.
            return false;
        }
    }
    // The listener hears of a destruction although the object lives on; Clone announces it as
    // created again when it is reused.
    if (listener) listener->OnScriptDestroyed(this);
    listener = nullptr;
    DropLinks();
    ReleaseArrays();
    // The parked spare no longer counts on the code; Clone adds the reference back on reuse, and
    // ~CScriptCode nulls its code pointer so it never gives one back.
    --code->refCount;
    spares.push_back(this);
    return true;
}

// The slot keeps only a raw pointer; arrays_ owns the array, and the entry in ArrayHolders lets
// ReleaseArrays of another script find this one.
Slot CScript::MakeArray(CType* type) {
    arrays_.push_back(std::make_unique<CArrayInt32>(static_cast<CTypeArray*>(type)->count));
    ArrayHolders().insert(this);
    return PtrToSlot(arrays_.back().get());
}

// Hands each owned array to the first other holder with an array global still pointing at it;
// arrays no other holder shows are destroyed by the final clear.
void CScript::ReleaseArrays() {
    auto& holders = ArrayHolders();
    // Taken out first so the walk below never hands arrays back to this script, whose globals
    // still exist when it is retired.
    holders.erase(this);
    if (arrays_.empty()) return;
    // Maps each dying array to its position in arrays_, so a match can move the owning pointer
    // out.
    std::unordered_map<const CArrayInterface*, std::size_t> dying;
    for (std::size_t i = 0; i < arrays_.size(); ++i) dying.emplace(arrays_[i].get(), i);
    for (CScript* other : holders) {
        for (GlobalVariable& global : other->globals) {
            if (!global.IsArray()) continue;
            auto it = dying.find(global.Array());
            if (it == dying.end()) continue;
            // The moved-from entry is left null, so the clear below does not destroy an array that
            // now has a new owner.
            other->arrays_.push_back(std::move(arrays_[it->second]));
            dying.erase(it);
            if (dying.empty()) break;
        }
        if (dying.empty()) break;
    }
    arrays_.clear();
}

// Reuses the most recently parked spare when there is one, else constructs a new copy; in both
// cases the copy counts a reference on the code before CopyFrom runs.
CScript* CScript::Clone() {
    CScript* clone = nullptr;
    std::vector<CScript*>& spares = code->spareCopies_;
    if (spares.empty()) {
        clone = new CScript(*this, 0);
    } else {
        clone = spares.back();
        spares.pop_back();
        ++code->refCount;
        try {
            clone->CopyFrom(*this);
        } catch (...) {
            // A failed reuse deletes the spare, whose destructor gives back the reference just
            // taken.
            delete clone;
            throw;
        }
    }
    if (clone->listener) clone->listener->OnScriptCreated(clone);
    return clone;
}

// The checks run in order: a script the interpreter is in waits for EndOfRun, one that others link
// to waits for its last Unlinked, and only then is it parked as a spare or deleted. The owner is
// cleared in every case.
void DeleteScript(CScript* script) {
    if (!script) return;
    script->owner = nullptr;
    if (script->runs_ > 0) {
        // The machine is still in its code, and returns into it: it goes with the last run.
        script->deleteAfterRuns_ = true;
        return;
    }
    if (script->linkers_ > 0) {
        // Unlinked deletes it once linkers_ drops to zero.
        script->released_ = true;
        return;
    }
    if (script->Retire()) return;
    delete script;
}

// --- Links between scripts --------------------------------------------------------------------

void CScript::LinkTo(CScript* target) {
    // Null, self and duplicate targets are ignored, so each target counts one linker at most per
    // linking script.
    if (!target || target == this) return;
    if (std::find(linkedTo_.begin(), linkedTo_.end(), target) != linkedTo_.end()) return;
    // The first target puts this script at the head of the list that UnlinkDependents walks;
    // DropLinks takes it off again.
    if (linkedTo_.empty()) {
        prevLinked_ = nullptr;
        nextLinked_ = gLinkedHead;
        if (gLinkedHead) gLinkedHead->prevLinked_ = this;
        gLinkedHead = this;
    }
    linkedTo_.push_back(target);
    ++target->linkers_;
}

void CScript::Unlinked(CScript* target) {
    // A target released while linked is deleted now, through DeleteScript, so a running target
    // still waits for its run and a copy may still be retired.
    if (--target->linkers_ == 0 && target->released_) {
        target->released_ = false;
        DeleteScript(target);
    }
}

void CScript::DropLinks() {
    if (linkedTo_.empty()) return;
    // Unhooks this script from the list of linked scripts before any target is released.
    if (prevLinked_)
        prevLinked_->nextLinked_ = nextLinked_;
    else
        gLinkedHead = nextLinked_;
    if (nextLinked_) nextLinked_->prevLinked_ = prevLinked_;
    prevLinked_ = nextLinked_ = nullptr;
    // Taken out first: a target that goes now may end scripts of its own. The storage comes back, for the
    // next copy that a kept spare becomes.
    std::vector<CScript*> targets;
    targets.swap(linkedTo_);
    for (CScript* target : targets) Unlinked(target);
    targets.clear();
    // If no released target linked this script again meanwhile, the emptied vector and its
    // capacity go back into linkedTo_.
    if (linkedTo_.empty()) linkedTo_.swap(targets);
}

// Recomputes the targets from what the script names now (the code's bases and the owners of its
// global and function references), links the new ones and unlinks the rest. Example: linked to A
// and B, now naming B and C: C is linked and A is unlinked; naming none drops every link through
// DropLinks.
void CScript::UpdateLinks() {
    std::vector<CScript*> named;
    const auto name = [&named, this](CScript* target) {
        if (target && target != this && std::find(named.begin(), named.end(), target) == named.end())
            named.push_back(target);
    };
    if (code)
        for (CScript* base : code->bases) name(base);
    for (const GlobalRef& ref : globalRefs) name(ref.owner);
    for (const FunctionRef& ref : functionRefs) name(ref.owner);
    for (CScript* target : named) LinkTo(target);
    std::vector<CScript*> gone;
    for (CScript* target : linkedTo_)
        if (std::find(named.begin(), named.end(), target) == named.end()) gone.push_back(target);
    if (gone.empty()) return;
    if (gone.size() == linkedTo_.size()) {
        DropLinks();
        return;
    }
    // Erased before Unlinked runs, so a target deleted there is no longer listed here.
    std::erase_if(linkedTo_,
                  [&gone](CScript* target) { return std::find(gone.begin(), gone.end(), target) != gone.end(); });
    for (CScript* target : gone) Unlinked(target);
}

void UnlinkDependents(CScript* script) {
    // Clears every reference other scripts hold into script and takes it out of their codes'
    // bases; each dependent's UpdateLinks then drops its link to script.
    if (!script || script->linkers_ == 0) return;
    // Gathered first: each dependent's links change under the walk.
    std::vector<CScript*> dependents;
    for (CScript* other = gLinkedHead; other; other = other->nextLinked_) {
        const auto& targets = other->linkedTo_;
        if (std::find(targets.begin(), targets.end(), script) != targets.end()) dependents.push_back(other);
    }
    for (CScript* dependent : dependents) {
        // Copies of one code share its bases: the first of them takes the script out for all.
        if (dependent->code) std::erase(dependent->code->bases, script);
        dependent->UnlinkFrom(script);
    }
}

void CScript::EndOfRun(CScript* script) {
    // Lowers runs_; once it reaches zero, a DeleteScript requested during the runs happens now,
    // still through DeleteScript, so links and spares are honoured.
    if (--script->runs_ > 0 || !script->deleteAfterRuns_) return;
    script->deleteAfterRuns_ = false;
    DeleteScript(script);
}

// --- Linking ----------------------------------------------------------------------------------

void CScript::Link() {
    // Binds each native property and method reference of the code by class and member name; the
    // bindings live in the code and so serve every copy. The first name that does not resolve
    // throws, leaving the earlier references bound.
    for (PropertyRef& ref : code->propertyRefs) {
        const std::string className = GetStringConstant(ref.classIndex);
        const std::string member = GetStringConstant(ref.propertyIndex);
        const int classIndex = FindClassIndex(className.c_str());
        if (classIndex < 0) throw CScriptRuntimeError("Linker couldn't locate server class '" + className + "'.");
        ref.binding = FindPropertyInClass(classIndex, member.c_str());
        if (!ref.binding) {
            throw CScriptRuntimeError("Linker couldn't locate server property '" + className + "." + member + "'.");
        }
    }
    for (MethodRef& ref : code->methodRefs) {
        const std::string className = GetStringConstant(ref.classIndex);
        const std::string member = GetStringConstant(ref.methodIndex);
        const int classIndex = FindClassIndex(className.c_str());
        if (classIndex < 0) throw CScriptRuntimeError("Linker couldn't locate server class '" + className + "'.");
        ref.binding = FindMethodInClass(classIndex, member.c_str());
        ref.describedBinding = nullptr;  // the interpreter asks the new binding afresh
        if (!ref.binding) {
            throw CScriptRuntimeError("Linker couldn't locate server method '" + className + "." + member + "'.");
        }
    }
}

CClassHeader* CScript::GetDeclarations() {
    // Built from this script's globals and the code's functions; copies have the same globals, so
    // one header serves them all.
    if (code->declarations) return code->declarations;
    // Held in a unique_ptr so a throwing AddProperty or AddMethod frees it and leaves declarations
    // null for a later attempt.
    auto header = std::make_unique<CClassHeader>();
    for (const GlobalVariable& global : globals) header->AddProperty(global.type, GetStringConstant(global.nameIndex));
    for (const CScriptFunction& function : code->functions) header->AddMethod(function);
    code->declarations = header.release();
    return code->declarations;
}

void CScript::AttachBase(CScript* base) {
    // Resolves against base and everything reachable from it, relinks, then throws for the first
    // reference still unresolved.
    AttachBaseRecursive(base);
    UpdateLinks();
    CheckLinked();
}

void CScript::AttachBaseRecursive(CScript* base) {
    if (!base || base == this) return;
    // The bases belong to the code, so attaching a base to one copy attaches it for every copy.
    auto& bases = code->bases;
    for (CScript* known : bases) {
        // Already attached through another path: its names were resolved then.
        if (known == base) return;
    }
    // Each global reference without an address is handed to this base as owner even when the base
    // has no global of that name and type; its address then stays null, IsLinked still reports it
    // unresolved, and a later base may take it over.
    for (GlobalRef& ref : globalRefs) {
        if (ref.address) continue;
        std::string name = GetStringConstant(ref.nameIndex);
        if (GlobalVariable* global = base->FindGlobal(name)) {
            if (global->type == ref.type) ref.address = &global->value;
        }
        ref.owner = base;
    }
    // A function reference is taken only by the first base that has the function, and a function
    // record already set is kept.
    for (FunctionRef& ref : functionRefs) {
        if (ref.owner) continue;
        if (const CScriptFunction* function = base->FindFunction(GetStringConstant(ref.nameIndex))) {
            ref.codeOffset = function->codeOffset;
            ref.owner = base;
            if (!ref.function) ref.function = function;
        }
    }
    bases.push_back(base);
    // Copied because the recursion appends to code->bases, which is also base's list when base
    // shares this script's code.
    std::vector<CScript*> further = base->code->bases;
    for (CScript* next : further) AttachBaseRecursive(next);
}

void CScript::Relink(CScript* oldScript, CScript* newScript) {
    // References already moved when a later one fails stay moved; the links follow them either way.
    struct CLinksFollow {
        CScript* script;
        ~CLinksFollow() { script->UpdateLinks(); }
    } follow{this};
    // Every reference owned by oldScript moves to the same-named global of the same type, or the
    // same-named function, in newScript; a missing match throws.
    for (GlobalRef& ref : globalRefs) {
        if (ref.owner != oldScript) continue;
        std::string name = GetStringConstant(ref.nameIndex);
        GlobalVariable* global = newScript->FindGlobal(name);
        if (!global || global->type != ref.type) {
            throw CScriptRuntimeError("Relinker could not locate a match to variable \"" + TypeName(ref.type) + " " +
                                      name + "\" in the script provided.");
        }
        ref.address = &global->value;
        ref.owner = newScript;
    }
    for (FunctionRef& ref : functionRefs) {
        if (ref.owner != oldScript) continue;
        std::string name = GetStringConstant(ref.nameIndex);
        const CScriptFunction* function = newScript->FindFunction(name);
        if (!function) {
            throw CScriptRuntimeError("Relinker could not locate a match to function \"" + name +
                                      "\" in the script provided.");
        }
        ref.codeOffset = function->codeOffset;
        ref.owner = newScript;
        ref.function = function;
    }
}

bool CScript::IsLinked() const {
    // A global reference needs both an address and an owner; a function reference needs only an
    // owner, since AttachBaseRecursive sets it only when the function was found.
    for (const GlobalRef& ref : globalRefs) {
        if (!ref.address || !ref.owner) return false;
    }
    for (const FunctionRef& ref : functionRefs) {
        if (!ref.owner) return false;
    }
    return true;
}

void CScript::CheckLinked() const {
    // Same test as IsLinked, but the first unresolved reference throws an error naming it.
    for (const GlobalRef& ref : globalRefs) {
        if (!ref.address || !ref.owner) {
            throw CScriptRuntimeError("Linker couldn't locate script variable '" + TypeName(ref.type) + " " +
                                      GetStringConstant(ref.nameIndex) + "'.");
        }
    }
    for (const FunctionRef& ref : functionRefs) {
        if (!ref.owner) {
            throw CScriptRuntimeError("Linker couldn't locate script function '" + GetStringConstant(ref.nameIndex) +
                                      "'.");
        }
    }
}

// Forgets every reference resolved outside this script, so that a later AttachBase resolves them
// afresh; references to its own globals and functions stay.
void CScript::UnlinkForeign() {
    for (GlobalRef& ref : globalRefs) {
        if (ref.owner != this) {
            ref.address = nullptr;
            ref.owner = nullptr;
        }
    }
    for (FunctionRef& ref : functionRefs) {
        if (ref.owner != this) {
            ref.codeOffset = -1;
            ref.owner = nullptr;
        }
    }
    UpdateLinks();
}

// Like UnlinkForeign, but only for references owned by script; a codeOffset of -1 marks the
// function reference unresolved.
void CScript::UnlinkFrom(CScript* script) {
    for (GlobalRef& ref : globalRefs) {
        if (ref.owner == script) {
            ref.address = nullptr;
            ref.owner = nullptr;
        }
    }
    for (FunctionRef& ref : functionRefs) {
        if (ref.owner == script) {
            ref.codeOffset = -1;
            ref.owner = nullptr;
        }
    }
    UpdateLinks();
}

// --- Lookups for the host ---------------------------------------------------------------------

void CScript::IndexFunctions() const {
    // Functions are only ever appended: index the ones added since the last lookup. emplace keeps the
    // first of equal names, as the ordered scans would find it. The keys are views of the records'
    // names, which the deque keeps in place and which do not change once a function is added.
    for (std::size_t i = code->indexedCount_; i < code->functions.size(); ++i) {
        const CScriptFunction& function = code->functions[i];
        code->byName_.emplace(function.name, &function);
    }
    code->indexedCount_ = code->functions.size();
}

const CScriptFunction* CScript::FindFunction(std::string_view name) const {
    // Exact-case lookup through the index extended on each call.
    IndexFunctions();
    auto it = code->byName_.find(name);
    return it == code->byName_.end() ? nullptr : it->second;
}

const CScriptFunction* CScript::FindFunctionNoCase(std::string_view name) const {
    // Only the host asks without case, and seldom: the compiler's lookups do not pay for this index.
    for (std::size_t i = code->lowerIndexedCount_; i < code->functions.size(); ++i) {
        const CScriptFunction& function = code->functions[i];
        // Keys are lower-cased copies, so of two names that differ only in case the first one
        // added wins.
        code->byLowerName_.emplace(ToLowerCopy(function.name), &function);
    }
    code->lowerIndexedCount_ = code->functions.size();
    auto it = code->byLowerName_.find(ToLowerCopy(name));
    return it == code->byLowerName_.end() ? nullptr : it->second;
}

GlobalVariable* CScript::FindGlobal(std::string_view name) {
    // Globals are only ever appended (and copies have the same ones): index those added since.
    for (std::size_t i = code->globalsIndexed_; i < globals.size(); ++i) {
        const std::int32_t nameIndex = globals[i].nameIndex;
        // A name index outside the constants indexes the global under the empty name.
        const CStringObject* text = nameIndex >= 0 && static_cast<std::size_t>(nameIndex) < code->stringConstants.size()
                                        ? code->stringConstants[static_cast<std::size_t>(nameIndex)]
                                        : nullptr;
        code->globalIndex_.emplace(text ? std::string(text->View()) : std::string(), i);
    }
    if (code->globalsIndexed_ < globals.size()) code->globalsIndexed_ = globals.size();
    auto it = code->globalIndex_.find(std::string(name));
    // The index is shared by every copy of the code, so an entry may point past this copy's
    // globals; such an entry counts as absent here.
    if (it == code->globalIndex_.end() || it->second >= globals.size()) return nullptr;
    return &globals[it->second];
}

GlobalVariable& CScript::GlobalForWrite(std::string_view name) {
    // Writes to an unknown name throw instead of adding a global.
    GlobalVariable* global = FindGlobal(name);
    if (!global) {
        throw CScriptRuntimeError("Application tried to write to variable \"" + std::string(name) +
                                  "\" that is not declared within the script.");
    }
    // The host may hand the script a pool string: scan this script at the next collection.
    gcDirty = 1;
    return *global;
}

void CScript::SetGlobalObject(std::string_view name, CObjectInterface* object) {
    // Each setter stores the raw slot and does not compare the value with the global's declared
    // type.
    GlobalForWrite(name).value = PtrToSlot(object);
}
void CScript::SetGlobalPointer(std::string_view name, const void* pointer) {
    GlobalForWrite(name).value = PtrToSlot(pointer);
}
void CScript::SetGlobalFloat(std::string_view name, float value) { GlobalForWrite(name).value = FloatToSlot(value); }
void CScript::SetGlobalInt(std::string_view name, std::int32_t value) { GlobalForWrite(name).value = IntToSlot(value); }

// Returns the slot and also stores it in destination when one is given; an unknown name throws
// rather than yielding zero.
Slot CScript::GetGlobal(std::string_view name, Slot* destination) {
    GlobalVariable* global = FindGlobal(name);
    if (!global) {
        throw CScriptRuntimeError("Application asked for variable \"" + std::string(name) +
                                  "\" that is not declared within the script.");
    }
    if (destination) *destination = global->value;
    return global->value;
}

std::string CScript::GetStringConstant(std::int32_t index) const {
    // An index outside the constants reads as the empty string.
    if (index < 0 || static_cast<std::size_t>(index) >= code->stringConstants.size()) return std::string();
    return ToStdString(code->stringConstants[static_cast<std::size_t>(index)]);
}

std::string CScript::GetSignature(const CScriptFunction* function) {
    // Example: return type T, function f, parameters x of type A and y of type B give "T f(A x, B
    // y)"; a null type leaves only the space.
    std::string text = TypeName(function->returnType) + " " + function->name + "(";
    for (std::size_t i = 0; i < function->params.size(); ++i) {
        if (i) text += ", ";
        text += TypeName(function->params[i].type) + " " + function->params[i].name;
    }
    return text + ")";
}

// --- Compiler interface -----------------------------------------------------------------------

std::int32_t CScript::AddString(std::string_view text) {
    // Returns the index of the constant for text, appending it when none matches; literals are
    // interned, so the index is keyed by object pointer. Example: adding "a", "b", "a" returns 0,
    // 1, 0.
    CStringObject* literal = GetStringLiteral(InternStringLiteral(std::string(text).c_str()));
    auto& constants = code->stringConstants;
    // Literals are interned, so equal texts are the same object. Constants are only ever appended:
    // the index is extended with those added since (the first of equal entries wins).
    for (std::size_t i = code->constantsIndexed_; i < constants.size(); ++i)
        code->constantIndex_.emplace(constants[i], static_cast<std::int32_t>(i));
    code->constantsIndexed_ = constants.size();
    auto it = code->constantIndex_.find(literal);
    if (it != code->constantIndex_.end()) return it->second;
    constants.push_back(literal);
    const auto index = static_cast<std::int32_t>(constants.size() - 1);
    code->constantIndex_.emplace(literal, index);
    code->constantsIndexed_ = constants.size();
    return index;
}

std::int32_t CScript::AddPropertyRef(std::string_view className, std::string_view propertyName) {
    // A repeated pair of class and property names returns the first reference's index instead of
    // adding another.
    std::int32_t classIndex = AddString(className);
    std::int32_t propertyIndex = AddString(propertyName);
    auto& refs = code->propertyRefs;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        if (refs[i].classIndex == classIndex && refs[i].propertyIndex == propertyIndex)
            return static_cast<std::int32_t>(i);
    }
    refs.push_back(PropertyRef{classIndex, propertyIndex, nullptr});
    return static_cast<std::int32_t>(refs.size() - 1);
}

std::int32_t CScript::AddMethodRef(std::string_view className, std::string_view methodName) {
    // Deduplicated by class and method name the same way as property references.
    std::int32_t classIndex = AddString(className);
    std::int32_t methodIndex = AddString(methodName);
    auto& refs = code->methodRefs;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        if (refs[i].classIndex == classIndex && refs[i].methodIndex == methodIndex) return static_cast<std::int32_t>(i);
    }
    refs.push_back(MethodRef{classIndex, methodIndex, nullptr});
    return static_cast<std::int32_t>(refs.size() - 1);
}

GlobalVariable* CScript::AddGlobal(CType* type, std::string_view name, Slot initialValue) {
    // For an array type the caller hands over the array in the initial slot; given owns and
    // destroys it on return, and the global gets a fresh array from MakeArray. A duplicate name
    // returns null, and the handed array is destroyed then too.
    bool isArray = type && type->kind == tkArray;
    std::unique_ptr<CArrayInterface> given(isArray ? SlotToPtr<CArrayInterface>(initialValue) : nullptr);
    if (FindGlobal(name)) return nullptr;
    const Slot value = isArray ? MakeArray(type) : initialValue;
    globals.emplace_back(type, AddString(name), value);
    return &globals.back();
}

CScriptFunction* CScript::AddFunction(std::string_view name, CType* returnType) {
    // A duplicate name returns null and adds nothing.
    if (FindFunction(name)) return nullptr;
    code->functions.emplace_back(returnType, std::string(name));
    return &code->functions.back();
}

std::int32_t CScript::AddGlobalRef(const GlobalRef& ref) {
    // Appended without a duplicate check, so FindGlobalRef returns the first of equal names.
    globalRefs.push_back(ref);
    return static_cast<std::int32_t>(globalRefs.size() - 1);
}

std::int32_t CScript::AddFunctionRef(const FunctionRef& ref) {
    functionRefs.push_back(ref);
    return static_cast<std::int32_t>(functionRefs.size() - 1);
}

std::int32_t CScript::FindGlobalRef(std::string_view name) const {
    for (std::size_t i = 0; i < globalRefs.size(); ++i) {
        if (GetStringConstant(globalRefs[i].nameIndex) == name) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t CScript::FindFunctionRef(std::string_view name) const {
    for (std::size_t i = 0; i < functionRefs.size(); ++i) {
        if (GetStringConstant(functionRefs[i].nameIndex) == name) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// A linear scan by text rather than through the pointer index; a null constant compares as the
// empty string.
std::int32_t CScript::FindString(std::string_view text) const {
    const auto& constants = code->stringConstants;
    for (std::size_t i = 0; i < constants.size(); ++i) {
        if ((constants[i] ? constants[i]->View() : std::string_view()) == text) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// --- Run-time helpers -------------------------------------------------------------------------

std::string CScript::LineText(std::int32_t offset) const {
    // The first range containing offset, both ends inclusive, gives its line or a span such as
    // "12..14"; an offset in no range prints "0".
    for (const LineRange& range : lineTable) {
        if (range.firstOffset <= offset && offset <= range.lastOffset) {
            if (range.firstLine == range.lastLine) return std::to_string(range.firstLine);
            return std::to_string(range.firstLine) + ".." + std::to_string(range.lastLine);
        }
    }
    return "0";
}

const CScriptFunction* CScript::FunctionAt(std::int32_t offset) const {
    // The last function in list order whose code starts at or before offset; functions without
    // code (negative offset) are skipped. Example: starts 0, 40 and 90 with offset 55 give the
    // second.
    const CScriptFunction* found = nullptr;
    for (const CScriptFunction& function : code->functions) {
        if (function.codeOffset >= 0 && function.codeOffset <= offset) found = &function;
    }
    return found;
}

// --- Debugging aids ---------------------------------------------------------------------------

std::string CScript::DumpGlobals() const {
    // One line per global giving type, name and value: integers in decimal, floats by %g, booleans
    // as true or false, strings quoted, array elements read as integers, and anything else as the
    // raw slot in hex.
    std::string text;
    char buffer[64];
    for (const GlobalVariable& global : globals) {
        text += TypeName(global.type) + " " + GetStringConstant(global.nameIndex) + " = ";
        const CType* type = global.type;
        if (type == CTypes::Integer) {
            text += std::to_string(SlotToInt(global.value));
        } else if (type == CTypes::Float) {
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(SlotToFloat(global.value)));
            text += buffer;
        } else if (type == CTypes::Boolean) {
            text += global.value ? "true" : "false";
        } else if (type && type == CTypes::String) {
            text += '"';
            text += ToStdString(SlotToPtr<CStringObject>(global.value));
            text += '"';
        } else if (type && type->kind == tkArray) {
            text += "{";
            if (const CArrayInterface* array = global.Array()) {
                for (std::int32_t i = 0; i < array->Size(); ++i) {
                    Slot element = 0;
                    array->GetAt(i, &element);
                    if (i) text += ", ";
                    text += std::to_string(SlotToInt(element));
                }
            }
            text += "}";
        } else {
            std::snprintf(buffer, sizeof buffer, "%" PRIXPTR, static_cast<std::uintptr_t>(global.value));
            text += buffer;
        }
        text += "\n";
    }
    return text;
}

std::string CScript::ListFunctions() const {
    // One signature per line, in the order the functions were added.
    std::string text;
    for (const CScriptFunction& function : code->functions) text += GetSignature(&function) + "\n";
    return text;
}

std::string CScript::ListStringConstants() const {
    // The constants in index order, comma-separated and unquoted.
    std::string text;
    for (std::size_t i = 0; i < code->stringConstants.size(); ++i) {
        if (i) text += ", ";
        text += ToStdString(code->stringConstants[i]);
    }
    return text;
}

}  // namespace ossel
