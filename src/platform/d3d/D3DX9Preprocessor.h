#pragma once

// The shader preprocessor of the D3DX stand-in: comments, line continuations, #include through the
// caller's handler, #define and #undef of object-like macros, and #if/#ifdef/#ifndef/#elif/#else/#endif
// with integer expressions. Private to the platform folder.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d/D3DX9Shader.h"

namespace hlsl {

bool IsIdentStart(char c);
bool IsIdentChar(char c);

// The value of a #if expression: integers, defined(X), macro names, ! ~ unary -, * / % + - < > <= >= == !=
// && || and parentheses; an undefined name is 0.
long long EvaluateExpression(std::string_view expression, const std::map<std::string, std::string>& macros);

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

}  // namespace hlsl
