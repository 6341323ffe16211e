#include "host/base/Variable.h"
#include "host/math/Undef.h"
#include "host/util/NewerVersionException.h"
#include "platform/mfc/CFile.h"
#include "tests/fixtures/ScopedProcessState.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<BYTE> store(Variable<int>& v, bool record) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        v.serialize(ar, record);
        ar.Close();
    }
    return file.bytes();
}

TEST(Variable, DefaultsAreUndefined) {
    EXPECT_EQ(Variable<int>().get(), UNDEF_INT);
    EXPECT_EQ(Variable<unsigned>().get(), static_cast<unsigned>(UNDEF_INT));
    EXPECT_EQ(Variable<float>().get(), 3.4028235e38f);
    EXPECT_EQ(Variable<double>().get(), double(3.4028235e38f));
}

TEST(Variable, ReevaluatesOnlyWithActiveSetExpressionAndNewStamp) {
    Variable<int> v(7);
    v.setExpr("a * 2");
    EXPECT_EQ(v.get(), 7);  // no active set
    Variables vars;
    vars.set("a", 5);
    ScopedActiveVariables active(&vars);
    EXPECT_EQ(v.get(), 10);
    const uint32_t stamp = v.getStamp();
    EXPECT_EQ(stamp, Variables::stamp_.load());
    EXPECT_EQ(v.get(), 10);  // cached: stamp unchanged
    vars.set("a", 6);
    EXPECT_EQ(v.get(), 12);

    Variable<int> copy = v;  // copies start with stamp 0 and evaluate afresh
    EXPECT_EQ(copy.getStamp(), 0u);
    EXPECT_EQ(copy.get(), 12);

    Variable<int> plain(3);
    EXPECT_EQ(plain.get(), 3);  // empty expression: the stored value

    Variable<int> broken(4);
    broken.setExpr("nope + 1");
    EXPECT_THROW(broken.get(), Variables::EvaluationError);
    EXPECT_EQ(broken.getStamp(), 0u);
    broken.clearExpr();  // a failing expression is dropped, the value kept
    EXPECT_TRUE(broken.getExpr().IsEmpty());
    EXPECT_EQ(broken.get(), 4);

    v.clearExpr();
    EXPECT_TRUE(v.getExpr().IsEmpty());
    vars.set("a", 100);
    EXPECT_EQ(v.get(), 12);
}

// The global stamp is set by hand here to show which reads evaluate: a read whose kept stamp equals the
// host's returns the kept value even when the variables say otherwise.
TEST(Variable, EvaluatesOnlyWhenTheHostStampDiffersFromTheKeptOne) {
    const uint32_t saved = Variables::stamp_.load();
    Variables vars;
    vars.set("a", 1);
    ScopedActiveVariables active(&vars);

    Variables::stamp_ = 0;
    Variable<double> fresh(5.0);
    fresh.setExpr("a + 1");
    EXPECT_EQ(fresh.get(), 5.0);  // a fresh value and a host stamp of 0: no evaluation

    Variables::stamp_ = 40;
    Variable<double> v;
    v.setExpr("a * 10");
    EXPECT_EQ(v.get(), 10.0);
    vars.set("a", 2);        // raises the host stamp ...
    Variables::stamp_ = 40;  // ... which is put back: the kept value stays current
    EXPECT_EQ(v.get(), 10.0);
    Variable<double> copy = v;  // the copy evaluates although the original is current
    EXPECT_EQ(copy.get(), 20.0);
    Variables::stamp_ = 41;
    EXPECT_EQ(v.get(), 20.0);
    Variables::stamp_ = saved + 100;
}

TEST(Variable, StringIsTheExpressionOrTheFormattedValue) {
    Variable<float> v(2.5f);
    EXPECT_EQ(v.getString(), str::get(2.5f, str::GOOD_NO_ZEROS, 0));
    v.setExpr("depth / 2");
    EXPECT_EQ(v.getString(), CString("depth / 2"));
    // Integers use the same display form: an undefined one reads as the undefined text.
    EXPECT_EQ(Variable<int>(12).getString(), CString("12"));
    EXPECT_EQ(Variable<int>().getString(), str::undef());
    EXPECT_EQ(Variable<unsigned>().getString(), str::undef());
}

// Numbers in expressions are read with '.' whatever the process locale, and a number is one unbroken word.
TEST(Variables, NumbersAreReadTheSameUnderADecimalCommaLocale) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"2.5 * 2", true, 5.0}, {".5", true, 0.5},    {"7.", true, 7.0},  {"1.5E-2", true, 0.015},
        {"1e+3", true, 1000.0}, {"2 .5", false, 0.0}, {"1e", false, 0.0}, {"1,5", false, 0.0},
    };
    const auto evaluate = [&] {
        Variables vars;
        std::vector<std::pair<bool, double>> results;
        for (const Case& c : cases) {
            double result = -1;
            const bool ok = vars.calculate(CString(c.text), result, false);
            results.emplace_back(ok, result);
        }
        return results;
    };
    const auto plain = evaluate();
    ScopedLocale decimalComma(kDecimalCommaLocale);
    if (!decimalComma.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const auto underComma = evaluate();
    decimalComma.restore();
    for (size_t n = 0; n < std::size(cases); ++n) {
        for (const auto& [ok, result] : {plain[n], underComma[n]}) {
            EXPECT_EQ(ok, cases[n].ok) << cases[n].text;
            if (cases[n].ok) { EXPECT_DOUBLE_EQ(result, cases[n].value) << cases[n].text; }
        }
    }
}

// An absurdly nested expression (from a corrupt archive) fails to evaluate like any other bad expression.
// Regression: a chain of powers recursed once per operator and overflowed the stack; mended in fa1357d.
TEST(Variables, AbsurdNestingFailsInsteadOfOverflowingTheStack) {
    Variables vars;
    std::string powers = "1";
    for (int n = 0; n < 2000000; ++n) powers += "^1";
    const std::string parens = std::string(1000000, '(') + "1" + std::string(1000000, ')');
    const std::string signs = std::string(1000000, '-') + "1";
    double result = 7;
    for (const std::string& text : {powers, parens, signs}) {
        EXPECT_FALSE(vars.calculate(CString(text), result, false));
        EXPECT_EQ(result, 7);
    }
    EXPECT_TRUE(vars.calculate("2 ^ 3 ^ 2", result, false));  // right-associative
    EXPECT_EQ(result, 512);
    EXPECT_TRUE(vars.calculate("-(1 + 2) * ((4))", result, false));
    EXPECT_EQ(result, -12);
}

TEST(Variable, ArchiveForms) {
    Variable<int> v(0x01020304);
    v.setExpr("ab");
    const std::vector<BYTE> record = store(v, true);
    const std::vector<BYTE> expected = {0, 0, 0, 0, 4, 3, 2, 1, 2, 'a', 'b'};
    EXPECT_EQ(record, expected);
    EXPECT_EQ(store(v, false), (std::vector<BYTE>{4, 3, 2, 1}));

    CMemFile file(record.data(), static_cast<UINT>(record.size()));
    CArchive ar(&file, CArchive::load);
    Variable<int> loaded;
    loaded.serialize(ar, true);
    EXPECT_EQ(loaded.getExpr(), CString("ab"));

    // The bare form leaves the expression as it was.
    std::vector<BYTE> bare = {9, 0, 0, 0};
    CMemFile bareFile(bare.data(), 4);
    CArchive bareAr(&bareFile, CArchive::load);
    loaded.serialize(bareAr, false);
    EXPECT_EQ(loaded.getExpr(), CString("ab"));
}

}  // namespace

namespace {

TEST(Variable, ClearExprWithoutActiveSetKeepsTheStoredValue) {
    ASSERT_EQ(Variables::getActive(), nullptr);
    Variable<float> never;
    never.setExpr("a + 1");
    never.clearExpr();
    EXPECT_TRUE(never.getExpr().IsEmpty());
    EXPECT_EQ(never.get(), 3.4028235e38f);
    Variable<double> kept(2.5);
    kept.setExpr("b");
    kept.clearExpr();
    EXPECT_EQ(kept.get(), 2.5);
}

TEST(Variable, DoubleRecordAndNewerVersion) {
    Variable<double> v(1.5);
    v.setExpr("x");
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        v.serialize(ar, true);
        ar.Close();
    }
    std::vector<BYTE> expected = {0, 0, 0, 0};
    const double value = 1.5;
    const BYTE* raw = reinterpret_cast<const BYTE*>(&value);
    expected.insert(expected.end(), raw, raw + 8);
    expected.insert(expected.end(), {1, 'x'});
    EXPECT_EQ(file.bytes(), expected);

    std::vector<BYTE> newer = expected;
    newer[0] = 1;
    CMemFile in(newer.data(), static_cast<UINT>(newer.size()));
    CArchive ar(&in, CArchive::load);
    Variable<double> loaded;
    bool threw = false;
    try {
        loaded.serialize(ar, true);
    } catch (sys::NewerVersionException* e) {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
}

}  // namespace
