#pragma once

// Locale number formatting for numbers shown in localised texts: digit grouping, decimal separator, sign
// placement and, for money, the currency symbol and its placement. The conventions come from a built-in
// table of 42 rows keyed by a language number and a locale number; no operating-system locale is asked.

#include <cstdint>
#include <string>
#include <string_view>

struct NumberLocaleRow {
    std::uint16_t language;
    std::uint16_t locale;  // 0: the row that serves the whole language
    const char16_t* currency;
    const char16_t* groupSeparator;
    std::uint16_t positiveCurrencyPattern;  // 0..3
    std::uint16_t decimalDigits;
    const char16_t* decimalSeparator;
    std::uint16_t negativeCurrencyPattern;  // 0..15
};

inline constexpr int kNumberLocaleRowCount = 42;
extern const NumberLocaleRow NumberLocaleTable[kNumberLocaleRowCount];

class NumberLocale {
public:
    // Language 1, locale 36 (row 2): "1,234,567".
    NumberLocale();
    NumberLocale(std::uint16_t language, std::uint16_t locale);
    explicit NumberLocale(const NumberLocaleRow& row);

    // The exact row, else the language's row (locale 0), else row 0.
    static NumberLocale Select(std::uint16_t language, std::uint16_t locale);

    void SetDecimalDigits(std::uint16_t digits) { decimalDigits = digits; }
    void SetGroupSize(std::uint16_t size) { groupSize = size; }

    std::uint16_t GetLanguage() const { return language; }
    std::uint16_t GetLocale() const { return locale; }
    const std::u16string& GetCurrency() const { return currency; }
    const std::u16string& GetGroupSeparator() const { return groupSeparator; }
    std::uint16_t GetPositiveCurrencyPattern() const { return positiveCurrencyPattern; }
    std::uint16_t GetGroupSize() const { return groupSize; }
    std::uint16_t GetDecimalDigits() const { return decimalDigits; }
    const std::u16string& GetDecimalSeparator() const { return decimalSeparator; }
    std::uint16_t GetNegativeCurrencyPattern() const { return negativeCurrencyPattern; }
    std::uint16_t GetNegativeNumberPattern() const { return negativeNumberPattern; }

private:
    std::uint16_t language = 0;
    std::uint16_t locale = 0;
    std::u16string currency;
    std::u16string groupSeparator;
    std::uint16_t positiveCurrencyPattern = 0;
    std::uint16_t groupSize = 3;
    std::uint16_t decimalDigits = 2;
    std::u16string decimalSeparator;
    std::uint16_t negativeCurrencyPattern = 0;
    std::uint16_t negativeNumberPattern = 1;
};

// One number being formatted. Every operation leaves its result in the text and returns a copy. The forms
// with a record pointer give an empty result for a null record (or a null template or picture); the forms
// without one use the default record.
class CNumberString {
public:
    CNumberString() = default;

    std::u16string FormatNumber(int value, const NumberLocale* locale);
    std::u16string FormatNumber(double value, const NumberLocale* locale);
    std::u16string FormatCurrency(int value, const NumberLocale* locale);
    std::u16string FormatCurrency(double value, const NumberLocale* locale);
    // "&" in the template becomes the currency symbol, "#" the number; the template carries the sign.
    std::u16string FormatTemplate(int value, const char16_t* templ, const NumberLocale* locale);
    std::u16string FormatTemplate(double value, const char16_t* templ, const NumberLocale* locale);
    // "#" a digit place, "0" itself, the first "%" the decimal separator; the sign is not applied.
    std::u16string FormatPicture(int value, const char16_t* picture, const NumberLocale* locale);
    std::u16string FormatPicture(double value, const char16_t* picture, const NumberLocale* locale);

    std::u16string FormatNumber(int value);
    std::u16string FormatNumber(double value);
    std::u16string FormatCurrency(int value);
    std::u16string FormatCurrency(double value);
    std::u16string FormatTemplate(int value, const char16_t* templ);
    std::u16string FormatTemplate(double value, const char16_t* templ);
    std::u16string FormatPicture(int value, const char16_t* picture);
    std::u16string FormatPicture(double value, const char16_t* picture);

    // FormatNumber of an int with the default record, whatever the language of the texts.
    std::u16string FormatInt(int value) { return FormatNumber(value); }

    const std::u16string& GetText() const { return text; }
    bool IsNegative() const { return negative; }
    bool HasDecimalPoint() const { return hasDecimalPoint; }

private:
    template <class T>
    std::u16string Number(T value, const NumberLocale* locale);
    template <class T>
    std::u16string Currency(T value, const NumberLocale* locale);
    template <class T>
    std::u16string Template(T value, const char16_t* templ, const NumberLocale* locale);
    template <class T>
    std::u16string Picture(T value, const char16_t* picture, const NumberLocale* locale);

    void Set(int value, const NumberLocale& locale);
    void Set(double value, const NumberLocale& locale);
    void Group(const NumberLocale& locale, std::u16string_view picture);
    void ApplyDecimalSeparator(const NumberLocale& locale);
    void FillPicture(std::u16string_view picture, const NumberLocale& locale);
    std::u16string Empty();

    std::u16string text;
    bool negative = false;
    bool hasDecimalPoint = false;
    // Whether the current operation is picture formatting, so that grouping finds the integer part's end at
    // the record's decimal separator. Kept per number and per operation: a program-wide flag that only
    // constructors clear would let one formatter's picture change how another number is grouped.
    bool pictureApplied = false;
};
