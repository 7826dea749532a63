#include "platform/d3d/D3DX9Shader.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- buffers and the constant table ----

class Buffer final : public RefCounted<ID3DXBuffer> {
public:
    explicit Buffer(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
    void* GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

private:
    std::vector<BYTE> bytes_;
};

struct Constant {
    std::string name;
    D3DXCONSTANT_DESC desc{};
};

class ConstantTable final : public RefCounted<ID3DXConstantTable> {
public:
    explicit ConstantTable(std::deque<Constant> constants) : constants_(std::move(constants)) {
        for (Constant& c : constants_) c.desc.Name = c.name.c_str();
    }
    void* GetBufferPointer() override { return nullptr; }
    DWORD GetBufferSize() override { return 0; }
    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override {
        if (desc == nullptr) return D3DERR_INVALIDCALL;
        desc->Creator = "skerrow shader stand-in";
        desc->Version = 0;
        desc->Constants = static_cast<UINT>(constants_.size());
        return D3D_OK;
    }
    HRESULT GetConstantDesc(D3DXHANDLE handle, D3DXCONSTANT_DESC* desc, UINT* count) override {
        const Constant* c = Find(handle);
        if (c == nullptr) return D3DERR_INVALIDCALL;
        if (desc) *desc = c->desc;
        if (count) *count = 1;
        return D3D_OK;
    }
    UINT GetSamplerIndex(D3DXHANDLE handle) override {
        const Constant* c = Find(handle);
        return c && c->desc.RegisterSet == D3DXRS_SAMPLER ? c->desc.RegisterIndex : static_cast<UINT>(-1);
    }
    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override {
        if (parent != nullptr || index >= constants_.size()) return nullptr;
        return constants_[index].name.c_str();
    }
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) override {
        if (parent != nullptr || name == nullptr) return nullptr;
        for (const Constant& c : constants_)
            if (c.name == name) return c.name.c_str();
        return nullptr;
    }

private:
    // A handle is the pointer this table gave out, or a name.
    const Constant* Find(D3DXHANDLE handle) const {
        if (handle == nullptr) return nullptr;
        for (const Constant& c : constants_)
            if (c.name.c_str() == handle) return &c;
        for (const Constant& c : constants_)
            if (c.name == handle) return &c;
        return nullptr;
    }

    std::deque<Constant> constants_;
};

// ---- the preprocessor ----

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Comments become blanks; line feeds stay so that line numbers hold.
std::string StripComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            i += 2;
            while (i < text.size() && text.compare(i, 2, "*/") != 0) {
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

class Preprocessor {
public:
    Preprocessor(ID3DXInclude* include, std::map<std::string, std::string> macros)
        : include_(include), macros_(std::move(macros)) {}

    bool Run(std::string_view source, const void* parentData, int depth);
    const std::string& Output() const { return out_; }
    const std::string& Error() const { return error_; }
    const std::map<std::string, std::string>& Macros() const { return macros_; }

private:
    struct Branch {
        bool parentActive;
        bool active;
        bool taken;
    };

    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }
    bool Active() const { return branches_.empty() || branches_.back().active; }
    bool Directive(std::string_view line, const void* parentData, int depth, std::size_t& branchBase);
    long long Evaluate(std::string_view expression);

    ID3DXInclude* include_;
    std::map<std::string, std::string> macros_;
    std::vector<Branch> branches_;
    std::string out_;
    std::string error_;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string_view TakeIdent(std::string_view& s) {
    s = Trim(s);
    std::size_t n = 0;
    while (n < s.size() && IsIdentChar(s[n])) ++n;
    std::string_view id = s.substr(0, n);
    s.remove_prefix(n);
    return id;
}

bool Preprocessor::Run(std::string_view source, const void* parentData, int depth) {
    if (depth > 32) return Fail("error X1504: #include nested too deeply");
    const std::string text = StripComments(source);
    const std::size_t branchBase = branches_.size();
    std::size_t base = branchBase;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        const std::string_view trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() == '#') {
            if (!Directive(trimmed.substr(1), parentData, depth, base)) return false;
        } else if (Active()) {
            out_.append(line);
            out_ += '\n';
        }
        start = end + 1;
    }
    if (branches_.size() != branchBase) return Fail("error X1507: unterminated conditional directive");
    return true;
}

bool Preprocessor::Directive(std::string_view line, const void* parentData, int depth, std::size_t& branchBase) {
    std::string_view rest = line;
    const std::string_view name = TakeIdent(rest);
    rest = Trim(rest);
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
        branches_.push_back({parent, parent && value, parent && value});
        return true;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (branches_.size() <= branchBase) return Fail("error X1509: unexpected #" + std::string(name));
        Branch& b = branches_.back();
        if (name == "endif") {
            branches_.pop_back();
        } else if (name == "else") {
            b.active = b.parentActive && !b.taken;
            b.taken = true;
        } else {
            const bool value = b.parentActive && !b.taken && Evaluate(rest) != 0;
            b.active = value;
            b.taken = b.taken || value;
        }
        return true;
    }
    if (!Active()) return true;
    if (name == "include") {
        if (rest.size() < 2 || !((rest.front() == '"' && rest.find('"', 1) != std::string_view::npos) ||
                                 (rest.front() == '<' && rest.find('>', 1) != std::string_view::npos)))
            return Fail("error X1508: bad #include");
        const char close = rest.front() == '"' ? '"' : '>';
        const std::string file(rest.substr(1, rest.find(close, 1) - 1));
        if (include_ == nullptr) return Fail("error X1507: failed to open source file: '" + file + "'");
        const void* data = nullptr;
        UINT bytes = 0;
        const HRESULT hr =
            include_->Open(close == '"' ? D3DXINC_LOCAL : D3DXINC_SYSTEM, file.c_str(), parentData, &data, &bytes);
        if (FAILED(hr) || (data == nullptr && bytes != 0))
            return Fail("error X1507: failed to open source file: '" + file + "'");
        std::string_view included(static_cast<const char*>(data), bytes);
        // A terminating zero counted in the length is not source text.
        const std::size_t zero = included.find('\0');
        if (zero != std::string_view::npos) included = included.substr(0, zero);
        const bool ok = Run(included, data, depth + 1);
        include_->Close(data);
        return ok;
    }
    if (name == "define") {
        const std::string macro(TakeIdent(rest));
        if (macro.empty()) return Fail("error X1510: bad #define");
        macros_[macro] = std::string(Trim(rest));
        return true;
    }
    if (name == "undef") {
        macros_.erase(std::string(TakeIdent(rest)));
        return true;
    }
    if (name == "error") return Fail("error X1503: #error " + std::string(rest));
    // #pragma, #line and anything else take no part here.
    (void)branchBase;
    return true;
}

// #if expressions: integers, defined(X), macro names, ! ~ unary -, * / % + - < > <= >= == != && || and
// parentheses. An undefined name is 0.
class ExprParser {
public:
    ExprParser(std::string_view text, const std::map<std::string, std::string>& macros, int depth)
        : s_(text), macros_(macros), depth_(depth) {}

    long long Parse() { return Or(); }

private:
    void Skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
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
                const bool div = s_[i_ - 1] == '/';
                const long long d = Unary();
                v = d == 0 || (d == -1 && v == LLONG_MIN) ? 0 : (div ? v / d : v % d);
            } else {
                return v;
            }
        }
    }
    long long Unary() {
        if (Eat("!")) return Unary() == 0;
        if (Eat("-")) return static_cast<long long>(0ull - static_cast<unsigned long long>(Unary()));
        if (Eat("~")) return ~Unary();
        if (Eat("+")) return Unary();
        return Primary();
    }
    long long Primary() {
        Skip();
        if (Eat("(")) {
            const long long v = Or();
            Eat(")");
            return v;
        }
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
            if (it == macros_.end() || depth_ > 16) return 0;
            return ExprParser(it->second, macros_, depth_ + 1).Parse();
        }
        if (i_ < s_.size()) ++i_;  // anything else counts as nothing
        return 0;
    }

    std::string_view s_;
    const std::map<std::string, std::string>& macros_;
    int depth_;
    std::size_t i_ = 0;
};

long long Preprocessor::Evaluate(std::string_view expression) { return ExprParser(expression, macros_, 0).Parse(); }

// ---- declarations ----

std::vector<std::string> Tokenize(std::string_view text) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (IsIdentChar(c)) {
            std::size_t n = i;
            while (n < text.size() && (IsIdentChar(text[n]) || text[n] == '.')) ++n;
            tokens.emplace_back(text.substr(i, n - i));
            i = n;
        } else if (c == '"') {
            std::size_t n = text.find('"', i + 1);
            n = n == std::string_view::npos ? text.size() : n + 1;
            tokens.emplace_back(text.substr(i, n - i));
            i = n;
        } else {
            tokens.emplace_back(1, c);
            ++i;
        }
    }
    return tokens;
}

struct Declaration {
    std::string name;
    D3DXCONSTANT_DESC desc{};
    bool bound = false;
};

bool StartsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// Register set, class, type and registers of one element of a type name; false for a non-constant.
bool DescribeType(const std::string& type, bool rowMajor, D3DXCONSTANT_DESC& d) {
    d.Elements = 1;
    if (StartsWith(type, "sampler")) {
        d.RegisterSet = D3DXRS_SAMPLER;
        d.Class = D3DXPC_OBJECT;
        d.Type = type == "sampler1D"     ? D3DXPT_SAMPLER1D
                 : type == "sampler2D"   ? D3DXPT_SAMPLER2D
                 : type == "sampler3D"   ? D3DXPT_SAMPLER3D
                 : type == "samplerCUBE" ? D3DXPT_SAMPLERCUBE
                                         : D3DXPT_SAMPLER;
        d.Rows = d.Columns = 1;
        d.RegisterCount = 1;
        return true;
    }
    std::string base;
    UINT rows = 1, cols = 1;
    if (type == "matrix") {
        base = "float", rows = cols = 4;
    } else if (type == "vector") {
        base = "float", cols = 4;
    } else {
        for (std::string_view b : {"float", "half", "double", "int", "uint", "bool"}) {
            if (StartsWith(type, b)) {
                base = std::string(b);
                break;
            }
        }
        if (base.empty()) return false;
        std::string_view dims(type);
        dims.remove_prefix(base.size());
        if (dims.size() == 1 && dims[0] >= '1' && dims[0] <= '4') {
            cols = static_cast<UINT>(dims[0] - '0');
        } else if (dims.size() == 3 && dims[1] == 'x' && dims[0] >= '1' && dims[0] <= '4' && dims[2] >= '1' &&
                   dims[2] <= '4') {
            rows = static_cast<UINT>(dims[0] - '0');
            cols = static_cast<UINT>(dims[2] - '0');
        } else if (!dims.empty()) {
            return false;
        }
    }
    d.Rows = rows;
    d.Columns = cols;
    const bool matrix = type == "matrix" || type.find('x') != std::string::npos;
    d.Class =
        matrix ? (rowMajor ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS) : (cols > 1 ? D3DXPC_VECTOR : D3DXPC_SCALAR);
    d.Type = base == "bool" ? D3DXPT_BOOL : (base == "int" || base == "uint") ? D3DXPT_INT : D3DXPT_FLOAT;
    d.RegisterSet = base == "bool" ? D3DXRS_BOOL : D3DXRS_FLOAT4;
    d.RegisterCount = matrix ? (rowMajor ? rows : cols) : 1;
    d.Bytes = rows * cols * 4;
    return true;
}

// An array size: an integer expression over the macros; 0 when it is not 1..4096.
UINT ParseCount(const std::string& expression, const std::map<std::string, std::string>& macros) {
    const long long v = ExprParser(expression, macros, 0).Parse();
    if (v <= 0 || v > 4096) return 0;
    return static_cast<UINT>(v);
}

// One statement of global scope, without its terminating ';'.
void Declare(const std::vector<std::string>& t, const std::map<std::string, std::string>& macros,
             std::vector<Declaration>& out) {
    std::size_t i = 0;
    bool rowMajor = false;
    for (; i < t.size(); ++i) {
        if (t[i] == "static" || t[i] == "struct" || t[i] == "typedef" || t[i] == "texture" ||
            StartsWith(t[i], "texture"))
            return;
        if (t[i] == "row_major")
            rowMajor = true;
        else if (t[i] != "uniform" && t[i] != "extern" && t[i] != "shared" && t[i] != "const" && t[i] != "column_major")
            break;
    }
    if (i + 1 >= t.size() || !IsIdentStart(t[i + 1][0])) return;
    Declaration d;
    if (!DescribeType(t[i], rowMajor, d.desc)) return;
    d.name = t[i + 1];
    i += 2;
    if (i < t.size() && t[i] == "(") return;  // a function prototype
    if (i < t.size() && t[i] == "[") {
        std::string expression;
        std::size_t j = i + 1;
        for (; j < t.size() && t[j] != "]"; ++j) expression += t[j] + " ";
        if (j == t.size()) return;
        const UINT n = ParseCount(expression, macros);
        if (n == 0) return;
        d.desc.Elements = n;
        d.desc.RegisterCount *= n;
        d.desc.Bytes *= n;
        i = j + 1;
    }
    for (; i + 3 < t.size(); ++i) {
        if (t[i] == ":" && t[i + 1] == "register" && t[i + 2] == "(") {
            const std::string& spec = t[i + 3];
            if (spec.size() >= 2 && std::isdigit(static_cast<unsigned char>(spec[1]))) {
                const char set = static_cast<char>(std::tolower(static_cast<unsigned char>(spec[0])));
                d.desc.RegisterIndex = static_cast<UINT>(std::strtoul(spec.c_str() + 1, nullptr, 10));
                d.bound = d.desc.RegisterIndex < 4096;
                if (set == 's')
                    d.desc.RegisterSet = D3DXRS_SAMPLER;
                else if (set == 'b')
                    d.desc.RegisterSet = D3DXRS_BOOL;
                else if (set == 'i')
                    d.desc.RegisterSet = D3DXRS_INT4;
                else
                    d.desc.RegisterSet = D3DXRS_FLOAT4;
            }
            break;
        }
    }
    for (const Declaration& other : out)
        if (other.name == d.name) return;
    out.push_back(d);
}

std::vector<Declaration> CollectDeclarations(const std::string& text,
                                             const std::map<std::string, std::string>& macros) {
    const std::vector<std::string> tokens = Tokenize(text);
    std::vector<Declaration> out;
    std::vector<std::string> statement;
    bool assigned = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& tok = tokens[i];
        if (tok == ";") {
            if (!statement.empty()) Declare(statement, macros, out);
            statement.clear();
            assigned = false;
        } else if (tok == "{") {
            // Skip the block; a function body or a struct ends the statement, an initializer does not.
            int depth = 1;
            while (depth > 0 && ++i < tokens.size()) {
                if (tokens[i] == "{") ++depth;
                if (tokens[i] == "}") --depth;
            }
            if (!assigned) statement.clear();
        } else {
            if (tok == "=") assigned = true;
            statement.push_back(tok);
        }
    }
    return out;
}

// Gives unbound declarations the lowest free registers of their set, in declaration order.
void AllocateRegisters(std::vector<Declaration>& decls) {
    std::map<DWORD, std::vector<bool>> used;
    auto mark = [&](const Declaration& d) {
        std::vector<bool>& u = used[d.desc.RegisterSet];
        const std::size_t end = static_cast<std::size_t>(d.desc.RegisterIndex) + d.desc.RegisterCount;
        if (u.size() < end) u.resize(end, false);
        for (std::size_t r = d.desc.RegisterIndex; r < end; ++r) u[r] = true;
    };
    for (const Declaration& d : decls)
        if (d.bound) mark(d);
    for (Declaration& d : decls) {
        if (d.bound) continue;
        std::vector<bool>& u = used[d.desc.RegisterSet];
        UINT start = 0;
        for (;; ++start) {
            bool free = true;
            for (UINT r = start; r < start + d.desc.RegisterCount; ++r)
                if (r < u.size() && u[r]) {
                    free = false;
                    break;
                }
            if (free) break;
        }
        d.desc.RegisterIndex = start;
        mark(d);
    }
}

bool HasEntryPoint(const std::string& text, const std::string& name) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (at > 0 && IsIdentChar(text[at - 1])) continue;
        std::size_t n = at + name.size();
        if (n < text.size() && IsIdentChar(text[n])) continue;
        while (n < text.size() && std::isspace(static_cast<unsigned char>(text[n]))) ++n;
        if (n < text.size() && text[n] == '(') return true;
    }
    return false;
}

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void SetError(ID3DXBuffer** errors, const std::string& text) {
    if (errors == nullptr) return;
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    *errors = new Buffer(std::move(bytes));
}

}  // namespace

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
    if (buffer == nullptr) return D3DERR_INVALIDCALL;
    *buffer = new Buffer(std::vector<BYTE>(size, 0));
    return D3D_OK;
}

HRESULT D3DXCompileShader(const char* source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                          const char* functionName, const char* profile, DWORD, ID3DXBuffer** shader,
                          ID3DXBuffer** errorMsgs, ID3DXConstantTable** constantTable) {
    if (shader) *shader = nullptr;
    if (errorMsgs) *errorMsgs = nullptr;
    if (constantTable) *constantTable = nullptr;
    if (source == nullptr || functionName == nullptr || profile == nullptr) return D3DERR_INVALIDCALL;

    const std::string prof(profile);
    const bool vertex = StartsWith(prof, "vs_");
    if (prof.size() != 6 || !(vertex || StartsWith(prof, "ps_")) ||
        !std::isdigit(static_cast<unsigned char>(prof[3])) || prof[4] != '_' ||
        !std::isdigit(static_cast<unsigned char>(prof[5]))) {
        SetError(errorMsgs, "error X3539: unknown profile '" + prof + "'");
        return E_FAIL;
    }

    std::map<std::string, std::string> macros;
    for (const D3DXMACRO* d = defines; d != nullptr && d->Name != nullptr; ++d)
        macros[d->Name] = d->Definition ? d->Definition : "";

    std::string_view text(source, sourceLength);
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    Preprocessor pre(include, std::move(macros));
    if (!pre.Run(text, nullptr, 0)) {
        SetError(errorMsgs, pre.Error());
        return E_FAIL;
    }
    const std::string entry(functionName);
    if (!HasEntryPoint(pre.Output(), entry)) {
        SetError(errorMsgs, "error X3501: '" + entry + "': entrypoint not found");
        return E_FAIL;
    }

    std::vector<Declaration> decls = CollectDeclarations(pre.Output(), pre.Macros());
    AllocateRegisters(decls);

    const std::uint64_t digest = Fnv1a(prof, Fnv1a(entry + '\0', Fnv1a(pre.Output() + '\0')));
    const DWORD version = (vertex ? 0xFFFE0000u : 0xFFFF0000u) | (static_cast<DWORD>(prof[3] - '0') << 8) |
                          static_cast<DWORD>(prof[5] - '0');
    const DWORD tokens[] = {version,
                            0xFFFEu | (3u << 16),
                            MAKEFOURCC('S', 'K', 'R', 'W'),
                            static_cast<DWORD>(digest),
                            static_cast<DWORD>(digest >> 32),
                            D3DSIO_END};
    std::vector<BYTE> code(sizeof(tokens));
    std::memcpy(code.data(), tokens, sizeof(tokens));
    if (shader) *shader = new Buffer(std::move(code));

    if (constantTable) {
        std::deque<Constant> constants;
        for (const Declaration& d : decls) constants.push_back({d.name, d.desc});
        *constantTable = new ConstantTable(std::move(constants));
    }
    return D3D_OK;
}
