#include "programs/gslib/GsLibProgram.h"

#include "host/geostat/GeostatCore.h"
#include "host/util/NumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace gslib {

using Qmk::Geostat::GsLibParams;
using Qmk::Geostat::GsLibVariogram;

namespace {

// How far the global pdf of a categorical variable may sum away from 1 (values written in single precision).
constexpr double PDF_SUM_TOLERANCE = 1e-4;

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The next word of `line` from `at` on (blanks, tabs and carriage returns separate words); false at the end.
bool nextWord(std::string_view line, size_t& at, std::string_view& word) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (at < line.size() && blank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !blank(line[at])) ++at;
    word = line.substr(start, at - start);
    return at > start;
}

// A whole word as a number (locale-free); "-0=full" and the like are not numbers.
bool parseNumber(std::string_view word, double& value) {
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

// A number of a parameter line as the messages quote it: whole numbers without a point.
std::string valueText(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    std::string text;
    str::appendShortest(text, v);
    return text;
}

// The physical lines of a layout, read one after the other.
class LineReader {
public:
    LineReader(std::vector<std::string> lines, std::vector<NamedFile>& files)
        : lines_(std::move(lines)), files_(files) {}

    // The next line's first `count` words as numbers.
    bool numbers(size_t count, const char* what, std::vector<double>& values, std::string& error) {
        std::vector<std::string> words;
        if (!take(what, words, error)) return false;
        values.clear();
        for (size_t n = 0; n < count; ++n) {
            double v = 0.0;
            if (n >= words.size() || !parseNumber(words[n], v)) return unreadable(what, count, error);
            values.push_back(v);
        }
        return true;
    }
    // The next line's leading numbers, at least `least` of them.
    bool leadingNumbers(size_t least, const char* what, std::vector<double>& values, std::string& error) {
        std::vector<std::string> words;
        if (!take(what, words, error)) return false;
        values.clear();
        double v = 0.0;
        for (const std::string& w : words) {
            if (!parseNumber(w, v)) break;
            values.push_back(v);
        }
        return values.size() >= least || unreadable(what, least, error);
    }
    bool integers(size_t count, const char* what, std::vector<int>& values, std::string& error) {
        std::vector<double> raw;
        if (!numbers(count, what, raw, error)) return false;
        values.assign(count, 0);
        for (size_t n = 0; n < count; ++n)
            if (!whole(raw[n], what, values[n], error)) return false;
        return true;
    }
    // A number of the line last read as a whole number: a fraction or a whole number beyond MAX_FILE_INTEGER is
    // out of range.
    bool whole(double v, const char* what, int& value, std::string& error) {
        if (v != std::floor(v)) return outOfRange(what, "a whole number expected", error);
        if (std::fabs(v) > Qmk::Geostat::MAX_FILE_INTEGER) return outOfRange(what, "", error);
        value = static_cast<int>(v);
        return true;
    }
    // The line last read holds a number that is no allowed value; `why` (may be empty) says which rule it breaks.
    bool outOfRange(const char* what, const std::string& why, std::string& error) const {
        return outOfRangeAt(lastLine(), what, why, error);
    }
    bool outOfRangeAt(int line, const char* what, const std::string& why, std::string& error) const {
        error = "ERROR: parameter line " + std::to_string(line) + " (" + what + ") is out of range";
        if (!why.empty()) error += ": " + why;
        return false;
    }
    // The line last read asks for what the programs read but do not carry out; `asksFor` names it.
    bool notDone(const char* what, const std::string& asksFor, std::string& error) const {
        return notDoneAt(lastLine(), what, asksFor, error);
    }
    bool notDoneAt(int line, const char* what, const std::string& asksFor, std::string& error) const {
        error = "ERROR: parameter line " + std::to_string(line) + " (" + what + ") asks for " + asksFor +
                ", which the program does not do";
        return false;
    }
    // The next line's first `count` words as single-precision numbers: one beyond float range is unreadable
    // (it would become an infinity).
    bool floats(size_t count, const char* what, std::vector<float>& values, std::string& error) {
        std::vector<double> raw;
        if (!numbers(count, what, raw, error)) return false;
        values.clear();
        for (double v : raw) {
            const auto f = static_cast<float>(v);
            if (!std::isfinite(f)) return unreadable(what, count, error);
            values.push_back(f);
        }
        return true;
    }
    bool integer(const char* what, int& value, std::string& error) {
        std::vector<int> v;
        if (!integers(1, what, v, error)) return false;
        value = v[0];
        return true;
    }
    bool number(const char* what, double& value, std::string& error) {
        std::vector<double> v;
        if (!numbers(1, what, v, error)) return false;
        value = v[0];
        return true;
    }
    bool name(const char* what, std::string& value, std::string& error) {
        std::vector<std::string> words;
        if (!take(what, words, error)) return false;
        if (words.empty()) return unreadable(what, 0, error);
        // A control byte (a NUL above all) would cut or garble the name where it is used.
        for (const char c : words[0])
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                error = "ERROR: parameter line " + std::to_string(lineNumber() - 1) + " (" + what +
                        ") holds a control character in the file name";
                return false;
            }
        value = words[0];
        return true;
    }
    // A file name that the run reads, or writes, recorded with its line for the check of clashing files.
    bool input(const char* what, std::string& value, std::string& error) { return file(what, false, value, error); }
    bool output(const char* what, std::string& value, std::string& error) { return file(what, true, value, error); }
    bool file(const char* what, bool written, std::string& value, std::string& error) {
        if (!name(what, value, error)) return false;
        record(what, value, written);
        return true;
    }
    // Records the name the line last read gave.
    void record(const char* what, const std::string& value, bool written) {
        files_.push_back({lastLine(), what, value, written});
    }
    bool skip(const char* what, std::string& error) {
        std::vector<std::string> words;
        return take(what, words, error);
    }
    int lineNumber() const { return static_cast<int>(next_) + 2; }
    int lastLine() const { return lineNumber() - 1; }

private:
    bool take(const char* what, std::vector<std::string>& words, std::string& error) {
        if (next_ >= lines_.size()) {
            error = "ERROR: parameter line " + std::to_string(lineNumber()) + " (" + what + ") is missing";
            return false;
        }
        words = splitWords(lines_[next_++]);
        return true;
    }
    bool unreadable(const char* what, size_t count, std::string& error) {
        error = "ERROR: parameter line " + std::to_string(lineNumber() - 1) + " (" + what + ") is unreadable";
        if (count > 0) error += ": " + std::to_string(count) + " number(s) expected";
        return false;
    }

    std::vector<std::string> lines_;
    std::vector<NamedFile>& files_;
    size_t next_ = 0;
};

bool readGridLines(LineReader& r, GsLibParams& p, std::string& e) {
    std::vector<double> v;
    if (!r.numbers(3, "nx,xmin,xinc", v, e) || !r.whole(v[0], "nx,xmin,xinc", p.nx, e)) return false;
    p.xmin = v[1], p.xinc = v[2];
    if (!r.numbers(3, "ny,ymin,yinc", v, e) || !r.whole(v[0], "ny,ymin,yinc", p.ny, e)) return false;
    p.ymin = v[1], p.yinc = v[2];
    if (!r.numbers(3, "nz,zmin,zinc", v, e) || !r.whole(v[0], "nz,zmin,zinc", p.nz, e)) return false;
    p.zmin = v[1], p.zinc = v[2];
    return true;
}

bool readTriple(LineReader& r, const char* what, double& a, double& b, double& c, std::string& e) {
    std::vector<double> v;
    if (!r.numbers(3, what, v, e)) return false;
    a = v[0], b = v[1], c = v[2];
    return true;
}

bool readTrim(LineReader& r, GsLibParams& p, std::string& e) {
    std::vector<float> v;
    if (!r.floats(2, "trimming limits", v, e)) return false;
    p.tmin = v[0];
    p.tmax = v[1];
    return true;
}

// Where the search counts stand in a parameter file, to name the line that breaks a rule of the counts.
struct CountLines {
    int data = 0;  // ndmax, with ndmin where the layout has it
    const char* dataWhat = "";
    int nodes = 0;  // ncnode, in a simulation
    const char* nodesWhat = "";
};

// The rules of core::findSearchCountFault: a negative maximum or a minimum above the maximum would leave nodes
// unestimated without a word, a kriging system beyond the maximum keep the run busy for hours.
bool checkSearchCounts(const LineReader& r, const GsLibParams& p, bool simulation, const CountLines& at,
                       std::string& e) {
    namespace core = Qmk::Geostat::core;
    std::string why;
    switch (core::findSearchCountFault({p.ndmin, p.ndmax, p.ncnode, simulation, simulation && p.sstrat == 1}, why)) {
    case core::SearchCount::None: return true;
    case core::SearchCount::MinData:
    case core::SearchCount::MaxData: return r.outOfRangeAt(at.data, at.dataWhat, why, e);
    case core::SearchCount::SimulatedNodes: return r.outOfRangeAt(at.nodes, at.nodesWhat, why, e);
    }
    return true;
}

// "ndmin ndmax" of a kriging program, checked at once.
bool readDataCounts(LineReader& r, const char* what, GsLibParams& p, std::string& e) {
    std::vector<int> n;
    if (!r.integers(2, what, n, e)) return false;
    p.ndmin = n[0], p.ndmax = n[1];
    return checkSearchCounts(r, p, false, {r.lastLine(), what}, e);
}

// A line of one number of which the programs carry out `done` only; any other asks for `asksFor` + the value.
bool readOnly(LineReader& r, const char* what, double done, const std::string& asksFor, std::string& e) {
    double v = 0.0;
    if (!r.number(what, v, e)) return false;
    return v == done || r.notDone(what, asksFor + " (" + valueText(v) + ")", e);
}

// The column of a gridded file that the programs read: the first.
bool readFirstColumn(LineReader& r, const char* what, std::string& e) {
    return readOnly(r, what, 1.0, "a column other than the first", e);
}

// "ktype ...": the programs know no external drift.
bool checkNoExternalDrift(const LineReader& r, const char* what, const GsLibParams& p, std::string& e) {
    return p.ktype != 3 || r.notDone(what, "an external drift (ktype 3)", e);
}

// The indicator programs take categories only: thresholds of a continuous variable would be taken as codes.
bool readCategorical(LineReader& r, GsLibParams& p, std::string& e) {
    if (!r.integer("continuous or categorical", p.ivtype, e)) return false;
    return p.ivtype == 0 ||
           r.notDone("continuous or categorical", "a continuous variable (ivtype " + std::to_string(p.ivtype) + ")", e);
}

// The programs write one realization per run: fewer is no run, more is what they do not do.
bool readRealizations(LineReader& r, std::string& e) {
    const char* what = "number of realizations";
    double v = 0.0;
    if (!r.number(what, v, e)) return false;
    if (v < 1.0) return r.outOfRange(what, "a run writes one realization, not " + valueText(v), e);
    return v == 1.0 || r.notDone(what, "more than one realization (" + valueText(v) + ")", e);
}

// Median IK kriges every category with one variogram, that of the category nearest the cutoff (the first of two
// equally near); full IK takes the first category's as the block's variogram.
void takeBlockVariogram(GsLibParams& p, double cutoff) {
    size_t chosen = 0;
    if (p.mik == 1)
        for (size_t c = 1; c < size_t(p.ncat); ++c)
            if (std::fabs(p.categories[c] - cutoff) < std::fabs(p.categories[chosen] - cutoff)) chosen = c;
    p.variogram = p.variograms[chosen];
}

// "nst c0", then per structure "it cc ang1 ang2 ang3" and "a_hmax a_hmin a_vert".
bool readVariogram(LineReader& r, GsLibVariogram& vg, std::string& e) {
    std::vector<double> v;
    if (!r.numbers(2, "nst, nugget effect", v, e)) return false;
    if (v[0] < 1 || v[0] > GsLibVariogram::MAX_STRUCTURES || v[0] != std::floor(v[0])) {
        e = "ERROR: parameter line " + std::to_string(r.lineNumber() - 1) + " (nst) must be 1 to 4";
        return false;
    }
    vg.nst = static_cast<int>(v[0]);
    vg.c0 = v[1];
    for (int s = 0; s < vg.nst; ++s) {
        if (!r.numbers(5, "it,cc,ang1,ang2,ang3", v, e) || !r.whole(v[0], "it,cc,ang1,ang2,ang3", vg.it[s], e))
            return false;
        vg.cc[s] = v[1], vg.ang1[s] = v[2], vg.ang2[s] = v[3], vg.ang3[s] = v[4];
        if (!readTriple(r, "a_hmax, a_hmin, a_vert", vg.a_hmax[s], vg.a_hmin[s], vg.a_vert[s], e)) return false;
    }
    return true;
}

bool parseKt3d(LineReader& r, ParsedParams& out, std::string& e) {
    GsLibParams& p = out.params;
    std::vector<double> v;
    std::vector<int> n;
    if (!r.input("file with data", p.datafl, e)) return false;
    if (!r.integers(7, "columns for DH,X,Y,Z,var,sec var", n, e)) return false;
    out.colX = n[1], out.colY = n[2], out.colZ = n[3], out.colValue = n[4], out.colSecondary = n[6];
    if (!readTrim(r, p, e)) return false;
    if (!readOnly(r, "option", 0.0, "cross-validation or a jackknife", e) || !r.skip("file with jackknife data", e))
        return false;
    if (!r.numbers(5, "columns of the jackknife data", v, e)) return false;
    if (!r.input("file with keyout", p.keyoutfl, e) || !r.integer("debugging level", p.idbg, e)) return false;
    if (!r.output("file for debugging output", p.dbgfl, e) || !r.output("file for output", p.outfl, e)) return false;
    if (!readGridLines(r, p, e)) return false;
    if (!r.numbers(3, "block discretization", v, e)) return false;
    if (v[0] != 1.0 || v[1] != 1.0 || v[2] != 1.0)
        return r.notDone(
            "block discretization",
            "block estimates (" + valueText(v[0]) + " " + valueText(v[1]) + " " + valueText(v[2]) + " points)", e);
    if (!readDataCounts(r, "min, max data for kriging", p, e)) return false;
    if (!r.integer("maximum data per octant", p.noct, e)) return false;
    if (!readTriple(r, "maximum search radii", p.radius, p.radius1, p.radius2, e)) return false;
    if (!readTriple(r, "angles for search ellipsoid", p.sang1, p.sang2, p.sang3, e)) return false;
    if (!r.numbers(5, "ktype, skmean, secMean, secVariance, rho", v, e) ||
        !r.whole(v[0], "ktype, skmean, secMean, secVariance, rho", p.ktype, e))
        return false;
    p.skmean = v[1], p.secMean = v[2], p.secVariance = v[3], p.rho = v[4];
    if (!checkNoExternalDrift(r, "ktype, skmean, secMean, secVariance, rho", p, e)) return false;
    if (!r.numbers(9, "drift", v, e)) return false;
    for (double d : v)
        if (d != 0.0) return r.notDone("drift", "drift terms", e);
    if (!readOnly(r, "variable or trend", 0.0, "an estimate of the trend", e)) return false;
    if (!r.input("gridded file with drift/mean", p.secfl, e)) return false;
    if (!r.integer("column number in gridded file", out.secondaryColumn, e)) return false;
    return readVariogram(r, p.variogram, e);
}

bool parseCategories(LineReader& r, GsLibParams& p, std::string& e) {
    if (!r.integer("number thresholds/categories", p.ncat, e)) return false;
    if (p.ncat < 1 || p.ncat > 1000) {
        e = "ERROR: parameter line " + std::to_string(r.lineNumber() - 1) + " (number of categories) is out of range";
        return false;
    }
    if (!r.integers(size_t(p.ncat), "thresholds / categories", p.categories, e)) return false;
    if (!r.floats(size_t(p.ncat), "global cdf / pdf", p.globalPdf, e)) return false;
    // Categorical: the proportions of the categories, which must add up to one.
    if (p.ivtype == 0) {
        double sum = 0.0;
        for (float f : p.globalPdf) {
            if (f < 0.0f || f > 1.0f) return r.outOfRange("global cdf / pdf", "a proportion lies outside 0 .. 1", e);
            sum += f;
        }
        if (!(std::fabs(sum - 1.0) <= PDF_SUM_TOLERANCE))
            return r.outOfRange("global cdf / pdf", "the pdf sums to " + std::to_string(sum) + ", not 1", e);
    }
    return true;
}

bool parseIk3d(LineReader& r, ParsedParams& out, std::string& e) {
    GsLibParams& p = out.params;
    std::vector<double> v;
    std::vector<int> n;
    if (!readCategorical(r, p, e)) return false;
    if (!readOnly(r, "option", 0.0, "cross-validation or a jackknife", e) || !r.skip("file with jackknife data", e))
        return false;
    if (!r.numbers(4, "columns of the jackknife data", v, e)) return false;
    if (!parseCategories(r, p, e)) return false;
    if (!r.input("file with data", p.datafl, e)) return false;
    if (!r.integers(5, "columns for DH,X,Y,Z and variable", n, e)) return false;
    out.colX = n[1], out.colY = n[2], out.colZ = n[3], out.colValue = n[4];
    if (!r.input("file with soft indicator input", out.softFile, e)) return false;
    out.softLine = r.lastLine();
    if (!r.numbers(7, "columns for X,Y,Z and indicators", v, e)) return false;
    if (!readTrim(r, p, e) || !r.integer("debugging level", p.idbg, e)) return false;
    if (!r.output("file for debugging output", p.dbgfl, e) || !r.output("file for output", p.outfl, e)) return false;
    if (!readGridLines(r, p, e)) return false;
    if (!readDataCounts(r, "min, max data for kriging", p, e)) return false;
    if (!readTriple(r, "maximum search radii", p.radius, p.radius1, p.radius2, e)) return false;
    if (!readTriple(r, "angles for search ellipsoid", p.sang1, p.sang2, p.sang3, e)) return false;
    if (!r.integer("maximum per octant", p.noct, e)) return false;
    if (!r.integers(2, "full IK or median approximation, cutoff", n, e)) return false;
    p.mik = n[0], p.catMin = n[1];
    if (!r.integer("ktype", p.ktype, e)) return false;
    out.ktypeLine = r.lineNumber() - 1;
    p.variograms.assign(size_t(p.ncat), GsLibVariogram());
    for (GsLibVariogram& vg : p.variograms)
        if (!readVariogram(r, vg, e)) return false;
    takeBlockVariogram(p, p.catMin);
    return true;
}

bool parseSgSim(LineReader& r, ParsedParams& out, bool partner, std::string& e) {
    GsLibParams& p = out.params;
    // The collocated secondary variable of the simulation comes in normal scores: mean 0, variance 1.
    p.secMean = 0.0;
    p.secVariance = 1.0;
    std::vector<double> v;
    std::vector<int> n;
    if (!r.input("file with data", p.datafl, e)) return false;
    if (!r.integers(6, "columns for X,Y,Z,vr,wt,sec.var.", n, e)) return false;
    out.colX = n[0], out.colY = n[1], out.colZ = n[2], out.colValue = n[3], out.colWeight = n[4];
    out.colSecondary = n[5];
    const int columnsLine = r.lastLine();
    if (!readTrim(r, p, e) || !r.integer("transform the data", p.itrans, e)) return false;
    // Declustering weights shape the normal-score transform alone: without it a weight column changes nothing.
    if (out.colWeight != 0 && p.itrans != 0)
        return r.notDoneAt(columnsLine, "columns for X,Y,Z,vr,wt,sec.var.", "declustering weights", e);
    if (partner) {
        if (!r.integers(2, "secondary variable cutoffs, ncuts", n, e)) return false;
        p.cutsFromFile = n[0], p.ncuts = n[1];
        if (p.itrans == 2 && p.ncuts > Qmk::Geostat::core::MAX_BT_CLASSES)
            return r.outOfRange("secondary variable cutoffs, ncuts",
                                "at most " + std::to_string(Qmk::Geostat::core::MAX_BT_CLASSES) + " classes", e);
        if (!r.input("file with cutoffs", p.cutfl, e)) return false;
    }
    // The transform table is written with the normal-score transform only; otherwise the line names no file.
    if (!r.name("file for output trans table", p.transfl, e)) return false;
    if (p.itrans == 1 && !isNoFile(p.transfl)) r.record("file for output trans table", p.transfl, true);
    if (!r.integer("consider ref. dist", p.ismooth, e) || !r.input("file with ref. dist", p.smthfl, e)) return false;
    if (!r.integers(2, "columns for primary and wt or secondary", n, e)) return false;
    p.icolvr = n[0], p.icolwt = n[1];
    if (!r.numbers(2, "zmin,zmax (tail extrapolation)", v, e)) return false;
    p.tailMin = v[0], p.tailMax = v[1];
    if (p.tailMax < p.tailMin) return r.outOfRange("zmin,zmax (tail extrapolation)", "zmax lies below zmin", e);
    // The tails run linearly to zmin and zmax (option 1), whose parameter is not used.
    for (const char* tail : {"lower tail option, parameter", "upper tail option, parameter"}) {
        if (!r.numbers(2, tail, v, e)) return false;
        if (v[0] != 1.0) return r.notDone(tail, "tail option " + valueText(v[0]), e);
    }
    if (!r.input("file with keyout", p.keyoutfl, e) || !r.integer("debugging level", p.idbg, e)) return false;
    if (!r.output("file for debugging output", p.dbgfl, e) || !r.output("file for output", p.outfl, e)) return false;
    if (!readRealizations(r, e)) return false;
    if (!readGridLines(r, p, e) || !r.integer("random number seed", p.seed, e)) return false;
    CountLines counts{0, "min and max original data", 0, "number of simulated nodes"};
    if (!r.integers(2, counts.dataWhat, n, e)) return false;
    p.ndmin = n[0], p.ndmax = n[1];
    counts.data = r.lastLine();
    if (!r.integer(counts.nodesWhat, p.ncnode, e)) return false;
    counts.nodes = r.lastLine();
    if (!r.integer("assign data to nodes", p.sstrat, e) || !checkSearchCounts(r, p, true, counts, e)) return false;
    if (!r.integers(2, "multiple grid search, num", n, e)) return false;
    p.mults = n[0], p.nmult = n[1];
    if (!r.integer("maximum data per octant", p.noct, e)) return false;
    if (!readTriple(r, "maximum search radii", p.radius, p.radius1, p.radius2, e)) return false;
    if (!readTriple(r, "angles for search ellipsoid", p.sang1, p.sang2, p.sang3, e)) return false;
    if (!readTriple(r, "size of covariance lookup table", p.nxctx, p.nyctx, p.nzctx, e)) return false;
    if (!r.leadingNumbers(1, "ktype", v, e) || !r.whole(v[0], "ktype", p.ktype, e)) return false;
    if (!checkNoExternalDrift(r, "ktype", p, e)) return false;
    if (!partner && v.size() >= 3) p.rho = v[1], p.varred = v[2];
    if (!r.integer("itrt", p.itrt, e)) return false;
    if (partner) {
        if (!r.number("correlation coefficient", p.rho, e) || !r.number("variance reduction", p.varred, e))
            return false;
        if (!r.input("file for bivariate transform", p.btfl, e) || !readFirstColumn(r, "column", e)) return false;
    }
    if (!r.input("file with LVM, EXDR, or COLC variable", p.secfl, e)) return false;
    if (!r.integer("column for secondary variable", out.secondaryColumn, e)) return false;
    if (partner) {
        if (!r.input("file with locally varying azimuth", p.lvafl, e) || !readFirstColumn(r, "column", e)) return false;
        if (!r.input("file with locally varying correlation", p.lvccfl, e) || !readFirstColumn(r, "column", e))
            return false;
        if (!r.input("file with biased cell visitation order", p.bcvfl, e) || !readFirstColumn(r, "column", e))
            return false;
    }
    return readVariogram(r, p.variogram, e);
}

bool parseSiSim(LineReader& r, ParsedParams& out, bool partner, std::string& e) {
    GsLibParams& p = out.params;
    std::vector<double> v;
    std::vector<int> n;
    if (!readCategorical(r, p, e) || !parseCategories(r, p, e)) return false;
    if (!r.input("file with data", p.datafl, e)) return false;
    if (!r.integers(4, "columns for X,Y,Z and variable", n, e)) return false;
    out.colX = n[0], out.colY = n[1], out.colZ = n[2], out.colValue = n[3];
    if (partner) {
        if (!r.input("file with gridded indicator prior mean", p.secfl, e)) return false;
    } else {
        if (!r.input("file with soft indicator input", out.softFile, e)) return false;
        out.softLine = r.lastLine();
        if (!r.numbers(8, "columns for soft indicators", v, e)) return false;
        // The Markov-Bayes switch acts on soft data only, which the run refuses where they exist: either value
        // gives the same result.
        int markovBayes = 0;
        if (!r.integer("Markov-Bayes simulation", markovBayes, e)) return false;
        if (markovBayes != 0 && markovBayes != 1)
            return r.outOfRange("Markov-Bayes simulation", "0 (no) or 1 (yes) expected", e);
        if (!r.numbers(5, "calibration B(z) values", v, e)) return false;
    }
    if (!readTrim(r, p, e)) return false;
    if (!r.integers(2, "zmin,zmax (tail extrapolation)", n, e)) return false;
    p.catMin = n[0], p.catMax = n[1];
    if (p.catMax < p.catMin) return r.outOfRange("zmin,zmax (tail extrapolation)", "zmax lies below zmin", e);
    if (!r.numbers(2, "lower tail option", v, e) || !r.numbers(2, "middle option", v, e)) return false;
    if (!r.numbers(2, "upper tail option", v, e) || !r.skip("file with tabulated values", e)) return false;
    if (!r.numbers(2, "columns for variable, weight", v, e)) return false;
    if (!r.input("file with keyout", p.keyoutfl, e) || !r.integer("debugging level", p.idbg, e)) return false;
    if (!r.output("file for debugging output", p.dbgfl, e) || !r.output("file for output", p.outfl, e)) return false;
    if (!readRealizations(r, e)) return false;
    if (!readGridLines(r, p, e) || !r.integer("random number seed", p.seed, e)) return false;
    if (partner && !r.input("file for biased cell visitation order", p.bcvfl, e)) return false;
    CountLines counts{0, "maximum original data", 0, "maximum previous nodes"};
    if (!r.integer(counts.dataWhat, p.ndmax, e)) return false;
    counts.data = r.lastLine();
    if (!r.integer(counts.nodesWhat, p.ncnode, e)) return false;
    counts.nodes = r.lastLine();
    if (!partner && !r.numbers(1, "maximum soft indicator nodes", v, e)) return false;
    if (!r.integer("assign data to nodes", p.sstrat, e) || !checkSearchCounts(r, p, true, counts, e)) return false;
    if (!r.integers(2, "multiple grid search, num", n, e)) return false;
    p.mults = n[0], p.nmult = n[1];
    if (!r.integer("maximum per octant", p.noct, e)) return false;
    if (!readTriple(r, "maximum search radii", p.radius, p.radius1, p.radius2, e)) return false;
    if (!readTriple(r, "angles for search ellipsoid", p.sang1, p.sang2, p.sang3, e)) return false;
    if (!readTriple(r, "size of covariance lookup table", p.nxctx, p.nyctx, p.nzctx, e)) return false;
    if (!r.integers(2, "full IK or median approximation, cutoff", n, e)) return false;
    p.mik = n[0];
    const int cutoff = n[1];
    if (!partner) {
        if (!r.integer("ktype", p.ktype, e)) return false;
        out.ktypeLine = r.lineNumber() - 1;
    }
    p.variograms.assign(size_t(p.ncat), GsLibVariogram());
    for (size_t c = 0; c < size_t(p.ncat); ++c) {
        if (!readVariogram(r, p.variograms[c], e)) return false;
        if (!partner) continue;
        std::string lva, lvcc;
        double rho = 0.0;
        if (!r.input("file with local azimuth", lva, e) || !r.number("correlation coefficient", rho, e) ||
            !r.input("file with local varying correlation coefficient", lvcc, e))
            return false;
        p.lvaFiles.push_back(lva);
        p.rhos.push_back(rho);
        p.lvccFiles.push_back(lvcc);
    }
    takeBlockVariogram(p, cutoff);
    return true;
}

}  // namespace

const char* programName(Program program) {
    switch (program) {
    case Program::Kt3d: return "kt3d.exe";
    case Program::Ik3d: return "ik3d.exe";
    case Program::SgSim: return "sgsim.exe";
    case Program::SgSimPartner: return "sgsim_brenmor.exe";
    case Program::SiSim: return "sisim.exe";
    case Program::SiSimPartner: return "sisim_brenmor.exe";
    }
    return "";
}

bool isNoFile(const std::string& name) { return name.empty() || name == "NOT_EXISTING" || name == "nofile"; }

namespace {

// Whether the file system of `folder` compares names without regard to case: a folder of a case-folding ext4 or
// f2fs, or a FAT or exFAT volume.
bool ignoresCase(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    constexpr int kCaseFoldFlag = 0x40000000;  // FS_CASEFOLD_FL
    constexpr long kFatMagic = 0x4d44, kExFatMagic = 0x2011BAB0;
    int flags = 0;
    struct statfs volume = {};
    const bool folds =
        (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kCaseFoldFlag) != 0) ||
        (::fstatfs(fd, &volume) == 0 && (long(volume.f_type) == kFatMagic || long(volume.f_type) == kExFatMagic));
    ::close(fd);
    return folds;
}

// Where a named file lies, for telling two names of one file apart from two files. Only a regular file, or a name
// not made yet, can be written over and lose what it held, whatever name reaches it (/dev/stdout, /proc/self/fd/1
// and /dev/shm lead to regular files too): a device, FIFO or socket (two outputs to /dev/null, to one terminal or
// to one pipe) or a folder never clashes. What a name is, is found by following its links, never by its spelling.
struct FileIdentity {
    std::string normal;  // absolute and normal, links followed as far as the path exists (a final one even dangling)
    std::string name;    // its last name, in lower case where its folder ignores case
    bool exists = false, folderExists = false;
    bool canClash = true;
    struct stat file = {}, folder = {};

    explicit FileIdentity(const std::string& path) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path full = fs::absolute(path, ec);
        if (ec) full = path;
        // A final link is followed even when what it names is not there yet: writing through it makes that file.
        for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(full, ec)); ++hops) {
            const fs::path target = fs::read_symlink(full, ec);
            if (ec) break;
            full = target.is_absolute() ? target : full.parent_path() / target;
        }
        const fs::path resolved = fs::weakly_canonical(full, ec);
        const fs::path at = ec ? full.lexically_normal() : resolved;
        normal = at.string();
        name = at.filename().string();
        folderExists = ::stat(at.parent_path().c_str(), &folder) == 0;
        if (folderExists && ignoresCase(at.parent_path()))
            for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The name as given, through every link (a process's open file too): what the program would open.
        if (::stat(path.c_str(), &file) == 0) {
            exists = true;
            canClash = S_ISREG(file.st_mode);
        }
    }
    bool sameAs(const FileIdentity& other) const {
        if (!canClash || !other.canClash) return false;
        if (exists && other.exists) return file.st_dev == other.file.st_dev && file.st_ino == other.file.st_ino;
        if (normal == other.normal) return true;
        // One folder, however it is named, and names that this folder takes for one.
        return folderExists && other.folderExists && folder.st_dev == other.folder.st_dev &&
               folder.st_ino == other.folder.st_ino && !name.empty() && name == other.name;
    }
};

std::string describe(const NamedFile& f) {
    return f.line > 0 ? "parameter line " + std::to_string(f.line) + " (" + f.what + ")" : f.what;
}

}  // namespace

std::vector<FileClash> findFileClashes(const std::vector<NamedFile>& files) {
    std::vector<FileClash> clashes;
    std::vector<FileIdentity> where;
    where.reserve(files.size());
    for (const NamedFile& f : files) where.emplace_back(f.path);
    const auto counts = [&](size_t n) { return files[n].output || !isNoFile(files[n].path); };
    for (size_t b = 1; b < files.size(); ++b)
        for (size_t a = 0; a < b; ++a) {
            if (!files[a].output && !files[b].output) continue;
            if (!counts(a) || !counts(b) || !where[a].sameAs(where[b])) continue;
            // The output first, then what it would overwrite; two outputs in line order.
            const bool swap = !files[a].output;
            const NamedFile& first = swap ? files[b] : files[a];
            const NamedFile& second = swap ? files[a] : files[b];
            const std::string names = first.path == second.path ? first.path : first.path + " and " + second.path;
            clashes.push_back({a, b,
                               "ERROR: " + describe(first) + " and " + describe(second) + " name one file (" + names +
                                   "): " +
                                   (second.output ? "one output would overwrite the other"
                                                  : "the output would overwrite the input")});
        }
    return clashes;
}

bool parseParameterText(Program program, const std::string& text, ParsedParams& out, std::string& error) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    bool started = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!started) {
            if (line.rfind("STAR", 0) == 0) {
                // The title travels as a C string: a NUL would cut it and other control bytes garble it.
                for (const char c : line)
                    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) {
                        error = "ERROR: the parameter file's title line holds a control character";
                        return false;
                    }
                started = true;
                out.title = line;
            }
            continue;
        }
        lines.push_back(line);
    }
    if (!started) {
        error = "ERROR: the parameter file has no line starting \"STAR\"";
        return false;
    }
    out.params = GsLibParams();
    out.softFile.clear();
    out.softLine = 0;
    out.files.clear();
    LineReader reader(std::move(lines), out.files);
    switch (program) {
    case Program::Kt3d: return parseKt3d(reader, out, error);
    case Program::Ik3d: return parseIk3d(reader, out, error);
    case Program::SgSim: return parseSgSim(reader, out, false, error);
    case Program::SgSimPartner: return parseSgSim(reader, out, true, error);
    case Program::SiSim: return parseSiSim(reader, out, false, error);
    case Program::SiSimPartner: return parseSiSim(reader, out, true, error);
    }
    return false;
}

bool readParameterFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code ignored;
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path, ignored)) {
        error = "ERROR: can not open the parameter file " + path;
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();  // an empty file sets failbit here, which is no failure
    text = all.str();
    return true;
}

bool parseParameterFile(Program program, const std::string& path, ParsedParams& out, std::string& error) {
    std::string text;
    return readParameterFile(path, text, error) && parseParameterText(program, text, out, error);
}

bool readGeoEas(const std::string& path, GeoEasTable& table, std::string& error) {
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        std::error_code ignored;
        if (!in || std::filesystem::is_directory(path, ignored)) {
            error = "ERROR: can not open the file " + path;
            return false;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = std::move(all).str();
    }
    // Lines as std::getline gives them, less a trailing carriage return.
    const std::string_view all(text);
    size_t at = 0;
    auto getLine = [&](std::string_view& line) {
        if (at >= all.size()) return false;
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        line = all.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    };
    std::string_view line;
    if (!getLine(line)) {
        error = "ERROR: the file " + path + " is empty";
        return false;
    }
    table.title = std::string(line);
    double count = 0.0;
    std::string_view word;
    size_t from = 0;
    if (!getLine(line) || !nextWord(line, from, word) || !parseNumber(word, count) || count < 1 || count > 10000 ||
        count != std::floor(count)) {
        error = "ERROR: the file " + path + " has no readable variable count on line 2";
        return false;
    }
    const size_t nvar = size_t(count);
    for (size_t n = 0; n < nvar; ++n) {
        if (!getLine(line)) {
            error = "ERROR: the file " + path + " misses the name of variable " + std::to_string(n + 1);
            return false;
        }
        table.names.emplace_back(line);
    }
    size_t lineNo = 2 + nvar;
    while (getLine(line)) {
        ++lineNo;
        from = 0;
        if (!nextWord(line, from, word)) continue;
        for (size_t n = 0; n < nvar; ++n) {
            double v = 0.0;
            if ((n > 0 && !nextWord(line, from, word)) || !parseNumber(word, v)) {
                error = "ERROR: the file " + path + " has an unreadable record on line " + std::to_string(lineNo);
                return false;
            }
            table.values.push_back(v);
        }
    }
    return true;
}

}  // namespace gslib
