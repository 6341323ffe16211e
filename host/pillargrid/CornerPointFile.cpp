#include "host/pillargrid/CornerPointFile.h"
#include "host/pillargrid/CornerPointKeywords.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "host/geometry/Cell3.h"
#include "host/pillargrid/CornerPointIndex.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/AllocationGuard.h"
#include "host/util/BatchedProgress.h"
#include "host/util/MessageText.h"
#include "host/util/Messages.h"

namespace {

// The file holds depths, the grid elevations: the sign flips, and an undefined value stays undefined both ways
// (its negation would read as a defined elevation).
double elevationOfDepth(double value) { return isDef(value) ? 0.0 - value : UNDEF_DOUBLE; }

// ---- keywords ----

// What the reader does with a keyword.
enum class KeywordKind {
    Skipped,    // values read and dropped
    NoData,     // no values and no "/"
    Reserved,   // the grid's own records: SPECGRID, COORD, ZCORN
    CellFloat,  // one value per cell, kept as floats unless every value is written as an integer
    CellInt,    // one integer per cell
};

struct KeywordInfo {
    std::string_view name;
    KeywordKind kind;
};

// The keywords the format names. Any other identifier is a cell keyword (KeywordKind::CellFloat).
constexpr KeywordInfo KEYWORDS[] = {
    {"GRID", KeywordKind::NoData},      {"ECHO", KeywordKind::NoData},      {"NOECHO", KeywordKind::NoData},
    {"MAPAXES", KeywordKind::Skipped},  {"MAPUNITS", KeywordKind::Skipped}, {"GRIDUNIT", KeywordKind::Skipped},
    {"GDORIENT", KeywordKind::Skipped}, {"COORDSYS", KeywordKind::Skipped}, {"SPECGRID", KeywordKind::Reserved},
    {"COORD", KeywordKind::Reserved},   {"ZCORN", KeywordKind::Reserved},   {"ACTNUM", KeywordKind::CellInt},
};

// The kind of an upper-case keyword name.
KeywordKind keywordKind(std::string_view name) {
    for (const KeywordInfo& keyword : KEYWORDS)
        if (keyword.name == name) return keyword.kind;
    return KeywordKind::CellFloat;
}

// How many values a keyword's record holds: at most `limit`, and exactly that many when `exact`.
struct ValueCount {
    size_t limit = 0;
    bool exact = false;
};

// The one place that knows the counts. `cells` are SPECGRID's counts (unused for SPECGRID and skipped
// keywords, which may come before it).
ValueCount valueCount(const std::string& name, KeywordKind kind, const Index3& cells) {
    const size_t ni = size_t(cells.i), nj = size_t(cells.j), noCells = ni * nj * size_t(cells.k);
    switch (kind) {
    case KeywordKind::NoData: return {0, true};
    case KeywordKind::Skipped: return {size_t(1) << 20, false};
    case KeywordKind::CellFloat:
    case KeywordKind::CellInt: return {noCells, true};
    case KeywordKind::Reserved: break;
    }
    if (name == "SPECGRID") return {5, false};  // ni nj nk, then the reservoir count and the coordinate type
    if (name == "COORD") return {6 * (ni + 1) * (nj + 1), true};
    return {8 * noCells, true};  // ZCORN
}

// ---- cancel ----

// A cancel request stops reading or writing: polled (through ms::BatchedProgress) every so many values, since
// a grid of millions of cells takes seconds either way.
struct CornerPointCancelled {};

// Counts one value read or written; throws CornerPointCancelled once the host asks to stop.
void countValue(ms::BatchedProgress& progress) {
    if (!progress.step()) throw CornerPointCancelled{};
}

// ---- faults ----

// A format fault with its place as data: the line the reader reached, and the keyword being read with the
// line that named it. The entry point turns it into "<file>, line <line>: <message()>".
struct FormatError {
    enum class Fault {
        UnterminatedQuote,
        ExpectedKeyword,
        GivenTwice,
        BeforeSpecgrid,
        NotClosed,       // by the keyword in `text`
        NotClosedAtEnd,  // by the end of the file
        TooManyValues,   // `count`: the most expected
        BadRepeat,
        DefaultRepeat,
        NotANumber,
        TextInNumbers,
        WrongCount,  // `count` found, `expected`
        NotIntegers,
        IntegerOutOfRange,
        Missing,
        SpecgridCounts,
        SpecgridNotPositive,
        SpecgridTooLarge,
        SpecgridReservoirs,
        SpecgridCoordinates,
    };

    Fault fault{};
    int line = 0;           // the line the message names
    std::string keyword{};  // the keyword being read, or the one missing
    int keywordLine = 0;    // the line that named it
    std::string text{};     // the offending text of the file
    size_t count = 0;       // a count of values
    size_t expected = 0;    // the count expected

    std::string message() const {
        switch (fault) {
        case Fault::UnterminatedQuote: return "unterminated quoted text";
        case Fault::ExpectedKeyword: return "expected a keyword, found '" + text + "'";
        case Fault::GivenTwice: return "keyword " + keyword + " is given twice";
        case Fault::BeforeSpecgrid: return "keyword " + keyword + " comes before SPECGRID";
        case Fault::NotClosed:
            return "keyword " + keyword + " (line " + std::to_string(keywordLine) + ") is not closed by '/' before " +
                   text;
        case Fault::NotClosedAtEnd:
            return "keyword " + keyword + " (line " + std::to_string(keywordLine) +
                   ") is not closed by '/' before the end of the file";
        case Fault::TooManyValues: return keyword + " has more than the " + std::to_string(count) + " values expected";
        case Fault::BadRepeat: return "'" + text + "' is not a valid repeat (" + keyword + ")";
        case Fault::DefaultRepeat: return "default values ('" + text + "') are not supported (" + keyword + ")";
        case Fault::NotANumber: return "'" + text + "' is not a number (" + keyword + ")";
        case Fault::TextInNumbers: return keyword + " holds text where numbers are expected: " + text;
        case Fault::WrongCount:
            return keyword + " has " + std::to_string(count) + " values, expected " + std::to_string(expected);
        case Fault::NotIntegers: return keyword + " holds values that are not integers";
        case Fault::IntegerOutOfRange: return keyword + " holds an integer out of range";
        case Fault::Missing: return "the file ends without a " + keyword + " keyword";
        case Fault::SpecgridCounts: return keyword + " needs the three cell counts";
        case Fault::SpecgridNotPositive: return keyword + " cell counts must be positive integers";
        case Fault::SpecgridTooLarge: return keyword + " gives more cells than a grid can hold";
        case Fault::SpecgridReservoirs: return keyword + ": only one reservoir is supported";
        case Fault::SpecgridCoordinates: return keyword + ": only Cartesian coordinates (F) are supported";
        }
        return {};
    }
};
using Fault = FormatError::Fault;

// ---- tokens ----

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& ch : result) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return result;
}

bool isIdentifier(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; });
}

// Splits the text into tokens with their line numbers. Comments start at "--"; a quoted text is one
// token; "/" is a token of its own and the rest of its line is ignored.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    // False at the end of the text.
    bool next(std::string_view& token, int& line) {
        while (pos_ < text_.size()) {
            const char ch = text_[pos_];
            if (ch == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(ch))) {
                ++pos_;
            } else if (ch == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '-') {
                skipLine();
            } else {
                break;
            }
        }
        if (pos_ >= text_.size()) return false;
        line = line_;
        const size_t start = pos_;
        if (text_[pos_] == '/') {
            ++pos_;
            token = text_.substr(start, 1);
            skipLine();
            return true;
        }
        if (text_[pos_] == '\'' || text_[pos_] == '"') {
            const char quote = text_[pos_];
            const size_t end = text_.find_first_of(std::string{quote, '\n'}, pos_ + 1);
            if (end == std::string_view::npos || text_[end] != quote)
                throw FormatError{.fault = Fault::UnterminatedQuote, .line = line_};
            pos_ = end + 1;
            token = text_.substr(start, pos_ - start);
            return true;
        }
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) && text_[pos_] != '/' &&
               !(text_[pos_] == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '-'))
            ++pos_;
        token = text_.substr(start, pos_ - start);
        return true;
    }

    int line() const { return line_; }

private:
    void skipLine() {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
};

// ---- records ----

// The numbers of a record as written: a repeat n*v stays one item with its count until the grid is built,
// so a record takes memory for its text, never for the count it declares. Memory: 8 bytes per item and 16
// per repeat.
class Values {
public:
    // count >= 1. Allocation failure throws CMemoryException*.
    void append(double value, size_t count) {
        sys::guardedAllocation([&] {
            if (count > 1) repeats_.emplace_back(items_.size(), count);
            items_.push_back(value);
        });
        size_ += count;
    }
    // The number of values, repeats expanded.
    size_t size() const { return size_; }

    // Reads the values in order, repeats expanded: the positions asked for must not decrease and must lie
    // below size(). Each step over an item costs the same, so a pass over a record is linear in its text.
    class Cursor {
    public:
        explicit Cursor(const Values& values) : values_(&values) {}
        double at(size_t position) {
            while (position >= end_) {
                size_t count = 1;
                if (repeat_ < values_->repeats_.size() && values_->repeats_[repeat_].first == next_)
                    count = values_->repeats_[repeat_++].second;
                end_ += count;
                ++next_;
            }
            return values_->items_[next_ - 1];
        }

    private:
        const Values* values_;
        size_t next_ = 0;    // the item after the current one
        size_t end_ = 0;     // the position after the current item's values
        size_t repeat_ = 0;  // the first repeat at or after item next_
    };

private:
    std::vector<double> items_;
    std::vector<std::pair<size_t, size_t>> repeats_;  // (item, count) of the items written n*v, n > 1
    size_t size_ = 0;
};

// The values of one keyword record, read whole.
struct Record {
    std::string name;
    int line = 0;  // the line that names the keyword
    Values values;
    bool integers = true;                               // every value written as an integer
    std::vector<std::pair<size_t, std::string>> texts;  // values that are no number: position, text
};

bool isIntegerLiteral(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool parseNumber(std::string_view text, double& value) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Reads the values of one record up to its "/"; at most `limit` values, counted with their repeats (a
// larger count is a fault, found before anything is stored for it).
void readValues(Tokenizer& tokens, Record& record, size_t limit) {
    ms::BatchedProgress poll;
    auto tooMany = [&](int line) {
        return FormatError{.fault = Fault::TooManyValues, .line = line, .keyword = record.name, .count = limit};
    };
    std::string_view token;
    int line = 0;
    while (tokens.next(token, line)) {
        countValue(poll);
        if (token == std::string_view("/")) return;
        if (token[0] == '\'' || token[0] == '"' || std::isalpha(static_cast<unsigned char>(token[0]))) {
            // A word inside the numbers of a cell keyword is the next keyword: this one lacks its "/".
            const bool wordAllowed =
                keywordKind(record.name) == KeywordKind::Skipped || (record.name == "SPECGRID" && token.size() == 1);
            if (isIdentifier(token) && !wordAllowed)
                throw FormatError{.fault = Fault::NotClosed,
                                  .line = line,
                                  .keyword = record.name,
                                  .keywordLine = record.line,
                                  .text = std::string(token)};
            if (record.values.size() >= limit) throw tooMany(line);
            sys::guardedAllocation([&] { record.texts.emplace_back(record.values.size(), std::string(token)); });
            record.values.append(0.0, 1);
            continue;
        }
        size_t repeat = 1;
        std::string_view number = token;
        if (const size_t star = token.find('*'); star != std::string_view::npos) {
            const std::string_view count = token.substr(0, star);
            number = token.substr(star + 1);
            unsigned long long n = 0;
            const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), n);
            if (error != std::errc() || end != count.data() + count.size() || n == 0)
                throw FormatError{
                    .fault = Fault::BadRepeat, .line = line, .keyword = record.name, .text = std::string(token)};
            if (number.empty())
                throw FormatError{
                    .fault = Fault::DefaultRepeat, .line = line, .keyword = record.name, .text = std::string(token)};
            repeat = static_cast<size_t>(n);
        }
        double value = 0.0;
        if (!parseNumber(number, value))
            throw FormatError{
                .fault = Fault::NotANumber, .line = line, .keyword = record.name, .text = std::string(number)};
        if (!isIntegerLiteral(number)) record.integers = false;
        if (repeat > limit - std::min(limit, record.values.size())) throw tooMany(line);
        record.values.append(value, repeat);
    }
    throw FormatError{
        .fault = Fault::NotClosedAtEnd, .line = tokens.line(), .keyword = record.name, .keywordLine = record.line};
}

// Reads SPECGRID and gives its cell counts.
Index3 readSpecgrid(Tokenizer& tokens, Record& record) {
    readValues(tokens, record, valueCount(record.name, KeywordKind::Reserved, Index3(0, 0, 0)).limit);
    auto fault = [&](Fault which) { return FormatError{.fault = which, .line = record.line, .keyword = record.name}; };
    auto isText = [&](size_t n) {
        return std::any_of(record.texts.begin(), record.texts.end(), [&](const auto& t) { return t.first == n; });
    };
    const size_t size = record.values.size();
    double values[5] = {};
    Values::Cursor cursor(record.values);
    for (size_t n = 0; n < size; ++n) values[n] = cursor.at(n);
    if (size < 3 || isText(0) || isText(1) || isText(2)) throw fault(Fault::SpecgridCounts);
    for (int n = 0; n < 3; ++n)
        if (values[n] < 1.0 || values[n] > double(INT32_MAX) || values[n] != std::floor(values[n]))
            throw fault(Fault::SpecgridNotPositive);
    if (values[0] * values[1] * values[2] > double(INT32_MAX)) throw fault(Fault::SpecgridTooLarge);
    if (size >= 4 && (isText(3) || values[3] != 1.0)) throw fault(Fault::SpecgridReservoirs);
    if (size == 5) {
        const std::string type = isText(4) ? upper(record.texts.back().second) : std::string();
        if (type != "F" && type != "'F'" && type != "\"F\"") throw fault(Fault::SpecgridCoordinates);
    }
    return Index3(static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]));
}

// Everything the grid is built from: each record read whole and its count checked.
struct GridRecords {
    std::optional<Record> spec;
    Index3 cells;  // SPECGRID's counts
    std::optional<Record> coord, zcorn, actnum;
    std::vector<Record> cellKeywords;  // the other cell keywords, in the file's order
    int lastLine = 0;                  // the line the file ends on
};

// ---- building ----

// A pillar from its six COORD values (x, y and depth of two points), upper point first.
struct PillarPoints {
    Vertex3 upper, lower;
};

PillarPoints readPillar(Values::Cursor& coord, size_t fileNode) {
    double v[6];
    for (size_t q = 0; q < 6; ++q) v[q] = coord.at(6 * fileNode + q);
    Vertex3 a(v[0], v[1], elevationOfDepth(v[2])), b(v[3], v[4], elevationOfDepth(v[5]));
    if (b.z > a.z) std::swap(a, b);
    return {a, b};
}

// K is reversed when the first ZCORN face lies deeper on average than the last one.
bool isKReversed(const Values& zcorn, const Index3& cells) {
    const size_t face = 4 * size_t(cells.i) * size_t(cells.j);
    Values::Cursor firstFace(zcorn), lastFace(zcorn);
    double first = 0.0, last = 0.0;
    for (size_t n = 0; n < face; ++n) {
        first += firstFace.at(n);
        last += lastFace.at(zcorn.size() - face + n);
    }
    return first > last;
}

// J is reversed when the upper points of the pillars, in the file's order, make a left-handed frame:
// the summed area of the columns (each a quadrilateral of four pillars) is negative. The upper point is
// the one the grid keeps first, whichever of the two the file lists first.
bool isJReversed(const Values& coord, const Index3& cells) {
    const size_t ni = size_t(cells.i), nj = size_t(cells.j);
    std::vector<Vertex2> lowRow, highRow;  // the pillar rows on the two sides of a column row
    sys::guardedAllocation([&] {
        lowRow.resize(ni + 1);
        highRow.resize(ni + 1);
    });
    Values::Cursor cursor(coord);
    auto readRow = [&](size_t j, std::vector<Vertex2>& row) {
        for (size_t i = 0; i <= ni; ++i) {
            const Vertex3 upper = readPillar(cursor, i + (ni + 1) * j).upper;
            row[i] = Vertex2(upper.x, upper.y);
        }
    };
    readRow(0, highRow);
    double area = 0.0;
    for (size_t j = 0; j < nj; ++j) {
        std::swap(lowRow, highRow);
        readRow(j + 1, highRow);
        for (size_t i = 0; i < ni; ++i) {
            const Vertex2 p[4] = {lowRow[i], lowRow[i + 1], highRow[i + 1], highRow[i]};
            for (int c = 0; c < 4; ++c) area += p[c].x * p[(c + 1) % 4].y - p[(c + 1) % 4].x * p[c].y;
        }
    }
    return area < 0.0;
}

// Calls fn(cell, value) for every value of a cell record, in the file's order.
template <class F>
void forEachFileCell(const CornerPointIndex& map, const Values& values, F&& fn) {
    Values::Cursor cursor(values);
    const Index3& cells = map.cells();
    size_t position = 0;
    ms::BatchedProgress poll;
    for (int kf = 0; kf < cells.k; ++kf)
        for (int jf = 0; jf < cells.j; ++jf)
            for (int i = 0; i < cells.i; ++i) {
                countValue(poll);
                fn(Index3(i, map.fileJ(jf), map.fileK(kf)), cursor.at(position++));
            }
}

// Builds the grid and its keywords, expanding the records' repeats straight into their storage.
shared::Ptr<PillarGrid2> buildGrid(const GridRecords& records, std::vector<CornerPointKeyword>& keywords,
                                   CornerPointLayout& layout) {
    for (const auto& [record, name] :
         {std::pair{&records.spec, "SPECGRID"}, std::pair{&records.coord, "COORD"}, std::pair{&records.zcorn, "ZCORN"}})
        if (!*record) throw FormatError{.fault = Fault::Missing, .line = records.lastLine, .keyword = name};
    const Index3 cells = records.cells;
    const Values& coord = records.coord->values;
    const Values& zcorn = records.zcorn->values;

    layout.kReversed = isKReversed(zcorn, cells);
    layout.jReversed = isJReversed(coord, cells);

    shared::Ptr<PillarGrid2> grid = PillarGrid2::create();
    if (!grid->initialize(cells))
        throw FormatError{.fault = Fault::SpecgridTooLarge, .line = records.spec->line, .keyword = "SPECGRID"};
    const CornerPointIndex map(cells, layout);
    {
        Values::Cursor cursor(coord);
        for (int jf = 0; jf <= cells.j; ++jf)
            for (int i = 0; i <= cells.i; ++i) {
                const Index2 node(i, map.fileNodeJ(jf));
                const PillarPoints pillar = readPillar(cursor, map.fileNode(node));
                grid->setPillar(node, pillar.upper, pillar.lower);
            }
    }
    {
        // One cursor per corner: in the file's cell order each corner's ZCORN positions only grow.
        std::vector<Values::Cursor> corners(Cell3::NO_CORNERS, Values::Cursor(zcorn));
        ms::BatchedProgress poll;
        for (int kf = 0; kf < cells.k; ++kf)
            for (int jf = 0; jf < cells.j; ++jf)
                for (int i = 0; i < cells.i; ++i) {
                    countValue(poll);
                    const Index3 cell(i, map.fileJ(jf), map.fileK(kf));
                    double z[Cell3::NO_CORNERS];
                    for (int c = 0; c < Cell3::NO_CORNERS; ++c)
                        z[c] = elevationOfDepth(corners[size_t(c)].at(map.zcorn(cell, c)));
                    grid->setCellCorners(cell, z);
                }
    }
    if (records.actnum)
        forEachFileCell(map, records.actnum->values,
                        [&](const Index3& cell, double value) { grid->setCellActive(cell, value != 0.0); });

    const size_t noCells = size_t(grid->getNoCells3());
    for (const Record& record : records.cellKeywords) {
        CornerPointKeyword keyword;
        keyword.name = CString(record.name);
        keyword.integer = record.integers;
        sys::guardedAllocation([&] {
            if (keyword.integer)
                keyword.intValues.resize(noCells);
            else
                keyword.floatValues.resize(noCells);
        });
        forEachFileCell(map, record.values, [&](const Index3& cell, double value) {
            const size_t n = size_t(grid->getCellIndex(cell));
            if (!keyword.integer) {
                keyword.floatValues[n] = doubleToFloat(value);
                return;
            }
            if (value < double(INT32_MIN) || value > double(INT32_MAX))
                throw FormatError{.fault = Fault::IntegerOutOfRange, .line = record.line, .keyword = record.name};
            keyword.intValues[n] = static_cast<int32_t>(value);
        });
        sys::guardedAllocation([&] { keywords.push_back(std::move(keyword)); });
    }
    return grid;
}

void parseText(std::string_view text, shared::Ptr<PillarGrid2>& gridOut, std::vector<CornerPointKeyword>* keywordsOut,
               CornerPointLayout* layoutOut) {
    Tokenizer tokens(text);
    GridRecords records;
    std::vector<std::string> seen;

    std::string_view token;
    int line = 0;
    while (tokens.next(token, line)) {
        if (!isIdentifier(token))
            throw FormatError{.fault = Fault::ExpectedKeyword, .line = line, .text = std::string(token)};
        const std::string name = upper(token);
        const KeywordKind kind = keywordKind(name);
        if (kind == KeywordKind::NoData) continue;
        auto fault = [&](Fault which) {
            return FormatError{.fault = which, .line = line, .keyword = name, .keywordLine = line};
        };
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) throw fault(Fault::GivenTwice);
        seen.push_back(name);

        Record record;
        record.name = name;
        record.line = line;
        if (name == "SPECGRID") {
            records.cells = readSpecgrid(tokens, record);
            records.spec = std::move(record);
            continue;
        }
        if (kind == KeywordKind::Skipped) {
            readValues(tokens, record, valueCount(name, kind, Index3(0, 0, 0)).limit);
            continue;
        }
        if (!records.spec) throw fault(Fault::BeforeSpecgrid);
        const ValueCount count = valueCount(name, kind, records.cells);
        readValues(tokens, record, count.limit);
        if (!record.texts.empty()) {
            FormatError error = fault(Fault::TextInNumbers);
            error.text = record.texts.front().second;
            throw error;
        }
        if (count.exact && record.values.size() != count.limit) {
            FormatError error = fault(Fault::WrongCount);
            error.count = record.values.size();
            error.expected = count.limit;
            throw error;
        }
        if (kind == KeywordKind::CellInt && !record.integers) throw fault(Fault::NotIntegers);
        if (name == "COORD")
            records.coord = std::move(record);
        else if (name == "ZCORN")
            records.zcorn = std::move(record);
        else if (name == "ACTNUM")
            records.actnum = std::move(record);
        else
            sys::guardedAllocation([&] { records.cellKeywords.push_back(std::move(record)); });
    }
    records.lastLine = tokens.line();

    std::vector<CornerPointKeyword> keywords;
    CornerPointLayout layout;
    shared::Ptr<PillarGrid2> grid = buildGrid(records, keywords, layout);
    gridOut = grid;
    if (keywordsOut) *keywordsOut = std::move(keywords);
    if (layoutOut) *layoutOut = layout;
}

// ---- writing ----

// The shortest text that reads back as the same value. A float is read back through a double and then
// narrowed, so its shortest text is checked for that route.
void appendNumber(std::string& out, double value, bool asFloat) {
    char buffer[64];
    auto result = asFloat ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                          : std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    if (asFloat) {
        double back = 0.0;
        if (parseNumber(text, back) && doubleToFloat(back) != static_cast<float>(value) &&
            isDef(static_cast<float>(value))) {
            result = std::to_chars(buffer, buffer + sizeof buffer, value);
            text = std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
        }
    }
    out += text;
    if (asFloat && isIntegerLiteral(text)) out += ".0";
}

// Where the written text goes: with a file, out to it in pieces of about a megabyte, so that a file of any size
// never stands whole in memory; without one, into the text in memory (CornerPointFile::format).
struct CornerPointWriteFailed {
    int reason = 0;  // errno of the failed write
};

class TextOut {
public:
    explicit TextOut(std::FILE* file) : file_(file) {
        if (file_) text_.reserve(kPiece + 4096);
    }
    std::string& text() { return text_; }
    // Sends the text out once a piece is full.
    void spill() {
        if (file_ && text_.size() >= kPiece) drain();
    }
    void drain() {
        if (!file_ || text_.empty()) return;
        errno = 0;
        if (std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size()) throw CornerPointWriteFailed{errno};
        text_.clear();
    }

private:
    static constexpr size_t kPiece = size_t(1) << 20;
    std::FILE* file_;
    std::string text_;
};

// Writes values with repeats (n*value) for runs of equal values, a few items per line.
class ValueWriter {
public:
    ValueWriter(TextOut& out, ms::BatchedProgress& progress, std::string_view keyword)
        : out_(out), text_(out.text()), progress_(progress) {
        text_ += keyword;
        text_ += '\n';
    }
    void add(double value, int kind) {  // kind: 0 double, 1 float, 2 integer
        countValue(progress_);
        // Every undefined real (NaN and infinities included) is written as the one text the reader takes back
        // as undefined.
        if (kind != 2 && !isDef(value)) value = UNDEF_DOUBLE;
        if (count_ > 0 && (value == value_ || (std::isnan(value) && std::isnan(value_))) && kind == kind_) {
            ++count_;
            return;
        }
        flush();
        value_ = value;
        kind_ = kind;
        count_ = 1;
    }
    void finish() {
        flush();
        if (items_ > 0) text_ += '\n';
        text_ += "/\n\n";
        out_.spill();
    }

private:
    void flush() {
        if (count_ == 0) return;
        if (items_ > 0) text_ += ' ';
        char buffer[32];
        if (count_ > 1) {
            text_.append(buffer, size_t(std::to_chars(buffer, buffer + sizeof buffer, count_).ptr - buffer));
            text_ += '*';
        }
        if (kind_ == 2)
            text_.append(
                buffer,
                size_t(std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value_)).ptr - buffer));
        else
            appendNumber(text_, value_, kind_ == 1);
        if (++items_ == 8) {
            text_ += '\n';
            items_ = 0;
            out_.spill();
        }
        count_ = 0;
    }

    TextOut& out_;
    std::string& text_;
    ms::BatchedProgress& progress_;
    double value_ = 0.0;
    int kind_ = 0;
    size_t count_ = 0;
    int items_ = 0;
};

// Names the format gives a meaning of its own; a cell keyword written by the writer must not take one.
bool isReservedName(const std::string& name) { return keywordKind(name) != KeywordKind::CellFloat; }

}  // namespace

bool CornerPointFile::parse(std::string_view text, const CString& sourceName, shared::Ptr<PillarGrid2>& grid,
                            std::vector<CornerPointKeyword>* keywords, Layout* layout) {
    CString message;
    try {
        // A file saved with a byte-order mark reads as without it, as the host's other readers take theirs.
        parseText(str::withoutByteOrderMark(text), grid, keywords, layout);
        return true;
    } catch (const FormatError& error) {
        message.Format("%s, line %d: %s", sourceName.GetString(), error.line, error.message().c_str());
    } catch (CMemoryException* error) {
        error->Delete();
        message.Format("%s: not enough memory to read the grid", sourceName.GetString());
    } catch (const CornerPointCancelled&) { return false; }
    // The message quotes the file's text: invisible bytes in it are shown.
    return ms::error(CString(str::visibleText(message.GetString()).c_str()));
}

bool CornerPointFile::read(const CString& fileName, shared::Ptr<PillarGrid2>& grid,
                           std::vector<CornerPointKeyword>* keywords, Layout* layout) {
    std::ifstream file(fileName.GetString(), std::ios::binary);
    if (!file)
        return ms::error(
            CString(str::visibleText("Cannot open the grid file " + std::string(fileName.GetString())).c_str()));
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad())
        return ms::error(
            CString(str::visibleText("Cannot read the grid file " + std::string(fileName.GetString())).c_str()));
    return parse(content.str(), fileName, grid, keywords, layout);
}

bool isCornerPointOwnKeyword(std::string_view name) { return isReservedName(upper(name)); }
bool CornerPointFile::isCellKeywordName(std::string_view name) {
    return isIdentifier(name) && !isReservedName(upper(name));
}

namespace {

// False, with the message, for keywords that cannot be written: a name that is no cell keyword's, a name given
// twice (in either list), a count other than the grid's cells.
bool checkWrittenKeywords(const std::vector<const CornerPointKeyword*>& all, size_t noCells) {
    for (const CornerPointKeyword* keyword : all) {
        const std::string name = upper(keyword->name.str());
        const size_t size = keyword->integer ? keyword->intValues.size() : keyword->floatValues.size();
        if (!CornerPointFile::isCellKeywordName(name))
            return ms::error("Cannot write the keyword '" + keyword->name + "': not a keyword name of its own");
        const auto sameName = [&](const CornerPointKeyword* other) { return upper(other->name.str()) == name; };
        if (std::count_if(all.begin(), all.end(), sameName) > 1)
            return ms::error(CString(("Cannot write the keyword " + name + " twice").c_str()));
        if (size != noCells) {
            CString message;
            message.Format("Cannot write the keyword %s: it has %zu values, the grid has %zu cells", name.c_str(), size,
                           noCells);
            return ms::error(message);
        }
    }
    return true;
}

// What one writing writes: the grid (SPECGRID, COORD, ZCORN, ACTNUM) or not, and its keywords. `companions`
// are the keywords of a property file that goes with the grid file: the active cells take them into account.
struct WrittenFile {
    const PillarGrid2& grid;
    const std::vector<CornerPointKeyword>* keywords;
    const std::vector<CornerPointKeyword>* companions;
    CornerPointLayout layout;
    CornerPointFile::ActiveCells active;
    bool withGrid;
};

// The text of a file, out through `out`; false (nothing written) for keywords that cannot be written. A cancel
// request throws CornerPointCancelled, a failed write CornerPointWriteFailed. Everything is written in the
// file's order straight from the grid and the keywords, so nothing of the size of the file is held.
bool writeCornerPointText(TextOut& out, const WrittenFile& file) {
    const PillarGrid2& grid = file.grid;
    const Index3 cells = grid.getCell3Size();
    const size_t noCells = static_cast<size_t>(grid.getNoCells3());
    if (noCells == 0) return ms::error("The grid has no cells to write");
    std::vector<const CornerPointKeyword*> all;
    for (const std::vector<CornerPointKeyword>* list : {file.keywords, file.companions})
        if (list)
            for (const CornerPointKeyword& keyword : *list) all.push_back(&keyword);
    if (!checkWrittenKeywords(all, noCells)) return false;

    const CornerPointIndex map(cells, file.layout);
    const size_t noKeywords = file.keywords ? file.keywords->size() : 0;
    const size_t noPillars = size_t(cells.i + 1) * size_t(cells.j + 1);
    ms::BatchedProgress progress(noCells * noKeywords + (file.withGrid ? 6 * noPillars + 9 * noCells : 0));
    std::string& text = out.text();
    // Cell keywords in file order: i fastest, then the file's rows, then its layers.
    auto writeCells = [&](std::string_view name, auto&& valueAt, int kind) {
        ValueWriter values(out, progress, name);
        for (int kf = 0; kf < cells.k; ++kf)
            for (int jf = 0; jf < cells.j; ++jf)
                for (int i = 0; i < cells.i; ++i)
                    values.add(valueAt(size_t(grid.getCellIndex(Index3(i, map.fileJ(jf), map.fileK(kf))))), kind);
        values.finish();
    };

    if (file.withGrid) {
        text += "-- Corner-point grid\n\nSPECGRID\n";
        text += std::to_string(cells.i) + ' ' + std::to_string(cells.j) + ' ' + std::to_string(cells.k) + " 1 F\n/\n\n";
        {
            // COORD in file order: nodes of file row jf, i inner.
            ValueWriter values(out, progress, "COORD");
            for (int jf = 0; jf <= cells.j; ++jf)
                for (int i = 0; i <= cells.i; ++i) {
                    const Pillar* pillar = grid.getPillarAt(Index2(i, map.fileNodeJ(jf)));
                    const Vertex3 a = pillar->getTop(), b = pillar->getBottom();
                    for (double v : {a.x, a.y, elevationOfDepth(a.z), b.x, b.y, elevationOfDepth(b.z)})
                        values.add(v, 0);
                }
            values.finish();
        }
        {
            // ZCORN in file order: per file layer its two faces, per file row its two sides, per column its two.
            ValueWriter values(out, progress, "ZCORN");
            for (int kf = 0; kf < cells.k; ++kf)
                for (int face = 0; face < 2; ++face)
                    for (int jf = 0; jf < cells.j; ++jf)
                        for (int b = 0; b < 2; ++b)
                            for (int i = 0; i < cells.i; ++i)
                                for (int a = 0; a < 2; ++a) {
                                    const Index3 cell(i, map.fileJ(jf), map.fileK(kf));
                                    values.add(elevationOfDepth(grid.getCornerZ(cell, map.zcornCorner(a, b, face))), 0);
                                }
            values.finish();
        }
        const auto holdsValue = [](const CornerPointKeyword& keyword, size_t n) {
            return keyword.integer ? keyword.intValues[n] != UNDEF_INT : isDef(keyword.floatValues[n]);
        };
        auto isWrittenActive = [&](size_t n) {
            const int index = static_cast<int>(n);
            if (!grid.simIsCellActive(index)) return false;
            if (file.active == CornerPointFile::ActiveCells::Defined)
                for (const CornerPointKeyword* keyword : all)
                    if (!holdsValue(*keyword, n)) return false;
            Cell3 geometry;
            return !(grid.findCell3(grid.getGrid3().getCellFromCellIndex(index), geometry, false) &&
                     !geometry.holdsRock());
        };
        writeCells(
            "ACTNUM", [&](size_t n) { return isWrittenActive(n) ? 1.0 : 0.0; }, 2);
    }
    if (file.keywords)
        for (const CornerPointKeyword& keyword : *file.keywords) {
            const std::string name = upper(keyword.name.str());
            if (keyword.integer)
                writeCells(
                    name, [&](size_t n) { return double(keyword.intValues[n]); }, 2);
            else
                writeCells(
                    name, [&](size_t n) { return double(keyword.floatValues[n]); }, 1);
        }
    out.drain();
    return true;
}

// Opens the file that writing goes to: a fresh file beside a regular file (or beside no file), which takes its
// name by one rename once it is whole (`partName`), so that a failed or cancelled writing leaves an earlier file
// as it was; the named file itself when it is something else (a device, a pipe, a link), which is written in
// place as named. Null, with errno, when it cannot be opened.
std::FILE* openWritten(const CString& fileName, std::string& partName) {
    partName.clear();
    struct stat status;
    if (::lstat(fileName.GetString(), &status) == 0 && !S_ISREG(status.st_mode))
        return std::fopen(fileName.GetString(), "wb");
    std::string part = std::string(fileName.GetString()) + ".part-XXXXXX";
    const int descriptor = ::mkstemp(part.data());
    if (descriptor < 0) return nullptr;
    // The file gets the permissions of a newly created file, not mkstemp's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
    std::FILE* stream = ::fdopen(descriptor, "wb");
    if (!stream) {
        const int reason = errno;
        ::close(descriptor);
        std::remove(part.c_str());
        errno = reason;
        return nullptr;
    }
    partName = part;
    return stream;
}

bool writeCornerPointFile(const CString& fileName, const CString& shownName, const WrittenFile& file) {
    const CString shown = shownName.IsEmpty() ? fileName : shownName;
    // The system's reason goes with the message ("No space left on device").
    auto failed = [&](const char* what, int reason, const char* after = "") {
        return ms::error(CString(what) + shown + after +
                         (reason ? CString(" (") + std::strerror(reason) + ")" : CString()));
    };
    std::string partName;
    errno = 0;
    std::FILE* stream = openWritten(fileName, partName);
    if (!stream) return failed("Cannot open the grid file ", errno, " for writing");
    bool written = false;
    int reason = 0;
    try {
        TextOut out(stream);
        written = writeCornerPointText(out, file);
        errno = 0;
        if (written && std::fflush(stream) != 0) throw CornerPointWriteFailed{errno};
    } catch (const CornerPointCancelled&) {
    } catch (const CornerPointWriteFailed& failure) {
        reason = failure.reason ? failure.reason : EIO;
    } catch (CMemoryException* error) {
        error->Delete();
        reason = ENOMEM;
    } catch (const std::bad_alloc&) { reason = ENOMEM; }
    errno = 0;
    if (std::fclose(stream) != 0 && written && !reason) reason = errno ? errno : EIO;
    if (written && !reason && !partName.empty() && std::rename(partName.c_str(), fileName.GetString()) != 0)
        reason = errno ? errno : EIO;
    if (written && !reason) return true;
    if (!partName.empty()) std::remove(partName.c_str());
    if (reason == ENOMEM) return ms::error("Not enough memory to write the grid file " + shown);
    return reason ? failed("Cannot write the grid file ", reason) : false;
}

}  // namespace

bool CornerPointFile::format(std::string& text, const PillarGrid2& grid,
                             const std::vector<CornerPointKeyword>* keywords, const Layout& layout,
                             ActiveCells active) {
    try {
        TextOut out(nullptr);
        if (!writeCornerPointText(out, {grid, keywords, nullptr, layout, active, true})) return false;
        text = std::move(out.text());
        return true;
    } catch (const CornerPointCancelled&) { return false; }
}

bool CornerPointFile::write(const CString& fileName, const PillarGrid2& grid,
                            const std::vector<CornerPointKeyword>* keywords, const Layout& layout, ActiveCells active,
                            const std::vector<CornerPointKeyword>* companions, const CString& shownName) {
    return writeCornerPointFile(fileName, shownName, {grid, keywords, companions, layout, active, true});
}

bool CornerPointFile::writeKeywords(const CString& fileName, const PillarGrid2& grid,
                                    const std::vector<CornerPointKeyword>& keywords, const Layout& layout,
                                    const CString& shownName) {
    return writeCornerPointFile(fileName, shownName, {grid, &keywords, nullptr, layout, ActiveCells::Grid, false});
}
