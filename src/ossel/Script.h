// Compiled scripts. The shared part (CScriptCode: bytecode, function list, string constants, native
// member references) never changes after compilation and is shared by every copy; each CScript
// instance holds its own globals and the references that say where its code finds globals and
// functions, possibly in base scripts.
//
// Links: a script is linked to its bases and to every script its references point into (their globals,
// functions and code are used through the references). A script that others are linked to is not freed
// while they exist: DeleteScript then only marks it released, and it goes with the last script linked to
// it. A script destroyed outright, or whose dependents are cut (UnlinkDependents), takes their links with
// it: their references into it become unresolved (a use is the "Unresolved reference" script error) and
// it leaves their bases.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ossel/CodeBuffer.h"
#include "ossel/ScriptOwner.h"
#include "ossel/Types.h"

namespace ossel {

class CClassHeader;
class CScript;
class CStringObject;
class CArrayInterface;
class interface_method;
class interface_property;

struct ScriptParam {
    CType* type = nullptr;
    std::string name;
};

class CScriptFunction {
public:
    CScriptFunction() = default;
    CScriptFunction(CType* returnType, std::string name) : returnType(returnType), name(std::move(name)) {}

    CType* GetType() const { return returnType; }
    const std::string& GetName() const { return name; }
    std::int32_t GetParamsCount() const { return static_cast<std::int32_t>(params.size()); }
    bool HasEllipsis() const { return hasEllipsis != 0; }

    CType* returnType = nullptr;
    std::string name;
    std::vector<ScriptParam> params;
    std::uint8_t hasEllipsis = 0;
    std::int32_t codeOffset = -1;
};

// One global variable. The value of an array global is the array it currently shows; scripts may
// point it at another array (`a = b` makes both globals show one array), so the variable does not
// own it: the script keeps every array it made alive until it is destroyed (see CScript).
class GlobalVariable {
public:
    GlobalVariable(CType* type, std::int32_t nameIndex, Slot value) : type(type), nameIndex(nameIndex), value(value) {}

    bool IsArray() const { return type && type->kind == tkArray; }
    CArrayInterface* Array() const { return IsArray() ? SlotToPtr<CArrayInterface>(value) : nullptr; }

    CType* type;
    std::int32_t nameIndex;
    Slot value;
};

struct GlobalRef {
    Slot* address = nullptr;   // the referenced global's value; null while unresolved
    CScript* owner = nullptr;  // the script that holds the global
    CType* type = nullptr;     // the type the compiler expects
    std::int32_t nameIndex = -1;
};

struct FunctionRef {
    std::int32_t codeOffset = -1;               // entry in the owner's code; -1 while unresolved
    const CScriptFunction* function = nullptr;  // the function record (its name)
    CScript* owner = nullptr;                   // null while unresolved
    std::int32_t nameIndex = -1;
};

struct MethodRef {
    std::int32_t classIndex = -1;   // string constant: native class name
    std::int32_t methodIndex = -1;  // string constant: method name
    interface_method* binding = nullptr;
    // What the interpreter asked the binding once: its parameter count and whether it returns a
    // value. Valid while describedBinding is binding (a relink or a test may replace the binding).
    interface_method* describedBinding = nullptr;
    std::int32_t paramCount = 0;
    bool returnsValue = false;
};

struct PropertyRef {
    std::int32_t classIndex = -1;
    std::int32_t propertyIndex = -1;
    interface_property* binding = nullptr;
};

// Told when scripts are created and destroyed (the virtual machine keeps its live-script list so; the
// collector walks that list, so a listener that ignored these would let it miss or revisit scripts).
class CScriptLifeCycleListener {
public:
    virtual ~CScriptLifeCycleListener() = default;
    virtual void OnScriptCreated(CScript* script) = 0;
    virtual void OnScriptDestroyed(CScript* script) = 0;
};

// The shared, read-only-after-compilation part of a script.
class CScriptCode {
public:
    CScriptCode() = default;
    ~CScriptCode();
    CScriptCode(const CScriptCode&) = delete;
    CScriptCode& operator=(const CScriptCode&) = delete;

    CCodeBuffer code;
    // A deque keeps records in place while the compiler appends, so references to them stay valid.
    std::deque<CScriptFunction> functions;
    std::vector<MethodRef> methodRefs;
    std::vector<PropertyRef> propertyRefs;
    std::vector<CStringObject*> stringConstants;  // literal-table objects, not owned
    CClassHeader* declarations = nullptr;         // owned; made by GetDeclarations
    std::vector<CScript*> bases;                  // nearest first; not owned
    std::string name;
    std::int32_t refCount = 1;  // the script and its copies

    // The interpreter's executable map: one opcode entry per code byte, with superinstructions at the
    // start of the sequences they run (see Superinstructions.h). Made when the code is first run.
    std::vector<std::uint16_t> executable;
    std::int32_t executableLength = -1;
    // The interpreter's threaded form of that map (its handler addresses), where it dispatches so.
    std::vector<void*> threaded;
    std::int32_t threadedLength = -1;

private:
    friend class CScript;
    // Name -> function, extended with the functions added since the last lookup; the lower-case
    // index only when a lookup without case asks.
    std::unordered_map<std::string_view, const CScriptFunction*> byName_;
    std::unordered_map<std::string, const CScriptFunction*> byLowerName_;
    std::size_t indexedCount_ = 0;
    std::size_t lowerIndexedCount_ = 0;
    // Global name -> position in `globals`; every copy of the script has the same globals in the
    // same order, so one index serves them all.
    std::unordered_map<std::string, std::size_t> globalIndex_;
    std::size_t globalsIndexed_ = 0;
    // String constant -> its index (literals are interned, so one text is one object).
    std::unordered_map<const CStringObject*, std::int32_t> constantIndex_;
    std::size_t constantsIndexed_ = 0;
    // Deleted copies of scripts with this code, kept for the next Clone: a class script's copy is made
    // and deleted with every shell a gun fires. A kept copy is no live script (the listener was told of
    // its end, its arrays are gone) and holds no reference on the code; the code deletes them with itself.
    std::vector<CScript*> spareCopies_;
};

class CScript {
public:
    CScript();
    ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // A copy sharing the code, with its own globals (array globals zeroed). Its storage may be that of a
    // deleted copy of a script with the same code; it is set up in full either way.
    CScript* Clone();
    // Deleted copies that a script's code keeps for reuse, at most this many.
    static constexpr std::size_t kKeptSpareCopies = 128;

    // Resolves the native property and method references against the class registry.
    void Link();
    // Resolves unresolved global and function references against base and its bases, records them as
    // bases, and then requires every reference to be resolved (throws CScriptRuntimeError otherwise,
    // so an unresolved name is a link error instead of a fault when it runs).
    void AttachBase(CScript* base);
    void Relink(CScript* oldScript, CScript* newScript);
    bool IsLinked() const;
    // How many live scripts are linked to this one.
    std::int32_t LinkedScriptCount() const { return linkers_; }
    // Throws CScriptRuntimeError naming the first unresolved global or function reference.
    void CheckLinked() const;
    void UnlinkForeign();
    void UnlinkFrom(CScript* script);

    const CScriptFunction* FindFunction(std::string_view name) const;
    const CScriptFunction* FindFunctionNoCase(std::string_view name) const;
    GlobalVariable* FindGlobal(std::string_view name);

    void SetGlobalObject(std::string_view name, CObjectInterface* object);
    void SetGlobalPointer(std::string_view name, const void* pointer);
    void SetGlobalFloat(std::string_view name, float value);
    void SetGlobalInt(std::string_view name, std::int32_t value);
    Slot GetGlobal(std::string_view name, Slot* destination = nullptr);

    std::string GetStringConstant(std::int32_t index) const;
    static std::string GetSignature(const CScriptFunction* function);
    // The class-header record of the script's globals and functions, for scripts compiled against it.
    CClassHeader* GetDeclarations();

    // Compiler interface: each appends to a table.
    std::int32_t AddString(std::string_view text);
    std::int32_t AddPropertyRef(std::string_view className, std::string_view propertyName);
    std::int32_t AddMethodRef(std::string_view className, std::string_view methodName);
    // Null when a global of that name exists. For an array type the given array object is replaced by
    // a zeroed copy and deleted.
    GlobalVariable* AddGlobal(CType* type, std::string_view name, Slot initialValue);
    // Null when a function of that name exists.
    CScriptFunction* AddFunction(std::string_view name, CType* returnType);
    std::int32_t AddGlobalRef(const GlobalRef& ref);
    std::int32_t AddFunctionRef(const FunctionRef& ref);
    std::int32_t FindGlobalRef(std::string_view name) const;
    std::int32_t FindFunctionRef(std::string_view name) const;
    std::int32_t FindString(std::string_view text) const;

    // Run-time helpers for messages: the line text of a code offset ("a..b", "n" or "0") and the
    // function containing it (null before the first function).
    std::string LineText(std::int32_t offset) const;
    const CScriptFunction* FunctionAt(std::int32_t offset) const;

    const std::string& Name() const { return code->name; }
    void SetName(std::string name) { code->name = std::move(name); }

    // Debugging aids.
    std::string DumpGlobals() const;
    std::string ListFunctions() const;
    std::string ListStringConstants() const;

    std::uint8_t gcDirty = 1;
    std::uint8_t isClone = 0;
    CScript* clonedFrom = nullptr;
    std::vector<LineRange> lineTable;
    std::uint8_t baseFallback = 0;
    CScriptCode* code;
    std::deque<GlobalVariable> globals;  // a deque: references' addresses stay valid while it grows
    std::vector<GlobalRef> globalRefs;
    std::vector<FunctionRef> functionRefs;
    CScriptLifeCycleListener* listener = nullptr;
    // The object the script runs for; null for scripts of nobody in particular. A copy starts without one,
    // and DeleteScript clears it: the object has given the script up.
    CScriptOwner* owner = nullptr;

    // The machine's runs of the script's functions: while one is under way, DeleteScript only marks the
    // script, and the end of the last run deletes it.
    void StartOfRun() { ++runs_; }
    static void EndOfRun(CScript* script);
    bool Running() const { return runs_ > 0; }

private:
    friend class CScriptCode;
    friend void DeleteScript(CScript* script);
    friend void UnlinkDependents(CScript* script);
    CScript(const CScript& source, int);
    // Makes this script the copy of `source` that the copying constructor makes (code already set).
    void CopyFrom(const CScript& source);
    // Ends this copy as its destructor would, but keeps its storage among its code's spare copies; false
    // (nothing done) when it is no copy, the last user of its code, or the code keeps enough spares.
    bool Retire();
    // A new zeroed array for an array global of this script, kept alive by the script.
    Slot MakeArray(CType* type);
    // Hands the arrays that globals of other live scripts still show to those scripts, and deletes
    // the rest. An array can outlive its script only there: a derived script may store its own
    // array into a base script's global, a script may pass one to another script's function.
    void ReleaseArrays();

    // The arrays this script made for its array globals, and those of destroyed scripts that one of
    // its globals still showed then.
    std::vector<std::unique_ptr<CArrayInterface>> arrays_;
    std::int32_t runs_ = 0;
    bool deleteAfterRuns_ = false;
    void IndexFunctions() const;
    GlobalVariable& GlobalForWrite(std::string_view name);
    void AttachBaseRecursive(CScript* base);

    // Links (see the top of this file). linkedTo_ lists, once each, the scripts other than this one that
    // its bases and references name; each counts it in its linkers_. Kept so by every change of bases or
    // references (attach, relink, unlink, copy, end).
    void LinkTo(CScript* target);
    void UpdateLinks();
    void DropLinks();
    // One link into target less: a released target whose last link this was goes now.
    static void Unlinked(CScript* target);
    std::vector<CScript*> linkedTo_;
    std::int32_t linkers_ = 0;
    // Deleted by its owner while linked to: ends with its last link.
    bool released_ = false;
    // The scripts with links form one list (main thread only), where those linked to a script that
    // really goes are found.
    CScript* prevLinked_ = nullptr;
    CScript* nextLinked_ = nullptr;
};

// Destroys a script (and its shared code when it was the last user); a running one when its last run ends.
// A script that others are linked to is only marked released: it goes when the last of them goes.
void DeleteScript(CScript* script);

// Cuts every link other scripts have into script: their references to its globals and functions become
// unresolved and it leaves their bases. For a script that must really go while scripts linked to it live
// on; a released script whose links are cut goes at once.
void UnlinkDependents(CScript* script);

// Owns a script and ends it with DeleteScript.
struct CScriptDeleter {
    void operator()(CScript* script) const { DeleteScript(script); }
};
using ScriptPtr = std::unique_ptr<CScript, CScriptDeleter>;

}  // namespace ossel
