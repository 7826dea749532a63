/* The Ossel grammar. The rules follow the language's productions one for one; precedence and
   associativity come from the declarations below, loosest first. The parser stack is fixed at 200
   entries and error texts list the expected tokens of the canonical LALR(1) table with default
   reductions, so LAC stays off. */

%code requires {
#include <cstddef>
#include <cstdint>
#include "ossel/SyntaxTree.h"

namespace ossel { struct ParseState; }

// The text of an identifier or a string literal, kept by the compilation's arena.
struct OsselText {
  const char* data;
  std::size_t size;
};

// Lines, and in the columns the byte offsets where a symbol's text begins and ends.
struct OsselLines {
  int first_line;
  int first_column;
  int last_line;
  int last_column;
};
#define OSSEL_LTYPE OsselLines
#define OSSEL_LTYPE_IS_DECLARED 1
#define OSSEL_LTYPE_IS_TRIVIAL 1
}

%code {
#include <algorithm>
#include <cstdlib>
#include <string>

#include "ossel/Exceptions.h"
#include "ossel/Limits.h"
#include "ossel/ParserState.h"
#include "ossel/Tokens.h"

/* A reduced symbol spans its first to its last right-hand symbol; an empty rule sits at the end of
   the symbol before it. The columns are byte offsets and span the same way. */
#define YYLLOC_DEFAULT(Cur, Rhs, N)                              \
  do {                                                           \
    if (N) {                                                     \
      (Cur).first_line = YYRHSLOC(Rhs, 1).first_line;            \
      (Cur).last_line = YYRHSLOC(Rhs, N).last_line;              \
      (Cur).first_column = YYRHSLOC(Rhs, 1).first_column;        \
      (Cur).last_column = YYRHSLOC(Rhs, N).last_column;          \
    } else {                                                     \
      (Cur).first_line = (Cur).last_line = YYRHSLOC(Rhs, 0).last_line; \
      (Cur).first_column = (Cur).last_column = YYRHSLOC(Rhs, 0).last_column; \
    }                                                            \
  } while (0)

#define YYINITDEPTH 200
#define YYMAXDEPTH 200

int ossel_lex(OSSEL_STYPE* value, OsselLines* lines, ossel::ParseState* state);
static void ossel_error(OsselLines* lines, ossel::ParseState* state, const char* message);

using namespace ossel;

namespace {

std::int32_t DepthOf(const STNode* node) { return node ? node->depth_ : 0; }
std::int32_t DepthOf(OsselText) { return 0; }
std::int32_t DepthOf(const CType*) { return 0; }

// The values of a rule's right-hand side, freed by the action that aborts (the parser's own cleanup
// leaves the symbols of that rule alone).
void Discard(STNode* node) { delete node; }
void Discard(OsselText) {}  // texts live in the arena
void Discard(CType*) {}

template <class... Values>
std::int32_t MaxDepth(Values... values) {
  std::int32_t depth = 0;
  ((depth = std::max(depth, DepthOf(values))), ...);
  return depth;
}

template <class... Values>
void DiscardAll(Values... values) {
  (Discard(values), ...);
}

// NEST(every value of the rule's right-hand side): refuses an expression nested deeper than
// kMaxNesting like a full parser stack, and otherwise leaves the deepest of those values in `nest`
// for AtDepth.
#define NEST(...)                                                               \
  const std::int32_t nest = MaxDepth(__VA_ARGS__);                              \
  do {                                                                          \
    if (nest >= kMaxNesting) {                                                  \
      state->Fail(ParseState::kCompileError, "memory exhausted", state->line);  \
      DiscardAll(__VA_ARGS__);                                                  \
      YYABORT;                                                                  \
    }                                                                           \
  } while (0)

// Sets a node's lines. A node's depth is one more than its deepest child: AtDepth is given the
// depth of the deepest child (the values NEST weighed are the node's children); a node made by At
// has no expression below it (a literal, a name) or is a statement, whose depth no rule reads.
template <class Node>
Node* At(Node* node, const OsselLines& lines) {
  node->firstLine_ = lines.first_line;
  node->lastLine_ = lines.last_line;
  return node;
}

template <class Node>
Node* AtDepth(Node* node, const OsselLines& lines, std::int32_t childDepth) {
  node->depth_ = childDepth + 1;
  return At(node, lines);
}

std::string_view TakeText(OsselText text) { return {text.data, text.size}; }

}  // namespace
}

%define api.prefix {ossel_}
%define api.pure full
%define parse.error custom
%locations
%param {ossel::ParseState* state}

%union {
  std::int32_t ival;
  float fval;
  OsselText text;
  ossel::CType* type;
  ossel::STNode* node;
  ossel::STExpr* expr;
  ossel::STNodeList* list;
  ossel::STDeclList* decls;
  ossel::STInitListItem* decl;
}

%token <ival> T_BOOL T_INT
%token <fval> T_FLOAT
%token <text> T_STRING T_IDENT
%token T_DECL_VOID T_DECL_BOOL T_DECL_INT T_DECL_FLOAT T_DECL_OBJECT T_DECL_STRING
%token <type> T_DECL_CLASS
%token T_NULL T_IF T_ELSE T_FOR T_DO T_WHILE T_RETURN T_BREAK T_CONTINUE

%right T_XOR_ASSIGN T_OR_ASSIGN T_AND_ASSIGN T_SHR_ASSIGN T_SHL_ASSIGN T_POW_ASSIGN T_MOD_ASSIGN T_DIV_ASSIGN T_MUL_ASSIGN T_SUB_ASSIGN T_ADD_ASSIGN T_ASSIGN
%nonassoc '?' ':' T_CONDITION_OP
%left T_LOGICAL_OR
%left T_LOGICAL_AND
%left '|'
%left '^'
%left '&'
%left T_NEQ T_EQ
%left T_GEQ T_GT T_LEQ T_LT
%left T_SHR T_SHL
%left '-' '+'
%left '*' '/' '%'
%left T_POW
%right T_CAST T_LOGICAL_NOT T_NEG T_DEC T_INC
%left '.' T_POST '[' ']' '(' ')' T_PARENTHESIS

%type <list> top_level_constructs function_call_args function_call_args1 statement_list block for_statement_list
%type <node> top_level gvar_decl lvar_decl funcdef statement statement_exp statement_or_block
%type <node> return_statement break_statement continue_statement if_then if_then_else for_loop while_loop do_while_loop
%type <expr> exp function_call
%type <decls> init_list funcdef_args funcdef_args_list
%type <decl> init_list_item
%type <type> value_type value_type_atomic value_type_basic value_type_object value_type_ref value_type_array

%destructor { } <text>  // texts live in the arena
%destructor { delete $$; } <node> <expr> <list> <decls> <decl>

/* The one conflict is the dangling else, which binds to the nearest if. */
%expect 1

%%

input
  : top_level_constructs                    { state->program = new (*state->arena) STProgram($1); }
  ;

top_level_constructs
  : %empty                                  { $$ = new (*state->arena) STNodeList(*state->arena); }
  | top_level_constructs top_level          { $$ = $1; $$->Append($2); }
  ;

top_level
  : gvar_decl
  | funcdef
  ;

gvar_decl
  : value_type init_list ';'                { $$ = At(new (*state->arena) STGVarDecl($1, $2), @1); }
  ;

lvar_decl
  : value_type init_list ';'                { $$ = At(new (*state->arena) STLVarDecl($1, $2), @1); }
  ;

init_list
  : init_list_item                          { $$ = new (*state->arena) STDeclList(state->arena->Resource()); $$->emplace_back($1); }
  | init_list ',' init_list_item            { $$ = $1; $$->emplace_back($3); }
  ;

init_list_item
  : T_IDENT                                 { $$ = new (*state->arena) STInitListItem(nullptr, TakeText($1), nullptr); }
  | T_IDENT T_ASSIGN exp                    { $$ = new (*state->arena) STInitListItem(nullptr, TakeText($1), $3); }
  ;

exp
  : T_BOOL                                  { $$ = At(new (*state->arena) STBoolean($1 != 0), @1); }
  | T_INT                                   { $$ = At(new (*state->arena) STInteger($1), @1); }
  | T_FLOAT                                 { $$ = At(new (*state->arena) STFloat($1), @1); }
  | T_STRING                                { $$ = At(new (*state->arena) STString(TakeText($1)), @1); }
  | T_NULL                                  { $$ = At(new (*state->arena) STNullObject(), @1); }
  | T_IDENT                                 { $$ = At(new (*state->arena) STVar(TakeText($1)), @1); }
  | exp '+' exp                             { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 0, $3), @2, nest); }
  | exp '-' exp                             { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 1, $3), @2, nest); }
  | exp '*' exp                             { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 2, $3), @2, nest); }
  | exp '/' exp                             { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 3, $3), @2, nest); }
  | exp '%' exp                             { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 4, $3), @2, nest); }
  | exp T_POW exp                           { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 5, $3), @2, nest); }
  | exp '|' exp                             { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 6, $3), @2, nest); }
  | exp '^' exp                             { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 7, $3), @2, nest); }
  | exp '&' exp                             { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 8, $3), @2, nest); }
  | exp T_SHL exp                           { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 9, $3), @2, nest); }
  | exp T_SHR exp                           { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryArithOp($1, 10, $3), @2, nest); }
  | exp T_ADD_ASSIGN exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 0, $3), @2, nest); }
  | exp T_SUB_ASSIGN exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 1, $3), @2, nest); }
  | exp T_MUL_ASSIGN exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 2, $3), @2, nest); }
  | exp T_DIV_ASSIGN exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 3, $3), @2, nest); }
  | exp T_MOD_ASSIGN exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 4, $3), @2, nest); }
  | exp T_POW_ASSIGN exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 5, $3), @2, nest); }
  | exp T_OR_ASSIGN exp                     { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 6, $3), @2, nest); }
  | exp T_XOR_ASSIGN exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 7, $3), @2, nest); }
  | exp T_AND_ASSIGN exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 8, $3), @2, nest); }
  | exp T_SHL_ASSIGN exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 9, $3), @2, nest); }
  | exp T_SHR_ASSIGN exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArithAssignment($1, 10, $3), @2, nest); }
  | exp T_LT exp                            { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryCompOp($1, 0, $3), @2, nest); }
  | exp T_GT exp                            { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryCompOp($1, 1, $3), @2, nest); }
  | exp T_LEQ exp                           { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryCompOp($1, 2, $3), @2, nest); }
  | exp T_GEQ exp                           { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryCompOp($1, 3, $3), @2, nest); }
  | exp T_EQ exp                            { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryCompOp($1, 4, $3), @2, nest); }
  | exp T_NEQ exp                           { NEST($1, $3); $$ = AtDepth(new (*state->arena) STBinaryCompOp($1, 5, $3), @2, nest); }
  | T_LOGICAL_NOT exp                       { NEST($2); $$ = AtDepth(new (*state->arena) STLogicalNot($2), @1, nest); }
  | exp T_LOGICAL_OR exp                    { NEST($1, $3); $$ = AtDepth(new (*state->arena) STLogicalOr($1, $3), @2, nest); }
  | exp T_LOGICAL_AND exp                   { NEST($1, $3); $$ = AtDepth(new (*state->arena) STLogicalAnd($1, $3), @2, nest); }
  | '+' exp %prec T_NEG                     { NEST($2); $$ = AtDepth(new (*state->arena) STUnarySign(0, $2), @1, nest); }
  | '-' exp %prec T_NEG                     { NEST($2); $$ = AtDepth(new (*state->arena) STUnarySign(1, $2), @1, nest); }
  | T_INC exp                               { NEST($2); $$ = AtDepth(new (*state->arena) STIncDec(0, false, $2), @1, nest); }
  | T_DEC exp                               { NEST($2); $$ = AtDepth(new (*state->arena) STIncDec(1, false, $2), @1, nest); }
  | exp T_INC %prec T_POST                  { NEST($1); $$ = AtDepth(new (*state->arena) STIncDec(0, true, $1), @2, nest); }
  | exp T_DEC %prec T_POST                  { NEST($1); $$ = AtDepth(new (*state->arena) STIncDec(1, true, $1), @2, nest); }
  | '(' exp ')' %prec T_PARENTHESIS         { $$ = $2; }
  | exp '?' exp ':' exp %prec T_CONDITION_OP { NEST($1, $3, $5); $$ = AtDepth(new (*state->arena) STConditionalOp($1, $3, $5), @5, nest); }
  | exp '[' exp ']'                         { NEST($1, $3); $$ = AtDepth(new (*state->arena) STArraySubscript($1, $3), @4, nest); }
  | value_type '(' exp ')' %prec T_CAST     { NEST($1, $3); $$ = AtDepth(new (*state->arena) STCast($1, $3), @1, nest); }
  | exp T_ASSIGN exp                        { NEST($1, $3); $$ = AtDepth(new (*state->arena) STAssignment($1, $3), @1, nest); }
  | function_call
  | exp '.' T_IDENT                         { NEST($1, $3); $$ = AtDepth(new (*state->arena) STObjProp($1, TakeText($3)), @1, nest); }
  | exp '.' T_IDENT '(' function_call_args ')' { NEST($1, $3, $5); $$ = AtDepth(new (*state->arena) STObjMethod($1, TakeText($3), $5), @1, nest); }
  ;

function_call
  : T_IDENT '(' function_call_args ')'      { NEST($1, $3); $$ = AtDepth(new (*state->arena) STFunction(TakeText($1), $3), @1, nest); }
  ;

function_call_args
  : %empty                                  { $$ = new (*state->arena) STNodeList(*state->arena); }
  | function_call_args1
  ;

function_call_args1
  : exp                                     { $$ = new (*state->arena) STNodeList(*state->arena); $$->Append($1); $$->depth_ = $1->depth_ + 1; }
  | function_call_args1 ',' exp             { $$ = $1; $$->Append($3); $$->depth_ = std::max($$->depth_, $3->depth_ + 1); }
  ;

statement
  : statement_exp ';'
  | lvar_decl
  | if_then
  | if_then_else
  | for_loop
  | while_loop
  | do_while_loop
  | return_statement
  | break_statement
  | continue_statement
  ;

statement_exp
  : exp                                     { $$ = At(new (*state->arena) STExprStatement($1), @1); }
  ;

statement_list
  : %empty                                  { $$ = new (*state->arena) STNodeList(*state->arena); }
  | statement_list statement                { $$ = $1; $$->Append($2); }
  ;

block
  : '{' statement_list '}'                  { $$ = $2; }
  ;

statement_or_block
  : statement
  | block                                   { $$ = $1; }
  ;

return_statement
  : T_RETURN ';'                            { $$ = At(new (*state->arena) STReturn(nullptr), @1); }
  | T_RETURN exp ';'                        { $$ = At(new (*state->arena) STReturn($2), @2); }
  ;

break_statement
  : T_BREAK ';'                             { $$ = At(new (*state->arena) STBreak(), @1); }
  ;

continue_statement
  : T_CONTINUE ';'                          { $$ = At(new (*state->arena) STContinue(), @1); }
  ;

if_then
  : T_IF '(' exp ')' statement_or_block     { $$ = At(new (*state->arena) STIf($3, $5), @3); }
  ;

if_then_else
  : T_IF '(' exp ')' statement_or_block T_ELSE statement_or_block { $$ = At(new (*state->arena) STIfThenElse($3, $5, $7), @3); }
  ;

for_loop
  : T_FOR '(' for_statement_list ';' exp ';' for_statement_list ')' statement_or_block
                                            { $$ = At(new (*state->arena) STForLoop($3, $5, $7, $9), @1); }
  ;

for_statement_list
  : statement_exp                           { $$ = new (*state->arena) STNodeList(*state->arena); $$->Append($1); }
  | for_statement_list ',' statement_exp    { $$ = $1; $$->Append($3); }
  ;

while_loop
  : T_WHILE '(' exp ')' statement_or_block  { $$ = At(new (*state->arena) STWhileLoop($3, $5), @3); }
  ;

do_while_loop
  : T_DO statement_or_block T_WHILE '(' exp ')' ';' { $$ = At(new (*state->arena) STDoWhileLoop($2, $5), @5); }
  ;

funcdef
  : value_type T_IDENT '(' funcdef_args ')' '{' statement_list '}'
                                            {
                                              if (state->bodyArena) {
                                                // First pass: keep the signature and where the text lies;
                                                // the body's nodes go with the body arena.
                                                auto* def = new (*state->mainArena) STFunctionDefinition($1, TakeText($2), $4, nullptr);
                                                def->deferred_ = {true, @1.first_column, @8.last_column, @1.first_line};
                                                state->LeaveBody();
                                                $$ = At(def, @1);
                                              } else {
                                                $$ = At(new (*state->arena) STFunctionDefinition($1, TakeText($2), $4, $7), @1);
                                              }
                                            }
  ;

funcdef_args
  : %empty                                  { $$ = new (*state->arena) STDeclList(state->arena->Resource()); }
  | funcdef_args_list
  ;

funcdef_args_list
  : value_type T_IDENT                      { $$ = new (*state->arena) STDeclList(state->arena->Resource()); $$->emplace_back(new (*state->arena) STInitListItem($1, TakeText($2), nullptr)); }
  | funcdef_args_list ',' value_type T_IDENT { $$ = $1; $$->emplace_back(new (*state->arena) STInitListItem($3, TakeText($4), nullptr)); }
  ;

value_type
  : value_type_atomic
  | value_type_ref
  | value_type_array
  ;

value_type_atomic
  : value_type_basic
  | value_type_object
  ;

value_type_basic
  : T_DECL_VOID                             { $$ = CTypes::Void; }
  | T_DECL_BOOL                             { $$ = CTypes::Boolean; }
  | T_DECL_INT                              { $$ = CTypes::Integer; }
  | T_DECL_FLOAT                            { $$ = CTypes::Float; }
  | T_DECL_OBJECT                           { $$ = CTypes::Object; }
  | T_DECL_STRING                           { $$ = CTypes::String; }
  ;

value_type_object
  : T_DECL_CLASS
  ;

value_type_ref
  : value_type_atomic '&'                   { $$ = MakeRef($1); }
  ;

value_type_array
  : value_type_atomic '[' T_INT ']'
      {
        $$ = nullptr;
        try {
          $$ = MakeArray($1, $3);
        } catch (const CScriptException& e) {
          state->Fail(ParseState::kCompileError, e.message, @3.last_line);
          YYABORT;
        }
      }
  ;

%%

namespace {

std::string SymbolName(yysymbol_kind_t kind) {
  switch (kind) {
    case YYSYMBOL_YYEOF: return "$end";
    case YYSYMBOL_YYerror: return "error";
    case YYSYMBOL_YYUNDEF: return "$undefined";
    default: return yysymbol_name(kind);
  }
}

}  // namespace

static int yyreport_syntax_error(const yypcontext_t* context, ossel::ParseState* state) {
  std::string message;
  yysymbol_kind_t unexpected = yypcontext_token(context);
  if (unexpected == YYSYMBOL_YYEMPTY) {
    message = "syntax error";
  } else {
    message = "syntax error, unexpected " + SymbolName(unexpected);
    // Zero when more than four tokens would do: the text then names none of them.
    yysymbol_kind_t expected[4];
    int count = yypcontext_expected_tokens(context, expected, 4);
    for (int i = 0; i < count; ++i) message += (i == 0 ? ", expecting " : " or ") + SymbolName(expected[i]);
  }
  state->Fail(ParseState::kCompileError, DescribeTokens(message), state->line);
  return 0;
}

static void ossel_error(OsselLines*, ossel::ParseState* state, const char* message) {
  state->Fail(ParseState::kCompileError, message, state->line);
}

namespace ossel {

int RunParser(ParseState* state) { return ossel_parse(state); }

}  // namespace ossel
