/*
 * Tests NumberLocale row selection and CNumberString formatting of integers, doubles, currency,
 * templates and pictures. Each format call returns its text and also keeps it in the object, where
 * GetText, IsNegative and HasDecimalPoint read it back. Calls that pass no record use a default
 * record with locale 36 and groups of three. A null record, template or picture gives an empty
 * result.
 */
#include "text/NumberString.h"

#include <gtest/gtest.h>

#include <climits>

#include "TextTestSupport.h"

namespace {

using namespace texttest;

// Builds a NumberLocale from the table row at that index, so each test can pick its separators and
// currency by row.
NumberLocale Row(int index) { return NumberLocale(NumberLocaleTable[index]); }

TEST(NumberLocale, SelectPrefersExactThenLanguageThenRowZero) {
    struct Case {
        int language, locale, row;
    };
    // Each case gives the language and locale asked for and the row expected. {12, 37, 3} is an
    // exact match. {12, 99, 4} has no row for locale 99, so it falls back to a row of language 12.
    // {99, 1, 0} has an unknown language, so it falls back to row 0.
    const Case cases[] = {{12, 99, 4}, {99, 1, 0}, {12, 37, 3}, {1, 36, 2}, {4, 33, 38}, {1, 99, 1}, {8, 34, 40}};
    for (const Case& c : cases) {
        const NumberLocale selected =
            NumberLocale::Select(static_cast<std::uint16_t>(c.language), static_cast<std::uint16_t>(c.locale));
        const NumberLocaleRow& row = NumberLocaleTable[c.row];
        EXPECT_EQ(selected.GetLanguage(), row.language) << c.language << "/" << c.locale;
        EXPECT_EQ(selected.GetLocale(), row.locale) << c.language << "/" << c.locale;
    }
    // A default-constructed NumberLocale carries the record that formatting without a record uses.
    const NumberLocale byDefault;
    EXPECT_EQ(byDefault.GetLocale(), 36);
    EXPECT_EQ(byDefault.GetGroupSize(), 3);
    EXPECT_EQ(byDefault.GetNegativeNumberPattern(), 1);
}

TEST(CNumberString, FormatIntGroupsByThreesWithTheDefaultRecord) {
    struct Case {
        int value;
        const char16_t* text;
    };
    // INT_MIN checks that its magnitude 2,147,483,648, one more than INT_MAX, still comes out with
    // every digit and group right.
    const Case cases[] = {
        {0, u"0"},
        {999, u"999"},
        {1000, u"1,000"},
        {-1234, u"-1,234"},
        {1234567, u"1,234,567"},
        {-1000000, u"-1,000,000"},
        {INT_MIN, u"-2,147,483,648"},
        {INT_MAX, u"2,147,483,647"},
    };
    for (const Case& c : cases) {
        CNumberString number;
        EXPECT_EQ(U8(number.FormatInt(c.value)), U8(c.text)) << c.value;
        EXPECT_EQ(number.GetText(), c.text);
        EXPECT_EQ(number.IsNegative(), c.value < 0);
    }
}

TEST(CNumberString, DoublesUseTheRecordsDecimalsAndSeparators) {
    CNumberString number;
    const NumberLocale us = Row(2), de = Row(6), ja = Row(23), ru = Row(4);
    EXPECT_EQ(U8(number.FormatNumber(1234.5, &us)), "1,234.50");
    EXPECT_TRUE(number.HasDecimalPoint());
    EXPECT_EQ(U8(number.FormatNumber(1234.5, &de)), "1.234,50");
    EXPECT_EQ(U8(number.FormatNumber(1234.6, &ja)), "1,235");
    EXPECT_EQ(U8(number.FormatNumber(-1234567.25, &ru)), "-1 234 567,25");
    // 1e300 has 301 integer digits, (301 - 1) / 3 = 100 group separators, and ".50"-style decimals
    // of three characters: 301 + 100 + 3.
    EXPECT_EQ(U8(number.FormatNumber(1e300, &us)).size(), 301u + 100u + 3u);
    NumberLocale wide = us;
    wide.SetDecimalDigits(4);
    wide.SetGroupSize(2);
    // Setting the group size to 2 and the decimal digits to 4 groups 12345 as 1,23,45 from the
    // point and pads .5 to .5000.
    EXPECT_EQ(U8(number.FormatNumber(12345.5, &wide)), "1,23,45.5000");
    // A null record gives an empty string and also clears the kept text.
    EXPECT_EQ(number.FormatNumber(5, nullptr), u"");
    EXPECT_EQ(number.GetText(), u"");
}

TEST(CNumberString, CurrencyPatterns) {
    CNumberString number;
    const NumberLocale ru = Row(4), br = Row(8), uk = Row(0), ch = Row(37), at = Row(7);
    // Row 4 puts the symbol after the number with the minus sign in front of it.
    EXPECT_EQ(U8(number.FormatCurrency(-5, &ru)), U8(u"-5\x0440."));
    EXPECT_EQ(U8(number.FormatCurrency(5, &ru)), U8(u"5\x0440."));
    // The double 5.0 gets the record's two decimals, while the int 5 gets none.
    EXPECT_EQ(U8(number.FormatCurrency(5.0, &br)), "R$ 5,00");
    EXPECT_EQ(U8(number.FormatCurrency(5, &br)), "R$ 5");
    EXPECT_EQ(U8(number.FormatCurrency(-5, &br)), "-R$ 5");
    EXPECT_EQ(U8(number.FormatCurrency(-1500.5, &uk)), U8(u"-\x00A3"
                                                          u"1,500.50"));
    // Each record has its own negative pattern: sign after the symbol here, and a symbol, space,
    // sign order for row 7.
    EXPECT_EQ(U8(number.FormatCurrency(-1500, &ch)), "SFr.-1'500");
    EXPECT_EQ(U8(number.FormatCurrency(-7, &at)), U8(u"\x20AC -7"));
    // The default record shows negative currency in parentheses.
    EXPECT_EQ(U8(number.FormatCurrency(-7)), "($7)");
    EXPECT_EQ(U8(number.FormatCurrency(1234)), "$1,234");
}

TEST(CNumberString, TemplatesCarryTheirOwnSign) {
    CNumberString number;
    const NumberLocale de = Row(6);
    // Every "#" takes the formatted number without its sign and "&" takes the record's currency
    // symbol. Any sign or brackets must come from the template itself.
    EXPECT_EQ(U8(number.FormatTemplate(-1234.5, u"[#] &", &de)), U8(u"[1.234,50] \x20AC"));
    EXPECT_EQ(U8(number.FormatTemplate(42, u"# x #")), "42 x 42");
    EXPECT_EQ(number.FormatTemplate(42, nullptr, &de), u"");
}

TEST(CNumberString, PicturesFillDigitPlaces) {
    struct Case {
        double value;
        bool asInt;
        const char16_t* picture;
        const char* result;
    };
    // Each "#" before "%" is an integer place, padded with zeros and grouped. "%" marks the
    // decimal separator, and each "#" after it is a decimal place. When the value has more integer
    // digits than the picture has places, places are added in front.
    const Case cases[] = {
        {1234.5, false, u"#####%##", "01,234.50"},
        {42, true, u"####", "0,042"},
        {42, true, u"##", "42"},
        {12345, true, u"##", "12,345"},  // places are added in front for every digit
        {5, true, u"%##", "5.00"},
        {7.25, false, u"#%###", "7.250"},
        {-3, true, u"0##", "003"},  // the sign is not applied
    };
    for (const Case& c : cases) {
        CNumberString number;
        const std::u16string text = c.asInt ? number.FormatPicture(static_cast<int>(c.value), c.picture)
                                            : number.FormatPicture(c.value, c.picture);
        EXPECT_EQ(U8(text), c.result) << U8(c.picture);
    }
    // The record's decimal separator marks the integer part of a picture.
    CNumberString number;
    const NumberLocale de = Row(6);
    // With row 6 the same picture uses that record's separators, so "%" becomes "," and groups are
    // split with ".".
    EXPECT_EQ(U8(number.FormatPicture(1234.5, u"#####%##", &de)), "01.234,50");
    // A number used again after a picture is grouped at its point like any other.
    EXPECT_EQ(U8(number.FormatNumber(1234.5, &de)), "1.234,50");
    EXPECT_EQ(number.FormatPicture(1, nullptr, &de), u"");
}

}  // namespace
