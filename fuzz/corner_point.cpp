// Fuzz target: the corner-point text reader. A deck that loads is written back in the layout it was read
// in, and that text must read back to the same grid (pillars, corners, active flags, where a cell without
// volume comes back inactive), the same keywords and the same layout.
//
// Decks that declare more than kMaxCells cells are passed over: a valid deck of that size takes memory and
// time in proportion to its declared size by design, a few bytes of repeats can declare millions of cells,
// and the fuzzer would spend its time building large grids instead of probing the reader.
#include "fuzz/FuzzSupport.h"
#include "host/geometry/Cell3.h"
#include "host/pillargrid/CornerPointFile.h"
#include "host/pillargrid/Pillar.h"
#include "host/pillargrid/PillarGrid2.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kMaxCells = 16384.0;

// The tokens as the reader splits them: "--" starts a comment, "/" is a token that ends its line, quoted
// text is one token. Stops (false) where the reader would refuse the text anyway.
bool tokens(std::string_view text, std::vector<std::string_view>& out) {
    size_t pos = 0;
    auto skipLine = [&] {
        while (pos < text.size() && text[pos] != '\n') ++pos;
    };
    auto comment = [&](size_t p) { return text[p] == '-' && p + 1 < text.size() && text[p + 1] == '-'; };
    while (pos < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[pos]))) {
            ++pos;
        } else if (comment(pos)) {
            skipLine();
        } else if (text[pos] == '/') {
            out.push_back(text.substr(pos, 1));
            skipLine();
        } else if (text[pos] == '\'' || text[pos] == '"') {
            const size_t end = text.find_first_of(std::string{text[pos], '\n'}, pos + 1);
            if (end == std::string_view::npos || text[end] != text[pos]) return false;
            out.push_back(text.substr(pos, end + 1 - pos));
            pos = end + 1;
        } else {
            const size_t start = pos;
            while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])) && text[pos] != '/' &&
                   !comment(pos))
                ++pos;
            out.push_back(text.substr(start, pos - start));
        }
    }
    return true;
}

// The largest cell count that a SPECGRID of the text declares (repeats expanded); 0 without one.
double declaredCells(std::string_view text) {
    std::vector<std::string_view> list;
    if (!tokens(text, list)) return 0.0;
    double largest = 0.0;
    for (size_t t = 0; t < list.size(); ++t) {
        std::string name(list[t]);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return char(std::toupper((unsigned char)c)); });
        if (name != "SPECGRID") continue;
        std::vector<double> counts;
        for (size_t v = t + 1; v < list.size() && list[v] != std::string_view("/") && counts.size() < 3; ++v) {
            std::string_view token = list[v];
            unsigned long long repeat = 1;
            if (const size_t star = token.find('*'); star != std::string_view::npos) {
                std::from_chars(token.data(), token.data() + star, repeat);
                token.remove_prefix(star + 1);
            }
            if (!token.empty() && token[0] == '+') token.remove_prefix(1);
            double value = 0.0;
            std::from_chars(token.data(), token.data() + token.size(), value);
            for (unsigned long long r = 0; r < repeat && counts.size() < 3; ++r) counts.push_back(value);
        }
        if (counts.size() == 3) largest = std::max(largest, counts[0] * counts[1] * counts[2]);
    }
    return largest;
}

bool sameVertex(const Vertex3& a, const Vertex3& b) {
    return fuzz::sameValue(a.x, b.x) && fuzz::sameValue(a.y, b.y) && fuzz::sameValue(a.z, b.z);
}

void checkSameGrid(const PillarGrid2& a, const PillarGrid2& b) {
    const Index3 n = a.getCell3Size();
    FUZZ_CHECK(b.getCell3Size() == n);
    for (int j = 0; j <= n.j; ++j)
        for (int i = 0; i <= n.i; ++i) {
            const Pillar* pa = a.getPillarAt(Index2(i, j));
            const Pillar* pb = b.getPillarAt(Index2(i, j));
            FUZZ_CHECK(pa && pb);
            FUZZ_CHECK(sameVertex(pa->getTop(), pb->getTop()));
            FUZZ_CHECK(sameVertex(pa->getBottom(), pb->getBottom()));
        }
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const Index3 cell(i, j, k);
                Cell3 geometry;
                const bool noVolume = a.findCell3(cell, geometry, false) && geometry.hasNoVolume();
                FUZZ_CHECK((a.isCellActive(cell) && !noVolume) == b.isCellActive(cell));
                for (int c = 0; c < 8; ++c) FUZZ_CHECK(fuzz::sameValue(a.getCornerZ(cell, c), b.getCornerZ(cell, c)));
            }
}

void checkSameKeywords(const std::vector<CornerPointKeyword>& a, const std::vector<CornerPointKeyword>& b) {
    FUZZ_CHECK(a.size() == b.size());
    for (size_t n = 0; n < a.size(); ++n) {
        FUZZ_CHECK(a[n].name == b[n].name);
        FUZZ_CHECK(a[n].integer == b[n].integer);
        FUZZ_CHECK(a[n].intValues == b[n].intValues);
        FUZZ_CHECK(a[n].floatValues.size() == b[n].floatValues.size());
        for (size_t v = 0; v < a[n].floatValues.size(); ++v)
            FUZZ_CHECK(fuzz::sameValue(a[n].floatValues[v], b[n].floatValues[v]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (declaredCells(text) > kMaxCells) return 0;
    fuzz::Quiet quiet;

    shared::Ptr<PillarGrid2> grid;
    std::vector<CornerPointKeyword> keywords;
    CornerPointFile::Layout layout;
    if (!CornerPointFile::parse(text, "fuzz.grdecl", grid, &keywords, &layout)) return 0;
    FUZZ_CHECK(grid);

    // Every keyword the reader gives is one the writer takes.
    std::string written;
    FUZZ_CHECK(CornerPointFile::format(written, *grid, &keywords, layout));

    shared::Ptr<PillarGrid2> back;
    std::vector<CornerPointKeyword> backKeywords;
    CornerPointFile::Layout backLayout;
    FUZZ_CHECK(CornerPointFile::parse(written, "written.grdecl", back, &backKeywords, &backLayout));
    FUZZ_CHECK(backLayout.kReversed == layout.kReversed && backLayout.jReversed == layout.jReversed);
    checkSameGrid(*grid, *back);
    checkSameKeywords(keywords, backKeywords);
    return 0;
}
