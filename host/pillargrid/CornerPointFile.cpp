#include "host/pillargrid/CornerPointFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "host/pillargrid/PillarGrid2.h"
#include "host/util/AllocationGuard.h"
#include "host/util/Messages.h"

namespace {

// A format fault: the message already names the place; the entry points add the file name.
class FormatError : public std::runtime_error {
public:
    FormatError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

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

bool isSkippedKeyword(const std::string& name) {
    static const char* const skipped[] = {"MAPAXES", "MAPUNITS", "GRIDUNIT", "GDORIENT", "COORDSYS"};
    return std::any_of(std::begin(skipped), std::end(skipped), [&](const char* s) { return name == s; });
}

bool isNoDataKeyword(const std::string& name) { return name == "GRID" || name == "ECHO" || name == "NOECHO"; }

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
                throw FormatError(line_, "unterminated quoted text");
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

// The numbers of one keyword record, repeats expanded.
struct Record {
    std::string name;
    int line = 0;
    std::vector<double> values;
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

// Reads the values of one record up to its "/"; at most `limit` values (a larger count is a fault, found
// before the values are stored).
void readValues(Tokenizer& tokens, Record& record, size_t limit) {
    std::string_view token;
    int line = 0;
    while (tokens.next(token, line)) {
        if (token == std::string_view("/")) return;
        if (token[0] == '\'' || token[0] == '"' || std::isalpha(static_cast<unsigned char>(token[0]))) {
            // A word inside the numbers of a cell keyword is the next keyword: this one lacks its "/".
            const bool wordAllowed = isSkippedKeyword(record.name) || (record.name == "SPECGRID" && token.size() == 1);
            if (isIdentifier(token) && !wordAllowed)
                throw FormatError(line, "keyword " + record.name + " (line " + std::to_string(record.line) +
                                            ") is not closed by '/' before " + std::string(token));
            if (record.values.size() >= limit)
                throw FormatError(line,
                                  record.name + " has more than the " + std::to_string(limit) + " values expected");
            record.texts.emplace_back(record.values.size(), std::string(token));
            record.values.push_back(0.0);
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
                throw FormatError(line, "'" + std::string(token) + "' is not a valid repeat (" + record.name + ")");
            if (number.empty())
                throw FormatError(
                    line, "default values ('" + std::string(token) + "') are not supported (" + record.name + ")");
            repeat = n;
        }
        double value = 0.0;
        if (!parseNumber(number, value))
            throw FormatError(line, "'" + std::string(number) + "' is not a number (" + record.name + ")");
        if (!isIntegerLiteral(number)) record.integers = false;
        if (repeat > limit - std::min(limit, record.values.size()))
            throw FormatError(line, record.name + " has more than the " + std::to_string(limit) + " values expected");
        sys::guardedAllocation([&] { record.values.insert(record.values.end(), repeat, value); });
    }
    throw FormatError(tokens.line(), "keyword " + record.name + " (line " + std::to_string(record.line) +
                                         ") is not closed by '/' before the end of the file");
}

// Column corner c (0..3) as (i side, j side), 0 = minus, 1 = plus.
constexpr int CORNER_I[4] = {0, 0, 1, 1};
constexpr int CORNER_J[4] = {0, 1, 1, 0};

// Index mapping between the grid and the file's order.
struct Mapping {
    Index3 cells;
    CornerPointFile::Layout layout;

    int fileJ(int j) const { return layout.jReversed ? cells.j - 1 - j : j; }
    int fileK(int k) const { return layout.kReversed ? cells.k - 1 - k : k; }
    size_t fileCell(const Index3& cell) const {
        return (size_t(cells.j) * size_t(fileK(cell.k)) + size_t(fileJ(cell.j))) * size_t(cells.i) + size_t(cell.i);
    }
    size_t fileNode(const Index2& node) const {
        const int j = layout.jReversed ? cells.j - node.j : node.j;
        return size_t(node.i) + size_t(cells.i + 1) * size_t(j);
    }
    // ZCORN position of corner c (grid order) of a cell.
    size_t zcorn(const Index3& cell, int c) const {
        const int a = CORNER_I[c % 4];
        const int b = layout.jReversed ? 1 - CORNER_J[c % 4] : CORNER_J[c % 4];
        const bool top = c >= 4;
        const int face = (top != layout.kReversed) ? 0 : 1;  // file face 0 comes first along the file's K
        const size_t ni2 = 2 * size_t(cells.i), nj2 = 2 * size_t(cells.j);
        return (2 * size_t(cell.i) + a) + ni2 * (2 * size_t(fileJ(cell.j)) + b) +
               ni2 * nj2 * (2 * size_t(fileK(cell.k)) + face);
    }
};

shared::Ptr<PillarGrid2> buildGrid(const std::vector<Record>& records, const Record* spec, const Record* coord,
                                   const Record* zcorn, const Record* actnum, int lastLine,
                                   std::vector<CornerPointKeyword>& keywords, CornerPointFile::Layout& layout) {
    if (!spec) throw FormatError(lastLine, "the file ends without a SPECGRID keyword");
    if (!coord) throw FormatError(lastLine, "the file ends without a COORD keyword");
    if (!zcorn) throw FormatError(lastLine, "the file ends without a ZCORN keyword");
    const Index3 cells(static_cast<int>(spec->values[0]), static_cast<int>(spec->values[1]),
                       static_cast<int>(spec->values[2]));
    const size_t noCells = size_t(cells.i) * size_t(cells.j) * size_t(cells.k);
    const size_t ni = size_t(cells.i), nj = size_t(cells.j);

    // Orientation from the geometry: K by the mean depth of the first and last ZCORN face, J by the sign
    // of the summed column area of the pillar tops.
    const size_t face = 4 * ni * nj;
    double first = 0.0, last = 0.0;
    for (size_t n = 0; n < face; ++n) {
        first += zcorn->values[n];
        last += zcorn->values[zcorn->values.size() - face + n];
    }
    layout.kReversed = first > last;
    double area = 0.0;
    auto top = [&](size_t i, size_t j, double& x, double& y) {
        const size_t p = 6 * (i + (ni + 1) * j);
        x = coord->values[p];
        y = coord->values[p + 1];
    };
    for (size_t j = 0; j < nj; ++j)
        for (size_t i = 0; i < ni; ++i) {
            double x[4], y[4];
            top(i, j, x[0], y[0]);
            top(i + 1, j, x[1], y[1]);
            top(i + 1, j + 1, x[2], y[2]);
            top(i, j + 1, x[3], y[3]);
            for (int c = 0; c < 4; ++c) area += x[c] * y[(c + 1) % 4] - x[(c + 1) % 4] * y[c];
        }
    layout.jReversed = area < 0.0;

    shared::Ptr<PillarGrid2> grid = PillarGrid2::create();
    if (!grid->initialize(cells)) throw FormatError(spec->line, "SPECGRID gives more cells than a grid can hold");
    const Mapping map{cells, layout};
    for (int j = 0; j <= cells.j; ++j)
        for (int i = 0; i <= cells.i; ++i) {
            const double* v = &coord->values[6 * map.fileNode(Index2(i, j))];
            Vertex3 a(v[0], v[1], 0.0 - v[2]), b(v[3], v[4], 0.0 - v[5]);
            if (b.z > a.z) std::swap(a, b);  // the grid's pillars start at their upper end
            grid->setPillar(Index2(i, j), a, b);
        }
    for (int k = 0; k < cells.k; ++k)
        for (int j = 0; j < cells.j; ++j)
            for (int i = 0; i < cells.i; ++i) {
                const Index3 cell(i, j, k);
                double z[Cell3::NO_CORNERS];
                for (int c = 0; c < Cell3::NO_CORNERS; ++c) z[c] = 0.0 - zcorn->values[map.zcorn(cell, c)];
                grid->setCellCorners(cell, z);
                if (actnum) grid->setCellActive(cell, actnum->values[map.fileCell(cell)] != 0.0);
            }

    for (const Record& record : records) {
        if (&record == spec || &record == coord || &record == zcorn || &record == actnum) continue;
        CornerPointKeyword keyword;
        keyword.name = CString(record.name);
        keyword.integer = record.integers;
        sys::guardedAllocation([&] {
            if (keyword.integer)
                keyword.intValues.resize(noCells);
            else
                keyword.floatValues.resize(noCells);
        });
        for (int k = 0; k < cells.k; ++k)
            for (int j = 0; j < cells.j; ++j)
                for (int i = 0; i < cells.i; ++i) {
                    const Index3 cell(i, j, k);
                    const double value = record.values[map.fileCell(cell)];
                    const size_t n = size_t(grid->getCellIndex(cell));
                    if (keyword.integer) {
                        if (value < -2147483648.0 || value > 2147483647.0)
                            throw FormatError(record.line, record.name + " holds an integer out of range");
                        keyword.intValues[n] = static_cast<int32_t>(value);
                    } else {
                        keyword.floatValues[n] = doubleToFloat(value);
                    }
                }
        keywords.push_back(std::move(keyword));
    }
    return grid;
}

void parseText(std::string_view text, shared::Ptr<PillarGrid2>& gridOut, std::vector<CornerPointKeyword>* keywordsOut,
               CornerPointFile::Layout* layoutOut) {
    Tokenizer tokens(text);
    std::vector<Record> records;
    std::vector<std::string> seen;
    Record spec, coord, zcorn, actnum;
    bool hasSpec = false, hasCoord = false, hasZcorn = false, hasActnum = false;
    size_t noCells = 0;

    std::string_view token;
    int line = 0;
    while (tokens.next(token, line)) {
        if (!isIdentifier(token)) throw FormatError(line, "expected a keyword, found '" + std::string(token) + "'");
        const std::string name = upper(token);
        if (isNoDataKeyword(name)) continue;
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            throw FormatError(line, "keyword " + name + " is given twice");
        seen.push_back(name);

        Record record;
        record.name = name;
        record.line = line;
        if (name == "SPECGRID") {
            readValues(tokens, record, 5);
            auto isText = [&](size_t n) {
                return std::any_of(record.texts.begin(), record.texts.end(),
                                   [&](const auto& t) { return t.first == n; });
            };
            if (record.values.size() < 3 || isText(0) || isText(1) || isText(2))
                throw FormatError(line, "SPECGRID needs the three cell counts");
            for (int n = 0; n < 3; ++n)
                if (record.values[n] < 1.0 || record.values[n] > 2147483647.0 ||
                    record.values[n] != std::floor(record.values[n]))
                    throw FormatError(line, "SPECGRID cell counts must be positive integers");
            const double cells = record.values[0] * record.values[1] * record.values[2];
            if (cells > 2147483647.0) throw FormatError(line, "SPECGRID gives more cells than a grid can hold");
            if (record.values.size() >= 4 && (isText(3) || record.values[3] != 1.0))
                throw FormatError(line, "SPECGRID: only one reservoir is supported");
            if (record.values.size() == 5) {
                const std::string type = isText(4) ? upper(record.texts.back().second) : std::string();
                if (type != "F" && type != "'F'" && type != "\"F\"")
                    throw FormatError(line, "SPECGRID: only Cartesian coordinates (F) are supported");
            }
            noCells = static_cast<size_t>(cells);
            spec = std::move(record);
            hasSpec = true;
            continue;
        }
        if (isSkippedKeyword(name)) {
            readValues(tokens, record, size_t(1) << 20);
            continue;
        }
        if (!hasSpec) throw FormatError(line, "keyword " + name + " comes before SPECGRID");
        const size_t ni = size_t(spec.values[0]), nj = size_t(spec.values[1]);
        if (name == "COORD") {
            readValues(tokens, record, 6 * (ni + 1) * (nj + 1));
        } else if (name == "ZCORN") {
            readValues(tokens, record, 8 * noCells);
        } else {
            readValues(tokens, record, noCells);
        }
        if (!record.texts.empty())
            throw FormatError(line, name + " holds text where numbers are expected: " + record.texts.front().second);
        const size_t expected = name == "COORD" ? 6 * (ni + 1) * (nj + 1) : name == "ZCORN" ? 8 * noCells : noCells;
        if (record.values.size() != expected)
            throw FormatError(line, name + " has " + std::to_string(record.values.size()) + " values, expected " +
                                        std::to_string(expected));
        if (name == "COORD")
            coord = std::move(record), hasCoord = true;
        else if (name == "ZCORN")
            zcorn = std::move(record), hasZcorn = true;
        else if (name == "ACTNUM") {
            if (!record.integers) throw FormatError(line, "ACTNUM holds values that are not integers");
            actnum = std::move(record);
            hasActnum = true;
        } else {
            records.push_back(std::move(record));
        }
    }
    std::vector<CornerPointKeyword> keywords;
    CornerPointFile::Layout layout;
    shared::Ptr<PillarGrid2> grid =
        buildGrid(records, hasSpec ? &spec : nullptr, hasCoord ? &coord : nullptr, hasZcorn ? &zcorn : nullptr,
                  hasActnum ? &actnum : nullptr, tokens.line(), keywords, layout);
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

// Writes values with repeats (n*value) for runs of equal values, a few items per line.
class ValueWriter {
public:
    ValueWriter(std::string& out, const char* keyword) : out_(out) {
        out_ += keyword;
        out_ += '\n';
    }
    void add(double value, int kind) {  // kind: 0 double, 1 float, 2 integer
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
        if (items_ > 0) out_ += '\n';
        out_ += "/\n\n";
    }

private:
    void flush() {
        if (count_ == 0) return;
        if (items_ > 0) out_ += ' ';
        if (count_ > 1) {
            out_ += std::to_string(count_);
            out_ += '*';
        }
        if (kind_ == 2)
            out_ += std::to_string(static_cast<long long>(value_));
        else
            appendNumber(out_, value_, kind_ == 1);
        if (++items_ == 8) {
            out_ += '\n';
            items_ = 0;
        }
        count_ = 0;
    }

    std::string& out_;
    double value_ = 0.0;
    int kind_ = 0;
    size_t count_ = 0;
    int items_ = 0;
};

bool isReservedName(const std::string& name) {
    return name == "SPECGRID" || name == "COORD" || name == "ZCORN" || name == "ACTNUM" || isNoDataKeyword(name) ||
           isSkippedKeyword(name);
}

}  // namespace

bool CornerPointFile::parse(std::string_view text, const CString& sourceName, shared::Ptr<PillarGrid2>& grid,
                            std::vector<CornerPointKeyword>* keywords, Layout* layout) {
    CString message;
    try {
        parseText(text, grid, keywords, layout);
        return true;
    } catch (const FormatError& error) {
        message.Format("%s, line %d: %s", sourceName.GetString(), error.line(), error.what());
    } catch (CMemoryException* error) {
        error->Delete();
        message.Format("%s: not enough memory to read the grid", sourceName.GetString());
    }
    return ms::error(message);
}

bool CornerPointFile::read(const CString& fileName, shared::Ptr<PillarGrid2>& grid,
                           std::vector<CornerPointKeyword>* keywords, Layout* layout) {
    std::ifstream file(fileName.GetString(), std::ios::binary);
    if (!file) return ms::error("Cannot open the grid file " + fileName);
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) return ms::error("Cannot read the grid file " + fileName);
    return parse(content.str(), fileName, grid, keywords, layout);
}

bool CornerPointFile::format(std::string& text, const PillarGrid2& grid,
                             const std::vector<CornerPointKeyword>* keywords, const Layout& layout) {
    const Index3 cells = grid.getCell3Size();
    const size_t noCells = static_cast<size_t>(grid.getNoCells3());
    if (noCells == 0) return ms::error("The grid has no cells to write");
    if (keywords)
        for (const CornerPointKeyword& keyword : *keywords) {
            const std::string name = upper(keyword.name.str());
            const size_t size = keyword.integer ? keyword.intValues.size() : keyword.floatValues.size();
            if (!isIdentifier(name) || isReservedName(name))
                return ms::error("Cannot write the keyword '" + keyword.name + "': not a keyword name of its own");
            if (size != noCells) {
                CString message;
                message.Format("Cannot write the keyword %s: it has %zu values, the grid has %zu cells", name.c_str(),
                               size, noCells);
                return ms::error(message);
            }
        }

    const Mapping map{cells, layout};
    std::string out;
    out += "-- Corner-point grid\n\nSPECGRID\n";
    out += std::to_string(cells.i) + ' ' + std::to_string(cells.j) + ' ' + std::to_string(cells.k) + " 1 F\n/\n\n";

    // COORD in file order: nodes of file row jf, i inner.
    {
        ValueWriter values(out, "COORD");
        std::vector<const Pillar*> byFile(size_t(cells.i + 1) * size_t(cells.j + 1));
        for (int j = 0; j <= cells.j; ++j)
            for (int i = 0; i <= cells.i; ++i) byFile[map.fileNode(Index2(i, j))] = grid.getPillarAt(Index2(i, j));
        for (const Pillar* pillar : byFile) {
            const Vertex3 a = pillar->getTop(), b = pillar->getBottom();
            for (double v : {a.x, a.y, 0.0 - a.z, b.x, b.y, 0.0 - b.z}) values.add(v, 0);
        }
        values.finish();
    }
    // ZCORN: the grid's corners placed at their file positions.
    {
        std::vector<double> zcorn;
        sys::guardedAllocation([&] { zcorn.resize(8 * noCells); });
        for (int k = 0; k < cells.k; ++k)
            for (int j = 0; j < cells.j; ++j)
                for (int i = 0; i < cells.i; ++i)
                    for (int c = 0; c < Cell3::NO_CORNERS; ++c) {
                        const Index3 cell(i, j, k);
                        zcorn[map.zcorn(cell, c)] = 0.0 - grid.getCornerZ(cell, c);
                    }
        ValueWriter values(out, "ZCORN");
        for (double v : zcorn) values.add(v, 0);
        values.finish();
    }
    // Cell keywords in file order.
    auto writeCells = [&](const char* name, auto&& valueAt, int kind) {
        std::vector<size_t> gridIndexOfFile(noCells);
        for (int k = 0; k < cells.k; ++k)
            for (int j = 0; j < cells.j; ++j)
                for (int i = 0; i < cells.i; ++i) {
                    const Index3 cell(i, j, k);
                    gridIndexOfFile[map.fileCell(cell)] = size_t(grid.getCellIndex(cell));
                }
        ValueWriter values(out, name);
        for (size_t n : gridIndexOfFile) values.add(valueAt(n), kind);
        values.finish();
    };
    writeCells(
        "ACTNUM", [&](size_t n) { return grid.simIsCellActive(static_cast<int>(n)) ? 1.0 : 0.0; }, 2);
    if (keywords)
        for (const CornerPointKeyword& keyword : *keywords) {
            const std::string name = upper(keyword.name.str());
            if (keyword.integer)
                writeCells(
                    name.c_str(), [&](size_t n) { return double(keyword.intValues[n]); }, 2);
            else
                writeCells(
                    name.c_str(), [&](size_t n) { return double(keyword.floatValues[n]); }, 1);
        }
    text = std::move(out);
    return true;
}

bool CornerPointFile::write(const CString& fileName, const PillarGrid2& grid,
                            const std::vector<CornerPointKeyword>* keywords, const Layout& layout) {
    std::string text;
    try {
        if (!format(text, grid, keywords, layout)) return false;
    } catch (CMemoryException* error) {
        error->Delete();
        return ms::error("Not enough memory to write the grid file " + fileName);
    }
    std::ofstream file(fileName.GetString(), std::ios::binary | std::ios::trunc);
    if (!file) return ms::error("Cannot open the grid file " + fileName + " for writing");
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) return ms::error("Cannot write the grid file " + fileName);
    return true;
}
