// Rescaling facies fractions into a probability distribution around the trusted ones.
#include "host/math/StatsLib.h"
#include "host/util/Vectors.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct PdfCase {
    const char* name;
    std::vector<float> fractions;
    std::vector<bool> trusted;  // empty: no flags
    std::vector<float> expected;
    bool scaled;
};

using fixtures::PrintTo;

class ScalePdf : public ::testing::TestWithParam<PdfCase> {};

TEST_P(ScalePdf, KeepsTrustedAndScalesTheRest) {
    const PdfCase& c = GetParam();
    FloatVector fractions(c.fractions.begin(), c.fractions.end());
    BoolVector flags;
    for (bool t : c.trusted) flags.push_back(t);
    const int n = static_cast<int>(fractions.size());
    const bool scaled = flags.empty() ? statsLib::scalePdf(fractions.data(), nullptr, n)
                                      : statsLib::scalePdf(fractions.data(), flags.data(), n);
    EXPECT_EQ(scaled, c.scaled);
    ASSERT_EQ(fractions.size(), c.expected.size());
    for (size_t i = 0; i < fractions.size(); ++i) {
        EXPECT_FALSE(std::isnan(fractions[i])) << i;
        EXPECT_NEAR(fractions[i], c.expected[i], 1e-6) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScalePdf,
    ::testing::Values(PdfCase{"NoFlags", {1.0f, 3.0f}, {}, {0.25f, 0.75f}, true},
                      PdfCase{"TrustedKept", {0.4f, 1.0f, 1.0f}, {true, false, false}, {0.4f, 0.3f, 0.3f}, true},
                      PdfCase{"AllFalseFlags", {2.0f, 2.0f}, {false, false}, {0.5f, 0.5f}, true},
                      PdfCase{"ZeroSumUnchanged", {0.0f, 0.0f, 0.0f}, {}, {0.0f, 0.0f, 0.0f}, false},
                      PdfCase{"UntrustedZeroUnchanged", {0.3f, 0.0f}, {true, false}, {0.3f, 0.0f}, false},
                      PdfCase{"AllTrustedUnchanged", {0.3f, 0.3f}, {true, true}, {0.3f, 0.3f}, false},
                      PdfCase{"TrustedBeyondOne", {1.2f, 0.5f}, {true, false}, {1.2f, 0.0f}, true}),
    [](const ::testing::TestParamInfo<PdfCase>& info) { return std::string(info.param.name); });

TEST(ScalePdfInput, NotANumberOrNothingLeavesTheFractionsAlone) {
    float fractions[] = {NAN, 1.0f};
    EXPECT_FALSE(statsLib::scalePdf(fractions, nullptr, 2));
    EXPECT_EQ(fractions[1], 1.0f);
    EXPECT_FALSE(statsLib::scalePdf(fractions, nullptr, 0));
    EXPECT_FALSE(statsLib::scalePdf(static_cast<float*>(nullptr), nullptr, 2));
}

}  // namespace
