/*
 * Checks the text conversions of the str helpers: numbers to text with a width, a digit count or
 * the GOOD_NO_ZEROS and GOOD_WITH_ZEROS modes, and text back to numbers with str::getDouble and
 * str::getFloat. In the good modes undefined values print as "Undefined", and failed parses give
 * the UNDEF constants. The locale tests produce their results once in the current locale and once
 * under a decimal-comma locale held by ScopedLocale. They restore the locale before any comparison
 * and skip when that locale is missing.
 */
#include "host/math/Undef.h"
#include "host/util/Str.h"
#include "host/util/StrParse.h"
#include "tests/fixtures/ScopedProcessState.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

// For ints the second argument is a width, so -7 at 4 gives two spaces of padding. For floats it
// is a digit count or a mode, so 12.3456f at 2 digits rounds to 12.35 and 37.5 at 0 rounds to 38.
TEST(Str, FormatsNumbersForTexts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        CString text;
        const char* expected;
    } cases[] = {
        {str::get(42, 0), "42"},
        {str::get(-7, 4), "  -7"},
        {str::get(UNDEF_INT, 0), "2147483647"},
        {str::get(UNDEF_INT, str::GOOD_NO_ZEROS), "Undefined"},
        {str::get(3u, str::GOOD_NO_ZEROS), "3"},
        {str::get(2.5f, str::GOOD_NO_ZEROS, 0), "2.5"},
        {str::get(2.5, str::GOOD_NO_ZEROS, 0), "2.5"},
        {str::get(0.1f, str::GOOD_NO_ZEROS, 0), "0.1"},
        {str::get(1.0f / 3.0f, str::GOOD_NO_ZEROS, 0), "0.3333333"},
        {str::get(1e21f, str::GOOD_NO_ZEROS, 0), "1e+21"},
        {str::get(UNDEF_FLOAT, str::GOOD_NO_ZEROS, 0), "Undefined"},
        {str::get(nan, str::GOOD_NO_ZEROS, 0), "Undefined"},
        {str::get(12.3456f, 2, 0), "12.35"},
        {str::get(37.5, 0, 0), "38"},
        {str::get(2.0f, str::GOOD_WITH_ZEROS, 0), "2.0"},
        {str::get(UNDEF_FLOAT, str::GOOD_WITH_ZEROS, 0), "3.4028235e+38"},
        {str::get(-1e21f, str::GOOD_WITH_ZEROS, 0), "-1e+21"},
        {str::getNice(-30.5, 6), "-30.5"},
        {str::getNice(45.0, 6), "45"},
        {str::getNice(-0.0, 6), "0"},
        {str::getNice(1.0 / 3.0, 6), "0.333333"},
        {str::getNice(UNDEF_DOUBLE, 6), "Undefined"},
        {str::null(), ""},
    };
    // UNDEF_INT prints as its raw number with a plain width and as "Undefined" only in a good
    // mode. GOOD_WITH_ZEROS writes UNDEF_FLOAT as digits rather than "Undefined".
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Each value is written in GOOD_WITH_ZEROS and read back with strtof or strtod of its own type,
// which must return the exact value. The values include the largest float and the subnormal double
// 1e-310.
TEST(Str, GoodWithZerosReadsBackAsTheSameValue) {
    for (float v : {1.0f / 3.0f, 0.1f, -123456.79f, 1e-30f, 3.4028235e38f, 7.0f}) {
        CString text = str::get(v, str::GOOD_WITH_ZEROS, 0);
        EXPECT_EQ(std::strtof(text, nullptr), v) << text.GetString();
    }
    for (double v : {1.0 / 3.0, 0.1, -2.5e300, 1e-310, 123456789.123}) {
        CString text = str::get(v, str::GOOD_WITH_ZEROS, 0);
        EXPECT_EQ(std::strtod(text, nullptr), v) << text.GetString();
    }
}
// The expected texts are the shortest ones that read back in the value's own type, so 1/3 needs 8
// digits as a float and 16 as a double.
TEST(Str, GoodWithZerosIsShortestInTheValuesOwnTypeWhateverTheLocale) {
    struct Case {
        CString text;
        const char* expected;
    };
    // This is a lambda so the same cases can be formatted twice, once per locale.
    const auto texts = [] {
        return std::vector<Case>{
            {str::get(0.1f, str::GOOD_WITH_ZEROS, 0), "0.1"},  // float: not the double expansion of 0.1f
            {str::get(0.1, str::GOOD_WITH_ZEROS, 0), "0.1"},
            {str::get(1.0f / 3.0f, str::GOOD_WITH_ZEROS, 0), "0.33333334"},
            {str::get(1.0 / 3.0, str::GOOD_WITH_ZEROS, 0), "0.3333333333333333"},
            {str::get(-2.5, str::GOOD_WITH_ZEROS, 0), "-2.5"},
            {str::get(7.0, str::GOOD_WITH_ZEROS, 0), "7.0"},  // whole numbers keep ".0"
            {str::get(-0.0, str::GOOD_WITH_ZEROS, 0), "-0.0"},
            {str::get(123456789.0, str::GOOD_WITH_ZEROS, 0), "123456789.0"},
            {str::get(16777216.0f, str::GOOD_WITH_ZEROS, 0), "16777216.0"},
            {str::get(1e21, str::GOOD_WITH_ZEROS, 0), "1e+21"},
            {str::get(1.5e-7f, str::GOOD_WITH_ZEROS, 0), "1.5e-07"},
        };
    };
    for (const Case& c : texts()) EXPECT_EQ(c.text, c.expected);

    // The same texts under a decimal-comma locale (set up by scripts/setup.sh).
    ScopedLocale decimalComma(kDecimalCommaLocale);
    if (!decimalComma.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const std::vector<Case> underComma = texts();
    // The locale is restored before comparing, so only the formatting runs under the comma.
    decimalComma.restore();
    for (const Case& c : underComma) EXPECT_EQ(c.text, c.expected);
}

// Numbers in files from outside: the whole trimmed text, always with '.', also under a decimal-comma locale.
TEST(StrParse, ReadsWholeNumbersWhateverTheLocale) {
    struct Case {
        const char* text;
        double value;  // UNDEF_DOUBLE: not a number
    };
    // Only a whole trimmed text with '.' counts. Surrounding spaces, a sign and a missing leading
    // digit are accepted. A comma, trailing letters, the empty text, inf, nan and the out-of-range
    // 1e400 all give UNDEF_DOUBLE.
    const Case cases[] = {
        {" 12.5 ", 12.5},      {"-2e-3", -2e-3},        {"+7", 7.0},        {".5", 0.5},
        {"1,5", UNDEF_DOUBLE}, {"12.5x", UNDEF_DOUBLE}, {"", UNDEF_DOUBLE}, {"inf", UNDEF_DOUBLE},
        {"nan", UNDEF_DOUBLE}, {"1e400", UNDEF_DOUBLE},
    };
    const auto read = [&] {
        std::vector<double> values;
        for (const Case& c : cases) values.push_back(str::getDouble(c.text));
        return values;
    };
    const std::vector<double> plain = read();
    ScopedLocale decimalComma(kDecimalCommaLocale);
    if (!decimalComma.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const std::vector<double> underComma = read();
    // 1e39 lies beyond the float range, so getFloat must give UNDEF_FLOAT.
    const float beyondFloat = str::getFloat("1e39");
    const float inFloat = str::getFloat("0.25");
    decimalComma.restore();
    for (size_t n = 0; n < std::size(cases); ++n) {
        EXPECT_EQ(plain[n], cases[n].value) << cases[n].text;
        EXPECT_EQ(underComma[n], cases[n].value) << cases[n].text;
    }
    EXPECT_EQ(beyondFloat, UNDEF_FLOAT);
    EXPECT_EQ(inFloat, 0.25f);
}

// Regression: getFloat read a double and narrowed it, so a text just above the midpoint of two floats first
// rounded to the midpoint and then to the even float below.
TEST(StrParse, GetFloatRoundsTheTextOnceNotThroughADouble) {
    // 1.000000059604644775390625 is 1 + 2^-24, the midpoint between 1.0f and the next float. The
    // text lies just above it, so a single rounding gives the upper float.
    EXPECT_EQ(str::getFloat("1.00000005960464477539062500001"), std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(str::getFloat(" -1.00000005960464477539062500001 "), -std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(str::getFloat("1.000000059604644775390625"), 1.0f);  // the midpoint itself: to even
    EXPECT_EQ(str::getFloat("3.4028235e38"), FLT_MAX);
    EXPECT_EQ(str::getFloat("-1e39"), UNDEF_FLOAT);
    // 1e-50 underflows to zero instead of counting as out of range.
    EXPECT_EQ(str::getFloat("1e-50"), 0.0f);
    EXPECT_EQ(str::getFloat("inf"), UNDEF_FLOAT);
    EXPECT_EQ(str::getFloat("1.5x"), UNDEF_FLOAT);
}

// Tokens are split on spaces, commas, semicolons and tabs, and an optional sign is allowed. Tokens
// with a decimal point, trailing letters, a lone '-' or a value beyond int are skipped, which is
// why the second call leaves only 9.
TEST(Str, FindsFaciesCodes) {
    EXPECT_EQ(str::findFaciesCodes("3 5,7;;-2\t+4"), (std::vector<int>{3, 5, 7, -2, 4}));
    EXPECT_EQ(str::findFaciesCodes(" x 1.5 2a 9 99999999999 - "), (std::vector<int>{9}));
    EXPECT_TRUE(str::findFaciesCodes("").empty());
}

// Each byte that is not a name character becomes one '_', so the length in bytes is kept: "../Zone
// A" becomes "___Zone_A".
TEST(Str, ConvertToVariableKeepsOnlyNameCharacters) {
    struct Case {
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {"../Zone A", "___Zone_A"},      {"Z1_top", "Z1_top"},     {"", ""},
        {"a-b.c/d\\e;f", "a_b_c_d_e_f"}, {"Zon\xc3\xa9", "Zon__"},  // every byte of a multi-byte character
    };
    for (const Case& c : cases) EXPECT_EQ(str::convertToVariable(c.text), c.name) << c.text;
}
