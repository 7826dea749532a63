#pragma once

// A typed value of a configuration property.

#include <cstdint>
#include <ostream>
#include <string>

class CConfigValue {
public:
    enum Type : std::int32_t {
        TYPE_NONE = 0,
        TYPE_BOOL = 1,
        TYPE_INT = 2,
        TYPE_FLOAT = 3,
        TYPE_DOUBLE = 4,
        TYPE_STRING = 5,
        TYPE_POINTER = 6,
    };

    CConfigValue() = default;
    CConfigValue(const CConfigValue& other);
    CConfigValue(CConfigValue&& other) noexcept;
    CConfigValue& operator=(const CConfigValue& other);
    CConfigValue& operator=(CConfigValue&& other) noexcept;
    ~CConfigValue();

    void SetBool(bool value);
    void SetInt(std::int32_t value);
    void SetFloat(float value);
    void SetDouble(double value);
    void SetString(const char* text);  // a null text sets the empty string
    void SetString(const std::string& text);
    void SetString(const char* text, std::size_t length);
    void SetPointer(void* pointer);  // not owned
    void Clear();

    Type GetType() const { return type; }
    // The text of a string value; null for every other type.
    const char* GetString() const { return type == TYPE_STRING ? payload.string : nullptr; }
    void* GetPointer() const { return type == TYPE_POINTER ? payload.pointer : nullptr; }

    bool ToBool() const;
    std::int32_t ToInt() const;
    float ToFloat() const;
    std::string ToString() const;

    // Prints the value in configuration syntax.
    void Write(std::ostream& out) const;

private:
    union Payload {
        bool boolean;
        std::int32_t integer;
        float single;
        double real;
        char* string;  // owned, from strdup, released with free
        void* pointer;
    };

    void CopyFrom(const CConfigValue& other);

    Type type = TYPE_NONE;
    Payload payload{};
};

// Writes the text with tab, line feed, double quote and backslash escaped; every other byte below
// 0x20 is left out, every byte from 0x20 up (0x80..0xFF included) is written unchanged.
void WriteEscapedString(std::ostream& out, const char* text);

// The decimal conversions the configuration values use. Unlike atoi, out-of-range texts saturate at
// the 32-bit limits instead of being undefined; parsing ignores the locale.
std::int32_t ConfigTextToInt(const char* text);
double ConfigTextToDouble(const char* text);

// Up to 24 significant digits, fixed notation while the exponent allows, a trailing point for
// integral values ("2."), exponent notation otherwise.
std::string FormatConfigReal(double value);
