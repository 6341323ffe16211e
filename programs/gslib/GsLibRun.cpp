// The run of one program: hooks, parameter file, data, engine, result and debug files.
#include "host/geostat/GeostatCore.h"
#include "host/math/Undef.h"
#include "host/util/NumberText.h"
#include "programs/gslib/GsLibProgram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace gslib {

namespace core = Qmk::Geostat::core;
using Qmk::Geostat::GsLibParams;

namespace {

// Half the last decimal of a "%f" coordinate, with room: the rounding of the data files.
constexpr double NODE_SNAP_DISTANCE = 1e-6;

// Test hooks read from CELLORIA_STANDIN: "key=value" or "key" items separated by commas, semicolons or blanks.
struct Hooks {
    // Counts of test ERROR and WARNING lines that runProgram adds to the debug file after the run,
    // whether it succeeded or not.
    int errors = 0, warnings = 0;
    // noResult and crash both skip the result file; crash also aborts once the debug file is
    // written.
    bool btSpread = false, noResult = false, crash = false;
    // truncate caps the records written (-1 for all); badRecord is the 1-based record replaced by
    // "#bad#" (-1, or any value below 1, for none).
    long long truncate = -1, badRecord = -1;
    // Returned in place of 0 when at least 0 and the run succeeded; a failed run still returns 1.
    int exitStatus = -1;
    // Slept before anything else in runProgram, even before the argument check.
    double sleepSeconds = 0.0;
};

// Each item is split at a comma, semicolon, blank or tab; runs of separators give empty items,
// which are skipped. A key without "=" gets the number 0, so "truncate" alone writes no records,
// and unknown keys are ignored. For example "errors=2;crash" sets two test errors and the crash
// flag.
Hooks readHooks() {
    Hooks h;
    const char* env = std::getenv("CELLORIA_STANDIN");
    if (!env) return h;
    std::string all(env);
    size_t at = 0;
    // The loop sets `at` to one past each separator, so the last item (end == size) moves `at` to
    // size + 1 and ends the loop; "a,,b" gives "a", an empty item and "b".
    while (at <= all.size()) {
        size_t end = all.find_first_of(",; \t", at);
        if (end == std::string::npos) end = all.size();
        const std::string item = all.substr(at, end - at);
        at = end + 1;
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        // atof turns non-numeric text into 0, so "errors=x" adds no lines and "sleep=0.25" sleeps
        // a quarter second.
        const double number = value.empty() ? 0.0 : std::atof(value.c_str());
        if (key == "errors")
            h.errors = int(number);
        else if (key == "warnings")
            h.warnings = int(number);
        else if (key == "bt-spread")
            h.btSpread = true;
        else if (key == "no-result")
            h.noResult = true;
        else if (key == "truncate")
            h.truncate = (long long)number;
        else if (key == "bad-record")
            h.badRecord = (long long)number;
        else if (key == "exit")
            h.exitStatus = int(number);
        else if (key == "crash")
            h.crash = true;
        else if (key == "sleep")
            h.sleepSeconds = number;
    }
    return h;
}

// The shortest text of a double, used for the transform table and the class limits in the debug
// file.
std::string format(double value) {
    std::string text;
    str::appendShortest(text, value);
    return text;
}

// Lines gather in memory and reach the disk only through write at the end of runProgram, so a file
// clash can keep the debug file from being written at all; error also echoes the line to stderr.
class DebugFile {
public:
    void line(const std::string& text) { lines_.push_back(text); }
    void error(const std::string& text) {
        line(text);
        std::cerr << text << '\n';
    }
    // Truncates any earlier file of that name and writes each line with a bare '\n'.
    void write(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string& l : lines_) out << l << '\n';
    }

private:
    std::vector<std::string> lines_;
};

// A gridded column (1-based) of a GeoEAS file in node order.
bool readGridded(const std::string& path, int column, size_t count, std::vector<float>& values, std::string& error) {
    // Only the first `count` records are taken, one per node; a file with more records is
    // accepted, one with fewer is refused.
    GeoEasTable table;
    if (!readGeoEas(path, table, error)) return false;
    if (column < 1 || size_t(column) > table.names.size()) {
        error = "ERROR: the file " + path + " has no column " + std::to_string(column);
        return false;
    }
    if (table.recordCount() < count) {
        error = "ERROR: the file " + path + " has " + std::to_string(table.recordCount()) + " records, " +
                std::to_string(count) + " expected";
        return false;
    }
    values.resize(count);
    for (size_t n = 0; n < count; ++n) {
        const double v = table.at(n, size_t(column - 1));
        // Values of magnitude 1e30 or more become UNDEF_FLOAT: 1e31 and -1e31 are undefined, while
        // -999 stays a value.
        values[n] = std::fabs(v) >= 1e30 ? UNDEF_FLOAT : static_cast<float>(v);
    }
    return true;
}

// An optional gridded input: a "nofile" name leaves `values` empty.
bool readOptionalGridded(const std::string& path, int column, size_t count, std::vector<float>& values,
                         std::string& error) {
    // Cleared first, so that a no-file name short-circuits the read and leaves `values` empty.
    values.clear();
    return isNoFile(path) || readGridded(path, column, count, values, error);
}

bool checkGrid(const GsLibParams& p, std::string& error) {
    // The product is taken in double so that large counts cannot overflow int: 2000 x 1000 x 1001
    // = 2.002e9 exceeds the 2e9 limit and is refused.
    if (p.nx < 1 || p.ny < 1 || p.nz < 1 || double(p.nx) * p.ny * p.nz > 2e9) {
        error = "ERROR: the grid size " + std::to_string(p.nx) + " x " + std::to_string(p.ny) + " x " +
                std::to_string(p.nz) + " is not usable";
        return false;
    }
    // Written as negated comparisons so that a NaN increment fails the check as well.
    if (!(p.xinc > 0) || !(p.yinc > 0) || !(p.zinc > 0)) {
        error = "ERROR: the cell increments must be positive";
        return false;
    }
    return true;
}

// The data files carry six decimals ("%f"): a datum that close to a node (or within a millionth of a cell) lies
// on it, and takes the node's own position, so that the search and the kriging see it where the in-process
// engines, which are given the node itself, see it. Distances from nodes then do not depend on the files'
// rounding: a datum on the search radius, data tied at the ndmax cut and a flat search (a vertical radius of 0)
// give the same data on both routes.
void snapToNode(const core::GridDef& grid, core::Datum& d) {
    // Worked example: xmin 0.5, xinc 1, x 3.5000004 gives r = 3, node 3.5 and a distance of 4e-7,
    // within max(1e-6 * 1, 1e-6), so it snaps; with xinc 10 the tolerance grows to 1e-5.
    const double at[3] = {d.x, d.y, d.z};
    const double origin[3] = {grid.xmin, grid.ymin, grid.zmin};
    const double inc[3] = {grid.xinc, grid.yinc, grid.zinc};
    const int count[3] = {grid.nx, grid.ny, grid.nz};
    int index[3] = {};
    for (int a = 0; a < 3; ++a) {
        const double r = std::round((at[a] - origin[a]) / inc[a]);
        // A datum outside the grid on any axis (or a NaN coordinate) is left as it is, with node
        // and layer untouched.
        if (!(r >= 0 && r < count[a])) return;
        index[a] = int(r);
        if (!(std::fabs(at[a] - (origin[a] + index[a] * inc[a])) <= std::max(1e-6 * inc[a], NODE_SNAP_DISTANCE)))
            return;
    }
    // Reached only when all three axes passed; the node's position then replaces all three
    // coordinates.
    d.node = static_cast<long long>(grid.index(index[0], index[1], index[2]));
    d.layer = index[2];
    double node[3];
    grid.position(size_t(d.node), node);
    d.x = node[0], d.y = node[1], d.z = node[2];
}

// The conditioning data: positions in the grid frame, trimmed by tmin/tmax; a datum on a node lies at it (snapToNode).
bool readData(const ParsedParams& pp, const core::GridDef& grid, std::vector<core::Datum>& data, std::string& error) {
    const GsLibParams& p = pp.params;
    GeoEasTable table;
    if (!readGeoEas(p.datafl, table, error)) return false;
    const size_t nvar = table.names.size();
    // Column numbers may be 0 (none) but not negative or past the last variable; the value column
    // alone must be given.
    for (int c : {pp.colX, pp.colY, pp.colZ, pp.colValue, pp.colSecondary})
        if (c < 0 || size_t(c) > nvar) {
            error = "ERROR: the data file " + p.datafl + " has no column " + std::to_string(c);
            return false;
        }
    if (pp.colValue < 1) {
        error = "ERROR: no value column given for the data file " + p.datafl;
        return false;
    }
    // Column 0 reads as 0.0, so with no Z column every datum lies at z = 0.
    auto column = [](const double* record, int c) { return c > 0 ? record[size_t(c - 1)] : 0.0; };
    data.reserve(table.recordCount());
    for (size_t r = 0; r < table.recordCount(); ++r) {
        const double* record = &table.values[r * nvar];
        core::Datum d;
        d.value = column(record, pp.colValue);
        // A datum is kept when tmin <= value < tmax and |value| < 1e30; a value equal to tmax is
        // dropped.
        if (d.value < p.tmin || d.value >= p.tmax || std::fabs(d.value) >= 1e30) continue;
        d.x = column(record, pp.colX);
        d.y = column(record, pp.colY);
        d.z = column(record, pp.colZ);
        // Without a secondary column the datum's secondary is UNDEF_DOUBLE.
        d.secondary = pp.colSecondary > 0 ? column(record, pp.colSecondary) : UNDEF_DOUBLE;
        snapToNode(grid, d);
        data.push_back(d);
    }
    return true;
}

// What a run leaves for the output file: the variable names and the engine's arrays, written straight from them.
struct Result {
    // The kind picks the record format in appendRecord and which one of the three engine outputs
    // below it reads.
    enum class Kind { Kriging, Probabilities, Values, Codes };
    Kind kind = Kind::Kriging;
    std::vector<std::string> names;
    // Equal to the grid's node count for every program; the writer may stop earlier under the
    // truncate hook.
    size_t count = 0;  // records: one per node
    size_t ncat = 0;   // probabilities per record
    core::KrigingOutput kriging;
    core::SimulationOutput simulation;
    core::IndicatorOutput indicators;
};

// Record `n` without its line end: each value the shortest text of its float, the programs' markers where a
// node has none.
void appendRecord(const Result& r, size_t n, std::string& line) {
    // Each kind has its own marker for a node without a value: "-999 -999" for kriging (state
    // other than 1), "-9.9999" for each probability when the state is not 1, "-99" for a simulated
    // value whose state is 0 or whose value is undefined, and "-99" for a code whose state is 0.
    switch (r.kind) {
    case Result::Kind::Kriging:
        if (r.kriging.state[n] != 1) {
            line += "-999 -999";
            return;
        }
        str::appendShortest(line, r.kriging.estimate[n]);
        line += ' ';
        str::appendShortest(line, r.kriging.variance[n]);
        return;
    case Result::Kind::Probabilities:
        for (size_t c = 0; c < r.ncat; ++c) {
            if (c) line += ' ';
            if (r.indicators.state[n] == 1)
                str::appendShortest(line, r.indicators.probabilities[n * r.ncat + c]);
            else
                line += "-9.9999";
        }
        return;
    case Result::Kind::Values:
        if (r.simulation.state[n] != 0 && isDef(r.simulation.value[n]))
            str::appendShortest(line, r.simulation.value[n]);
        else
            line += "-99";
        return;
    case Result::Kind::Codes:
        if (r.indicators.state[n] != 0)
            str::appendInt(line, r.indicators.codes[n]);
        else
            line += "-99";
        return;
    }
}

// Header first: the program name and " result", then the number of variables with nx, ny and nz,
// then one name per line, then one record per node.
bool writeResult(const std::string& path, const char* program, const GsLibParams& p, const Result& result,
                 const Hooks& hooks, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "ERROR: can not open the output file " + path;
        return false;
    }
    out << program << " result\n" << result.names.size() << ' ' << p.nx << ' ' << p.ny << ' ' << p.nz << '\n';
    for (const std::string& name : result.names) out << name << '\n';
    // The truncate hook can shorten the record count; a count above result.count changes nothing.
    const size_t count = hooks.truncate >= 0 ? std::min(result.count, size_t(hooks.truncate)) : result.count;
    // The records go out in blocks of about WRITE_BLOCK bytes.
    constexpr size_t WRITE_BLOCK = size_t(1) << 20;
    std::string block;
    block.reserve(WRITE_BLOCK + 4096);
    // The `out` test stops the loop after a failed block write.
    for (size_t n = 0; n < count && out; ++n) {
        // badRecord is 1-based: badRecord = 1 replaces record 0.
        if (hooks.badRecord >= 1 && size_t(hooks.badRecord) == n + 1)
            block += "#bad#";
        else
            appendRecord(result, n, block);
        block += '\n';
        // A block is written once it reaches 1 MiB; the extra 4096 bytes reserved give room for
        // the record that crosses the threshold.
        if (block.size() >= WRITE_BLOCK) {
            out.write(block.data(), std::streamsize(block.size()));
            block.clear();
        }
    }
    // The remainder and the flush come before the single stream check, which catches a failure in
    // any earlier block as well.
    out.write(block.data(), std::streamsize(block.size()));
    out.flush();
    if (!out) {
        error = "ERROR: writing the output file " + path + " failed";
        return false;
    }
    return true;
}

// Value and normal score, one pair per line, from the reference distribution with its weights when
// it was read, else from the kept data with weight 1; when the table can not be built, no file is
// written.
void writeTransformTable(const std::string& path, const ParsedParams& pp, const std::vector<core::Datum>& data,
                         const std::vector<double>& refValues, const std::vector<double>& refWeights) {
    core::ScoreTable table;
    std::vector<double> values, weights;
    if (!refValues.empty())
        values = refValues, weights = refWeights;
    else
        for (const core::Datum& d : data) values.push_back(d.value), weights.push_back(1.0);
    (void)pp;
    if (!table.build(values, weights)) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (size_t n = 0; n < table.values().size(); ++n)
        out << format(table.values()[n]) << ' ' << format(table.scores()[n]) << '\n';
}

// The classes of the bivariate transform, listed in the debug file: the count of pairs and the limits of
// each secondary class; an empty class shows as "0 ********************" (too little spread in the secondary).
void listSecondaryClasses(const GsLibParams& p, const core::RunInput& in, DebugFile& dbg) {
    // With smoothing on and a reference read, the classes come from its secondary column;
    // otherwise from the gridded secondary at the node of each datum that snapped to one and has a
    // defined secondary there.
    std::vector<double> secondaries;
    if (p.ismooth == 1 && !in.refValues.empty()) {
        secondaries = in.refSecondary;
    } else {
        for (const core::Datum& d : in.data)
            if (d.node >= 0 && size_t(d.node) < in.btSecondary.size() && isDef(in.btSecondary[size_t(d.node)]))
                secondaries.push_back(in.btSecondary[size_t(d.node)]);
    }
    std::vector<double> limits;
    // Limits come from the cut file, sorted, or else from quantiles: 10 sorted values and ncuts 4
    // give the limits sorted[2], sorted[5] and sorted[7] (10 * c / 4 for c = 1, 2, 3).
    if (p.cutsFromFile == 1 && !in.cuts.empty()) {
        limits = in.cuts;
        std::sort(limits.begin(), limits.end());
    } else {
        std::vector<double> sorted;
        for (double v : secondaries)
            if (isDef(v)) sorted.push_back(v);
        std::sort(sorted.begin(), sorted.end());
        const int classes = std::max(p.ncuts, 1);
        for (int c = 1; c < classes && !sorted.empty(); ++c)
            limits.push_back(sorted[std::min(sorted.size() - 1, sorted.size() * size_t(c) / size_t(classes))]);
    }
    std::vector<size_t> counts(limits.size() + 1, 0);
    for (double v : secondaries)
        if (isDef(v)) ++counts[size_t(std::upper_bound(limits.begin(), limits.end(), v) - limits.begin())];
    dbg.line("Secondary class definitions");
    for (size_t c = 0; c < counts.size(); ++c) {
        // An empty class prints no limits; repeated quantile limits produce such empty classes.
        if (counts[c] == 0) {
            dbg.line("0 ********************");
            continue;
        }
        const std::string lower = c == 0 ? std::string("-inf") : format(limits[c - 1]);
        const std::string upper = c == limits.size() ? std::string("inf") : format(limits[c]);
        dbg.line(std::to_string(counts[c]) + " " + lower + " " + upper);
    }
}

// With the normal-score transform on, its table is built from the reference distribution when one is used,
// else from the data: without a value to build it from, the run would write normal scores as if they were values.
bool checkTransformSource(const GsLibParams& p, const core::RunInput& in, std::string& error) {
    // Only itrans 1 and 2 use a transform table; every other value passes.
    if (p.itrans != 1 && p.itrans != 2) return true;
    std::vector<double> values, weights;
    if (p.ismooth == 1 && !in.refValues.empty()) {
        values = in.refValues;
        // Under itrans 2 the weight column holds the secondary instead (see the reading of the
        // reference file in run), so the weights are all 1.
        weights = p.itrans == 2 ? std::vector<double>(values.size(), 1.0) : in.refWeights;
    } else {
        for (const core::Datum& d : in.data) values.push_back(d.value);
        weights.assign(values.size(), 1.0);
    }
    core::ScoreTable table;
    if (table.build(values, weights)) return true;
    error = "ERROR: too few data for the transformation: ";
    // The message names the source that fell short: the reference file, the absent data file, or a
    // data file whose records were all trimmed.
    error += p.ismooth == 1 && !in.refValues.empty() ? "the reference distribution " + p.smthfl + " has no usable value"
             : isNoFile(p.datafl)                    ? std::string("no data file is given")
                                                     : "the data file " + p.datafl + " holds no usable data";
    return false;
}

void warnUnconditional(const GsLibParams& p, DebugFile& dbg) {
    dbg.line("WARNING: the data file " + p.datafl + " holds no usable data: the simulation is unconditional");
}

// Checks run before any reading: grid, soft file, ktype; then the data, the keyout grid and the
// inputs of each program. Every failure leaves one ERROR text in `error` and returns false before
// the engine is called.
bool run(Program program, ParsedParams& pp, DebugFile& dbg, Result& result, std::string& error) {
    GsLibParams& p = pp.params;
    if (!checkGrid(p, error)) return false;
    // A soft indicator file is input where it exists; the programs take hard data only.
    std::error_code ignored;
    // exists with an error_code does not throw: a path that can not be examined counts as absent.
    if (pp.softLine > 0 && !isNoFile(pp.softFile) && std::filesystem::exists(pp.softFile, ignored)) {
        error = "ERROR: parameter line " + std::to_string(pp.softLine) +
                " (file with soft indicator input) asks for soft indicators (" + pp.softFile +
                " exists), which the program does not do";
        return false;
    }
    // Indicator kriging knows simple (0) and ordinary (1) kriging only.
    if (pp.ktypeLine > 0 && p.ktype != 0 && p.ktype != 1) {
        error = "ERROR: parameter line " + std::to_string(pp.ktypeLine) +
                " (ktype) is out of range: 0 (simple) or 1 (ordinary) expected";
        return false;
    }
    core::RunInput input;
    core::GridDef& grid = input.grid;
    grid.nx = p.nx, grid.ny = p.ny, grid.nz = p.nz;
    grid.xinc = p.xinc, grid.yinc = p.yinc, grid.zinc = p.zinc;
    grid.xmin = p.xmin, grid.ymin = p.ymin, grid.zmin = p.zmin;
    // The node count that every gridded input must cover and every result record follows.
    const size_t count = grid.size();

    // Kriging needs conditioning data; a simulation without a data file runs unconditionally.
    const bool kriging = program == Program::Kt3d || program == Program::Ik3d;
    if (isNoFile(p.datafl)) {
        if (kriging) {
            error = "ERROR: no data file (" + (p.datafl.empty() ? std::string("none") : p.datafl) + ")";
            return false;
        }
    } else if (!readData(pp, grid, input.data, error)) {
        return false;
    }
    // A data file that exists but whose records were all trimmed or dropped also stops kriging.
    if (kriging && input.data.empty()) {
        error = "ERROR: the data file " + p.datafl + " holds no usable data";
        return false;
    }
    // A simulation without data is unconditional; a data file that gave none is worth a word, since the run
    // honours nothing the user gave.
    const bool noUsableData = !kriging && !isNoFile(p.datafl) && input.data.empty();
    // The keyout grid is read from column 1 for every program but ik3d.
    if (program != Program::Ik3d && !isNoFile(p.keyoutfl)) {
        std::vector<float> keyout;
        if (!readGridded(p.keyoutfl, 1, count, keyout, error)) return false;
        input.keyout.resize(count);
        // A defined, non-zero value marks the node 1: 0, 2.5 and -1e31 give 0, 1 and 0.
        for (size_t n = 0; n < count; ++n) input.keyout[n] = isDef(keyout[n]) && keyout[n] != 0.0f ? 1 : 0;
    }

    switch (program) {
    case Program::Kt3d: {
        // The secondary grid is read only for ktype 2 or 4; otherwise input.secondary stays empty.
        if (p.ktype == 2 || p.ktype == 4)
            if (!readOptionalGridded(p.secfl, pp.secondaryColumn, count, input.secondary, error)) return false;
        core::KrigingOutput& out = result.kriging;
        // The comma expression prefixes the engine's message with "ERROR: " and returns false.
        if (!core::krigeGrid(p, input, false, out, error)) return (error = "ERROR: " + error), false;
        if (out.singular > 0)
            dbg.line("WARNING: " + std::to_string(out.singular) + " nodes left unestimated by a singular system");
        result.names = {"Estimate", "EstimationVariance"};
        result.kind = Result::Kind::Kriging;
        result.count = count;
        return true;
    }
    case Program::Ik3d: {
        if (!core::indicatorKrige(p, input, result.indicators, error)) return (error = "ERROR: " + error), false;
        // One output column per category, named from its code.
        for (int c : p.categories) result.names.push_back("Category " + std::to_string(c));
        result.kind = Result::Kind::Probabilities;
        result.ncat = size_t(p.ncat);
        result.count = count;
        return true;
    }
    case Program::SgSim:
    case Program::SgSimPartner: {
        if (p.ktype == 2 || p.ktype == 4)
            if (!readOptionalGridded(p.secfl, pp.secondaryColumn, count, input.secondary, error)) return false;
        if (program == Program::SgSimPartner) {
            // The bivariate-transform secondary grid is read only under itrans 2.
            if (p.itrans == 2 && !readOptionalGridded(p.btfl, 1, count, input.btSecondary, error)) return false;
            if (!readOptionalGridded(p.lvafl, 1, count, input.azimuth, error) ||
                !readOptionalGridded(p.lvccfl, 1, count, input.correlation, error) ||
                !readOptionalGridded(p.bcvfl, 1, count, input.visitOrder, error))
                return false;
            // Only the first column of the cut file is used, one cut per record.
            if (p.cutsFromFile == 1 && !isNoFile(p.cutfl)) {
                GeoEasTable cuts;
                if (!readGeoEas(p.cutfl, cuts, error)) return false;
                for (size_t r = 0; r < cuts.recordCount(); ++r) input.cuts.push_back(cuts.at(r, 0));
            }
        }
        if (p.ismooth == 1 && !isNoFile(p.smthfl)) {
            GeoEasTable ref;
            if (!readGeoEas(p.smthfl, ref, error)) return false;
            // icolwt 0 means no weight column: weights of 1, or secondaries of 0 under itrans 2.
            const int vr = p.icolvr, wt = p.icolwt;
            if (vr < 1 || size_t(vr) > ref.names.size() || wt < 0 || size_t(wt) > ref.names.size()) {
                error = "ERROR: the reference distribution " + p.smthfl + " lacks the columns given";
                return false;
            }
            for (size_t r = 0; r < ref.recordCount(); ++r) {
                input.refValues.push_back(ref.at(r, size_t(vr - 1)));
                if (p.itrans == 2) {
                    input.refSecondary.push_back(wt > 0 ? ref.at(r, size_t(wt - 1)) : 0.0);
                    input.refWeights.push_back(1.0);
                } else {
                    input.refWeights.push_back(wt > 0 ? ref.at(r, size_t(wt - 1)) : 1.0);
                }
            }
        }
        // Checked before the simulation, so that a transform without any values fails with a
        // message instead of writing normal scores as values.
        if (!checkTransformSource(p, input, error)) return false;
        if (noUsableData) warnUnconditional(p, dbg);
        if (program == Program::SgSimPartner && p.itrans == 2) listSecondaryClasses(p, input, dbg);
        if (!core::simulateGaussian(p, input, false, result.simulation, error))
            return (error = "ERROR: " + error), false;
        // An empty text means every node had a mean; otherwise it becomes one WARNING line naming
        // the secondary file.
        if (const std::string holes = core::withoutMeanWarning(result.simulation, p.skmean, " (" + p.secfl + ")");
            !holes.empty())
            dbg.line("WARNING: " + holes);
        // The table is written only after a successful simulation and only under itrans 1.
        if (p.itrans == 1 && !isNoFile(p.transfl))
            writeTransformTable(p.transfl, pp, input.data, input.refValues, input.refWeights);
        result.names = {"value"};
        result.kind = Result::Kind::Values;
        result.count = count;
        return true;
    }
    case Program::SiSim:
    case Program::SiSimPartner: {
        const size_t ncat = size_t(p.ncat);
        if (program == Program::SiSimPartner) {
            if (!isNoFile(p.secfl)) {
                // One prior grid per category, category c taken from column c + 1 of the same
                // secondary file, so the file is read once per category.
                input.prior.assign(ncat, {});
                for (size_t c = 0; c < ncat; ++c)
                    if (!readGridded(p.secfl, int(c) + 1, count, input.prior[c], error)) return false;
            }
            if (!readOptionalGridded(p.bcvfl, 1, count, input.visitOrder, error)) return false;
            input.categoryAzimuth.resize(ncat);
            input.categoryCorrelation.resize(ncat);
            // Per-category azimuth and correlation grids; a no-file name leaves that category's
            // grids empty.
            for (size_t c = 0; c < ncat; ++c)
                if (!readOptionalGridded(p.lvaFiles[c], 1, count, input.categoryAzimuth[c], error) ||
                    !readOptionalGridded(p.lvccFiles[c], 1, count, input.categoryCorrelation[c], error))
                    return false;
        }
        if (noUsableData) warnUnconditional(p, dbg);
        if (!core::simulateIndicators(p, input, result.indicators, error)) return (error = "ERROR: " + error), false;
        for (const std::string& bounded : result.indicators.warnings) dbg.line("WARNING: " + bounded);
        result.names = {"value"};
        result.kind = Result::Kind::Codes;
        result.count = count;
        return true;
    }
    }
    // Reached only for a value outside the listed programs.
    return false;
}

// "runs/kt.par" gives "runs/kt.dbg"; "dir.v2/params" gives "dir.v2/params.dbg", since a dot before
// the last '/' is not an extension.
std::string defaultDebugName(const std::string& parameterFile) {
    const size_t dot = parameterFile.find_last_of('.');
    const size_t slash = parameterFile.find_last_of('/');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? parameterFile.substr(0, dot)
                                 : parameterFile;
    return stem + ".dbg";
}

}  // namespace

// Order: hooks, argument check, parameter text, parse, file clash check, run, test lines, result
// file, debug file, exit status.
int runProgram(Program program, int argc, char** argv) {
    const Hooks hooks = readHooks();
    if (hooks.sleepSeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(hooks.sleepSeconds));
    const char* name = programName(program);
    // With no argument nothing is written; the message goes to stderr only.
    if (argc < 2) {
        std::cerr << "ERROR: " << name << ": no parameter file given\n";
        return 1;
    }
    const std::string parameterFile = argv[1];
    ParsedParams pp;
    std::string error;
    std::string parameterText;
    // Without a parameter file ("--help", a wrong name) there is no run to report on: no debug file is left.
    if (!readParameterFile(parameterFile, parameterText, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    DebugFile dbg;
    dbg.line(std::string(name) + " debug output for " + parameterFile);
    Result result;
    // A failed parse keeps going so that the clash check and the debug file still cover the lines
    // read so far.
    bool ok = parseParameterText(program, parameterText, pp, error);
    // A dbgfl read before a parse failure is used; else the debug file is named from the parameter
    // file.
    std::string dbgPath = pp.params.dbgfl.empty() ? defaultDebugName(parameterFile) : pp.params.dbgfl;
    // No output may overwrite an input or another output, the debug file included: checked over the lines read
    // (all of them, or those before a parse failure) before anything is written. A debug file in the clash is
    // not written at all.
    bool writeDebug = true;
    {
        // The parameter file counts as an input; the default debug name is added as an output only
        // when no dbgfl was parsed.
        std::vector<NamedFile> files = {{0, "the parameter file", parameterFile, false}};
        if (pp.params.dbgfl.empty()) files.push_back({0, "the debug file", dbgPath, true});
        files.insert(files.end(), pp.files.begin(), pp.files.end());
        for (const FileClash& clash : findFileClashes(files)) {
            // An output of the debug file's very name is the debug file, or clashes with it.
            for (const size_t n : {clash.first, clash.second})
                if (files[n].output && files[n].path == dbgPath) writeDebug = false;
            // Every clash is reported: the first replaces the error of a good parse, and later
            // ones are appended after a newline.
            error = ok ? clash.message : error + '\n' + clash.message;
            ok = false;
        }
    }
    if (ok) {
        // An exception from the engine becomes an ERROR line, so the debug file is still written.
        try {
            ok = run(program, pp, dbg, result, error);
        } catch (const std::exception& e) {
            ok = false;
            error = std::string("ERROR: the run failed: ") + e.what();
        }
    }
    // The test lines follow the run's own lines, whatever the outcome.
    for (int n = 0; n < hooks.errors; ++n) dbg.line("ERROR: test error " + std::to_string(n + 1));
    for (int n = 0; n < hooks.warnings; ++n) dbg.line("WARNING: test warning " + std::to_string(n + 1));
    if (hooks.btSpread) {
        dbg.line("Secondary class definitions");
        dbg.line("0 ********************");
    }
    // The result file is written only after a successful run, and not under the no-result or crash
    // hooks.
    if (ok && !hooks.noResult && !hooks.crash) ok = writeResult(pp.params.outfl, name, pp.params, result, hooks, error);
    // The error reaches both the debug file and stderr.
    if (!ok) dbg.error(error);
    // The debug file is written after a failure too, unless it was part of a clash.
    if (writeDebug) dbg.write(dbgPath);
    // The abort comes after the debug file is written, so the exit status below is never returned.
    if (hooks.crash) std::abort();
    if (!ok) return 1;
    // A successful run exits 0 unless the exit hook names another status.
    return hooks.exitStatus >= 0 ? hooks.exitStatus : 0;
}

}  // namespace gslib
