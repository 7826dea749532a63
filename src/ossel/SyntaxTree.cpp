/*
 * Holds the out-of-line parts of the syntax tree: arena copies of text, one-time entry of
 * identifiers, deletion of whole trees without recursion, and the pre- and post-order walks with
 * their native stack guard. Declaration nodes take over the parser's declarator lists and expose
 * only their initialisers as children. The walkers decide, node kind by node kind, what to do and
 * whether to descend.
 */
#include "ossel/SyntaxTree.h"

#include <vector>

#include "ossel/Semantic.h"

namespace ossel {

char* STArena::CopyText(std::string_view text) {
    // Allocates one byte more than the text with alignment 1; an empty view yields a lone NUL.
    auto* copy = static_cast<char*>(resource_.allocate(text.size() + 1, 1));
    text.copy(copy, text.size());
    copy[text.size()] = '\0';
    return copy;
}

std::pair<std::string_view, CType*> STIdentifiers::Enter(std::string_view name) {
    // The lambda runs only for a name not yet entered, so the type table is searched once per
    // distinct name; a type that is not an object kind is entered as null.
    auto [text, type] = table_.FindOrEnter(name, [&] {
        CType* found = FindType(name);
        return found && found->kind == tkObject ? found : nullptr;
    });
    return {text, *type};
}

void DeleteTree(STNode* node) noexcept {
    // Non-null while a call on this thread is draining its list, so nested calls made by
    // destructors push their node and return. Deleting a chain root, a, b: the loop deletes root,
    // whose destructor pushes a; then a, which pushes b; then b, so only one destructor runs on
    // the stack at a time.
    thread_local std::vector<STNode*>* pending = nullptr;
    if (!node) return;
    if (pending) {
        pending->push_back(node);
        return;
    }
    std::vector<STNode*> list{node};
    pending = &list;
    while (!list.empty()) {
        STNode* next = list.back();
        list.pop_back();
        delete next;
    }
    // Cleared before list goes out of scope, so the next call on this thread starts a new drain.
    pending = nullptr;
}

// The stack is checked after the visit: the walk that gives each node its context has then given it to
// this one, whose error names the script.
void STNode::ApplyPreOrder(STNodeOperator& op) {
    // A false visit skips both the stack guard and the children.
    if (!op.Visit(this)) return;
    GuardNativeStack(this);
    for (int i = 0, n = ChildCount(); i < n; ++i)
        if (STNode* child = Child(i)) child->ApplyPreOrder(op);
}

void STNode::ApplyPostOrder(STNodeOperator& op) {
    // Guards before descending and ignores what Visit returns, so every node is visited, children
    // first.
    GuardNativeStack(this);
    for (int i = 0, n = ChildCount(); i < n; ++i)
        if (STNode* child = Child(i)) child->ApplyPostOrder(op);
    op.Visit(this);
}

STInitListItem::STInitListItem(CType* type, std::string_view name, STExpr* expr)
    : type_(type), name_(name), expr_(expr) {}

// Only the initialiser is owned; DeleteTree returns at once for a null one.
STInitListItem::~STInitListItem() { DeleteTree(expr_); }

namespace {

// Takes the declarators the parser collected and gives each the declaration's type.
STDeclList TakeDeclarators(CType* type, STDeclList* decls) {
    // The moved list keeps its arena allocator; delete runs the emptied list's destructor and, by
    // ST_ARENA_ALLOCATED, frees nothing. Any type the declarators already carried is replaced.
    STDeclList out(std::move(*decls));
    delete decls;
    for (auto& d : out) d->type_ = type;
    return out;
}

// The initialisers of the declarators that have one, as children in order.
int InitialiserCount(const STDeclList& decls) {
    // Children are initialisers only, so child i is the i-th initialiser: for int a, b = 1, c = 2
    // the count is 2 and Child(1) is c's.
    int n = 0;
    for (const auto& d : decls)
        if (d->expr_) ++n;
    return n;
}

STNode* InitialiserAt(const STDeclList& decls, int i) {
    for (const auto& d : decls)
        if (d->expr_ && i-- == 0) return d->expr_;
    // An index past the last initialiser gives null.
    return nullptr;
}

}  // namespace

STGVarDecl::STGVarDecl(CType* type, STDeclList* decls) : STNode(kGlobalDecl), decls_(TakeDeclarators(type, decls)) {}
int STGVarDecl::ChildCount() const { return InitialiserCount(decls_); }
STNode* STGVarDecl::Child(int i) const { return InitialiserAt(decls_, i); }

STLVarDecl::STLVarDecl(CType* type, STDeclList* decls) : decls_(TakeDeclarators(type, decls)) {}
int STLVarDecl::ChildCount() const { return InitialiserCount(decls_); }
STNode* STLVarDecl::Child(int i) const { return InitialiserAt(decls_, i); }

STFunctionDefinition::STFunctionDefinition(CType* returnType, std::string_view name, STDeclList* params,
                                           STNodeList* body)
    : STNode(kFunctionDef), returnType_(returnType), name_(name), params_(std::move(*params)), body_(body) {
    // The same handover as TakeDeclarators, except that parameters keep their own types.
    delete params;
}

void STExpr::SetType(CType* type) {
    type_ = type;
    refType_ = MakeRef(type);
}

void STObjProp::SetType(CType* type) {
    type_ = type;
    // Properties derive their reference type with MakePropRef instead of MakeRef.
    refType_ = MakePropRef(type);
}

void SetDefaultType(STExpr* expr, CType* type) {
    // An expression that already has a type is left alone, together with everything below it.
    if (expr->TypeOf()) return;
    STNodeOpExprSetType op(type);
    expr->ApplyPreOrder(op);
}

bool STNodeOpSetContext::Visit(STNode* node) {
    node->context_ = context_;
    return true;
}

bool STNodeOpRegisterGlobals::Visit(STNode* node) {
    // Registration stops the descent, so no node below a global declaration or function definition
    // is visited, while every other node is walked through.
    switch (node->kind_) {
        case STNode::kGlobalDecl:
            static_cast<STGVarDecl*>(node)->Register();
            return false;
        case STNode::kFunctionDef:
            static_cast<STFunctionDefinition*>(node)->Register();
            return false;
        default:
            return true;
    }
}

bool STNodeOpAllFunctionsReturn::Visit(STNode* node) {
    // Each function is checked once, and its body is not walked.
    if (node->kind_ != STNode::kFunctionDef) return true;
    static_cast<STFunctionDefinition*>(node)->CheckAllPathsReturn();
    return false;
}

bool STNodeOpExprSetType::Visit(STNode* node) {
    // kExpr nodes take the type and pass it down; a method call takes it but keeps it from its
    // object and arguments; statements and lists are passed through untouched.
    if (node->kind_ == STNode::kExpr) {
        static_cast<STExpr*>(node)->SetType(type_);
        return true;
    }
    if (node->kind_ == STNode::kMethodCall) {
        static_cast<STExpr*>(node)->SetType(type_);
        return false;
    }
    return true;
}

}  // namespace ossel
