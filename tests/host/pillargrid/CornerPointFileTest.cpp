#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "host/pillargrid/CornerPointFile.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/platform/mfc/AllocationProbe.h"

namespace {

using Layout = CornerPointFile::Layout;

// Grids equal cell by cell: corner elevations, pillars and active flags.
void expectSameGrid(const PillarGrid2& a, const PillarGrid2& b) {
    ASSERT_EQ(a.getCell3Size(), b.getCell3Size());
    const Index3 n = a.getCell3Size();
    for (int j = 0; j <= n.j; ++j)
        for (int i = 0; i <= n.i; ++i) {
            EXPECT_EQ(a.getPillarAt(Index2(i, j))->getTop(), b.getPillarAt(Index2(i, j))->getTop());
            EXPECT_EQ(a.getPillarAt(Index2(i, j))->getBottom(), b.getPillarAt(Index2(i, j))->getBottom());
        }
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const Index3 cell(i, j, k);
                EXPECT_EQ(a.isCellActive(cell), b.isCellActive(cell)) << i << "," << j << "," << k;
                for (int c = 0; c < 8; ++c) EXPECT_EQ(a.getCornerZ(cell, c), b.getCornerZ(cell, c));
            }
}

std::vector<CornerPointKeyword> sampleKeywords(const PillarGrid2& grid) {
    const int n = grid.getNoCells3();
    CornerPointKeyword poro{"PORO", false, {}, {}}, facies{"FACIES", true, {}, {}};
    for (int c = 0; c < n; ++c) {
        poro.floatValues.push_back(c % 5 == 0 ? UNDEF_FLOAT : 0.1f + 0.01f * float(c % 7));
        facies.intValues.push_back(c % 6 == 0 ? UNDEF_INT : c % 3);
    }
    return {poro, facies};
}

void expectSameKeywords(const std::vector<CornerPointKeyword>& a, const std::vector<CornerPointKeyword>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t n = 0; n < a.size(); ++n) {
        EXPECT_EQ(a[n].name, b[n].name);
        EXPECT_EQ(a[n].integer, b[n].integer);
        EXPECT_EQ(a[n].intValues, b[n].intValues);
        EXPECT_EQ(a[n].floatValues, b[n].floatValues);
    }
}

shared::Ptr<PillarGrid2> faultedWithInactive() {
    fixtures::GridSpec spec;
    spec.cells = Index3(4, 3, 3);
    spec.cellSize = Vertex3(100.0, 75.0, 3.3);
    spec.origin = Vertex3(456789.25, 6543210.5, -1234.5);
    spec.dipI = 0.013;
    spec.faultI = 2;
    spec.faultThrow = 6.25;
    spec.rotation = 20.0;
    spec.inactive = {Index3(0, 0, 0), Index3(3, 2, 1), Index3(2, 1, 2)};
    return fixtures::makeGrid(spec);
}

class RoundTripTest : public ::testing::TestWithParam<fixtures::CornerPointLayoutCase> {};

TEST_P(RoundTripTest, FaultedGridWithInactiveCellsAndKeywordsComesBackUnchanged) {
    auto grid = faultedWithInactive();
    const auto keywords = sampleKeywords(*grid);
    std::string text;
    ASSERT_TRUE(CornerPointFile::format(text, *grid, &keywords, GetParam().layout));

    shared::Ptr<PillarGrid2> back;
    std::vector<CornerPointKeyword> backKeywords;
    Layout layout;
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    ASSERT_TRUE(CornerPointFile::parse(text, "round.grdecl", back, &backKeywords, &layout)) << sink.lines().front();
    EXPECT_EQ(layout.kReversed, GetParam().layout.kReversed);
    EXPECT_EQ(layout.jReversed, GetParam().layout.jReversed);
    expectSameGrid(*grid, *back);
    expectSameKeywords(keywords, backKeywords);

    // Writing with the layout read gives the same text again.
    std::string again;
    ASSERT_TRUE(CornerPointFile::format(again, *back, &backKeywords, layout));
    EXPECT_EQ(again, text);
}

// A property file (writeKeywords: the keywords alone) read after its grid file, as a deck includes it, gives the
// keywords back; the grid file's ACTNUM, told of the property file's keywords, is the one of a single file that
// holds them all.
TEST_P(RoundTripTest, KeywordFileReadAfterItsGridFileGivesItsKeywordsBack) {
    auto grid = faultedWithInactive();
    const auto keywords = sampleKeywords(*grid);
    const std::vector<CornerPointKeyword> inGrid{keywords[0]}, inOwnFile{keywords[1]};
    const Layout layout = GetParam().layout;
    const WorkFolder work;
    const std::string gridFile = work.file("results.grdecl"), ownFile = work.file("facies.grdecl");
    ASSERT_TRUE(CornerPointFile::write(gridFile.c_str(), *grid, &inGrid, layout, CornerPointFile::ActiveCells::Defined,
                                       &inOwnFile));
    ASSERT_TRUE(CornerPointFile::writeKeywords(ownFile.c_str(), *grid, inOwnFile, layout));
    const std::string own = readWholeFile(ownFile);
    EXPECT_EQ(own.rfind("FACIES\n", 0), 0u) << "the keyword alone, no grid";

    shared::Ptr<PillarGrid2> back, whole;
    std::vector<CornerPointKeyword> backKeywords;
    ASSERT_TRUE(CornerPointFile::parse(readWholeFile(gridFile) + own, "deck", back, &backKeywords, nullptr));
    expectSameKeywords(keywords, backKeywords);
    std::string single;
    ASSERT_TRUE(CornerPointFile::format(single, *grid, &keywords, layout, CornerPointFile::ActiveCells::Defined));
    ASSERT_TRUE(CornerPointFile::parse(single, "single", whole, nullptr, nullptr));
    int active = 0;
    for (int c = 0; c < grid->getNoCells3(); ++c) {
        EXPECT_EQ(back->simIsCellActive(c), whole->simIsCellActive(c)) << c;
        active += back->simIsCellActive(c) ? 1 : 0;
    }
    EXPECT_GT(active, 0);
    EXPECT_LT(active, grid->getNoCells3());
}

INSTANTIATE_TEST_SUITE_P(Layouts, RoundTripTest, ::testing::ValuesIn(fixtures::cornerPointLayouts()),
                         fixtures::CaseName());

TEST(CornerPointFileTest, FilesRoundTripThroughTheDisk) {
    auto grid = faultedWithInactive();
    const auto keywords = sampleKeywords(*grid);
    const WorkFolder work;
    const std::string path = work.file("grid.grdecl");
    ASSERT_TRUE(CornerPointFile::write(path.c_str(), *grid, &keywords, Layout{true, false}));
    shared::Ptr<PillarGrid2> back;
    std::vector<CornerPointKeyword> backKeywords;
    ASSERT_TRUE(CornerPointFile::read(path.c_str(), back, &backKeywords, nullptr));
    expectSameGrid(*grid, *back);
    expectSameKeywords(keywords, backKeywords);
}

// A grid whose pillars lean far along I: the lower end of each lies six columns further on than its upper
// end, so a frame taken from lower ends mixed with upper ends turns left-handed. Far from the origin, as
// map coordinates are.
shared::Ptr<PillarGrid2> steeplyLeaning() {
    fixtures::GridSpec spec;
    spec.cells = Index3(3, 2, 2);
    spec.cellSize = Vertex3(10.0, 10.0, 10.0);
    spec.origin = Vertex3(1.0e6, 2.0e6, -1500.0);
    spec.tilt = Vertex2(3.0, 0.0);
    spec.dipI = 0.05;
    spec.inactive = {Index3(0, 1, 0), Index3(2, 0, 1)};
    return fixtures::makeGrid(spec);
}

// The deck with COORD rewritten value by value (repeats expanded), each pillar for which deeperFirst(n)
// holds (n: the pillar's place in COORD) listed with its deeper point first.
std::string withPillarsListed(const std::string& deck, const std::function<bool(size_t)>& deeperFirst) {
    const size_t begin = deck.find("COORD\n") + 6, end = deck.find("/\n", begin);
    std::istringstream tokens(deck.substr(begin, end - begin));
    std::vector<std::string> values;
    for (std::string token; tokens >> token;) {
        const size_t star = token.find('*');
        const size_t repeat = star == std::string::npos ? 1 : std::stoul(token.substr(0, star));
        values.insert(values.end(), repeat, star == std::string::npos ? token : token.substr(star + 1));
    }
    std::string coord;
    for (size_t n = 0; n < values.size() / 6; ++n) {
        const bool swap = deeperFirst(n) && std::stod(values[6 * n + 5]) > std::stod(values[6 * n + 2]);
        for (size_t q = 0; q < 6; ++q) coord += values[6 * n + (swap ? (q + 3) % 6 : q)] + (q == 5 ? "\n" : " ");
    }
    return deck.substr(0, begin) + coord + deck.substr(end);
}

struct PillarListing {
    const char* name;
    CornerPointFile::Layout layout;
    std::function<bool(size_t)> deeperFirst;
};

using fixtures::PrintTo;

void PrintTo(const PillarListing& listing, std::ostream* out) { *out << listing.name; }

class PillarListingTest : public ::testing::TestWithParam<PillarListing> {};

// Regression, mended in cd6f674: J was taken from whichever pillar point COORD lists first, mirroring decks.
TEST_P(PillarListingTest, RegressionOrientationComesFromEachPillarsUpperPoint) {
    auto grid = steeplyLeaning();
    const auto keywords = sampleKeywords(*grid);
    std::string written;
    ASSERT_TRUE(CornerPointFile::format(written, *grid, &keywords, GetParam().layout));
    const std::string deck = withPillarsListed(written, GetParam().deeperFirst);

    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    shared::Ptr<PillarGrid2> back;
    std::vector<CornerPointKeyword> backKeywords;
    Layout layout;
    ASSERT_TRUE(CornerPointFile::parse(deck, "listed.grdecl", back, &backKeywords, &layout)) << sink.lines().front();
    EXPECT_EQ(layout.jReversed, GetParam().layout.jReversed);
    EXPECT_EQ(layout.kReversed, GetParam().layout.kReversed);
    expectSameGrid(*grid, *back);
    expectSameKeywords(keywords, backKeywords);

    // What the writer makes of it reads back equal, and is the deck as first written.
    std::string again;
    ASSERT_TRUE(CornerPointFile::format(again, *back, &backKeywords, layout));
    EXPECT_EQ(again, written);
    shared::Ptr<PillarGrid2> third;
    std::vector<CornerPointKeyword> thirdKeywords;
    Layout thirdLayout;
    ASSERT_TRUE(CornerPointFile::parse(again, "again.grdecl", third, &thirdKeywords, &thirdLayout));
    EXPECT_EQ(thirdLayout.jReversed, layout.jReversed);
    EXPECT_EQ(thirdLayout.kReversed, layout.kReversed);
    expectSameGrid(*back, *third);
    expectSameKeywords(backKeywords, thirdKeywords);
}

INSTANTIATE_TEST_SUITE_P(
    Decks, PillarListingTest,
    ::testing::ValuesIn(std::vector<PillarListing>{
        {"UpperFirst", Layout{false, false}, [](size_t) { return false; }},
        {"DeeperFirst", Layout{false, false}, [](size_t) { return true; }},
        {"FirstColumnDeeperFirst", Layout{false, false}, [](size_t n) { return n % 4 == 0; }},
        {"EveryOtherDeeperFirst", Layout{false, false}, [](size_t n) { return n % 2 == 0; }},
        {"JReversedUpperFirst", Layout{false, true}, [](size_t) { return false; }},
        {"JReversedFirstColumnDeeperFirst", Layout{false, true}, [](size_t n) { return n % 4 == 0; }},
        {"DeepestFirstFirstColumnDeeperFirst", Layout{true, false}, [](size_t n) { return n % 4 == 0; }},
        {"BothReversedFirstColumnDeeperFirst", Layout{true, true}, [](size_t n) { return n % 4 == 0; }},
        {"BothReversedDeeperFirst", Layout{true, true}, [](size_t) { return true; }},
    }),
    [](const ::testing::TestParamInfo<PillarListing>& info) { return std::string(info.param.name); });

// Regression, mended in cd6f674: repeats n*v were expanded before any check, gigabytes for a 45-byte deck.
TEST(CornerPointFileTest, RegressionRepeatsOfAHugeDeclaredGridAreRefusedWithoutExpanding) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"SPECGRID\n1000 1000 100 /\nZCORN\n800000000*1 /\n", "line 5: the file ends without a COORD keyword"},
        {"SPECGRID\n1000 1000 100 /\nZCORN\n800000000*1 /\nCOORD\n6012006*0 /\nPORO\n99999999*0.25 /\n",
         "line 7: PORO has 99999999 values, expected 100000000"},
        {"SPECGRID\n1000 1000 100 /\nZCORN\n400000000*1 400000001*2 /\n",
         "line 4: ZCORN has more than the 800000000 values expected"},
        {"SPECGRID\n32767 32767 2 /\nCOORD 6442450944*0 /\nZCORN 17178820624*1 /\nACTNUM 2147352578*1 0 /\n",
         "line 5: ACTNUM has more than the 2147352578 values expected"},
        {"SPECGRID\n32767 32767 2 /\nCOORD 6442450944*0 /\nZCORN 17178820624*1 /\nACTNUM 2147352577*1 0.5 /\n",
         "line 5: ACTNUM holds values that are not integers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ms::RecordingSink sink;
        ms::ScopedSink scope(sink);
        shared::Ptr<PillarGrid2> grid;
        probe::resetLargestAllocation();
        EXPECT_FALSE(CornerPointFile::parse(c.text, "big.grdecl", grid, nullptr, nullptr));
        EXPECT_LT(probe::largestAllocation(), size_t(1) << 16);
        EXPECT_FALSE(grid);
        ASSERT_EQ(sink.texts("error").size(), 1u);
        EXPECT_EQ(sink.texts("error").front(), std::string("big.grdecl, ") + c.message);
    }

    // The probe sees the reader's allocations: a deck of 20000 cells read whole expands into the grid.
    shared::Ptr<PillarGrid2> grid;
    probe::resetLargestAllocation();
    ASSERT_TRUE(CornerPointFile::parse("SPECGRID 100 100 2 /\nCOORD 61206*0 /\nZCORN 160000*1 /\n", "small.grdecl",
                                       grid, nullptr, nullptr));
    EXPECT_GE(probe::largestAllocation(), size_t(20000) * 8 * sizeof(double));
}

// A 1 x 2 x 2 grid written as engineers do: J running south (left-handed), the deepest layer first,
// repeats and comments. The reader reverses J and K and reorders ACTNUM and the keywords with them.
const char* const kDeepestFirstDeck = R"(-- exported grid
GRID
SPECGRID
 1 2 2 1 F /
MAPUNITS
 'METRES' /
COORD
 0 0 1000  0 0 1030      -- pillar (0, 0): y = 0 is the north edge
 10 0 1000 10 0 1030
 0 -10 1030 0 -10 1000    -- listed deepest point first
 10 -10 1000 10 -10 1030
 0 -20 1000 0 -20 1030
 10 -20 1000 10 -20 1030 /
ZCORN
 -- file layer 0 is the deep one: its first face is its bottom
 8*1020 8*1010
 8*1010 8*1000 /
ACTNUM
 1 0 2*1 /
PORO
 0.1 0.2 0.3 0.4 /
facies 4*7 /
)";

TEST(CornerPointFileTest, DeepestFirstLeftHandedFileIsTurnedRightWayUp) {
    shared::Ptr<PillarGrid2> grid;
    std::vector<CornerPointKeyword> keywords;
    Layout layout;
    ASSERT_TRUE(CornerPointFile::parse(kDeepestFirstDeck, "deck.grdecl", grid, &keywords, &layout));
    EXPECT_TRUE(layout.kReversed);
    EXPECT_TRUE(layout.jReversed);
    ASSERT_EQ(grid->getCell3Size(), Index3(1, 2, 2));
    // Layer 0 is now the top layer (depths 1000..1010), and j grows northward.
    double z[8];
    ASSERT_TRUE(grid->hasCellVolume(Index2(0, 0), 0, 1, z, false));
    EXPECT_EQ(z[0], -1000.0);
    EXPECT_EQ(z[4], -1010.0);
    EXPECT_NEAR(grid->getCellVolume(Index3(0, 0, 0), 1.0), 10.0 * 10.0 * 10.0, 1e-9);
    EXPECT_EQ(grid->getCellCenter(Index3(0, 0, 0)), Vertex3(5.0, -15.0, -1005.0));
    EXPECT_EQ(grid->getPillarAt(Index2(0, 1))->getTop(), Vertex3(0.0, -10.0, -1000.0));
    // File cell (j, k) = (0, 0) is the grid's (j, k) = (1, 1); file (1, 0) is the grid's (0, 1).
    EXPECT_TRUE(grid->isCellActive(Index3(0, 1, 1)));
    EXPECT_FALSE(grid->isCellActive(Index3(0, 0, 1)));
    ASSERT_EQ(keywords.size(), 2u);
    EXPECT_EQ(keywords[0].name, "PORO");
    EXPECT_FALSE(keywords[0].integer);
    EXPECT_EQ(keywords[0].floatValues, (FloatVector{0.4f, 0.3f, 0.2f, 0.1f}));
    EXPECT_EQ(keywords[1].name, "FACIES");
    EXPECT_TRUE(keywords[1].integer);
    EXPECT_EQ(keywords[1].intValues, (IntVector{7, 7, 7, 7}));
    // Every tetrahedron of the grid's cells is positive again.
    Cell3 cell;
    ASSERT_TRUE(grid->findCell3(Index3(0, 1, 0), cell, false));
    for (int t = 0; t < Cell3::NO_TETRAS; ++t) {
        const int* q = cell.getTetra(t);
        EXPECT_GT(Cell3::getTetraVolume(cell.getCorner(q[0]), cell.getCorner(q[1]), cell.getCorner(q[2]),
                                        cell.getCorner(q[3])),
                  0.0);
    }
}

// Every cut-short or byte-corrupted form of a good deck is read or refused with one message naming the
// file and the line; none crashes, and a refused one leaves the grid output alone.
TEST(CornerPointFileTest, TruncatedOrCorruptedDecksFailCleanly) {
    const std::string deck = kDeepestFirstDeck;
    auto check = [](const std::string& text, const std::string& what) {
        ms::RecordingSink sink;
        ms::ScopedSink scope(sink);
        shared::Ptr<PillarGrid2> grid;
        std::vector<CornerPointKeyword> keywords;
        const bool ok = CornerPointFile::parse(text, "deck.grdecl", grid, &keywords, nullptr);
        const auto errors = sink.texts("error");
        if (ok) {
            EXPECT_TRUE(errors.empty()) << what;
            EXPECT_TRUE(grid) << what;
            return;
        }
        EXPECT_FALSE(grid) << what;
        EXPECT_TRUE(keywords.empty()) << what;
        ASSERT_EQ(errors.size(), 1u) << what;
        EXPECT_EQ(errors.front().rfind("deck.grdecl, line ", 0), 0u) << what << ": " << errors.front();
    };
    for (size_t length = 0; length < deck.size(); ++length)
        check(deck.substr(0, length), "cut at " + std::to_string(length));
    for (size_t at = 0; at < deck.size(); ++at)
        for (char replacement : std::string("/*-'x9.\n")) {
            std::string text = deck;
            text[at] = replacement;
            check(text, "byte " + std::to_string(at) + " = '" + replacement + "'");
        }
}

struct BadDeck {
    const char* name;
    const char* text;
    const char* message;  // expected in full, after the file name
};

constexpr const char* kHead = "SPECGRID\n1 1 1 /\nCOORD\n0 0 0 0 0 1  1 0 0 1 0 1  0 1 0 0 1 1  1 1 0 1 1 1 /\n";

class BadDeckTest : public ::testing::TestWithParam<BadDeck> {};

TEST_P(BadDeckTest, GivesOneClearMessageNamingFileAndLine) {
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    shared::Ptr<PillarGrid2> grid;
    std::string text = GetParam().text;
    const size_t head = text.find("$HEAD");
    if (head != std::string::npos) text.replace(head, 5, kHead);
    EXPECT_FALSE(CornerPointFile::parse(text, "bad.grdecl", grid, nullptr, nullptr));
    EXPECT_FALSE(grid);
    ASSERT_EQ(sink.texts("error").size(), 1u);
    EXPECT_EQ(sink.texts("error").front(), std::string("bad.grdecl, ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Decks, BadDeckTest,
    ::testing::Values(
        BadDeck{"Empty", "", "line 1: the file ends without a SPECGRID keyword"},
        BadDeck{"OnlyComments", "-- nothing\n--\n", "line 3: the file ends without a SPECGRID keyword"},
        BadDeck{"NoZcorn", "$HEAD", "line 5: the file ends without a ZCORN keyword"},
        BadDeck{"NoCoord", "SPECGRID\n1 1 1 /\nZCORN\n8*1 /\n", "line 5: the file ends without a COORD keyword"},
        BadDeck{"ShortSpecgrid", "SPECGRID\n 2 2 /\n", "line 1: SPECGRID needs the three cell counts"},
        BadDeck{"ZeroCount", "SPECGRID\n 0 2 2 /\n", "line 1: SPECGRID cell counts must be positive integers"},
        BadDeck{"FractionalCount", "SPECGRID\n 1.5 2 2 /\n", "line 1: SPECGRID cell counts must be positive integers"},
        BadDeck{"HugeGrid", "SPECGRID\n 100000 100000 100000 /\n",
                "line 1: SPECGRID gives more cells than a grid can hold"},
        BadDeck{"TwoReservoirs", "SPECGRID\n 1 1 1 2 F /\n", "line 1: SPECGRID: only one reservoir is supported"},
        BadDeck{"Cylindrical", "SPECGRID\n 1 1 1 1 T /\n",
                "line 1: SPECGRID: only Cartesian coordinates (F) are supported"},
        BadDeck{"CoordFirst", "COORD\n 1 2 3 /\n", "line 1: keyword COORD comes before SPECGRID"},
        BadDeck{"ShortCoord", "SPECGRID\n1 1 1 /\nCOORD\n 1 2 3\n4 5 6 /\n", "line 3: COORD has 6 values, expected 24"},
        BadDeck{"LongCoord", "SPECGRID\n1 1 1 /\nCOORD\n 25*0 /\n",
                "line 4: COORD has more than the 24 values expected"},
        BadDeck{"NotANumber", "$HEAD ZCORN\n 4*1\n 1.0.0 3*2 /\n", "line 7: '1.0.0' is not a number (ZCORN)"},
        BadDeck{"Infinite", "$HEAD ZCORN\n 7*1 1e999 /\n", "line 6: '1e999' is not a number (ZCORN)"},
        BadDeck{"ZeroRepeat", "$HEAD ZCORN\n 0*1 8*1 /\n", "line 6: '0*1' is not a valid repeat (ZCORN)"},
        BadDeck{"DefaultRepeat", "$HEAD ZCORN\n 8* /\n", "line 6: default values ('8*') are not supported (ZCORN)"},
        BadDeck{"TruncatedZcorn", "$HEAD ZCORN\n 4*1 2*2\n",
                "line 7: keyword ZCORN (line 5) is not closed by '/' before the end of the file"},
        BadDeck{"MissingSlash", "$HEAD ZCORN\n 4*1 4*2\nACTNUM 1 /\n",
                "line 7: keyword ZCORN (line 5) is not closed by '/' before ACTNUM"},
        BadDeck{"ShortZcorn", "$HEAD ZCORN\n 4*1 2*2 /\n", "line 5: ZCORN has 6 values, expected 8"},
        BadDeck{"FloatActnum", "$HEAD ZCORN 8*1 /\nACTNUM 0.5 /\n",
                "line 6: ACTNUM holds values that are not integers"},
        BadDeck{"TwiceCoord", "$HEAD COORD 24*0 /\n", "line 5: keyword COORD is given twice"},
        BadDeck{"ShortProperty", "$HEAD ZCORN 8*1 /\nPORO\n/\n", "line 6: PORO has 0 values, expected 1"},
        BadDeck{"TextInZcorn", "$HEAD ZCORN 7*1 'x' /\n", "line 5: ZCORN holds text where numbers are expected: 'x'"},
        BadDeck{"StrayNumber", "$HEAD 12\n", "line 5: expected a keyword, found '12'"},
        BadDeck{"OpenQuote", "SPECGRID\n1 1 1 1 'F /\n", "line 2: unterminated quoted text"},
        BadDeck{"IntOutOfRange", "$HEAD ZCORN 8*1 /\nFIPNUM 3000000000 /\n",
                "line 6: FIPNUM holds an integer out of range"},
        // Regression: invisible bytes of the file were quoted unseen, or acted on by the terminal.
        BadDeck{"ByteOrderMarkInside", "$HEAD\xEF\xBB\xBFZCORN 8*1 /\n",
                "line 5: expected a keyword, found '<U+FEFF>ZCORN'"},
        BadDeck{"EscapeSequence", "$HEAD ZCORN 7*1 \x1b[2J /\n", "line 5: '<U+001B>[2J' is not a number (ZCORN)"}),
    [](const ::testing::TestParamInfo<BadDeck>& info) { return std::string(info.param.name); });

TEST(CornerPointFileTest, FileAndKeywordFaultsAreReported) {
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    shared::Ptr<PillarGrid2> grid;
    EXPECT_FALSE(CornerPointFile::read("/nonexistent/dir/grid.grdecl", grid, nullptr, nullptr));
    EXPECT_EQ(sink.texts("error").back(), "Cannot open the grid file /nonexistent/dir/grid.grdecl");

    auto box = fixtures::makeBoxGrid(Index3(2, 1, 1), Vertex3(1, 1, 1));
    std::string text = "unchanged";
    std::vector<CornerPointKeyword> wrongSize{{"PORO", false, {}, {0.1f}}};
    EXPECT_FALSE(CornerPointFile::format(text, *box, &wrongSize, Layout{}));
    EXPECT_EQ(sink.texts("error").back(), "Cannot write the keyword PORO: it has 1 values, the grid has 2 cells");
    std::vector<CornerPointKeyword> reserved{{"ZCORN", true, {1, 2}, {}}};
    EXPECT_FALSE(CornerPointFile::format(text, *box, &reserved, Layout{}));
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(CornerPointFile::write("/nonexistent/dir/out.grdecl", *box, nullptr, Layout{}));
    EXPECT_EQ(sink.texts("error").back(),
              "Cannot open the grid file /nonexistent/dir/out.grdecl for writing (No such file or directory)");
    // A full disk: the message gives the system's reason.
    EXPECT_FALSE(CornerPointFile::write("/dev/full", *box, nullptr, Layout{}));
    EXPECT_EQ(sink.texts("error").back(), "Cannot write the grid file /dev/full (No space left on device)");
    EXPECT_FALSE(CornerPointFile::format(text, *PillarGrid2::create(), nullptr, Layout{}));
}

// What a simulator-format reader sees: cells without volume (the pinched-out layer; not the cells of the thinning
// layer that keep some volume) are written inactive, and with ActiveCells::Defined so are the cells where a keyword
// holds no value; inactive cells stay inactive.
TEST(CornerPointFileTest, CellsWithoutVolumeAndOptionallyWithoutAValueAreWrittenInactive) {
    auto grid = fixtures::makePinchOutGrid();
    const Index3 inactive(3, 1, 0), noValue(1, 0, 2), noCode(2, 1, 0);
    ASSERT_TRUE(grid->setCellActive(inactive, false));
    const int cells = grid->getNoCells3();
    CornerPointKeyword poro{"PORO", false, {}, FloatVector(size_t(cells), 0.2f)};
    CornerPointKeyword facies{"FACIES", true, IntVector(size_t(cells), 1), {}};
    poro.floatValues[size_t(grid->getCellIndex(noValue))] = UNDEF_FLOAT;
    facies.intValues[size_t(grid->getCellIndex(noCode))] = UNDEF_INT;
    const std::vector<CornerPointKeyword> keywords{poro, facies};

    for (const auto active : {CornerPointFile::ActiveCells::Grid, CornerPointFile::ActiveCells::Defined}) {
        const bool defined = active == CornerPointFile::ActiveCells::Defined;
        SCOPED_TRACE(defined ? "Defined" : "Grid");
        std::string text;
        ASSERT_TRUE(CornerPointFile::format(text, *grid, &keywords, Layout{}, active));
        shared::Ptr<PillarGrid2> back;
        ASSERT_TRUE(CornerPointFile::parse(text, "written.grdecl", back, nullptr, nullptr));
        const Index3 n = grid->getCell3Size();
        int thinning = 0;
        for (int k = 0; k < n.k; ++k)
            for (int j = 0; j < n.j; ++j)
                for (int i = 0; i < n.i; ++i) {
                    const Index3 cell(i, j, k);
                    const bool valueless = cell == noValue || cell == noCode;
                    const bool expected = k != 1 && cell != inactive && !(defined && valueless);
                    EXPECT_EQ(back->isCellActive(cell), expected) << i << "," << j << "," << k;
                    thinning += k == 2 && grid->getVolumeGrid()->isCellDefAt(cell) ? 1 : 0;
                }
        EXPECT_EQ(thinning, n.i * n.j) << "every cell of the thinning layer keeps some volume";
    }
}

TEST(CornerPointFileTest, CellKeywordNamesAreIdentifiersOtherThanTheFormatsOwnOnce) {
    for (const char* name : {"PORO", "permx", "Facies_2", "X"}) EXPECT_TRUE(CornerPointFile::isCellKeywordName(name));
    for (const char* name : {"", "2PORO", "PER-MX", "ACTNUM", "actnum", "ZCORN", "SPECGRID", "MAPAXES", "GRID"})
        EXPECT_FALSE(CornerPointFile::isCellKeywordName(name)) << name;

    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    auto box = fixtures::makeBoxGrid(Index3(2, 1, 1), Vertex3(1, 1, 1));
    const std::vector<CornerPointKeyword> twice{{"PORO", false, {}, {0.1f, 0.2f}}, {"poro", false, {}, {0.3f, 0.4f}}};
    std::string text = "unchanged";
    EXPECT_FALSE(CornerPointFile::format(text, *box, &twice, Layout{}));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(sink.texts("error").back(), "Cannot write the keyword PORO twice");
}

// Regression: the writer printed NaN and infinite values as "nan"/"inf", reported success, and its own reader
// then refused the file.
TEST(CornerPointFileTest, RegressionNonFiniteValuesAreWrittenAsUndefined) {
    auto grid = fixtures::makeBoxGrid(Index3(2, 1, 1), Vertex3(10, 10, 2));
    double z[Cell3::NO_CORNERS];
    for (int c = 0; c < Cell3::NO_CORNERS; ++c) z[c] = grid->getCornerZ(Index3(1, 0, 0), c);
    z[2] = std::numeric_limits<double>::quiet_NaN();
    z[6] = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(grid->setCellCorners(Index3(1, 0, 0), z));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float value : {nan, inf, -inf, UNDEF_FLOAT}) {
        std::vector<CornerPointKeyword> keywords{{"PORO", false, {}, {value, 0.25f}}};
        std::string text;
        ASSERT_TRUE(CornerPointFile::format(text, *grid, &keywords, Layout{}));
        EXPECT_EQ(text.find("nan"), std::string::npos);
        EXPECT_EQ(text.find("inf"), std::string::npos);
        shared::Ptr<PillarGrid2> back;
        std::vector<CornerPointKeyword> backKeywords;
        ASSERT_TRUE(CornerPointFile::parse(text, "undefined.grdecl", back, &backKeywords, nullptr)) << value;
        ASSERT_EQ(backKeywords.size(), 1u);
        EXPECT_EQ(backKeywords[0].floatValues[0], UNDEF_FLOAT) << value;
        EXPECT_EQ(backKeywords[0].floatValues[1], 0.25f);
        EXPECT_EQ(back->getCornerZ(Index3(1, 0, 0), 2), UNDEF_DOUBLE);
        EXPECT_EQ(back->getCornerZ(Index3(1, 0, 0), 6), UNDEF_DOUBLE);
        EXPECT_EQ(back->getCornerZ(Index3(1, 0, 0), 0), z[0]);
    }
}

}  // namespace

namespace {

// Regression: a cancel while a large grid was read or written waited for the step's end.
TEST(CornerPointFileTest, RegressionACancelStopsReadingAndWritingWithoutAMessage) {
    auto box = fixtures::makeBoxGrid(Index3(50, 50, 30), Vertex3(10, 10, 1));  // more cells than a poll's stride
    std::string text;
    ASSERT_TRUE(CornerPointFile::format(text, *box, nullptr, Layout{}));
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    sink.requestCancel();
    std::string formatted = "unchanged";
    EXPECT_FALSE(CornerPointFile::format(formatted, *box, nullptr, Layout{}));
    EXPECT_EQ(formatted, "unchanged");
    shared::Ptr<PillarGrid2> grid;
    EXPECT_FALSE(CornerPointFile::parse(text, "grid.grdecl", grid, nullptr, nullptr));
    EXPECT_FALSE(grid);
    const WorkFolder work;
    EXPECT_FALSE(CornerPointFile::write(work.file("grid.grdecl").c_str(), *box, nullptr, Layout{}));
    EXPECT_FALSE(std::filesystem::exists(work.file("grid.grdecl")));
    // A cancel while a file is written leaves an earlier file of its name as it was, and nothing beside it.
    std::ofstream(work.file("grid.grdecl")) << "earlier";
    sink.clearCancel();
    const int before = sink.progressReports();
    sink.cancelAfter(3);
    EXPECT_FALSE(CornerPointFile::write(work.file("grid.grdecl").c_str(), *box, nullptr, Layout{}));
    EXPECT_EQ(sink.progressReports(), before + 3) << "the writing stops at the progress call after the cancel";
    EXPECT_EQ(readWholeFile(work.file("grid.grdecl")), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path()), {}), 1);
    EXPECT_TRUE(sink.texts("error").empty()) << ::testing::PrintToString(sink.texts("error"));
}

}  // namespace
