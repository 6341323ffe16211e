// Number texts of the files exchanged with external programs, and the words of their records.
#include "host/util/NumberText.h"
#include "host/util/WordFinder.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/ScopedProcessState.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Reference text from snprintf in the current locale. The longest case, 1e300 under %f, is 301
// digits plus ".000000", well inside 512 bytes.
std::string printed(const char* format, double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// name labels the case; value is fed to every formatter.
struct FormatCase {
    std::string name;
    double value;
};

using fixtures::PrintTo;

class NumberFormat : public ::testing::TestWithParam<FormatCase> {};

// The formatters give printf's bytes (the process runs in the C locale here).
TEST_P(NumberFormat, GivesPrintfTexts) {
    // Each formatter must match snprintf byte for byte, including signed zeros, ties, denormals,
    // infinities and NaN.
    const double v = GetParam().value;
    EXPECT_EQ(str::formatFixed(v), printed("%f", v));
    EXPECT_EQ(str::formatFixed(v, 4), printed("%.4f", v));
    EXPECT_EQ(str::formatScientific(v), printed("%E", v));
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, NumberFormat,
    ::testing::Values(FormatCase{"zero", 0.0}, FormatCase{"negative zero", -0.0}, FormatCase{"half", 0.5},
                      FormatCase{"two and a half", 2.5}, FormatCase{"tie at the fourth decimal", 0.00005},
                      FormatCase{"negative tie", -0.00015}, FormatCase{"micro", 1e-6}, FormatCase{"tiny", 1e-10},
                      FormatCase{"third", 1.0 / 3.0}, FormatCase{"undefined float", double(FLT_MAX)},
                      FormatCase{"large", -1.2345e21}, FormatCase{"huge", 1e300}, FormatCase{"denormal", 5e-324},
                      FormatCase{"minus 999", -999.0}, FormatCase{"infinity", inf}, FormatCase{"minus infinity", -inf},
                      FormatCase{"nan", nan}, FormatCase{"minus nan", -nan}),
    fixtures::CaseName());

TEST(NumberText, IntegersAndAppendingKeepWhatIsThere) {
    // -2147483648 is written as long long because the literal 2147483648 alone does not fit an
    // int.
    EXPECT_EQ(str::formatInt(INT32_MAX), "2147483647");
    EXPECT_EQ(str::formatInt(-2147483648LL), "-2147483648");
    EXPECT_EQ(str::formatInt(0), "0");
    std::string line = "1 ";
    str::appendFixed(line, 0.75, 4);
    line += ' ';
    str::appendScientific(line, 1e-6);
    line += ' ';
    str::appendInt(line, -3);
    // Each append adds at the end and keeps the "1 " already there; %E gives six decimals and a
    // two-digit exponent.
    EXPECT_EQ(line, "1 0.7500 1.000000E-06 -3");
    // Shortest in the value's own type; whole numbers keep ".0", non-finite values do not.
    line.clear();
    for (float v : {0.1f, 7.0f, -0.0f, 1.5e-7f, 3.4028235e38f}) {
        str::appendShortest(line, v);
        line += ' ';
    }
    str::appendShortest(line, 0.1);
    line += ' ';
    str::appendShortest(line, -HUGE_VAL);
    // 0.1f prints as 0.1 because the shortest text that reads back to the same float is used, not
    // the double expansion of that float.
    EXPECT_EQ(line, "0.1 7.0 -0.0 1.5e-07 3.4028235e+38 0.1 -inf");
    // Decimals are clamped to 0 .. 30, as "%.*f" would be asked for.
    EXPECT_EQ(str::formatFixed(2.5, -1), "2");
    EXPECT_EQ(str::formatFixed(0.1, 40), printed("%.30f", 0.1));
}

// A decimal-comma locale changes printf and strtod but neither the formatters nor the parser.
TEST(NumberText, IgnoresTheProcessLocale) {
    // restore runs before any EXPECT, so the checks themselves run in the C locale again.
    ScopedLocale decimalComma(kDecimalCommaLocale);
    if (!decimalComma.active()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    const std::string printedThere = printed("%f", 1.5);
    std::string fixed = str::formatFixed(1.5);
    std::string scientific = str::formatScientific(-2.5e-7);
    double value = 0;
    const bool parsed = str::parseNumber("1.5", value);
    double comma = 0;
    const bool parsedComma = str::parseNumber("1,5", comma);
    decimalComma.restore();

    // This proves the locale did change printf, so the formatter results below mean something.
    EXPECT_EQ(printedThere, "1,500000");  // the locale was in force
    EXPECT_EQ(fixed, "1.500000");
    EXPECT_EQ(scientific, "-2.500000E-07");
    EXPECT_TRUE(parsed);
    EXPECT_EQ(value, 1.5);
    // "1,5" is refused even while comma is the locale's decimal mark.
    EXPECT_FALSE(parsedComma);
}

// A number at the start of a longer text (an expression): how far it reaches, and nothing when it starts none.
TEST(NumberText, ReadsTheNumberThatStartsAText) {
    struct Case {
        const char* text;
        size_t used;
        double value;  // for used > 0
    };
    // readNumber returns how many characters form the number. "1e" stops before the bare exponent
    // (1 used) and "1,5" stops at the comma. "1e-400" underflows to 0 yet uses all six characters,
    // while "1e999" overflows and reads as nothing.
    const Case cases[] = {
        {"2.5*3", 3, 2.5}, {".5)", 2, 0.5},    {"7.+1", 2, 7.0}, {"1e+3x", 4, 1000.0}, {"1e", 1, 1.0},
        {"1,5", 1, 1.0},   {"1e-400", 6, 0.0}, {"x1", 0, 0.0},   {"1e999", 0, 0.0},    {"", 0, 0.0},
    };
    for (const Case& c : cases) {
        // -7 is a sentinel that shows value is untouched when nothing was read.
        double value = -7.0;
        EXPECT_EQ(str::readNumber(c.text, value), c.used) << c.text;
        EXPECT_EQ(value, c.used > 0 ? c.value : -7.0) << c.text;
    }
}

struct ParseCase {
    std::string name;
    const char* word;
    bool ok;
    double value;  // for ok
};

class ParseDouble : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDouble, ReadsWholeWordsOnly) {
    const ParseCase& c = GetParam();
    double value = -7.0;
    EXPECT_EQ(str::parseNumber(c.word, value), c.ok);
    if (!c.ok)
        EXPECT_EQ(value, -7.0);
    else if (std::isnan(c.value))
        EXPECT_TRUE(std::isnan(value));
    else
        EXPECT_EQ(value, c.value);
}

// Only whole words are read: leftover characters, a leading blank, hexadecimal, two signs and
// overflow all fail. Underflow, inf and NaN are accepted.
INSTANTIATE_TEST_SUITE_P(
    Words, ParseDouble,
    ::testing::Values(ParseCase{"plain", "1.5", true, 1.5}, ParseCase{"plus sign", "+1.5", true, 1.5},
                      ParseCase{"exponent", "-2e-3", true, -2e-3}, ParseCase{"capital exponent", "1.0E+02", true, 100},
                      ParseCase{"trailing point", "7.", true, 7}, ParseCase{"leading point", ".5", true, 0.5},
                      ParseCase{"integer", "-99", true, -99}, ParseCase{"infinity", "inf", true, HUGE_VAL},
                      ParseCase{"nan", "NaN", true, nan}, ParseCase{"letters", "abc", false, 0},
                      ParseCase{"trailing letters", "1.5x", false, 0}, ParseCase{"hexadecimal", "0x10", false, 0},
                      ParseCase{"decimal comma", "1,5", false, 0}, ParseCase{"two signs", "+-1", false, 0},
                      ParseCase{"sign alone", "-", false, 0}, ParseCase{"empty", "", false, 0},
                      ParseCase{"leading blank", " 1", false, 0}, ParseCase{"beyond double", "1e400", false, 0},
                      ParseCase{"below double", "1e-400", true, 0}),
    fixtures::CaseName());

TEST(NumberText, FloatsAndIntegersKeepTheirRange) {
    float f = 0;
    // FLT_MAX's decimal text reads back exactly.
    EXPECT_TRUE(str::parseNumber("3.4028235e38", f));
    EXPECT_EQ(f, FLT_MAX);
    EXPECT_TRUE(str::parseNumber("0.33333334", f));
    EXPECT_EQ(f, 1.0f / 3.0f);
    // Underflow in float gives a zero that keeps its minus sign.
    EXPECT_TRUE(str::parseNumber("-1e-50", f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(std::signbit(f));
    f = 2;
    // 1e39 is beyond float's range of about 3.4e38, so it is refused and f keeps 2.
    EXPECT_FALSE(str::parseNumber("1e39", f));
    EXPECT_EQ(f, 2.0f);

    int n = 0;
    EXPECT_TRUE(str::parseNumber("+7", n));
    EXPECT_EQ(n, 7);
    EXPECT_TRUE(str::parseNumber("-2147483648", n));
    EXPECT_EQ(n, INT32_MIN);
    // Integer parsing refuses decimals, exponents, values past INT32_MAX, empty text, letters and
    // a trailing blank, and n keeps 5 each time.
    for (const char* bad : {"3.0", "1e3", "2147483648", "", "x", "4 "}) {
        n = 5;
        EXPECT_FALSE(str::parseNumber(bad, n)) << bad;
        EXPECT_EQ(n, 5);
    }
}

// Regression: a number below long double's range was refused instead of reading as a zero with its sign, while
// one above it must still be refused.
TEST(NumberText, UnderflowBeyondLongDoubleReadsAsSignedZero) {
    struct Case {
        const char* word;
        bool ok;
        bool negative;
    };
    const Case cases[] = {
        {".5e-8770", true, false},      {"-.5e-8770", true, true},
        {"0.0001e-99999", true, false}, {"-1e-99999999999999", true, true},
        {"123e-99999", true, false},    {"5e8770", false, false},
        {"0.001e99999", false, false},  {"-12e99999999999999", false, false},
    };
    // Each word is parsed as both double and float; exponents this far out either underflow to a
    // signed zero or overflow and are refused.
    for (const Case& c : cases) {
        double d = 7.0;
        EXPECT_EQ(str::parseNumber(c.word, d), c.ok) << c.word;
        float f = 7.0f;
        EXPECT_EQ(str::parseNumber(c.word, f), c.ok) << c.word;
        if (!c.ok) {
            EXPECT_EQ(d, 7.0) << c.word;
            EXPECT_EQ(f, 7.0f) << c.word;
            continue;
        }
        // 0.0 compares equal to -0.0, so signbit is what checks the sign.
        EXPECT_EQ(d, 0.0) << c.word;
        EXPECT_EQ(std::signbit(d), c.negative) << c.word;
        EXPECT_EQ(f, 0.0f) << c.word;
        EXPECT_EQ(std::signbit(f), c.negative) << c.word;
    }
    double read = 7.0;
    // readNumber takes the underflowing number too and stops at '*': "-.5e-8770" is 9 characters.
    EXPECT_EQ(str::readNumber("-.5e-8770*2", read), 9u);
    EXPECT_EQ(read, 0.0);
    EXPECT_TRUE(std::signbit(read));
}

TEST(WordFinder, SplitsAtBlanksAndLineEnds) {
    // Words split at blanks, tabs and line ends; the closing "\r\n" yields no extra word.
    WordFinder finder(CString("  1.5\t-2   abc\r\n"));
    std::string_view word;
    std::vector<std::string> words;
    while (finder.findNext(word)) words.emplace_back(word);
    EXPECT_EQ(words, (std::vector<std::string>{"1.5", "-2", "abc"}));
    EXPECT_EQ(word, "abc");  // unchanged at the end

    finder.setText(CString(" \t\r"));
    EXPECT_FALSE(finder.findNext(word));
    // setText also takes a string_view; a comma is not a separator, so "x,y" is one word.
    finder.setText(std::string_view("x,y z"));
    CString text;
    // The CString overload of findNext behaves the same way and also leaves its output unchanged
    // once no word is left.
    EXPECT_TRUE(finder.findNext(text));
    EXPECT_EQ(text, "x,y");
    EXPECT_TRUE(finder.findNext(text));
    EXPECT_EQ(text, "z");
    EXPECT_FALSE(finder.findNext(text));
    EXPECT_EQ(text, "z");
}

}  // namespace
