#include "celloria/properties/IntProperty.h"

#include "celloria/properties/PropertyFilter.h"
#include "host/grid3d/DefGrid3.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int SMOOTH_UNDEF = INT_MAX;

shared::Ptr<IntProperty> block(const Index3& cells, int code) {
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(cells);
    for (int n = 0; n < p->getNoCells(); ++n) p->setIntAt(n, code);
    return p;
}

std::vector<int> codesOf(const IntProperty& p) {
    std::vector<int> codes;
    for (int n = 0; n < p.getNoCells(); ++n) codes.push_back(p.getIntAt(n));
    return codes;
}

std::vector<std::string> logLines(const ms::RecordingSink& sink) {
    std::vector<std::string> lines;
    for (const ms::RecordingSink::Event& e : sink.events())
        if (e.kind == "messageLog") lines.push_back(e.text);
    return lines;
}

TEST(IntPropertySmooth, TwoIsolatedCellsInABlock) {
    shared::Ptr<IntProperty> p = block(Index3(5, 5, 5), 1);
    p->setIntAt(Index3(1, 1, 1), 2);
    p->setIntAt(Index3(3, 3, 3), 2);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    EXPECT_TRUE(p->smooth(PropertyFilter(), 1, 1, 1.0, nullptr));
    // The first visited loses (3.464 against 8.206 for code 1); the second is the last of its code.
    EXPECT_EQ(p->getIntAt(Index3(1, 1, 1)), 1);
    EXPECT_EQ(p->getIntAt(Index3(3, 3, 3)), 2);
    EXPECT_EQ(logLines(sink), (std::vector<std::string>{"\nInitial and smoothed facies fractions:",
                                                        "Facies 1 Inital =  98.40%  Final =  99.20%",
                                                        "Facies 2 Inital =   1.60%  Final =   0.80%"}));
}

TEST(IntPropertySmooth, DistancesThatGiveNoWeightChangeNothing) {
    for (const auto& [a, c] : {std::pair{0, 0}, std::pair{0, 1}}) {
        shared::Ptr<IntProperty> p = block(Index3(3, 3, 3), 1);
        p->setIntAt(Index3(1, 1, 1), 2);
        p->setIntAt(Index3(0, 0, 0), 2);
        const std::vector<int> before = codesOf(*p);
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        EXPECT_FALSE(p->smooth(PropertyFilter(), a, c, 1.0, nullptr)) << a << " " << c;
        EXPECT_EQ(codesOf(*p), before);
        const std::vector<std::string> lines = logLines(sink);
        ASSERT_EQ(lines.size(), 3u);  // the report is written all the same
        EXPECT_EQ(lines[0], "\nInitial and smoothed facies fractions:");
    }
}

// A column (a = 0, c = 2): code 1 in the upscaled top cell, then 3, 3, 3. For the second cell code 1 scores
// w (its neighbour at distance 1, weight 1, times w) and code 3 scores 4.5 (centre 2 + neighbour 1, times
// 4 * 0.75 / 2); the cell at distance 2 weighs 0.
struct ColumnCase {
    double importance;
    int second;
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << "importance " << fixtures::numberText(c.importance); }

class SmoothColumn : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(SmoothColumn, WeightsAndUpscaledImportanceDecide) {
    const ColumnCase c = GetParam();
    const Index3 cells(1, 1, 4);
    shared::Ptr<IntProperty> p = block(cells, 3);
    p->setIntAt(0, 1);
    Index3Vector upscaled{Index3(0, 0, 0)};
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    EXPECT_EQ(p->smooth(PropertyFilter(), 0, 2, c.importance, &upscaled), c.second != 3);
    EXPECT_EQ(codesOf(*p), (std::vector<int>{1, c.second, 3, 3}));
}

// Equal scores keep the lower code, even against the cell's own.
INSTANTIATE_TEST_SUITE_P(Importance, SmoothColumn,
                         ::testing::Values(ColumnCase{4.0, 3}, ColumnCase{4.5, 1}, ColumnCase{10.0, 1}),
                         fixtures::PrintedName());

TEST(IntPropertySmooth, UpscaledCellsNeverChange) {
    shared::Ptr<IntProperty> p = block(Index3(5, 5, 5), 1);
    p->setIntAt(Index3(1, 1, 1), 2);
    p->setIntAt(Index3(3, 3, 3), 2);
    Index3Vector upscaled{Index3(1, 1, 1), Index3(3, 3, 3)};
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    EXPECT_FALSE(p->smooth(PropertyFilter(), 1, 1, 1.0, &upscaled));
    EXPECT_EQ(p->getIntAt(Index3(1, 1, 1)), 2);
}

TEST(IntPropertySmooth, InvalidArgumentsReportInOrderAndChangeNothing) {
    struct Case {
        int a, c;
        double w;
        std::string message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {-1, -1, 0.0, "Facies smoothing: invalid IJ distance: -1"},
        {1, -2, 0.0, "Facies smoothing: invalid K distance: -2"},
        {1, 1, 0.0, "Facies smoothing: invalid Upscaled data importance: 0.0"},
        {1, 1, -2.5, "Facies smoothing: invalid Upscaled data importance: -2.5"},
        {1, 1, nan, "Facies smoothing: invalid Upscaled data importance: "},
        {1, 1, inf, "Facies smoothing: invalid Upscaled data importance: "},
    };
    for (const Case& c : cases) {
        shared::Ptr<IntProperty> p = block(Index3(3, 3, 3), 1);
        p->setIntAt(Index3(1, 1, 1), 2);
        p->setIntAt(Index3(0, 1, 1), 2);
        const std::vector<int> before = codesOf(*p);
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        EXPECT_FALSE(p->smooth(PropertyFilter(), c.a, c.c, c.w, nullptr));
        EXPECT_EQ(codesOf(*p), before);
        const std::vector<ms::RecordingSink::Event> events = sink.events();
        ASSERT_EQ(events.size(), 1u) << c.message;
        EXPECT_EQ(events[0].kind, "error");
        EXPECT_EQ(events[0].text.rfind(c.message, 0), 0u) << events[0].text;
        if (c.message.back() != ' ') { EXPECT_EQ(events[0].text, c.message); }
    }
}

TEST(IntPropertySmooth, CodesWithoutATableEntryAreLeftAlone) {
    // A 300 has no entry (codes in use stop at 254): neither smoothed nor counted.
    shared::Ptr<IntProperty> p = block(Index3(3, 3, 3), 1);
    p->setIntAt(Index3(1, 1, 1), 300);
    ms::RecordingSink sink;
    {
        ms::ScopedSink scoped(sink);
        EXPECT_FALSE(p->smooth(PropertyFilter(), 1, 1, 1.0, nullptr));
    }
    EXPECT_EQ(p->getIntAt(Index3(1, 1, 1)), 300);
    EXPECT_EQ(logLines(sink).back(), "Facies 1 Inital = 100.00%  Final = 100.00%");

    // A filter with a cell list finds only the listed cells' codes: a 5 elsewhere in the box is past the
    // table and a 0 is below it but not in use; neither is smoothed.
    shared::Ptr<IntProperty> q = block(Index3(3, 3, 1), 1);
    q->setIntAt(Index3(0, 0, 0), 5);
    q->setIntAt(Index3(2, 2, 0), 0);
    const Index3Vector list{Index3(1, 1, 0), Index3(1, 0, 0)};
    PropertyFilter filter;
    filter.setCells(&list);
    ms::RecordingSink other;
    ms::ScopedSink scoped(other);
    EXPECT_FALSE(q->smooth(filter, 1, 0, 1.0, nullptr));
    EXPECT_EQ(q->getIntAt(Index3(0, 0, 0)), 5);
    EXPECT_EQ(q->getIntAt(Index3(2, 2, 0)), 0);
    // Code 0 was counted (1 of 8 counted cells) but, not in use, is not reported.
    EXPECT_EQ(logLines(other).back(), "Facies 1 Inital =  87.50%  Final =  87.50%");
}

TEST(IntPropertySmooth, FilterOfAnotherSizeIsRefused) {
    shared::Ptr<IntProperty> p = block(Index3(3, 3, 3), 1);
    shared::Ptr<DefGrid3> other = DefGrid3::create(Index3(2, 2, 2));
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    EXPECT_FALSE(p->smooth(PropertyFilter(other.get()), 1, 1, 1.0, nullptr));
}

TEST(IntPropertySmooth, DistancesBeyondTheGridNeedNoHugeTable) {
    // The whole grid lies in every box; each 2 keeps its code by about 0.94 of a weight of 1.7e9.
    shared::Ptr<IntProperty> p = block(Index3(3, 1, 2), 1);
    p->setIntAt(0, 2);
    p->setIntAt(5, 2);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    EXPECT_FALSE(p->smooth(PropertyFilter(), 1000000000, 1000000000, 1.0, nullptr));
    EXPECT_EQ(codesOf(*p), (std::vector<int>{2, 1, 1, 1, 1, 2}));
}

}  // namespace
