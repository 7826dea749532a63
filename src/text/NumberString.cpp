/*
 * Turns an int or double into locale-formatted UTF-16 text in four styles, each a fixed pipeline
 * over one CNumberString's text. A NumberLocale record, picked from NumberLocaleTable by Select,
 * supplies separators, digit counts and pattern indexes. Number, Currency and Template run Set
 * (the magnitude as ASCII digits with '.'), then Group, then ApplyDecimalSeparator, and finally
 * wrap the result in a sign, currency or template. Picture instead runs Set, then FillPicture,
 * then Group with pictureApplied raised. The public Format overloads only choose the record: the
 * one given, or a default built per call.
 */
#include "text/NumberString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Every row has group size 3 and negative number pattern 1.
const NumberLocaleRow NumberLocaleTable[kNumberLocaleRowCount] = {
    {1, 35, u"\x00A3", u",", 0, 2, u".", 1},  {1, 0, u"\x00A3", u",", 0, 2, u".", 1},
    {1, 36, u"$", u",", 0, 2, u".", 0},       {12, 37, u"\x0440.", u" ", 1, 2, u",", 5},
    {12, 0, u"\x0440.", u" ", 1, 2, u",", 5}, {1, 1, u"$", u",", 0, 2, u".", 1},
    {3, 2, u"\x20AC", u".", 2, 2, u",", 9},   {4, 3, u"\x20AC", u".", 2, 2, u",", 12},
    {9, 4, u"R$", u".", 2, 2, u",", 9},       {1, 5, u"$", u",", 0, 2, u".", 1},
    {4, 5, u"$", u" ", 3, 2, u",", 15},       {5, 6, u"$", u".", 2, 2, u",", 9},
    {5, 8, u"$", u".", 2, 2, u",", 14},       {4, 12, u"\x20AC", u" ", 3, 2, u",", 8},
    {4, 0, u"\x20AC", u" ", 3, 2, u",", 8},   {3, 13, u"\x20AC", u".", 3, 2, u",", 8},
    {3, 0, u"\x20AC", u".", 3, 2, u",", 8},   {8, 15, u"HK$", u",", 0, 2, u".", 0},
    {10, 7, u"\xFFE5", u",", 0, 2, u".", 2},  {10, 0, u"\xFFE5", u",", 0, 2, u".", 2},
    {1, 18, u"\x20AC", u",", 0, 2, u".", 1},  {6, 19, u"\x20AC", u".", 2, 2, u",", 9},
    {6, 0, u"\x20AC", u".", 2, 2, u",", 9},   {2, 20, u"\x00A5", u",", 0, 0, u".", 1},
    {2, 0, u"\x00A5", u",", 0, 0, u".", 1},   {7, 21, u"\x20A9", u",", 0, 0, u".", 1},
    {7, 0, u"\x20A9", u",", 0, 0, u".", 1},   {5, 22, u"$", u",", 0, 2, u".", 1},
    {1, 24, u"$", u",", 0, 2, u".", 1},       {11, 26, u"z\x0142", u" ", 3, 2, u",", 9},
    {11, 0, u"z\x0142", u" ", 3, 2, u",", 9}, {9, 27, u"\x20AC", u".", 3, 2, u",", 9},
    {9, 0, u"\x20AC", u".", 3, 2, u",", 9},   {10, 28, u"$", u",", 0, 2, u".", 0},
    {1, 30, u"R", u",", 2, 2, u".", 2},       {5, 31, u"\x20AC", u".", 3, 2, u",", 8},
    {5, 0, u"\x20AC", u".", 3, 2, u",", 8},   {6, 33, u"SFr.", u"'", 2, 2, u".", 2},
    {4, 33, u"SFr.", u"'", 2, 2, u".", 2},    {3, 33, u"SFr.", u"'", 2, 2, u".", 2},
    {8, 34, u"NT$", u",", 0, 2, u".", 1},     {8, 0, u"NT$", u",", 0, 2, u".", 1},
};

namespace {

// N stands for the formatted number, C for the currency symbol.
constexpr const char16_t* kNegativeNumberPatterns[] = {u"(N)", u"-N", u"- N", u"N-", u"N -"};
// Indexed by positiveCurrencyPattern; with C "$" and N "1,234", index 3 gives "1,234 $".
constexpr const char16_t* kPositiveCurrencyPatterns[] = {u"CN", u"NC", u"C N", u"N C"};
// Indexed by negativeCurrencyPattern 0..15; index 0 with "$" and "1,234" gives "($1,234)".
constexpr const char16_t* kNegativeCurrencyPatterns[] = {
    u"(CN)", u"-CN",  u"C-N",  u"CN-",  u"(NC)", u"-NC",  u"N-C",   u"NC-",
    u"-N C", u"-C N", u"N C-", u"C N-", u"C -N", u"N- C", u"(C N)", u"(N C)",
};

// An index past the array picks the fallback instead, so a record value out of range never reads
// outside the array.
template <std::size_t N>
const char16_t* PatternAt(const char16_t* const (&patterns)[N], unsigned index, unsigned fallback) {
    return patterns[index < N ? index : fallback];
}

// Inserted text is not scanned again, so a currency symbol containing 'C' or 'N' is kept as it is;
// brackets, '-' and spaces are copied unchanged.
std::u16string ApplyPattern(const char16_t* pattern, const std::u16string& number, const std::u16string& currency) {
    std::u16string out;
    for (const char16_t* p = pattern; *p != 0; ++p) {
        if (*p == u'N')
            out += number;
        else if (*p == u'C')
            out += currency;
        else
            out.push_back(*p);
    }
    return out;
}

// One char16_t per byte; the strings passed here are digits and '.', so each maps to the same code
// point.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

// ---- NumberLocale -----------------------------------------------------------------------------------------

NumberLocale::NumberLocale() : NumberLocale(Select(1, 36)) {}

NumberLocale::NumberLocale(std::uint16_t language_, std::uint16_t locale_) : NumberLocale(Select(language_, locale_)) {}

// Group size and negative number pattern are not in the row; every record starts with 3 and 1, and
// only the group size has a setter.
NumberLocale::NumberLocale(const NumberLocaleRow& row)
    : language(row.language),
      locale(row.locale),
      currency(row.currency),
      groupSeparator(row.groupSeparator),
      positiveCurrencyPattern(row.positiveCurrencyPattern),
      groupSize(3),
      decimalDigits(row.decimalDigits),
      decimalSeparator(row.decimalSeparator),
      negativeCurrencyPattern(row.negativeCurrencyPattern),
      negativeNumberPattern(1) {}

// An exact match ends the walk, a locale-0 row of the language is remembered on the way, and
// otherwise row 0 is kept. Select(12, 99) skips {12,37} and returns {12,0}; Select(99, 1) returns
// row 0.
NumberLocale NumberLocale::Select(std::uint16_t language, std::uint16_t locale) {
    const NumberLocaleRow* chosen = &NumberLocaleTable[0];
    for (const NumberLocaleRow& row : NumberLocaleTable) {
        if (row.language != language) continue;
        if (row.locale == locale) {
            chosen = &row;
            break;
        }
        if (row.locale == 0) chosen = &row;
    }
    return NumberLocale(*chosen);
}

// ---- CNumberString ----------------------------------------------------------------------------------------

// Every operation starts by setting the number, and only picture formatting sets the flag again: a number
// reused after a picture is grouped at its "." like any other.
void CNumberString::Set(int value, const NumberLocale&) {
    pictureApplied = false;
    negative = value < 0;
    // In 64 bits the magnitude of the most negative int fits.
    const long long magnitude = std::llabs(static_cast<long long>(value));
    // Digits only; the sign is held in `negative` and added by the pattern later.
    text = Widen(std::to_string(magnitude));
    hasDecimalPoint = false;
}

void CNumberString::Set(double value, const NumberLocale& locale) {
    pictureApplied = false;
    // -0.0 and NaN compare false here, so they are formatted as non-negative.
    negative = value < 0.0;
    const double magnitude = std::fabs(value);
    const int digits = locale.GetDecimalDigits();
    // The sizing call writes nothing; a negative result leaves the text empty.
    const int length = std::snprintf(nullptr, 0, "%.*f", digits, magnitude);
    std::string printed(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // size()+1 lets snprintf put its terminator in the string's own terminating slot.
    if (length > 0) std::snprintf(printed.data(), printed.size() + 1, "%.*f", digits, magnitude);
    text = Widen(printed);
    hasDecimalPoint = text.find(u'.') != std::u16string::npos;
}

void CNumberString::Group(const NumberLocale& locale, std::u16string_view picture) {
    const std::size_t lastPercent = picture.rfind(u'%');
    // Width is the picture's part before its last '%', or the whole picture. An empty picture
    // gives width 0, so the non-picture styles never pad.
    const std::size_t width = lastPercent == std::u16string_view::npos ? picture.size() : lastPercent;
    if (text.size() < width) text.insert(0, width - text.size(), u'0');

    const std::u16string& decimal = locale.GetDecimalSeparator();
    std::size_t integerEnd = std::u16string::npos;
    // After FillPicture the point is already the record's separator, so that is what is searched
    // for. The other styles still hold '.', because ApplyDecimalSeparator runs after grouping.
    if (pictureApplied) {
        if (!decimal.empty()) integerEnd = text.find(decimal);
    } else {
        integerEnd = text.find(u'.');
    }
    if (integerEnd == std::u16string::npos) integerEnd = text.size();

    const long long group = locale.GetGroupSize();
    // Group size 0 turns grouping off; it can only arise through SetGroupSize, since rows always
    // give 3.
    if (group <= 0) return;
    // Insertion runs right to left, so earlier positions stay valid: "1234567" gives "1234,567" at
    // 4 and then "1,234,567" at 1.
    for (long long at = static_cast<long long>(integerEnd) - group; at > 0; at -= group)
        text.insert(static_cast<std::size_t>(at), locale.GetGroupSeparator());
}

void CNumberString::ApplyDecimalSeparator(const NumberLocale& locale) {
    if (!hasDecimalPoint) return;
    // rfind matters when the group separator is '.': "1.234.50" has its last '.' as the point,
    // giving "1.234,50".
    const std::size_t point = text.rfind(u'.');
    if (point != std::u16string::npos) text.replace(point, 1, locale.GetDecimalSeparator());
}

// Example: 1234.5 with picture "##%##" and 2 digits gives integer digits "1234" and fraction "50",
// and the filled picture becomes "1234.50".
void CNumberString::FillPicture(std::u16string_view pictureText, const NumberLocale& locale) {
    std::u16string picture(pictureText);
    const std::size_t point = hasDecimalPoint ? text.find(u'.') : std::u16string::npos;
    const std::u16string integerDigits = text.substr(0, point);
    const std::u16string fractionDigits = point == std::u16string::npos ? std::u16string() : text.substr(point + 1);

    // Integer places end at the last "%", or at the end of the picture.
    std::size_t lastPercent = picture.rfind(u'%');
    std::size_t integerEnd = lastPercent == std::u16string::npos ? picture.size() : lastPercent;
    std::size_t places = 0;
    for (std::size_t i = 0; i < integerEnd; ++i)
        if (picture[i] == u'#') ++places;
    // Too few '#' places get more prepended so no integer digit is lost: "##%##" becomes
    // "####%##", and both integerEnd and lastPercent shift by 2.
    if (places < integerDigits.size()) {
        const std::size_t more = integerDigits.size() - places;
        picture.insert(0, more, u'#');
        integerEnd += more;
        if (lastPercent != std::u16string::npos) lastPercent += more;
    }
    std::size_t digit = integerDigits.size();
    // Digits fill '#' places right to left; '0' and other literal characters stay where they are,
    // and unused '#' become '0' below.
    for (std::size_t i = integerEnd; i > 0 && digit > 0;) {
        --i;
        if (picture[i] == u'#') picture[i] = integerDigits[--digit];
    }

    // Fraction places: the "#" run after the last "%" that ends the picture.
    std::size_t fractionPlaces = 0;
    if (lastPercent != std::u16string::npos) {
        const std::size_t tail = picture.size() - lastPercent - 1;
        // Fraction places exist only when everything after the last '%' is '#', at least one of
        // them.
        if (tail > 0 && picture.find_first_not_of(u'#', lastPercent + 1) == std::u16string::npos) fractionPlaces = tail;
    }
    if (hasDecimalPoint && fractionPlaces > 0) {
        // Extra fraction digits are cut off; the only rounding is the one done by Set.
        const std::size_t n = std::min(fractionPlaces, fractionDigits.size());
        for (std::size_t i = 0; i < n; ++i) picture[lastPercent + 1 + i] = fractionDigits[i];
    }

    // Only the first '%' becomes the separator. Without fraction places every '%' is removed and
    // the fraction digits are dropped. An int 1234 with "##%##" gives "1234.00".
    if (fractionPlaces > 0) {
        picture.replace(picture.find(u'%'), 1, locale.GetDecimalSeparator());
    } else {
        std::u16string without;
        for (char16_t c : picture)
            if (c != u'%') without.push_back(c);
        picture.swap(without);
    }
    for (char16_t& c : picture)
        if (c == u'#') c = u'0';
    text = picture;
}

// Used for a null record, template or picture: the text is cleared and an empty copy returned.
std::u16string CNumberString::Empty() {
    text.clear();
    return text;
}

template <class T>
std::u16string CNumberString::Number(T value, const NumberLocale* locale) {
    if (locale == nullptr) return Empty();
    Set(value, *locale);
    Group(*locale, {});
    ApplyDecimalSeparator(*locale);
    // The sign pattern wraps the grouped text; with the default index 1, -1234.5 becomes
    // "-1,234.50".
    if (negative)
        text = ApplyPattern(PatternAt(kNegativeNumberPatterns, locale->GetNegativeNumberPattern(), 1), text, {});
    return text;
}

template <class T>
std::u16string CNumberString::Currency(T value, const NumberLocale* locale) {
    if (locale == nullptr) return Empty();
    Set(value, *locale);
    Group(*locale, {});
    ApplyDecimalSeparator(*locale);
    // The positive default record uses "CN", so 1234 becomes "$1,234"; negative index 0 gives
    // "($1,234)".
    const char16_t* pattern = negative ? PatternAt(kNegativeCurrencyPatterns, locale->GetNegativeCurrencyPattern(), 1)
                                       : PatternAt(kPositiveCurrencyPatterns, locale->GetPositiveCurrencyPattern(), 0);
    text = ApplyPattern(pattern, text, locale->GetCurrency());
    return text;
}

template <class T>
std::u16string CNumberString::Template(T value, const char16_t* templ, const NumberLocale* locale) {
    if (locale == nullptr || templ == nullptr) return Empty();
    Set(value, *locale);
    Group(*locale, {});
    ApplyDecimalSeparator(*locale);
    std::u16string out;
    for (const char16_t* p = templ; *p != 0; ++p) {
        // Each '&' takes the currency and each '#' the whole formatted magnitude; "& #" with 5
        // gives "$ 5", and a negative value shows no sign.
        if (*p == u'&')
            out += locale->GetCurrency();
        else if (*p == u'#')
            out += text;
        else
            out.push_back(*p);
    }
    text = out;
    return text;
}

template <class T>
std::u16string CNumberString::Picture(T value, const char16_t* picture, const NumberLocale* locale) {
    if (locale == nullptr || picture == nullptr) return Empty();
    Set(value, *locale);
    FillPicture(picture, *locale);
    // The flag is raised between FillPicture and Group so that grouping finds the separator
    // FillPicture wrote. Group receives the original picture, whose width ignores any prepended
    // '#': "1234.50" becomes "1,234.50".
    pictureApplied = true;
    Group(*locale, picture);
    return text;
}

std::u16string CNumberString::FormatNumber(int value, const NumberLocale* locale) { return Number(value, locale); }
std::u16string CNumberString::FormatNumber(double value, const NumberLocale* locale) { return Number(value, locale); }
std::u16string CNumberString::FormatCurrency(int value, const NumberLocale* locale) { return Currency(value, locale); }
std::u16string CNumberString::FormatCurrency(double value, const NumberLocale* locale) {
    return Currency(value, locale);
}
std::u16string CNumberString::FormatTemplate(int value, const char16_t* t, const NumberLocale* locale) {
    return Template(value, t, locale);
}
std::u16string CNumberString::FormatTemplate(double value, const char16_t* t, const NumberLocale* locale) {
    return Template(value, t, locale);
}
std::u16string CNumberString::FormatPicture(int value, const char16_t* p, const NumberLocale* locale) {
    return Picture(value, p, locale);
}
std::u16string CNumberString::FormatPicture(double value, const char16_t* p, const NumberLocale* locale) {
    return Picture(value, p, locale);
}

// Each call builds the default record, which is Select(1, 36).
std::u16string CNumberString::FormatNumber(int value) {
    const NumberLocale locale;
    return Number(value, &locale);
}
std::u16string CNumberString::FormatNumber(double value) {
    const NumberLocale locale;
    return Number(value, &locale);
}
std::u16string CNumberString::FormatCurrency(int value) {
    const NumberLocale locale;
    return Currency(value, &locale);
}
std::u16string CNumberString::FormatCurrency(double value) {
    const NumberLocale locale;
    return Currency(value, &locale);
}
std::u16string CNumberString::FormatTemplate(int value, const char16_t* t) {
    const NumberLocale locale;
    return Template(value, t, &locale);
}
std::u16string CNumberString::FormatTemplate(double value, const char16_t* t) {
    const NumberLocale locale;
    return Template(value, t, &locale);
}
std::u16string CNumberString::FormatPicture(int value, const char16_t* p) {
    const NumberLocale locale;
    return Picture(value, p, &locale);
}
std::u16string CNumberString::FormatPicture(double value, const char16_t* p) {
    const NumberLocale locale;
    return Picture(value, p, &locale);
}
