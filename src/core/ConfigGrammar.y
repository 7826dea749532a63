/* The grammar of the configuration text, LALR(1).
 *
 * The parse state stack holds 200 entries and never grows: the sixty-sixth nested section overflows
 * it, 65 levels inside the root fit. Error texts are bison's verbose ones; the token names in them
 * ("T_IDENT", "'{'", "$end" ...) are part of the messages that data-file authors see.
 */

%require "3.6"
%define api.pure full
%define api.prefix {skcfg}
%define api.token.prefix {CFG_}
%define parse.error custom

%code requires {
#include "core/ConfigTree.h"

#include <cstddef>

class CConfigScanner;

struct ConfigParseState {
    CConfigScanner& scanner;
    CConfigSection* root = nullptr;  // set when the whole text has reduced to `input`
    std::string message;             // the first error, empty when none
    std::int32_t line = -1;
    bool stackOverflow = false;
    bool outOfMemory = false;
};

struct ConfigTokenText {
    const char* text;
    std::size_t length;
};
}

%code {
#include "core/ConfigScanner.h"

#include <string>

static int skcfglex(SKCFGSTYPE* value, ConfigParseState& state);
static void skcfgerror(ConfigParseState& state, const char* message);

#define YYINITDEPTH 200
#define YYMAXDEPTH 200
}

%param {ConfigParseState& state}

%union {
    std::int32_t integer;
    float real;
    ConfigTokenText text;
    CConfigSection* section;
    CConfigProperty* property;
}

%token END 0
%token <integer> T_INT
%token <real> T_FLOAT
%token <text> T_STRING
%token <text> T_IDENT
%token T_ENDL
%token T_BOOL
%token '{' '}' '='

%type <section> section section_contents
%type <property> property_def property

/* Only the symbols still on the stack when a parse fails are released here; `input` has no type on
 * purpose: its section is the root handed to the caller. */
%destructor { DeleteConfigSection($$); } <section>
%destructor { delete $$; } <property>

%%

input
    : section_contents                  { state.root = $1; }
    ;

section
    : T_IDENT '{' section_contents '}'  { $3->name.assign($1.text, $1.length); $$ = $3; }
    ;

section_contents
    : %empty                            { $$ = new CConfigSection; }
    | section_contents T_ENDL           { $$ = $1; }
    | section_contents property_def     { $1->AddProperty($2); $$ = $1; }
    | section_contents section          { $1->AppendSection($2); $$ = $1; }
    ;

property_def
    : property T_ENDL                   { $$ = $1; }
    ;

/* A string token's text lives in the scanner's one buffer. The state after `property T_STRING` has
 * nothing but this reduction, which bison performs without reading a lookahead, so the text is
 * copied before the scanner runs again. */
property
    : T_IDENT '='                       { $$ = new CConfigProperty(std::string($1.text, $1.length)); $$->values.reserve(4); }
    | property T_INT                    { $$ = $1; $$->values.emplace_back(); $$->values.back().SetInt($2); }
    | property T_FLOAT                  { $$ = $1; $$->values.emplace_back(); $$->values.back().SetFloat($2); }
    | property T_STRING                 { $$ = $1; $$->values.emplace_back(); $$->values.back().SetString($2.text, $2.length); }
    | property T_IDENT                  { $$ = $1; $$->values.emplace_back(); $$->values.back().SetString($2.text, $2.length); }
    ;

%%

static int skcfglex(SKCFGSTYPE* value, ConfigParseState& state) {
    CConfigScanner& scanner = state.scanner;
    switch (scanner.Next()) {
    case CConfigScanner::TOKEN_END: return CFG_END;
    case CConfigScanner::TOKEN_INT: value->integer = scanner.intValue(); return CFG_T_INT;
    case CConfigScanner::TOKEN_FLOAT: value->real = scanner.floatValue(); return CFG_T_FLOAT;
    case CConfigScanner::TOKEN_STRING:
        value->text = {scanner.text(), scanner.textLength()};
        return CFG_T_STRING;
    case CConfigScanner::TOKEN_IDENT:
        value->text = {scanner.text(), scanner.textLength()};
        return CFG_T_IDENT;
    case CConfigScanner::TOKEN_ENDL: return CFG_T_ENDL;
    case CConfigScanner::TOKEN_CHAR: return static_cast<unsigned char>(scanner.character());
    case CConfigScanner::TOKEN_ERROR:
        // The parser unwinds without a message of its own; the scanner's message is the error.
        if (state.message.empty()) {
            state.message = scanner.errorMessage();
            state.line = scanner.errorLine();
        }
        return CFG_SKCFGerror;
    }
    return CFG_SKCFGerror;
}

// The names of the tokens in error messages: the grammar's own names ("T_INT", "'{'" ...), except for
// the end of the text and a character the grammar does not use.
static const char* SymbolName(yysymbol_kind_t symbol) {
    switch (symbol) {
    case YYSYMBOL_YYEOF: return "$end";
    case YYSYMBOL_YYUNDEF: return "$undefined";
    default: return yysymbol_name(symbol);
    }
}

static int yyreport_syntax_error(const yypcontext_t* context, ConfigParseState& state) {
    // Lists at most four expected tokens; with five or more the message names only the offender.
    enum { LISTED_MAX = 4 };
    yysymbol_kind_t expected[LISTED_MAX];
    int count = yypcontext_expected_tokens(context, expected, LISTED_MAX);
    if (count < 0) return count;
    try {
        std::string text = "syntax error, unexpected ";
        text += SymbolName(yypcontext_token(context));
        for (int i = 0; i < count; ++i) {
            text += i == 0 ? ", expecting " : " or ";
            text += SymbolName(expected[i]);
        }
        state.message = std::move(text);
    } catch (const std::bad_alloc&) {
        state.outOfMemory = true;
        return 2;  // bison then reports "memory exhausted"
    }
    state.line = state.scanner.line();
    return 0;
}

static void skcfgerror(ConfigParseState& state, const char* message) {
    // Bison's only own message is "memory exhausted": the state stack reached its fixed size, or the
    // text of a syntax error could not be built.
    (void)message;
    if (!state.message.empty() || state.outOfMemory) return;
    state.stackOverflow = true;
    state.line = state.scanner.line();
}
