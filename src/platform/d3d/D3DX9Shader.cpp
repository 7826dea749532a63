/*
 * Implements D3DXCompileShader and D3DXCreateBuffer without emitting shader instructions. The
 * source is preprocessed, and the entry point is found only as its name followed by '('. The
 * returned shader is a short token stream whose version comes from the profile and whose comment
 * token carries a 64-bit hash of the profile, the entry name and the preprocessed text. Constants
 * come from tokenizing the preprocessed text into ';'-terminated statements with brace blocks
 * skipped, describing each statement by its type name, then placing explicit register bindings
 * first and the other declarations in the lowest free ranges. Results are handed back as Buffer
 * and ConstantTable objects holding their own data.
 */
#include "platform/d3d/D3DX9Shader.h"

#include "platform/d3d/D3DX9Preprocessor.h"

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
    // An empty buffer, such as one from D3DXCreateBuffer(0, ...), reports a null pointer.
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
    // Each desc.Name points into its name string, so constants_ must not be changed after
    // construction.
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
    // Only single constants are described, so count is always set to 1.
    HRESULT GetConstantDesc(D3DXHANDLE handle, D3DXCONSTANT_DESC* desc, UINT* count) override {
        const Constant* c = Find(handle);
        if (c == nullptr) return D3DERR_INVALIDCALL;
        if (desc) *desc = c->desc;
        if (count) *count = 1;
        return D3D_OK;
    }
    UINT GetSamplerIndex(D3DXHANDLE handle) override {
        const Constant* c = Find(handle);
        // Unknown handles and non-sampler constants give (UINT)-1.
        return c && c->desc.RegisterSet == D3DXRS_SAMPLER ? c->desc.RegisterIndex : static_cast<UINT>(-1);
    }
    // Only top-level constants exist, so any non-null parent yields null. Each handle is the c_str
    // pointer of a stored name.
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
        // Pointer identity is tried first, and then the handle is read as a name, so a caller's
        // own copy of the name string also works.
        if (handle == nullptr) return nullptr;
        for (const Constant& c : constants_)
            if (c.name.c_str() == handle) return &c;
        for (const Constant& c : constants_)
            if (c.name == handle) return &c;
        return nullptr;
    }

    std::deque<Constant> constants_;
};

// ---- declarations ----

std::vector<std::string> Tokenize(std::string_view text) {
    // A token starting with an identifier character also takes '.', so "0.5f" and "a.b" are single
    // tokens. Strings keep their quotes, and any other character is a token of its own, so "<="
    // becomes two tokens.
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (hlsl::IsIdentChar(c)) {
            std::size_t n = i;
            while (n < text.size() && (hlsl::IsIdentChar(text[n]) || text[n] == '.')) ++n;
            tokens.emplace_back(text.substr(i, n - i));
            i = n;
        } else if (c == '"') {
            std::size_t n = text.find('"', i + 1);
            // An unterminated string runs to the end of the text.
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
    // Bytes is left as the caller set it, which is zero for a fresh Declaration, and samplers
    // never change it.
    d.Elements = 1;
    if (StartsWith(type, "sampler")) {
        d.RegisterSet = D3DXRS_SAMPLER;
        d.Class = D3DXPC_OBJECT;
        // Any other name starting with "sampler" is a generic sampler.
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
        // half and double are matched here but described as float. "float3" leaves the dims "3",
        // so it is a float vector with 3 columns.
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
            // "float4x3" gives 4 rows and 3 columns.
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
    // int types land in the float4 set unless a register binding starting with 'i' overrides it.
    d.RegisterSet = base == "bool" ? D3DXRS_BOOL : D3DXRS_FLOAT4;
    // A column-major float4x3 takes 3 registers and a row_major one takes 4; both are 48 bytes.
    d.RegisterCount = matrix ? (rowMajor ? rows : cols) : 1;
    d.Bytes = rows * cols * 4;
    return true;
}

// An array size: an integer expression over the macros; 0 when it is not 1..4096.
UINT ParseCount(const std::string& expression, const std::map<std::string, std::string>& macros) {
    const long long v = hlsl::EvaluateExpression(expression, macros);
    // Zero, negative and values above 4096 all map to 0, which makes Declare drop the statement.
    if (v <= 0 || v > 4096) return 0;
    return static_cast<UINT>(v);
}

// One statement of global scope, without its terminating ';'.
void Declare(const std::vector<std::string>& t, const std::map<std::string, std::string>& macros,
             std::vector<Declaration>& out) {
    std::size_t i = 0;
    bool rowMajor = false;
    // Leading qualifiers are skipped until the type token. static, struct, typedef and texture
    // declarations produce no constant.
    for (; i < t.size(); ++i) {
        if (t[i] == "static" || t[i] == "struct" || t[i] == "typedef" || t[i] == "texture" ||
            StartsWith(t[i], "texture"))
            return;
        if (t[i] == "row_major")
            rowMajor = true;
        else if (t[i] != "uniform" && t[i] != "extern" && t[i] != "shared" && t[i] != "const" && t[i] != "column_major")
            break;
    }
    // A declaration needs a type token followed by a token that can start an identifier.
    if (i + 1 >= t.size() || !hlsl::IsIdentStart(t[i + 1][0])) return;
    Declaration d;
    if (!DescribeType(t[i], rowMajor, d.desc)) return;
    d.name = t[i + 1];
    i += 2;
    if (i < t.size() && t[i] == "(") return;  // a function prototype
    if (i < t.size() && t[i] == "[") {
        std::string expression;
        std::size_t j = i + 1;
        // Tokens between the brackets are rejoined with spaces, so macros work in sizes: with N
        // defined as 8, "float4 v[N*2]" has 16 elements.
        for (; j < t.size() && t[j] != "]"; ++j) expression += t[j] + " ";
        if (j == t.size()) return;
        const UINT n = ParseCount(expression, macros);
        if (n == 0) return;
        d.desc.Elements = n;
        // The element count multiplies both the register count and the byte size.
        d.desc.RegisterCount *= n;
        d.desc.Bytes *= n;
        i = j + 1;
    }
    // The first ": register (" after the name is used, and its fourth token is the register name.
    for (; i + 3 < t.size(); ++i) {
        if (t[i] == ":" && t[i + 1] == "register" && t[i + 2] == "(") {
            const std::string& spec = t[i + 3];
            // A register name such as "c12" or "s0" is a letter followed by digits. 's', 'b' and
            // 'i' choose their sets and every other letter means float4. An index of 4096 or more
            // stays unbound, so the allocator replaces it.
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
    // The first declaration of a name wins, and later ones are dropped.
    for (const Declaration& other : out)
        if (other.name == d.name) return;
    out.push_back(d);
}

std::vector<Declaration> CollectDeclarations(const std::string& text,
                                             const std::map<std::string, std::string>& macros) {
    const std::vector<std::string> tokens = Tokenize(text);
    std::vector<Declaration> out;
    std::vector<std::string> statement;
    // assigned records an initializer, so that its braces do not end the statement.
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
            // Skips to the matching brace, or to the last token if the braces never balance.
            while (depth > 0 && ++i < tokens.size()) {
                if (tokens[i] == "{") ++depth;
                if (tokens[i] == "}") --depth;
            }
            // "float2 a = {1, 2};" keeps "float2 a =" until the ';', while a function body or a
            // struct definition discards what came before the '{'.
            if (!assigned) statement.clear();
        } else {
            if (tok == "=") assigned = true;
            statement.push_back(tok);
        }
    }
    // Tokens after the last ';' never form a declaration.
    return out;
}

// Gives unbound declarations the lowest free registers of their set, in declaration order.
void AllocateRegisters(std::vector<Declaration>& decls) {
    // For each register set, a bitmap of the registers already taken.
    std::map<DWORD, std::vector<bool>> used;
    auto mark = [&](const Declaration& d) {
        std::vector<bool>& u = used[d.desc.RegisterSet];
        const std::size_t end = static_cast<std::size_t>(d.desc.RegisterIndex) + d.desc.RegisterCount;
        if (u.size() < end) u.resize(end, false);
        for (std::size_t r = d.desc.RegisterIndex; r < end; ++r) u[r] = true;
    };
    // Bound declarations are marked first, so they keep their registers whatever the order;
    // overlaps between them are not checked.
    for (const Declaration& d : decls)
        if (d.bound) mark(d);
    for (Declaration& d : decls) {
        if (d.bound) continue;
        std::vector<bool>& u = used[d.desc.RegisterSet];
        UINT start = 0;
        // The loop always ends, because registers past the bitmap count as free. With c0 taken by
        // a bound float4x4 (c0–c3), an unbound float4 gets c4.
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

// The check is purely textual: the whole word followed by optional spaces and '(' matches, so a
// call or prototype also counts.
bool HasEntryPoint(const std::string& text, const std::string& name) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (at > 0 && hlsl::IsIdentChar(text[at - 1])) continue;
        std::size_t n = at + name.size();
        if (n < text.size() && hlsl::IsIdentChar(text[n])) continue;
        while (n < text.size() && std::isspace(static_cast<unsigned char>(text[n]))) ++n;
        if (n < text.size() && text[n] == '(') return true;
    }
    return false;
}

// Each byte is XORed in and then multiplied; passing an earlier result as h chains several inputs
// into one hash.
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
    // A terminating zero is appended, so the text reads as a C string, and the size counts it.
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
    // Outputs are cleared first, so every failure leaves them null.
    if (shader) *shader = nullptr;
    if (errorMsgs) *errorMsgs = nullptr;
    if (constantTable) *constantTable = nullptr;
    if (source == nullptr || functionName == nullptr || profile == nullptr) return D3DERR_INVALIDCALL;

    const std::string prof(profile);
    const bool vertex = StartsWith(prof, "vs_");
    // Only exactly "vs_N_M" or "ps_N_M" with single digits passes, so "ps_2_0" is accepted and
    // "ps_2_a" is rejected.
    if (prof.size() != 6 || !(vertex || StartsWith(prof, "ps_")) ||
        !std::isdigit(static_cast<unsigned char>(prof[3])) || prof[4] != '_' ||
        !std::isdigit(static_cast<unsigned char>(prof[5]))) {
        SetError(errorMsgs, "error X3539: unknown profile '" + prof + "'");
        return E_FAIL;
    }

    std::map<std::string, std::string> macros;
    // The defines array ends at the first entry with a null Name, and a null Definition becomes an
    // empty value.
    for (const D3DXMACRO* d = defines; d != nullptr && d->Name != nullptr; ++d)
        macros[d->Name] = d->Definition ? d->Definition : "";

    std::string_view text(source, sourceLength);
    const std::size_t zero = text.find('\0');
    // Source text ends at the first zero byte, even within sourceLength.
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    hlsl::Preprocessor pre(include, std::move(macros));
    if (!pre.Run(text, nullptr, 0)) {
        SetError(errorMsgs, pre.Error());
        return E_FAIL;
    }
    const std::string entry(functionName);
    if (!HasEntryPoint(pre.Output(), entry)) {
        SetError(errorMsgs, "error X3501: '" + entry + "': entrypoint not found");
        return E_FAIL;
    }

    // The macros after preprocessing are used, so array sizes can use names defined in the source.
    std::vector<Declaration> decls = CollectDeclarations(pre.Output(), pre.Macros());
    AllocateRegisters(decls);

    // The zero separators make ("ab", "c") and ("a", "bc") hash differently.
    const std::uint64_t digest = Fnv1a(prof, Fnv1a(entry + '\0', Fnv1a(pre.Output() + '\0')));
    // Major version goes in bits 8–15 and minor in the low byte, so vs_3_0 gives 0xFFFE0300 and
    // ps_2_0 gives 0xFFFF0200.
    const DWORD version = (vertex ? 0xFFFE0000u : 0xFFFF0000u) | (static_cast<DWORD>(prof[3] - '0') << 8) |
                          static_cast<DWORD>(prof[5] - '0');
    // Six DWORDs: the version, a comment token whose high half counts the 3 DWORDs after it (tag,
    // low digest half, high digest half), then the end token.
    const DWORD tokens[] = {version,
                            0xFFFEu | (3u << 16),
                            MAKEFOURCC('S', 'K', 'R', 'W'),
                            static_cast<DWORD>(digest),
                            static_cast<DWORD>(digest >> 32),
                            D3DSIO_END};
    std::vector<BYTE> code(sizeof(tokens));
    std::memcpy(code.data(), tokens, sizeof(tokens));
    // The code is built even when no shader output was requested, and is then discarded.
    if (shader) *shader = new Buffer(std::move(code));

    if (constantTable) {
        std::deque<Constant> constants;
        // Constants keep declaration order, not register order.
        for (const Declaration& d : decls) constants.push_back({d.name, d.desc});
        *constantTable = new ConstantTable(std::move(constants));
    }
    return D3D_OK;
}
