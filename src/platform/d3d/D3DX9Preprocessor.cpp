/*
 * Runs a line-based HLSL preprocessor. StripComments first blanks the comments and joins continued
 * lines. Preprocessor::Run then walks the text line by line: it hands each '#' line to Directive
 * and appends every other line to out_, but only while the innermost conditional branch is active.
 * Conditionals live on the branches_ stack, and each Run call records the stack height on entry,
 * so a file can neither close a branch its includer opened nor leave one open. #include re-enters
 * Run recursively through the caller's ID3DXInclude. #if and #elif expressions go through
 * EvaluateExpression, a recursive-descent ExprParser that expands macros by reparsing their text,
 * and Fail keeps only the first error.
 */
#include "platform/d3d/D3DX9Preprocessor.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace hlsl {

// Both helpers cast to unsigned char because the <cctype> functions are undefined for negative
// char values other than EOF.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

namespace {

// Comments become blanks; line feeds stay so that line numbers hold.
std::string StripComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A line comment is dropped up to its line feed but not including it, so the feed is still
        // copied on the next pass.
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            i += 2;
            while (i < text.size() && text.compare(i, 2, "*/") != 0) {
                // Line feeds inside a block comment are kept so that the lines after it keep their
                // numbers.
                if (text[i] == '\n') out += '\n';
                ++i;
            }
            i = i < text.size() ? i + 2 : i;
            out += ' ';
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            i += 2;  // line continuation
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Trims s, returns its leading run of identifier characters and advances the caller's view past
// it; the result is empty when s starts with something else, such as '('.
std::string_view TakeIdent(std::string_view& s) {
    s = Trim(s);
    std::size_t n = 0;
    while (n < s.size() && IsIdentChar(s[n])) ++n;
    std::string_view id = s.substr(0, n);
    s.remove_prefix(n);
    return id;
}

// #if expressions: integers, defined(X), macro names, ! ~ unary -, * / % + - < > <= >= == != && || and
// parentheses. An undefined name is 0.
class ExprParser {
public:
    // depth counts how deeply macro replacement texts are nested inside one another.
    ExprParser(std::string_view text, const std::map<std::string, std::string>& macros, int depth)
        : s_(text), macros_(macros), depth_(depth) {}

    // Parsing stops after one complete expression and ignores the text that follows, so "1 2"
    // evaluates to 1.
    long long Parse() { return Or(); }

private:
    void Skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // Consumes op only if it matches after skipped spaces and is not the start of a longer
    // operator.
    bool Eat(std::string_view op) {
        Skip();
        if (s_.compare(i_, op.size(), op) == 0) {
            // "<" must not eat the first half of "<=", and so on.
            if (op.size() == 1 && i_ + 1 < s_.size() && (op == "<" || op == ">" || op == "!") && s_[i_ + 1] == '=')
                return false;
            if ((op == "&" || op == "|") && i_ + 1 < s_.size() && s_[i_ + 1] == op[0]) return false;
            i_ += op.size();
            return true;
        }
        return false;
    }
    // Precedence runs from lowest to highest, Or down through Primary; each level calls the next
    // and loops, so operators are left-associative.
    long long Or() {
        long long v = And();
        while (Eat("||")) v = (And() != 0) || v != 0;
        return v;
    }
    long long And() {
        long long v = Equality();
        while (Eat("&&")) v = (Equality() != 0) && v != 0;
        return v;
    }
    long long Equality() {
        long long v = Relation();
        for (;;) {
            // Comparisons yield 0 or 1, so "1 == 1 == 2" is parsed as (1) == 2 and gives 0.
            if (Eat("=="))
                v = v == Relation();
            else if (Eat("!="))
                v = v != Relation();
            else
                return v;
        }
    }
    long long Relation() {
        long long v = Sum();
        for (;;) {
            if (Eat("<="))
                v = v <= Sum();
            else if (Eat(">="))
                v = v >= Sum();
            else if (Eat("<"))
                v = v < Sum();
            else if (Eat(">"))
                v = v > Sum();
            else
                return v;
        }
    }
    long long Sum() {
        long long v = Product();
        for (;;) {
            // Arithmetic goes through unsigned long long, so overflow wraps modulo 2^64 instead of
            // being undefined.
            if (Eat("+"))
                v = static_cast<long long>(static_cast<unsigned long long>(v) +
                                           static_cast<unsigned long long>(Product()));
            else if (Eat("-"))
                v = static_cast<long long>(static_cast<unsigned long long>(v) -
                                           static_cast<unsigned long long>(Product()));
            else
                return v;
        }
    }
    long long Product() {
        long long v = Unary();
        for (;;) {
            if (Eat("*")) {
                v = static_cast<long long>(static_cast<unsigned long long>(v) *
                                           static_cast<unsigned long long>(Unary()));
            } else if (Eat("/") || Eat("%")) {
                // Once Eat has succeeded, s_[i_ - 1] is the operator it just consumed.
                const bool div = s_[i_ - 1] == '/';
                const long long d = Unary();
                // Division or modulo by zero, and LLONG_MIN by -1 (which would overflow), give 0
                // instead of trapping.
                v = d == 0 || (d == -1 && v == LLONG_MIN) ? 0 : (div ? v / d : v % d);
            } else {
                return v;
            }
        }
    }
    long long Unary() {
        if (Eat("!")) return Unary() == 0;
        // Negating through unsigned arithmetic makes -LLONG_MIN wrap back to LLONG_MIN.
        if (Eat("-")) return static_cast<long long>(0ull - static_cast<unsigned long long>(Unary()));
        if (Eat("~")) return ~Unary();
        if (Eat("+")) return Unary();
        return Primary();
    }
    long long Primary() {
        Skip();
        if (Eat("(")) {
            const long long v = Or();
            // A missing ")" is tolerated.
            Eat(")");
            return v;
        }
        // The run of identifier characters includes suffixes and hex digits, and strtoull with
        // base 0 stops at the suffix, so "0x10u" reads as 16. Values above LLONG_MAX turn negative
        // when cast.
        if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            std::size_t n = i_;
            while (n < s_.size() && IsIdentChar(s_[n])) ++n;
            const std::string digits(s_.substr(i_, n - i_));
            i_ = n;
            return static_cast<long long>(std::strtoull(digits.c_str(), nullptr, 0));
        }
        if (i_ < s_.size() && IsIdentStart(s_[i_])) {
            std::size_t n = i_;
            while (n < s_.size() && IsIdentChar(s_[n])) ++n;
            const std::string id(s_.substr(i_, n - i_));
            i_ = n;
            if (id == "defined") {
                // defined accepts the name with or without parentheses, as in "defined X" or
                // "defined(X)".
                const bool paren = Eat("(");
                Skip();
                std::size_t m = i_;
                while (m < s_.size() && IsIdentChar(s_[m])) ++m;
                const std::string name(s_.substr(i_, m - i_));
                i_ = m;
                if (paren) Eat(")");
                return macros_.count(name) != 0;
            }
            const auto it = macros_.find(id);
            // A macro name is evaluated by parsing its replacement text. Past 16 nested levels it
            // yields 0, which ends self-references such as #define A A.
            if (it == macros_.end() || depth_ > 16) return 0;
            return ExprParser(it->second, macros_, depth_ + 1).Parse();
        }
        // Consuming the unknown character ensures that every call makes progress.
        if (i_ < s_.size()) ++i_;  // anything else counts as nothing
        return 0;
    }

    std::string_view s_;
    const std::map<std::string, std::string>& macros_;
    int depth_;
    std::size_t i_ = 0;
};

}  // namespace

// The same evaluator also sizes arrays outside the preprocessor, with the final macro set.
long long EvaluateExpression(std::string_view expression, const std::map<std::string, std::string>& macros) {
    return ExprParser(expression, macros, 0).Parse();
}

bool Preprocessor::Run(std::string_view source, const void* parentData, int depth) {
    // depth counts include nesting, not macro nesting.
    if (depth > 32) return Fail("error X1504: #include nested too deeply");
    const std::string text = StripComments(source);
    // Branches below this height belong to the including file.
    const std::size_t branchBase = branches_.size();
    std::size_t base = branchBase;
    std::size_t start = 0;
    // "<=" also processes the text after the last line feed. Every kept line gets a '\n', so the
    // source "a\n" becomes "a\n\n".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        const std::string_view trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() == '#') {
            // The directive receives the text after '#', so "  #  define" also works.
            if (!Directive(trimmed.substr(1), parentData, depth, base)) return false;
        } else if (Active()) {
            out_.append(line);
            out_ += '\n';
        }
        start = end + 1;
    }
    // An #if opened in this file and never closed fails, even when the file is included.
    if (branches_.size() != branchBase) return Fail("error X1507: unterminated conditional directive");
    return true;
}

bool Preprocessor::Directive(std::string_view line, const void* parentData, int depth, std::size_t& branchBase) {
    std::string_view rest = line;
    const std::string_view name = TakeIdent(rest);
    rest = Trim(rest);
    // A conditional inside an inactive region is still pushed, so that its #endif pops it, but its
    // expression is never evaluated.
    if (name == "ifdef" || name == "ifndef" || name == "if") {
        const bool parent = Active();
        bool value = false;
        if (parent) {
            if (name == "if") {
                value = Evaluate(rest) != 0;
            } else {
                std::string_view r = rest;
                const bool defined = macros_.count(std::string(TakeIdent(r))) != 0;
                value = name == "ifdef" ? defined : !defined;
            }
        }
        // A branch is active only if its parent is, and taken records whether any arm of this
        // conditional has been chosen yet.
        branches_.push_back({parent, parent && value, parent && value});
        return true;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        // The comparison with branchBase stops an included file from closing its includer's
        // branches.
        if (branches_.size() <= branchBase) return Fail("error X1509: unexpected #" + std::string(name));
        Branch& b = branches_.back();
        if (name == "endif") {
            branches_.pop_back();
        } else if (name == "else") {
            // After "#if 0" inside active code, #else sees taken false and becomes active. A
            // second #else then finds taken true and stays inactive.
            b.active = b.parentActive && !b.taken;
            b.taken = true;
        } else {
            // The && skips evaluation once an arm has been taken or the parent is inactive.
            const bool value = b.parentActive && !b.taken && Evaluate(rest) != 0;
            b.active = value;
            b.taken = b.taken || value;
        }
        return true;
    }
    // Directives below are ignored in skipped regions, so an #error there does not fire.
    if (!Active()) return true;
    if (name == "include") {
        // The name needs a closing delimiter, and anything after that delimiter is ignored.
        if (rest.size() < 2 || !((rest.front() == '"' && rest.find('"', 1) != std::string_view::npos) ||
                                 (rest.front() == '<' && rest.find('>', 1) != std::string_view::npos)))
            return Fail("error X1508: bad #include");
        const char close = rest.front() == '"' ? '"' : '>';
        const std::string file(rest.substr(1, rest.find(close, 1) - 1));
        // Without a handler, every #include fails.
        if (include_ == nullptr) return Fail("error X1507: failed to open source file: '" + file + "'");
        const void* data = nullptr;
        UINT bytes = 0;
        const HRESULT hr =
            include_->Open(close == '"' ? D3DXINC_LOCAL : D3DXINC_SYSTEM, file.c_str(), parentData, &data, &bytes);
        // Null data is accepted only with a zero length, which gives empty text.
        if (FAILED(hr) || (data == nullptr && bytes != 0))
            return Fail("error X1507: failed to open source file: '" + file + "'");
        std::string_view included(static_cast<const char*>(data), bytes);
        // A terminating zero counted in the length is not source text.
        const std::size_t zero = included.find('\0');
        // Text stops at the first zero byte, even one that sits before the reported end.
        if (zero != std::string_view::npos) included = included.substr(0, zero);
        // The included data becomes parentData for any includes it makes. Close runs whether or
        // not Run succeeded.
        const bool ok = Run(included, data, depth + 1);
        include_->Close(data);
        return ok;
    }
    if (name == "define") {
        // Only object-like macros exist: "#define F(x) x" stores F with the value "(x) x". A
        // redefinition replaces the value silently.
        const std::string macro(TakeIdent(rest));
        if (macro.empty()) return Fail("error X1510: bad #define");
        macros_[macro] = std::string(Trim(rest));
        return true;
    }
    if (name == "undef") {
        // Undefining an unknown name does nothing.
        macros_.erase(std::string(TakeIdent(rest)));
        return true;
    }
    if (name == "error") return Fail("error X1503: #error " + std::string(rest));
    // #pragma, #line and anything else take no part here.
    (void)branchBase;
    return true;
}

long long Preprocessor::Evaluate(std::string_view expression) { return EvaluateExpression(expression, macros_); }

}  // namespace hlsl
