// The syntax tree of one compilation. The parser builds it bottom-up; the compile context owns the
// root and deletes the whole tree when the compilation ends. Type checking and code generation are
// virtual operations of the nodes (Semantic.cpp, CodeGen.cpp); whole-tree passes are walkers
// (STNodeOperator) applied pre-order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ossel/Types.h"

namespace ossel {

class CScriptFunction;
class STContext;
class STNode;
class STExpr;
class STNodeList;

// The memory of one compilation's syntax tree: nodes, their lists and the texts the scanner hands to
// the parser come from here, in blocks that grow geometrically, and all go at once with the arena.
// Nothing is freed one by one: a compilation allocates hundreds of thousands of small objects that
// die together, which the general heap serves slowly and with a header on each.
class STArena {
public:
    STArena() : resource_(kFirstBlock) {}
    STArena(const STArena&) = delete;
    STArena& operator=(const STArena&) = delete;

    // Every tree object holds only pointers, integers, strings and vectors: pointer alignment does.
    void* Allocate(std::size_t size) { return resource_.allocate(size, alignof(void*)); }
    std::pmr::memory_resource* Resource() { return &resource_; }
    // Gives every block back: whatever was allocated is gone.
    void Release() { resource_.release(); }
    // A NUL-terminated copy of text that lives as long as the arena.
    char* CopyText(std::string_view text);
    std::string_view CopyView(std::string_view text) { return {CopyText(text), text.size()}; }

private:
    static constexpr std::size_t kFirstBlock = 64 * 1024;
    std::pmr::monotonic_buffer_resource resource_;
};

// Names of one compilation to values: open addressing over a power-of-two table of pointers with a
// cheap hash of the text, since the scanner enters every identifier it reads and the compiler looks
// up every name it meets. Each entry is one arena allocation with a NUL-terminated copy of its name
// behind it; nothing is ever removed.
template <class V>
class STNameTable {
public:
    explicit STNameTable(STArena& arena) : arena_(arena), slots_(kFirstSize) {}

    // The value entered for the name, or null.
    V* Find(std::string_view name) {
        Entry* entry = *Probe(name, Hash(name));
        return entry ? &entry->value : nullptr;
    }
    // Enters a copy of the name with the value make() returns unless the name is there; returns the
    // entered copy and its value.
    template <class Make>
    std::pair<std::string_view, V*> FindOrEnter(std::string_view name, Make make) {
        const std::uint32_t hash = Hash(name);
        Entry** slot = Probe(name, hash);
        if (!*slot) {
            if ((used_ + 1) * 4 > slots_.size() * 3) {
                Grow();
                slot = Probe(name, hash);
            }
            auto* entry = static_cast<Entry*>(arena_.Allocate(sizeof(Entry) + name.size() + 1));
            char* text = entry->Text();
            name.copy(text, name.size());
            text[name.size()] = '\0';
            entry->size = static_cast<std::uint32_t>(name.size());
            entry->hash = hash;
            new (&entry->value) V(make());
            *slot = entry;
            ++used_;
        }
        return {std::string_view((*slot)->Text(), (*slot)->size), &(*slot)->value};
    }

private:
    static constexpr std::size_t kFirstSize = 256;
    struct Entry {
        V value;  // trivially destructible: the arena never runs destructors
        std::uint32_t size;
        std::uint32_t hash;
        char* Text() { return reinterpret_cast<char*>(this + 1); }
    };
    static_assert(std::is_trivially_destructible_v<V>);

    // FNV-1a: names are short, and most differ in their last bytes.
    static std::uint32_t Hash(std::string_view name) {
        std::uint32_t h = 2166136261u;
        for (char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
        return h;
    }
    // The slot of the name, or the empty slot where it would go.
    Entry** Probe(std::string_view name, std::uint32_t hash) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Entry* entry = slots_[i];
            if (!entry || (entry->hash == hash && entry->size == name.size() &&
                           std::char_traits<char>::compare(entry->Text(), name.data(), name.size()) == 0))
                return &slots_[i];
        }
    }
    void Grow() {
        std::vector<Entry*> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (Entry* entry : old) {
            if (!entry) continue;
            std::size_t i = entry->hash & mask;
            while (slots_[i]) i = (i + 1) & mask;
            slots_[i] = entry;
        }
    }

    STArena& arena_;
    std::vector<Entry*> slots_;
    std::size_t used_ = 0;
};

// Each distinct identifier of a compilation once: its text, kept by the compilation's arena, and the
// host class of that name (null when the name is no class). Both passes over the text share it, so a
// name is copied and looked up in the type table once; the table does not change while a script
// compiles.
class STIdentifiers {
public:
    explicit STIdentifiers(STArena& arena) : table_(arena) {}
    std::pair<std::string_view, CType*> Enter(std::string_view name);

private:
    STNameTable<CType*> table_;
};

// Tree objects are placed in an arena (new (arena) T(...)) and never on the heap. Deleting one runs
// its destructor and returns nothing: the arena takes the memory back when it goes.
#define ST_ARENA_ALLOCATED                                                                       \
    static void* operator new(std::size_t size, STArena& arena) { return arena.Allocate(size); } \
    static void operator delete(void*, STArena&) {}                                              \
    static void operator delete(void*) {}                                                        \
    static void* operator new(std::size_t) = delete

// Deletes a node and everything below it without recursing: a tree nests as deep as its expressions
// (kMaxNesting), and a compilation that fails at the end of the stack drops its tree right there. While
// one deletion runs on a thread, the nodes that the destructors let go of wait in its list instead of
// being deleted inside them, so the destructors of a whole tree take one level of the stack.
void DeleteTree(STNode* node) noexcept;

struct STDelete {
    void operator()(STNode* node) const noexcept { DeleteTree(node); }
};
// How a node owns the nodes below it.
template <class T>
using STOwned = std::unique_ptr<T, STDelete>;

class STNodeOperator {
public:
    virtual ~STNodeOperator() = default;
    // True: descend into the node's children.
    virtual bool Visit(STNode* node) = 0;
};

class STNode {
public:
    enum Kind : std::int32_t {
        kProgram = 0,
        kNodeList = 1,
        kExpr = 2,
        kMethodCall = 3,
        kStatement = 4,
        kGlobalDecl = 5,
        kFunctionDef = 6,
    };

    ST_ARENA_ALLOCATED;

    explicit STNode(std::int32_t kind) : kind_(kind) {}
    virtual ~STNode() = default;
    STNode(const STNode&) = delete;
    STNode& operator=(const STNode&) = delete;

    // Semantic check and code generation. The base does nothing, so global declarations emit no code.
    virtual void Compile() {}

    void ApplyPreOrder(STNodeOperator& op);
    void ApplyPostOrder(STNodeOperator& op);

    // Children in walk order.
    virtual int ChildCount() const { return 0; }
    virtual STNode* Child(int) const { return nullptr; }

    STContext& Ctx() const { return *context_; }

    // Ordered so that the fields pack without padding: a compilation makes hundreds of thousands.
    STContext* context_ = nullptr;
    std::int32_t kind_;
    std::int32_t firstLine_ = -1;
    std::int32_t lastLine_ = -1;
    std::int32_t depth_ = 1;  // nesting of expressions below and including this node (parser guard)
};

// One declared name: a variable declarator, or a formal parameter (never with an initialiser).
struct STInitListItem {
    ST_ARENA_ALLOCATED;

    STInitListItem(CType* type, std::string_view name, STExpr* expr);
    ~STInitListItem();
    STInitListItem(const STInitListItem&) = delete;
    STInitListItem& operator=(const STInitListItem&) = delete;

    CType* type_;
    std::string_view name_;  // text kept by the arena
    STExpr* expr_;           // owned, may be null
};
// The declarators of one declaration or the parameters of one function, in the arena.
struct STDeclList : std::pmr::vector<std::unique_ptr<STInitListItem>> {
    ST_ARENA_ALLOCATED;
    using std::pmr::vector<std::unique_ptr<STInitListItem>>::vector;
};

class STNodeList : public STNode {
public:
    explicit STNodeList(STArena& arena) : STNode(kNodeList), elements_(arena.Resource()) {}
    void Append(STNode* node) { elements_.emplace_back(node); }
    int Size() const { return static_cast<int>(elements_.size()); }
    STNode* At(int i) const { return elements_[static_cast<size_t>(i)].get(); }

    // Compiles each element in order and records the source lines of each one that emitted code.
    void Compile() override;
    int ChildCount() const override { return Size(); }
    STNode* Child(int i) const override { return At(i); }

    std::pmr::vector<STOwned<STNode>> elements_;
};

class STProgram : public STNode {
public:
    explicit STProgram(STNodeList* list) : STNode(kProgram), list_(list) {}
    void Compile() override;
    int ChildCount() const override { return 1; }
    STNode* Child(int) const override { return list_.get(); }
    STOwned<STNodeList> list_;
};

class STGVarDecl : public STNode {
public:
    STGVarDecl(CType* type, STDeclList* decls);
    // Enters the globals into the compiled script (register-globals walk).
    void Register();
    int ChildCount() const override;
    STNode* Child(int i) const override;
    STDeclList decls_;
};

class STFunctionDefinition : public STNode {
public:
    STFunctionDefinition(CType* returnType, std::string_view name, STDeclList* params, STNodeList* body);
    void Register();
    void Compile() override;
    // The missing-return heuristic; called after every function has been compiled.
    void CheckAllPathsReturn();
    // Judges the body at hand for the heuristic (mayNotReturn_, noReturnLine_).
    void TakeReturnVerdict();
    int ChildCount() const override { return 1; }
    STNode* Child(int) const override { return body_.get(); }

    CType* returnType_;
    std::string_view name_;
    STDeclList params_;
    STOwned<STNodeList> body_;  // null while the body is deferred and not being compiled

    // Where the text of a definition whose body the parser did not keep lies in the script: parsed
    // again when the function is compiled, so that only one body's tree exists at a time.
    struct Deferred {
        bool deferred = false;
        std::int32_t begin = 0;  // byte offset of the definition's first token
        std::int32_t end = 0;    // byte offset just past its closing brace
        std::int32_t line = 1;   // line of its first token
    } deferred_;
    // The missing-return verdict of a deferred body, taken when it was compiled: whether some path
    // may end without a return, and the line of the statement after which it may.
    bool mayNotReturn_ = false;
    std::int32_t noReturnLine_ = -1;
    std::int32_t entryLabel_ = -1;
    std::int32_t returnLabel_ = -1;
    std::int32_t functionIndex_ = -1;  // position in the compiled script's function list
};

class STStatement : public STNode {
public:
    STStatement() : STNode(kStatement) {}
};

// ---- expressions -------------------------------------------------------------------------------

class STExpr : public STNode {
public:
    explicit STExpr(std::int32_t kind = kExpr) : STNode(kind) {}

    // Emits the expression and drops its value when it is the whole of an expression statement.
    void Compile() override;
    virtual void Emit() = 0;
    // Two questions the compiler never asks: whether the expression is a bare variable name (STVar answers
    // true), and one that no expression class answers with true, so it is no virtual.
    virtual bool IsVariable() const { return false; }
    bool IsTypeExpression() const { return false; }
    virtual bool IsReferenceable() const { return false; }
    virtual bool IsConstant() const { return false; }
    // The compile-time value of a constant expression, as it sits in a slot.
    virtual Slot ConstantValue() { return 0; }
    // Computes the type from the operands (whose types are determined first) and stores it.
    virtual void DetermineType() = 0;
    virtual void SetType(CType* type);

    CType* TypeOf() const { return type_; }
    CType* TypeOfRef() const { return refType_; }

    CType* type_ = nullptr;
    CType* refType_ = nullptr;
    bool asRef_ = false;           // leave a reference to the storage instead of the value
    bool discard_ = false;         // whole of an expression statement: the value is dropped
    bool nothingEmitted_ = false;  // a literal whose dropped value needed no code
};

// Offers a type to an expression that has none yet: every expression node beneath it (not the
// arguments or object of a method call) takes that type.
void SetDefaultType(STExpr* expr, CType* type);

class STLiteral : public STExpr {
public:
    bool IsConstant() const override { return true; }
};

class STBoolean : public STLiteral {
public:
    explicit STBoolean(bool value) : value_(value) {}
    void Emit() override;
    void DetermineType() override;
    Slot ConstantValue() override { return value_ ? 1 : 0; }
    bool value_;
};

class STInteger : public STLiteral {
public:
    explicit STInteger(std::int32_t value) : value_(value) {}
    void Emit() override;
    void DetermineType() override;
    Slot ConstantValue() override { return IntToSlot(value_); }
    std::int32_t value_;
};

class STFloat : public STLiteral {
public:
    explicit STFloat(float value) : value_(value) {}
    void Emit() override;
    void DetermineType() override;
    Slot ConstantValue() override { return FloatToSlot(value_); }
    float value_;
};

class STString : public STLiteral {
public:
    explicit STString(std::string_view text) : text_(text) {}
    void Emit() override;
    void DetermineType() override;
    Slot ConstantValue() override;
    std::string_view text_;  // up to its first NUL byte; kept by the arena
};

class STNullObject : public STLiteral {
public:
    void Emit() override;
    void DetermineType() override;
    Slot ConstantValue() override { return 0; }
};

class STVar : public STExpr {
public:
    explicit STVar(std::string_view name) : name_(name) {}
    void Emit() override;
    void DetermineType() override;
    bool IsVariable() const override { return true; }
    bool IsReferenceable() const override { return true; }
    std::string_view name_;
    int location_ = 0;  // STContext::VarLoc kind, found by DetermineType
    int index_ = 0;
    CType* declared_ = nullptr;
};

class STFunction : public STExpr {
public:
    STFunction(std::string_view name, STNodeList* args) : name_(name), args_(args) {}
    void Emit() override;
    void DetermineType() override;
    bool IsReferenceable() const override;
    int ChildCount() const override { return 1; }
    STNode* Child(int) const override { return args_.get(); }
    std::string_view name_;
    STOwned<STNodeList> args_;
    int refIndex_ = -1;                          // function-reference index, found by DetermineType
    const CScriptFunction* function_ = nullptr;  // its declaration
};

class STObjMethod : public STExpr {
public:
    STObjMethod(STExpr* object, std::string_view name, STNodeList* args)
        : STExpr(kMethodCall), object_(object), name_(name), args_(args) {}
    void Emit() override;
    void DetermineType() override;
    int ChildCount() const override { return 2; }
    STNode* Child(int i) const override { return i == 0 ? static_cast<STNode*>(object_.get()) : args_.get(); }
    STOwned<STExpr> object_;
    std::string_view name_;
    STOwned<STNodeList> args_;
    const CScriptFunction* fun_decl_ = nullptr;  // found by DetermineType; not owned
};

class STObjProp : public STExpr {
public:
    STObjProp(STExpr* object, std::string_view name) : object_(object), name_(name) {}
    void Emit() override;
    void DetermineType() override;
    void SetType(CType* type) override;
    bool IsReferenceable() const override { return true; }
    int ChildCount() const override { return 1; }
    STNode* Child(int) const override { return object_.get(); }
    STOwned<STExpr> object_;
    std::string_view name_;
};

class STConditionalOp : public STExpr {
public:
    STConditionalOp(STExpr* cond, STExpr* a, STExpr* b) : cond_(cond), then_(a), else_(b) {}
    void Emit() override;
    void DetermineType() override;
    int ChildCount() const override { return 3; }
    STNode* Child(int i) const override { return i == 0 ? cond_.get() : i == 1 ? then_.get() : else_.get(); }
    STOwned<STExpr> cond_, then_, else_;
};

class STBinaryOp : public STExpr {
public:
    STBinaryOp(STExpr* left, STExpr* right) : left_(left), right_(right) {}
    int ChildCount() const override { return 2; }
    STNode* Child(int i) const override { return i == 0 ? left_.get() : right_.get(); }
    STOwned<STExpr> left_, right_;
};

class STAssignment : public STBinaryOp {
public:
    using STBinaryOp::STBinaryOp;
    void Emit() override;
    void DetermineType() override;
    bool IsReferenceable() const override { return true; }
};

class STArraySubscript : public STBinaryOp {
public:
    using STBinaryOp::STBinaryOp;
    void Emit() override;
    void DetermineType() override;
    bool IsReferenceable() const override { return true; }
};

// Operator index: 0 "+", 1 "-", 2 "*", 3 "/", 4 "%", 5 "^^", 6 "|", 7 "^", 8 "&", 9 "<<", 10 ">>".
class STBinaryArithOp : public STBinaryOp {
public:
    STBinaryArithOp(STExpr* left, int op, STExpr* right) : STBinaryOp(left, right), op_(op) {}
    void Emit() override;
    void DetermineType() override;
    int op_;
};

// The compound forms "+=" .. ">>=" in the same order.
class STArithAssignment : public STBinaryOp {
public:
    STArithAssignment(STExpr* left, int op, STExpr* right) : STBinaryOp(left, right), op_(op) {}
    void Emit() override;
    void DetermineType() override;
    bool IsReferenceable() const override { return true; }
    int op_;
};

// Operator index: 0 "<", 1 ">", 2 "<=", 3 ">=", 4 "==", 5 "!=".
class STBinaryCompOp : public STBinaryOp {
public:
    STBinaryCompOp(STExpr* left, int op, STExpr* right) : STBinaryOp(left, right), op_(op) {}
    void Emit() override;
    void DetermineType() override;
    int op_;
};

class STLogicalOr : public STBinaryOp {
public:
    using STBinaryOp::STBinaryOp;
    void Emit() override;
    void DetermineType() override;
};

class STLogicalAnd : public STBinaryOp {
public:
    using STBinaryOp::STBinaryOp;
    void Emit() override;
    void DetermineType() override;
};

class STUnaryOp : public STExpr {
public:
    explicit STUnaryOp(STExpr* expr) : expr_(expr) {}
    int ChildCount() const override { return 1; }
    STNode* Child(int) const override { return expr_.get(); }
    STOwned<STExpr> expr_;
};

class STIncDec : public STUnaryOp {
public:
    STIncDec(int decrement, bool postfix, STExpr* expr) : STUnaryOp(expr), decrement_(decrement), postfix_(postfix) {}
    void Emit() override;
    void DetermineType() override;
    bool IsReferenceable() const override { return !postfix_; }
    int decrement_;
    bool postfix_;
};

class STCast : public STUnaryOp {
public:
    STCast(CType* type, STExpr* expr) : STUnaryOp(expr), cast_type_(type) {}
    void Emit() override;
    void DetermineType() override;
    CType* cast_type_;
};

class STUnarySign : public STUnaryOp {
public:
    STUnarySign(int sign, STExpr* expr) : STUnaryOp(expr), sign_(sign) {}
    void Emit() override;
    void DetermineType() override;
    bool IsConstant() const override;
    Slot ConstantValue() override;
    int sign_;  // 0 "+", 1 "-"
};

class STLogicalNot : public STUnaryOp {
public:
    using STUnaryOp::STUnaryOp;
    void Emit() override;
    void DetermineType() override;
};

// ---- statements --------------------------------------------------------------------------------

class STExprStatement : public STStatement {
public:
    explicit STExprStatement(STExpr* expr) : expr_(expr) { expr_->discard_ = true; }
    void Compile() override;
    int ChildCount() const override { return 1; }
    STNode* Child(int) const override { return expr_.get(); }
    STOwned<STExpr> expr_;
};

class STLVarDecl : public STStatement {
public:
    STLVarDecl(CType* type, STDeclList* decls);
    void Compile() override;
    int ChildCount() const override;
    STNode* Child(int i) const override;
    STDeclList decls_;
};

class STIf : public STStatement {
public:
    STIf(STExpr* cond, STNode* body) : cond_(cond), body_(body) {}
    void Compile() override;
    int ChildCount() const override { return 2; }
    STNode* Child(int i) const override { return i == 0 ? static_cast<STNode*>(cond_.get()) : body_.get(); }
    STOwned<STExpr> cond_;
    STOwned<STNode> body_;
};

class STIfThenElse : public STStatement {
public:
    STIfThenElse(STExpr* cond, STNode* a, STNode* b) : cond_(cond), then_(a), else_(b) {}
    void Compile() override;
    int ChildCount() const override { return 3; }
    STNode* Child(int i) const override {
        return i == 0 ? static_cast<STNode*>(cond_.get()) : i == 1 ? then_.get() : else_.get();
    }
    STOwned<STExpr> cond_;
    STOwned<STNode> then_, else_;
};

class STForLoop : public STStatement {
public:
    STForLoop(STNodeList* init, STExpr* cond, STNodeList* step, STNode* body)
        : init_(init), cond_(cond), step_(step), body_(body) {}
    void Compile() override;
    int ChildCount() const override { return 4; }
    STNode* Child(int i) const override {
        switch (i) {
            case 0:
                return init_.get();
            case 1:
                return cond_.get();
            case 2:
                return step_.get();
            default:
                return body_.get();
        }
    }
    STOwned<STNodeList> init_;
    STOwned<STExpr> cond_;
    STOwned<STNodeList> step_;
    STOwned<STNode> body_;
};

class STWhileLoop : public STStatement {
public:
    STWhileLoop(STExpr* cond, STNode* body) : cond_(cond), body_(body) {}
    void Compile() override;
    int ChildCount() const override { return 2; }
    STNode* Child(int i) const override { return i == 0 ? static_cast<STNode*>(cond_.get()) : body_.get(); }
    STOwned<STExpr> cond_;
    STOwned<STNode> body_;
};

class STDoWhileLoop : public STStatement {
public:
    STDoWhileLoop(STNode* body, STExpr* cond) : body_(body), cond_(cond) {}
    void Compile() override;
    int ChildCount() const override { return 2; }
    STNode* Child(int i) const override { return i == 0 ? static_cast<STNode*>(cond_.get()) : body_.get(); }
    STOwned<STNode> body_;
    STOwned<STExpr> cond_;
};

class STReturn : public STStatement {
public:
    explicit STReturn(STExpr* expr) : expr_(expr) {}
    void Compile() override;
    int ChildCount() const override { return expr_ ? 1 : 0; }
    STNode* Child(int) const override { return expr_.get(); }
    STOwned<STExpr> expr_;
};

class STBreak : public STStatement {
public:
    void Compile() override;
};

class STContinue : public STStatement {
public:
    void Compile() override;
};

// ---- walkers -----------------------------------------------------------------------------------

class STNodeOpSetContext : public STNodeOperator {
public:
    explicit STNodeOpSetContext(STContext* context) : context_(context) {}
    bool Visit(STNode* node) override;
    STContext* context_;
};

class STNodeOpRegisterGlobals : public STNodeOperator {
public:
    bool Visit(STNode* node) override;
};

class STNodeOpAllFunctionsReturn : public STNodeOperator {
public:
    bool Visit(STNode* node) override;
};

class STNodeOpExprSetType : public STNodeOperator {
public:
    explicit STNodeOpExprSetType(CType* type) : type_(type) {}
    bool Visit(STNode* node) override;
    CType* type_;
};

}  // namespace ossel
