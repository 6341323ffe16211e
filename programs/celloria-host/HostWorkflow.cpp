#include "programs/celloria-host/HostWorkflow.h"

#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/dataanalysis/DataAnalysisStyle.h"
#include "celloria/dataanalysis/DanFaciesProportion.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/welldata/LogInCells.h"
#include "celloria/welldata/LogsInCells.h"
#include "celloria/welldata/WellInCells.h"
#include "celloria/welldata/ScaleUpLogAlg.h"
#include "celloria/welldata/ScaleUpLogStyle.h"
#include "host/grid3d/DefGrid3.h"
#include "host/util/BatchedProgress.h"
#include "host/util/Bools.h"
#include "host/math/Undef.h"
#include "host/pillargrid/CornerPointFile.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Distribution2.h"
#include "host/simgrid/ISimDomain.h"
#include "host/util/MessageText.h"
#include "host/util/NumberText.h"
#include "host/util/Messages.h"
#include "host/wells/WellLog.h"
#include "host/wells/WellTrace3.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "programs/celloria-host/HostInput.h"
#include "programs/celloria-host/OutputFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <sstream>
#include <set>
#include <tuple>

namespace hostrun {

namespace {

using namespace hostinput;
namespace fs = std::filesystem;

constexpr int32_t kArchiveVersion = 1;
const char* const kArchiveMagic = "celloria-host project";
// Input files larger than this are refused before they are read (the demo's are a few hundred kB).
constexpr std::uintmax_t kMaxInputBytes = 256u << 20;

// Collects the step times of a run; a no-op without a list.
class StepClock {
public:
    explicit StepClock(std::vector<StepTime>* times) : times_(times) {}
    void lap(const std::string& step) {
        const auto now = std::chrono::steady_clock::now();
        if (times_) times_->push_back({step, std::chrono::duration<double>(now - start_).count()});
        start_ = now;
    }

private:
    std::vector<StepTime>* times_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The run's messages quote names and paths from the user: whatever a terminal would act on is made visible.
bool fail(const std::string& message) { return ms::error(CString(str::visibleText(message).c_str())); }

// The cancel poll of the write step's own loops (the archive's bytes, the report's cells): a progress call every
// 65,536 values, as the grid files make them; a cancel throws the step's failure.
class WritePoll {
public:
    void operator()(size_t values = 1) {
        if (!progress_.step(values)) throw StepFailure{"writing the results: cancelled"};
    }

private:
    ms::BatchedProgress progress_;
};

std::string readText(const fs::path& file) {
    if (!fs::is_regular_file(pathStatus(file))) throw StepFailure{file.string() + ": cannot be read (no such file)"};
    const std::uintmax_t size = fs::file_size(file);
    if (size > kMaxInputBytes) throw StepFailure{file.string() + ": larger than 256 MB"};
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) throw StepFailure{file.string() + ": cannot be read (" + std::strerror(errno) + ")"};
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) throw StepFailure{file.string() + ": cannot be read"};
    return text.str();
}

// Every cell that the grid marks active takes part in the upscaling.
class GridDomain : public Qmk::Trov::SimGrid::ISimDomain {
public:
    explicit GridDomain(const PillarGrid2& grid) : grid_(grid), n_(grid.getCell3Size()) {}
    Index3 getCellCounts() const override { return n_; }
    bool isCellActive(int cellIndex) const override {
        if (cellIndex < 0 || cellIndex >= n_.i * n_.j * n_.k) return false;
        const int i = cellIndex % n_.i, j = (cellIndex / n_.i) % n_.j, k = cellIndex / (n_.i * n_.j);
        return grid_.isCellActive(Index3(i, j, k));
    }

private:
    const PillarGrid2& grid_;
    Index3 n_;
};

struct WellInput {
    WellSpec spec;
    shared::Ptr<WellTrace3> trace;
    LasData las;
    int sameFilesAs = -1;  // an earlier well whose survey and logs are the same files (-1: none)
};

// One upscaled log: its settings, the well data and the property of the upscaled cells.
struct UpscaledData {
    UpscaleSpec spec;
    shared::Ptr<ScaleUpLogStyle> style;
    shared::Ptr<LogsInCells> wellData;
    shared::Ptr<Property> property;
};

struct ModelResult {
    ModelSpec spec;
    shared::Ptr<Property> property;
    shared::Ptr<DataAnalysisStyle> dataAnalysis;
    std::vector<std::pair<std::string, shared::Ptr<Interpolate3Style>>> settings;  // by zone
    std::vector<std::pair<std::string, std::string>> warnings;  // the run's warnings of the model, by zone; reported
};

shared::Ptr<Property> newProperty(bool integer, const Index3& n) {
    shared::Ptr<Property> property;
    if (integer)
        property = IntProperty::createByCellSize(n);
    else
        property = FloatProperty::createByCellSize(n);
    if (!property) throw StepFailure{"out of memory for a property of the grid"};
    for (int c = 0; c < property->getSize(); ++c) property->setVirtualAt(c, UNDEF_FLOAT);
    return property;
}

bool isIntegerProperty(const Property* property) { return IntProperty::narrow(property) != nullptr; }

// The correlation coefficient of paired values; NaN with fewer than three pairs or without spread.
double pearsonOf(const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = x.size();
    if (n < 3 || y.size() != n) return std::nan("");
    double mx = 0, my = 0;
    for (size_t m = 0; m < n; ++m) {
        mx += x[m];
        my += y[m];
    }
    mx /= double(n);
    my /= double(n);
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t m = 0; m < n; ++m) {
        sxy += (x[m] - mx) * (y[m] - my);
        sxx += (x[m] - mx) * (x[m] - mx);
        syy += (y[m] - my) * (y[m] - my);
    }
    if (!(sxx > 0) || !(syy > 0)) return std::nan("");
    return sxy / std::sqrt(sxx * syy);
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

shared::Ptr<WellTrace3> traceOf(const std::vector<SurveyStation>& stations, const std::string& source) {
    shared::Ptr<WellTrace3> trace = WellTrace3::create();
    for (const SurveyStation& s : stations)
        if (!trace->addStation(Vertex3(s.x, s.y, -s.tvd), s.md))
            throw StepFailure{source + ": station at MD " + std::to_string(s.md) + " is not usable"};
    return trace;
}

std::vector<WellInput> readWells(const ProjectSpec& project, const fs::path& folder) {
    std::vector<WellInput> wells;
    for (const WellSpec& spec : project.wells) {
        WellInput well;
        well.spec = spec;
        std::string error;
        std::vector<SurveyStation> stations;
        const fs::path survey = folder / spec.survey;
        if (!parseSurvey(readText(survey), survey.string(), stations, error)) throw StepFailure{error};
        well.trace = traceOf(stations, survey.string());
        const fs::path logs = folder / spec.logs;
        if (!parseLas(readText(logs), logs.string(), well.las, error)) throw StepFailure{error};
        // A well given again under another name: both its files are those of an earlier well.
        const auto same = [](const fs::path& a, const fs::path& b) {
            std::error_code ec;
            return fs::equivalent(a, b, ec) && !ec;
        };
        for (size_t w = 0; w < wells.size() && well.sameFilesAs < 0; ++w)
            if (same(survey, folder / wells[w].spec.survey) && same(logs, folder / wells[w].spec.logs))
                well.sameFilesAs = int(w);
        wells.push_back(std::move(well));
    }
    return wells;
}

// A curve as a well log, its values in the unit the run models in (logValueFactor).
shared::Ptr<WellLog> logOf(const LasData& las, const LasCurve& curve, bool discrete) {
    shared::Ptr<WellLog> log = WellLog::create();
    const double factor = logValueFactor(curve, discrete);
    for (size_t s = 0; s < las.depths.size(); ++s) {
        const float value = curve.values[s];
        log->addSample(las.depths[s], factor == 1.0 || !isDef(value) ? value : float(value * factor));
    }
    return log;
}

KidTagVector zoneTagsByLayer(const ProjectSpec& project, int layers) {
    KidTagVector tags;
    for (int k = 0; k < layers; ++k) {
        KidTag tag = KidTag::undef();
        for (size_t z = 0; z < project.zones.size(); ++z)
            if (k >= project.zones[z].firstLayer && k <= project.zones[z].lastLayer) tag = KidTag(int32_t(z));
        tags.push_back(tag);
    }
    return tags;
}

UpscaledData upscale(const UpscaleSpec& spec, const ProjectSpec& project, const PillarGrid2& grid,
                     const std::vector<WellInput>& wells, const std::vector<UpscaledData>& earlier, int index) {
    UpscaledData out;
    out.spec = spec;
    out.style = ScaleUpLogStyle::create();
    ScaleUpLogStyle& style = *out.style;
    style.setAverageMethod(mathEnums::AverageMethod(spec.average));
    style.setScaleUpMethod(ScaleUpLogStyle::ScaleUpMethod(spec.scaleUp));
    style.setTreatLogAs(spec.discrete ? ScaleUpLogStyle::TREAT_AS_DISCRETE : ScaleUpLogStyle::TREAT_AS_CONTINUOUS);
    if (!spec.faciesWeights.empty()) {
        if (!ScaleUpLogStyle::canUseFaciesWeights(mathEnums::AverageMethod(spec.average)))
            throw StepFailure{"upscaling of " + spec.log + ": facies weights need the \"most_of\" averaging"};
        style.useFaciesWeights(true);
        style.isEqualZones(false);
        for (size_t z = 0; z < project.zones.size(); ++z)
            for (const auto& [code, weight] : spec.faciesWeights) style.setWeightAt(KidTag(int32_t(z)), code, weight);
    }

    // Biased to facies: the facies property's code in a cell picks the samples of the same code in the
    // facies log.
    const UpscaledData* bias = nullptr;
    for (const UpscaledData& d : earlier)
        if (!spec.biasTo.empty() && d.spec.property == spec.biasTo) bias = &d;
    const IntProperty* biasProperty = bias ? IntProperty::narrow(bias->property.get()) : nullptr;
    if (!spec.biasTo.empty() && !biasProperty)
        throw StepFailure{"upscaling of " + spec.log + ": " + spec.biasTo + " is not an upscaled facies property"};

    const GridDomain domain(grid);
    ScaleUpLogAlg alg(&grid, domain, &style, zoneTagsByLayer(project, grid.getCell3Size().k));
    alg.setBiasProperty(biasProperty);
    std::vector<shared::Ptr<WellLog>> logs;
    for (size_t w = 0; w < wells.size(); ++w) {
        const WellInput& well = wells[w];
        const LasCurve* curve = well.las.find(spec.log);
        if (!curve) throw StepFailure{well.spec.logs + ": no curve " + spec.log + " (upscaling of " + spec.log + ")"};
        std::string error;
        if (!checkLogValues(well.las, *curve, spec.discrete, well.spec.logs, error)) throw StepFailure{error};
        shared::Ptr<WellLog> log = logOf(well.las, *curve, spec.discrete);
        logs.push_back(log);
        WellLog* biasLog = nullptr;
        if (bias) {
            const LasCurve* codes = well.las.find(bias->spec.log);
            if (!codes)
                throw StepFailure{well.spec.logs + ": no curve " + bias->spec.log + " (bias of " + spec.log + ")"};
            logs.push_back(logOf(well.las, *codes, true));
            biasLog = logs.back().get();
        }
        if (!alg.addLog(well.trace.get(), wellEnums::DEPTH_Z, log.get(), biasLog, UniqueTag(1, int32_t(w) + 1),
                        UniqueTag(2, index + 1)))
            throw StepFailure{"well " + well.spec.name + " (" + well.spec.survey +
                              "): its path does not cross an active cell of the grid"};
    }
    out.wellData = LogsInCells::create();
    const Bools everyCell(bias ? bias->property->getSize() : 0, true);
    if (!alg.executeByLogs(wellEnums::DEPTH_Z, out.wellData.get(), bias ? &everyCell : nullptr))
        throw StepFailure{"upscaling of " + spec.log + ": no cell received a value"};

    out.property = newProperty(spec.discrete, grid.getCell3Size());
    for (int w = 0; w < out.wellData->getSize(); ++w) {
        const LogInCells* cells = out.wellData->getAt(w);
        for (int n = 0; n < cells->getSize(); ++n) {
            const LogInCell& record = cells->getAt(n);
            out.property->setAtCell(record.getCell(), record.getPropValue());
        }
    }
    return out;
}

// The cells each well gives a value of some upscaled log (cells of a well that a log of it leaves undefined do
// not count), in the order of the project's wells.
std::vector<int> upscaledCellsPerWell(const std::vector<WellInput>& wells, const std::vector<UpscaledData>& data) {
    std::vector<int> counts;
    for (size_t w = 0; w < wells.size(); ++w) {
        std::set<std::tuple<int, int, int>> cells;
        for (const UpscaledData& d : data) {
            const LogInCells* records = d.wellData->getByUniqueWellTag(UniqueTag(1, int32_t(w) + 1));
            for (int r = 0; records && r < records->getSize(); ++r) {
                const LogInCell& record = records->getAt(r);
                const Index3 cell = record.getCell();
                if (isDef(record.getPropValue())) cells.emplace(cell.i, cell.j, cell.k);
            }
        }
        counts.push_back(int(cells.size()));
    }
    return counts;
}

// Where a well's logs and its survey meet. A sample is a depth of the logs at which a log that the run upscales is
// defined; the path places it only between the survey's first and last station. A survey that begins or ends inside
// the grid's cells (its first station in the reservoir) leaves the samples beyond it out of the cells they would
// have reached.
struct WellReach {
    int samples = 0;  // defined samples
    double logFrom = 0, logTo = 0;
    int above = 0, below = 0;  // samples above the survey's first station, below its last: not placed
    double surveyFrom = 0, surveyTo = 0;
    bool crossesCells = false;  // the path crosses an active cell; then the first entry and last exit
    double cellsFrom = 0, cellsTo = 0;
    bool beginsInside = false, endsInside = false;  // the survey's first (last) station lies inside the cells
};

// The stretches of a path through the grid's active cells, each as the measured depths where it enters and leaves
// a cell (in the path's own measured depth); empty when the path cannot be cut into the cells.
std::vector<std::pair<double, double>> stretchesInCells(const PillarGrid2& grid, const WellTrace3& trace) {
    std::vector<std::pair<double, double>> stretches;
    const GridDomain domain(grid);
    const shared::Ptr<WellInCells> cut = WellInCells::create();
    if (!cut->makeWellInCells(domain, &trace, wellEnums::DEPTH_Z, true, &grid)) return stretches;
    for (int n = 0; n < int(cut->getNoMDs()); ++n) {
        const double in = cut->getMdIn(n), out = cut->getMdOut(n);
        if (isDef(in) && isDef(out)) stretches.emplace_back(in, out);
    }
    return stretches;
}

// Whether the path, carried on straight past its first (or last) station by a centimetre, runs through active
// cells there: a station inside the reservoir, not one on its boundary (a survey that begins on the grid's top face
// loses nothing above it).
bool continuesInCells(const PillarGrid2& grid, const WellTrace3& trace, bool first) {
    constexpr double kBeyond = 0.01;  // m
    const int n = trace.getSize();
    if (n < 2) return false;
    const Vertex3 end = trace.getAt(first ? 0 : n - 1);
    const Vertex3 away = end - trace.getAt(first ? 1 : n - 2);
    const double length = std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
    if (!(length > 0)) return false;
    const shared::Ptr<WellTrace3> stub = WellTrace3::create();
    if (!stub->addStation(end, 0.0) || !stub->addStation(end + away * (kBeyond / length), kBeyond)) return false;
    const auto stretches = stretchesInCells(grid, *stub);
    return std::any_of(stretches.begin(), stretches.end(),
                       [&](const auto& s) { return std::fabs(s.second - s.first) > kBeyond / 2; });
}

// The path is cut into the cells only where it tells something: for a well without cells, or with samples beyond its
// survey.
WellReach reachOf(const ProjectSpec& project, const PillarGrid2& grid, const WellInput& well, bool withoutCells) {
    WellReach r;
    const WellTrace3& trace = *well.trace;
    r.surveyFrom = trace.getMdAt(0, 0);
    r.surveyTo = trace.getMdAt(trace.getSize() - 1, 0);
    std::vector<const LasCurve*> curves;
    for (const UpscaleSpec& spec : project.upscaling)
        if (const LasCurve* curve = well.las.find(spec.log)) curves.push_back(curve);
    for (size_t s = 0; s < well.las.depths.size(); ++s) {
        if (std::none_of(curves.begin(), curves.end(), [&](const LasCurve* c) { return isDef(c->values[s]); }))
            continue;
        const double md = well.las.depths[s];
        r.logFrom = r.samples ? std::min(r.logFrom, md) : md;
        r.logTo = r.samples ? std::max(r.logTo, md) : md;
        ++r.samples;
        r.above += md < r.surveyFrom ? 1 : 0;
        r.below += md > r.surveyTo ? 1 : 0;
    }
    if (!withoutCells && r.above + r.below == 0) return r;
    for (const auto& [in, out] : stretchesInCells(grid, trace)) {
        r.cellsFrom = r.crossesCells ? std::min(r.cellsFrom, std::min(in, out)) : std::min(in, out);
        r.cellsTo = r.crossesCells ? std::max(r.cellsTo, std::max(in, out)) : std::max(in, out);
        r.crossesCells = true;
    }
    r.beginsInside = r.above > 0 && continuesInCells(grid, trace, true);
    r.endsInside = r.below > 0 && continuesInCells(grid, trace, false);
    return r;
}

std::string mdRange(double from, double to) { return "MD " + fixed(from, 1) + " to " + fixed(to, 1) + " m"; }

// A well whose path crosses the grid but none of whose samples lies in a cell (all above the reservoir, or
// undefined there) adds nothing to the model: said for each such well, with where its samples lie, what its survey
// covers and where its path crosses the cells (logs whose depths are in the wrong unit show there). A well that
// gives cells but whose survey begins or ends inside the cells, with samples beyond it, loses those samples: said
// too, with their count. So is a well given again under another name (its survey and logs the files of an earlier
// well), naming that well.
void warnOfWellsWithoutCells(const ProjectSpec& project, const PillarGrid2& grid, const std::vector<WellInput>& wells,
                             const std::vector<int>& cells) {
    for (size_t w = 0; w < wells.size(); ++w) {
        const WellInput& well = wells[w];
        if (well.sameFilesAs >= 0) {
            warn("well " + well.spec.name + " (" + well.spec.survey + ", " + well.spec.logs +
                 ") adds no data of its own: its survey and logs are those of well " +
                 wells[size_t(well.sameFilesAs)].spec.name);
            continue;
        }
        const WellReach r = reachOf(project, grid, well, cells[w] == 0);
        if (cells[w] == 0) {
            std::string text = "well " + well.spec.name + " (" + well.spec.logs +
                               ") gives no upscaled cell: no defined sample of its logs lies in a cell that its path "
                               "crosses";
            if (r.samples > 0) {
                text += ": its " + std::to_string(r.samples) + " defined samples lie at " +
                        mdRange(r.logFrom, r.logTo) + ", its survey (" + well.spec.survey + ") covers " +
                        mdRange(r.surveyFrom, r.surveyTo);
                if (r.crossesCells) text += " and its path crosses the cells at " + mdRange(r.cellsFrom, r.cellsTo);
                if (r.above + r.below > 0)
                    text += "; " + std::to_string(r.above + r.below) +
                            " of the samples lie outside the survey and could not be placed";
            }
            warn(text);
            continue;
        }
        const bool lostAbove = r.above > 0 && r.crossesCells && r.beginsInside;
        const bool lostBelow = r.below > 0 && r.crossesCells && r.endsInside;
        if (!lostAbove && !lostBelow) continue;
        const std::string where = lostAbove && lostBelow ? "begins and ends" : lostAbove ? "begins" : "ends";
        warn("well " + well.spec.name + " (" + well.spec.logs + ", " + well.spec.survey +
             "): " + std::to_string((lostAbove ? r.above : 0) + (lostBelow ? r.below : 0)) + " of its " +
             std::to_string(r.samples) + " defined samples could not be placed, for its survey " + where +
             " inside the grid's cells: its logs cover " + mdRange(r.logFrom, r.logTo) + ", its survey " +
             mdRange(r.surveyFrom, r.surveyTo) + ", and its path crosses the cells at " +
             mdRange(r.cellsFrom, r.cellsTo));
    }
}

void fillChain(DanZoneStyle& dan, const std::vector<std::string>& steps) {
    ThreadDataTransformations& chain = dan.getTransformations().getTransforms();
    chain.clear();
    for (const std::string& step : steps) {
        if (step == "logarithmic")
            chain.pushBack(DTLogarithmic::create().get());
        else
            chain.pushBack(DTNormalScore::create().get());
    }
}

// Whether the library runs a method: a code of the settings' range with an algorithm behind it. The host
// registers none of its own algorithms, so the codes that name one (26, 29) are unknown here too.
bool isKnownMethod(int method) { return method >= 6 && method <= 29 && MainPropModAlg::createPropModAlg(method); }

void applyVariogram(DsVariogram& v, const VariogramSpec& spec) {
    v.setType(spec.type);
    v.setRange(Vertex3(spec.rangeMajor, spec.rangeMinor, spec.rangeVertical));
    v.getNugget().set(spec.nugget);
    v.getAzimuth().set(spec.azimuth);
}

void applyMethod(Interpolate3Style& settings, const MethodSpec& spec, DanZoneStyle& dan, const std::string& where) {
    if (!isKnownMethod(spec.method))
        throw StepFailure{where + ": unknown modelling method " + std::to_string(spec.method)};
    settings.setMethod(geoEnums::GlobalInterpType(spec.method));
    settings.doCalculate(true);
    // The engines' work files are of no use after a run of this host.
    settings.removeEngineFiles(true);
    settings.isHorizontal(spec.horizontal);
    settings.getSeed().getSeed().set(spec.seed);
    if (spec.variogram) applyVariogram(settings.getVariogram(), *spec.variogram);
    if (spec.minimum) {
        settings.useAbsoluteMinimum(true);
        settings.getMinimum().set(*spec.minimum);
    }
    if (spec.maximum) {
        settings.useAbsoluteMaximum(true);
        settings.getMaximum().set(*spec.maximum);
    }
    if (!spec.transformations.empty()) {
        fillChain(dan, spec.transformations);
        settings.getTrend().useDan(true);
        settings.setDanStyle(&dan);
    }
    // The indicator simulation takes each facies' vertical proportion curve of the data analysis as the
    // facies' prior probability per layer.
    if (spec.verticalProportions) settings.getFraction().useDanVertProb(true);
}

// Calls fn(cell) for every cell of a zone's layers, layer by layer, row by row.
template <class Fn>
void forEachZoneCell(const Index3& n, const ZoneSpec& zone, Fn&& fn) {
    for (int k = zone.firstLayer; k <= zone.lastLayer; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) fn(Index3(i, j, k));
}

// The facies codes (0 to kMaxFaciesCode) a facies result holds in some cell of a zone.
std::set<int> faciesCodesIn(const IntProperty& facies, const PillarGrid2& grid, const ZoneSpec& zone) {
    std::set<int> codes;
    forEachZoneCell(grid.getCell3Size(), zone, [&](const Index3& cell) {
        const int code = facies.getIntAt(cell);
        if (code != UNDEF_INT && code >= 0 && code <= kMaxFaciesCode) codes.insert(code);
    });
    return codes;
}

// The facies records of a facies method's zone, as the host's data analysis makes them from the upscaled
// cells of the zone (cells with volume in its layers): one facies settings object per code that the data
// holds or the project names, in use with its global proportion (the share of the upscaled cells unless
// the project gives one, which is then kept as given when the proportions are scaled to sum to 1) and its
// variogram (its own, else the zone's), linked to a data-analysis facies record holding its vertical
// proportion curve (its share per layer, layers without data taking the zone's share, scaled to the facies'
// proportion).
void buildFaciesRecords(Interpolate3Style& settings, DanZoneStyle& dan, const MethodSpec& spec,
                        const UpscaledData& input, const PillarGrid2& grid, const ZoneSpec& zone,
                        const std::string& where) {
    const IntProperty* codes = IntProperty::narrow(input.property.get());
    if (!codes)
        throw StepFailure{where + ": method " + std::to_string(spec.method) + " models facies codes, and " +
                          input.spec.property + " is not a discrete upscaled property"};
    const Index3 n = grid.getCell3Size();
    const DefGrid3* volume = grid.getVolumeGrid();
    const int layers = zone.lastLayer - zone.firstLayer + 1;
    std::map<int, std::vector<int>> perLayer;  // code -> upscaled cells per layer of the zone
    std::vector<int> layerTotals(size_t(layers), 0);
    int total = 0;
    forEachZoneCell(n, zone, [&](const Index3& cell) {
        if (!volume->isCellDefAt(cell)) return;
        const int code = codes->getIntAt(cell);
        if (code == UNDEF_INT) return;
        if (code < 0 || code > kMaxFaciesCode)
            throw StepFailure{where + ": facies code " + std::to_string(code) + " of " + input.spec.property +
                              " is outside 0.." + std::to_string(kMaxFaciesCode)};
        std::vector<int>& counts = perLayer[code];
        counts.resize(size_t(layers), 0);
        ++counts[size_t(cell.k - zone.firstLayer)];
        ++layerTotals[size_t(cell.k - zone.firstLayer)];
        ++total;
    });
    for (const auto& [code, record] : spec.faciesRecords) {
        if (!perLayer.count(code) && !record.proportion)
            throw StepFailure{where + ", facies " + std::to_string(code) +
                              ": no upscaled cell of the zone holds it, and the project gives no proportion"};
        perLayer[code].resize(size_t(layers), 0);
    }

    dan.setUiTopZoneIndex(zone.firstLayer);
    dan.setUiBaseZoneIndex(zone.lastLayer);
    settings.setDanStyle(&dan);
    const auto givenProportion = [&](int code) -> std::optional<double> {
        const auto named = spec.faciesRecords.find(code);
        return named == spec.faciesRecords.end() ? std::nullopt : named->second.proportion;
    };
    // The proportion of each facies in the zone: the project's where it gives one, the others their shares of
    // the upscaled cells scaled to fill the rest (as the simulation scales its global proportions). The
    // curves keep the data's shape per layer at these proportions, summing to 1 in each layer.
    std::map<int, double> shares, targets;
    double given = 0, rest = 0;
    for (const auto& [code, counts] : perLayer) {
        int cells = 0;
        for (int c : counts) cells += c;
        shares[code] = total ? double(cells) / total : 0.0;
        if (const std::optional<double> proportion = givenProportion(code)) {
            targets[code] = *proportion / 100.0;
            given += targets[code];
        } else {
            rest += shares[code];
        }
    }
    for (const auto& [code, share] : shares)
        if (!givenProportion(code)) targets[code] = rest > 0 ? share * std::max(0.0, 1.0 - given) / rest : 0.0;
    std::map<int, DoubleVector> curves;
    for (int m = 0; m < layers; ++m) {
        double sum = 0;
        for (const auto& [code, counts] : perLayer) {
            const double share = shares[code];
            const double data = layerTotals[size_t(m)] ? double(counts[size_t(m)]) / layerTotals[size_t(m)] : share;
            curves[code].push_back(share > 0 ? data * targets[code] / share : targets[code]);
            sum += curves[code].back();
        }
        if (sum > 0)
            for (auto& [code, curve] : curves) curve.back() /= sum;
    }
    for (const auto& [code, counts] : perLayer) {
        Interpolate3Style* child = settings.getByFaciesCode(code, true);
        DanZoneStyle* childDan = dan.getByFaciesCode(code, true);
        if (!child || !childDan)
            throw StepFailure{where + ": cannot create the settings of facies " + std::to_string(code)};
        int cells = 0;
        for (int c : counts) cells += c;
        const double share = shares[code];
        childDan->getProportion().setVerticalProb(zone.firstLayer, curves[code], true);
        child->setDanStyle(childDan);

        DsFraction& fraction = child->getFraction();
        fraction.setCellFraction(100.0 * share);
        fraction.setNoCells(cells);
        const auto named = spec.faciesRecords.find(code);
        const FaciesRecordSpec* record = named == spec.faciesRecords.end() ? nullptr : &named->second;
        if (record && record->proportion) {
            fraction.setFractionType(DsFraction::OTHER);
            fraction.useManual(true);
            fraction.trustFraction(true);
            fraction.getGlobalFraction().set(*record->proportion);
        } else {
            fraction.setFractionType(DsFraction::FROM_CELLS);
            fraction.getGlobalFraction().set(100.0 * share);
        }
        child->getVariogram() = settings.getVariogram();
        if (record && record->variogram) applyVariogram(child->getVariogram(), *record->variogram);
    }
}

// Method 12 runs each facies of the zone by that facies' own settings; a facies without them would fail
// in the library with a question and no word of which facies it was.
void requireFaciesSettings(const std::set<int>& codes, const MethodSpec& method, const std::string& where) {
    for (const int code : codes)
        if (!method.facies.count(code))
            throw StepFailure{where + ", facies " + std::to_string(code) +
                              ": no settings for this facies (method 12 models each facies by its own settings)"};
}

// A setting's value as a cell stores it (a float; beyond a float's range, an infinity of its sign), so that a cell
// holding a limit itself is on it, not past it.
float asStored(double value) {
    if (value > double(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    if (value < -double(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    return float(value);
}

// Clamps the modelled cells of one settings object to its limits, leaving the well cells their upscaled values.
// `code` restricts it to the cells of one facies, `others` to the cells of facies without settings of their own.
void clampModelledCells(Property& result, const Property& upscaled, const IntProperty* facies, const PillarGrid2& grid,
                        const ZoneSpec& zone, const MethodSpec& spec, int code, const MethodSpec* others) {
    const float lo = spec.minimum ? asStored(*spec.minimum) : -UNDEF_FLOAT;
    const float hi = spec.maximum ? asStored(*spec.maximum) : UNDEF_FLOAT;
    const Index3 n = grid.getCell3Size();
    forEachZoneCell(n, zone, [&](const Index3& cell) {
        if (facies) {
            const int own = facies->getIntAt(cell);
            if (others ? others->facies.count(own) != 0 : own != code) return;
        }
        const float value = result.getAtCell(cell);
        if (!isDef(value) || isDef(upscaled.getAtCell(cell))) return;
        result.setAtCell(cell, std::clamp(value, lo, hi));
    });
}

// The library's data-analysis route (a transformation chain on a method that models trends) leaves the output
// limits to the chain's distribution, which cannot hold them when the data reach past them: the run's limits are
// applied here, as the library applies them on its other routes.
void applyLimitsOfDanRuns(Property& result, const Property& upscaled, const IntProperty* facies,
                          const PillarGrid2& grid, const ZoneSpec& zone, const MethodSpec& method,
                          const Interpolate3Style& settings) {
    if (isIntegerProperty(&result)) return;
    auto limited = [](const MethodSpec& spec) { return spec.minimum || spec.maximum; };
    if (limited(method) && settings.usingDanTrends())
        clampModelledCells(result, upscaled, facies, grid, zone, method, 0, &method);
    for (const auto& [code, own] : method.facies) {
        const Interpolate3Style* child = settings.getByHierarchyCode(code, false);
        if (limited(own) && child && child->usingDanTrends())
            clampModelledCells(result, upscaled, facies, grid, zone, own, code, nullptr);
    }
}

const UpscaledData& upscaledNamed(const std::vector<UpscaledData>& data, const std::string& name) {
    for (const UpscaledData& d : data)
        if (d.spec.property == name) return d;
    throw StepFailure{"no upscaled property " + name};
}

// "sand (code 1)", or "code 1" without a name.
std::string faciesLabel(const std::map<int, std::string>& names, int code) {
    const auto found = names.find(code);
    return found == names.end() ? "code " + std::to_string(code)
                                : found->second + " (code " + std::to_string(code) + ")";
}

// The names of the codes of a facies result: those of its upscaled data.
const std::map<int, std::string>& faciesNamesOf(const ModelResult& facies, const std::vector<UpscaledData>& data) {
    return upscaledNamed(data, facies.spec.data).spec.faciesNames;
}

// The correlation of the normal scores of two upscaled properties over the cells of a zone (with volume)
// where both are defined and, with a facies property, the facies holds the code: the correlation that
// Gaussian cokriging works with. NaN with fewer than three cells.
double upscaledScoreCorrelation(const Property& a, const Property& b, const PillarGrid2& grid, const ZoneSpec& zone,
                                const IntProperty* facies, int code) {
    const Index3 n = grid.getCell3Size();
    const DefGrid3* volume = grid.getVolumeGrid();
    std::vector<double> x, y;
    forEachZoneCell(n, zone, [&](const Index3& cell) {
        if (!volume->isCellDefAt(cell) || (facies && facies->getIntAt(cell) != code)) return;
        const float u = a.getAtCell(cell), v = b.getAtCell(cell);
        if (!isDef(u) || !isDef(v)) return;
        x.push_back(u);
        y.push_back(v);
    });
    if (x.size() < 3) return std::nan("");
    const auto scores = [](std::vector<double>& values) {
        std::vector<size_t> order(values.size());
        for (size_t m = 0; m < order.size(); ++m) order[m] = m;
        std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return values[l] < values[r]; });
        for (size_t rank = 0; rank < order.size(); ++rank)
            values[order[rank]] = Distribution2::normalQuantile((rank + 0.5) / double(order.size()));
    };
    scores(x);
    scores(y);
    return pearsonOf(x, y);
}

// Collocated cokriging of a zone's or facies' settings on an earlier continuous result, with the project's
// correlation or else the one of the upscaled cells.
void applyCollocated(Interpolate3Style& settings, const CollocatedSpec& spec, const ModelSpec& model,
                     const PillarGrid2& grid, const ZoneSpec& zone, const std::vector<UpscaledData>& data,
                     const std::vector<ModelResult>& earlier, const IntProperty* facies, int code,
                     const std::string& where) {
    const ModelResult* secondary = nullptr;
    for (const ModelResult& m : earlier)
        if (m.spec.output == spec.property) secondary = &m;
    if (!secondary || isIntegerProperty(secondary->property.get()))
        throw StepFailure{where + ": collocated cokriging needs an earlier continuous model, and " + spec.property +
                          " is none"};
    double rho = spec.correlation ? *spec.correlation : std::nan("");
    if (!spec.correlation)
        rho = upscaledScoreCorrelation(*upscaledNamed(data, secondary->spec.data).property,
                                       *upscaledNamed(data, model.data).property, grid, zone, facies, code);
    if (!std::isfinite(rho))
        throw StepFailure{where + ": fewer than three upscaled cells hold both " + model.data + " and " +
                          secondary->spec.data + "; give the correlation of the collocated cokriging"};
    DsKriging& kriging = settings.getKriging();
    kriging.useSecProperty(true);
    kriging.setCokrigingType(DsKriging::COLC);
    kriging.setSecProperty(secondary->property.get());
    kriging.setSecVirtualProperty(shared::Ptr<const VirtualProperty>(secondary->property.get()));
    kriging.getCorrCoeff().set(rho);
    if (!settings.usingCOLC())
        throw StepFailure{where + ": method " + std::to_string(int(settings.getMethod())) +
                          " does not take collocated cokriging (methods 8 and 16 do)"};
}

// Whether a zone's method models it from the upscaled cells. Assignment (from its own input), object modelling
// (bodies placed to their targets, honouring wells only where there are some) and the user's program do not;
// nor does indicator simulation when the project gives the proportions of at least two facies, which are then
// its whole input (indicator kriging still krigs from the data); method 12 needs data when the method of one of
// its facies does.
bool needsWellData(const MethodSpec& method) {
    switch (method.method) {
    case geoEnums::INTERP_ASSIGN:
    case geoEnums::INTERP_OBJECT:
    case geoEnums::INTERP_USER: return false;
    case geoEnums::INTERP_FACIES:
        return std::any_of(method.facies.begin(), method.facies.end(),
                           [](const auto& own) { return needsWellData(own.second); });
    default: break;
    }
    if (method.method == geoEnums::INTERP_SISIM)
        return std::count_if(method.faciesRecords.begin(), method.faciesRecords.end(),
                             [](const auto& record) { return record.second.proportion.has_value(); }) < 2;
    return true;
}

// Before anything is modelled: a zone that a model's upscaled data do not reach (no well gives it a cell) is
// named, an error where its method models from the data and a warning where it does not.
void checkZonesHaveData(const ProjectSpec& project, const PillarGrid2& grid, const std::vector<UpscaledData>& data) {
    const Index3 n = grid.getCell3Size();
    for (const ModelSpec& spec : project.models) {
        const Property& input = *upscaledNamed(data, spec.data).property;
        for (const ZoneSpec& zone : project.zones) {
            const auto found = spec.zones.find(zone.name);
            if (found == spec.zones.end()) continue;
            bool reached = false;
            forEachZoneCell(n, zone, [&](const Index3& cell) { reached = reached || isDef(input.getAtCell(cell)); });
            if (reached) continue;
            const std::string text = "model " + spec.output + ", zone " + zone.name +
                                     ": no well gives data in this zone (no upscaled cell of " + spec.data +
                                     " in layers " + std::to_string(zone.firstLayer + 1) + " to " +
                                     std::to_string(zone.lastLayer + 1) + ")";
            if (needsWellData(found->second))
                throw StepFailure{text + ", and method " + std::to_string(found->second.method) +
                                  " models from the wells' data"};
            warn(text + "; method " + std::to_string(found->second.method) + " models it without");
        }
    }
}

// The shortest text of a value as the run holds it (a float).
std::string valueText(double value) {
    std::string text;
    str::appendShortest(text, asStored(value));
    return text;
}

// The upscaled cells of a zone whose values lie outside the limits (`minimum`, `maximum`) that their settings give:
// the settings of the cell's facies where the zone's facies have their own, else the zone's. The modelling keeps
// such a cell's value and leans on it, while the rest of the result is held inside the limits: one warning per
// facies (or for the zone) with the count of the cells, the limits and the farthest values. Continuous models only.
std::vector<std::string> dataOutsideLimits(const ModelSpec& spec, const MethodSpec& method, const ZoneSpec& zone,
                                           const Property& upscaled, const IntProperty* facies,
                                           const std::map<int, std::string>& names, const PillarGrid2& grid) {
    struct Outside {
        const MethodSpec* settings = nullptr;
        int cells = 0;
        std::optional<float> lowest, highest;  // the values below the minimum and above the maximum
    };
    std::map<int, Outside> found;  // by facies code; -1 without facies
    forEachZoneCell(grid.getCell3Size(), zone, [&](const Index3& cell) {
        const float value = upscaled.getAtCell(cell);
        if (!isDef(value)) return;
        const int code = facies ? facies->getIntAt(cell) : UNDEF_INT;
        const auto own = code == UNDEF_INT ? method.facies.end() : method.facies.find(code);
        const MethodSpec& settings = own == method.facies.end() ? method : own->second;
        const bool below = settings.minimum && value < asStored(*settings.minimum);
        const bool above = settings.maximum && value > asStored(*settings.maximum);
        if (!below && !above) return;
        Outside& o = found[code == UNDEF_INT ? -1 : code];
        o.settings = &settings;
        ++o.cells;
        if (below) o.lowest = std::min(value, o.lowest.value_or(value));
        if (above) o.highest = std::max(value, o.highest.value_or(value));
    });
    std::vector<std::string> warnings;
    for (const auto& [code, o] : found) {
        std::string limits;
        if (o.settings->minimum) limits = "minimum " + valueText(*o.settings->minimum);
        if (o.settings->maximum)
            limits += (limits.empty() ? "" : ", ") + std::string("maximum ") + valueText(*o.settings->maximum);
        std::string farthest;
        if (o.lowest) farthest = "the lowest holds " + valueText(*o.lowest);
        if (o.highest) farthest += (farthest.empty() ? "the highest holds " : ", the highest ") + valueText(*o.highest);
        warnings.push_back("model " + spec.output + ", zone " + zone.name +
                           (code < 0 ? "" : ", facies " + faciesLabel(names, code)) + ": " + std::to_string(o.cells) +
                           (o.cells == 1 ? " upscaled cell" : " upscaled cells") + " of " + spec.data +
                           " outside the limits of the settings (" + limits + "); " + farthest);
    }
    return warnings;
}

// Passes every call on to the sink it replaces for one modelling step, and keeps the first error the library or an
// engine reports in it, so that the step's failure can say why: the step's first, and each facies' first. An error
// reported while a facies of the zone runs goes on with the facies named (`label` of its code), so that the
// terminal says whose run it was. The cancel is the replaced sink's: a loop that polls the installed sink's flag also
// asks isCancelRequested now and then, which answers from there.
class StepReasonSink : public ms::Sink {
public:
    StepReasonSink(const MainPropModAlg& driver, std::function<std::string(int)> label)
        : next_(ms::sink()), driver_(driver), label_(std::move(label)) {}
    std::string reason() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return reason_;
    }
    // The first error while the facies of `code` ran; empty when there was none.
    std::string reasonOf(int code) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = faciesReasons_.find(code);
        return found == faciesReasons_.end() ? std::string() : found->second;
    }

    void message(Kind kind, const CString& text) override {
        if (kind != Kind::error && kind != Kind::errorLog) return next_.message(kind, text);
        const int code = driver_.getRunningFacies();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (reason_.empty()) reason_ = text.GetString();
            if (code != UNDEF_INT) faciesReasons_.emplace(code, text.GetString());
        }
        if (code == UNDEF_INT) return next_.message(kind, text);
        next_.message(kind, CString((label_(code) + ": ").c_str()) + text);
    }
    void flushErrorBuffer() override { next_.flushErrorBuffer(); }
    void outOfMemory() override { next_.outOfMemory(); }
    int question(const CString& text, const CString& info, const std::vector<CString>& buttons,
                 int defaultButton) override {
        return next_.question(text, info, buttons, defaultButton);
    }
    void pushProgress() override { next_.pushProgress(); }
    void popProgress() noexcept override { next_.popProgress(); }
    bool progressText(const CString& text) override { return next_.progressText(text); }
    bool progress(int done, int total) override { return next_.progress(done, total); }
    bool progressWorking() override { return next_.progressWorking(); }
    void pushCancel() override { next_.pushCancel(); }
    void popCancel() noexcept override { next_.popCancel(); }
    bool isCancelRequested() override {
        if (!next_.isCancelRequested()) return false;
        setCancelFlag(true);
        return true;
    }
    void pushCursor(ms::CursorType type) override { next_.pushCursor(type); }
    void popCursor() noexcept override { next_.popCursor(); }

private:
    ms::Sink& next_;
    const MainPropModAlg& driver_;
    std::function<std::string(int)> label_;
    mutable std::mutex mutex_;
    std::string reason_;
    std::map<int, std::string> faciesReasons_;
};

// A reason on one line: the library's messages break their lines for a dialog.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Whether any upscaled cell of a zone (with volume) holds a value where the facies result holds `code`.
bool faciesHasData(const Property& upscaled, const IntProperty& facies, int code, const PillarGrid2& grid,
                   const ZoneSpec& zone) {
    const DefGrid3* volume = grid.getVolumeGrid();
    bool found = false;
    forEachZoneCell(grid.getCell3Size(), zone, [&](const Index3& cell) {
        found =
            found || (volume->isCellDefAt(cell) && facies.getIntAt(cell) == code && isDef(upscaled.getAtCell(cell)));
    });
    return found;
}

ModelResult model(const ModelSpec& spec, const ProjectSpec& project, const PillarGrid2& grid,
                  const std::vector<UpscaledData>& data, const std::vector<ModelResult>& earlier, StepClock& clock) {
    ModelResult out;
    out.spec = spec;
    const UpscaledData& input = upscaledNamed(data, spec.data);
    const IntProperty* facies = nullptr;
    const std::map<int, std::string>* faciesNames = nullptr;  // the names of the facies result's codes
    if (!spec.faciesOf.empty())
        for (const ModelResult& m : earlier)
            if (m.spec.output == spec.faciesOf) {
                facies = IntProperty::narrow(m.property.get());
                faciesNames = &faciesNamesOf(m, data);
            }
    const std::map<int, std::string> unnamed;
    if (!spec.faciesOf.empty() && !facies)
        throw StepFailure{"model " + spec.output + ": " + spec.faciesOf + " is not a facies (integer) result"};

    out.property = newProperty(input.spec.discrete, grid.getCell3Size());
    out.dataAnalysis = DataAnalysisStyle::create();
    shared::Ptr<MainPropModAlg> driver = MainPropModAlg::create();
    driver->warnOfFillsFromOtherFacies(false);  // said below, with the model and the facies' names
    for (size_t z = 0; z < project.zones.size(); ++z) {
        const ZoneSpec& zone = project.zones[z];
        const auto found = spec.zones.find(zone.name);
        if (found == spec.zones.end()) continue;  // not modelled: the zone stays undefined
        const std::string where = "model " + spec.output + ", zone " + zone.name;
        const MethodSpec& method = found->second;

        shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
        DanZoneStyle* dan = out.dataAnalysis->getZones().getByHierarchyTag(KidTag(int32_t(z)), true);
        if (method.method == geoEnums::INTERP_FACIES && (!facies || method.facies.empty()))
            throw StepFailure{where +
                              ": method 12 models each facies by its own settings and needs per_facies_of "
                              "and facies settings"};
        const std::set<int> zoneCodes = facies ? faciesCodesIn(*facies, grid, zone) : std::set<int>{};
        if (method.method == geoEnums::INTERP_FACIES) requireFaciesSettings(zoneCodes, method, where);
        applyMethod(*settings, method, *dan, where);
        if (method.collocated)
            applyCollocated(*settings, *method.collocated, spec, grid, zone, data, earlier, nullptr, 0, where);
        if (isFaciesMethod(method.method)) buildFaciesRecords(*settings, *dan, method, input, grid, zone, where);
        for (const auto& [code, own] : method.facies) {
            if (!facies) throw StepFailure{where + ": facies settings without per_facies_of"};
            Interpolate3Style* child = settings->getByHierarchyCode(code, true);
            DanZoneStyle* childDan = dan->getByFaciesCode(code, true);
            if (!child || !childDan)
                throw StepFailure{where + ": cannot create the settings of facies " + std::to_string(code)};
            const std::string faciesWhere = where + ", facies " + std::to_string(code);
            applyMethod(*child, own, *childDan, faciesWhere);
            if (own.collocated)
                applyCollocated(*child, *own.collocated, spec, grid, zone, data, earlier, facies, code, faciesWhere);
        }
        for (const auto& [code, own] : method.facies)
            if (!zoneCodes.count(code))
                warn(where + ": the settings of facies " + std::to_string(code) + " are not used: " + spec.faciesOf +
                     " holds no cell of code " + std::to_string(code) + " in the zone");
        if (facies) {
            settings->getFacies().use(true);
            settings->getFacies().setFacies(facies);
        }

        if (!input.spec.discrete)
            for (const std::string& text : dataOutsideLimits(spec, method, zone, *input.property, facies,
                                                             faciesNames ? *faciesNames : unnamed, grid)) {
                warn(text);
                out.warnings.emplace_back(zone.name, text);
            }

        driver->setPillarGrid(&grid, nullptr);
        driver->setNewProperty(out.property.get());
        driver->setOldProperty(input.property.get());
        driver->setLogsInCells(input.wellData.get());
        driver->setZone(zone.firstLayer, zone.lastLayer, false);
        driver->setZoneName(CString(zone.name.c_str()));
        driver->setExtZoneName(CString(zone.name.c_str()));
        const std::map<int, std::string>& names = faciesNames ? *faciesNames : unnamed;
        const auto faciesWhere = [&](int code) { return where + ", facies " + faciesLabel(names, code); };
        // A facies' own method, and why its run failed: the first error of its run, and for a facies that no
        // upscaled cell holds while its method models from the data, what the user can do.
        const auto faciesMethod = [&](int code) -> const MethodSpec& {
            const auto own = method.facies.find(code);
            return own == method.facies.end() ? method : own->second;
        };
        StepReasonSink reasons(*driver, faciesWhere);
        const auto whyFailed = [&](int code) {
            std::string why = oneLine(reasons.reasonOf(code));
            const MethodSpec& own = faciesMethod(code);
            if (facies && needsWellData(own) && !faciesHasData(*input.property, *facies, code, grid, zone))
                why += std::string(why.empty() ? "" : "; ") + "no upscaled cell of " + spec.data +
                       " lies in this facies in the zone: give the facies data (a well through it), or a method "
                       "that needs none (7, inverse distance, whose cells are then filled from the other facies, "
                       "with their count said)";
            return why;
        };
        const auto methodOf = [&](int code) { return "method " + std::to_string(faciesMethod(code).method); };
        bool modelled = false;
        {
            const ms::ScopedSink scoped(reasons);
            modelled = driver->mainExecute(settings.get(), true);
        }
        if (!modelled) {
            if (ms::isCancelRequested()) throw StepFailure{where + ": cancelled"};
            const std::vector<int>& failed = driver->getFailedFacies();
            if (facies && !failed.empty()) {
                const std::string why = whyFailed(failed.back());
                throw StepFailure{faciesWhere(failed.back()) + ": the modelling step failed (" +
                                  methodOf(failed.back()) + ")" + (why.empty() ? "" : ": " + why)};
            }
            const std::string reason = oneLine(reasons.reason());
            throw StepFailure{where + ": the modelling step failed (method " + std::to_string(method.method) + ")" +
                              (reason.empty() ? "" : ": " + reason)};
        }
        if (ms::isCancelRequested()) throw StepFailure{where + ": cancelled"};
        const std::vector<int>& failed = driver->getFailedFacies();
        for (const auto& [code, cells] : driver->getCellsFilledFromOtherFacies()) {
            std::string because = "no modelled cell of this facies in the zone reaches them";
            if (std::find(failed.begin(), failed.end(), code) != failed.end()) {
                const std::string why = whyFailed(code);
                because = "the run of this facies by " + methodOf(code) + " failed" + (why.empty() ? "" : ": " + why) +
                          "; the modelling went on with the other facies at the user's answer";
            }
            const std::string text = faciesWhere(code) + ": " + std::to_string(cells) +
                                     (cells == 1 ? " cell" : " cells") +
                                     " filled from neighbouring cells of other facies (" + because + ")";
            warn(text);
            out.warnings.emplace_back(zone.name, text);
        }
        applyLimitsOfDanRuns(*out.property, *input.property, facies, grid, zone, method, *settings);
        out.settings.emplace_back(zone.name, settings);
        clock.lap("modelling " + spec.output + ", zone " + zone.name);
    }
    return out;
}

// ---- report ----

struct Summary {
    int cells = 0;
    double min = 0, max = 0, sum = 0;
    int positive = 0;  // cells above 0, and the sum of their log10 (a geometric mean)
    double log10Sum = 0;
    std::map<int, int> codes;
};

Summary summarise(const Property& property, const PillarGrid2& grid, int k0, int k1, WritePoll& poll) {
    Summary s;
    const Index3 n = grid.getCell3Size();
    const bool integer = isIntegerProperty(&property);
    for (int k = k0; k <= k1; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                poll();
                const float v = property.getAtCell(Index3(i, j, k));
                if (!isDef(v)) continue;
                if (s.cells == 0) s.min = s.max = v;
                s.min = std::min(s.min, double(v));
                s.max = std::max(s.max, double(v));
                s.sum += v;
                ++s.cells;
                if (v > 0) {
                    s.log10Sum += std::log10(double(v));
                    ++s.positive;
                }
                if (integer) ++s.codes[int(v)];
            }
    return s;
}

// A summary's line; `logarithmic` gives the geometric mean (of the cells above 0) in place of the arithmetic one,
// as the statistics of the report do for permeability.
std::string describe(const Summary& s, bool integer, bool logarithmic = false) {
    if (s.cells == 0) return "no cell filled";
    std::string out = std::to_string(s.cells) + " cells";
    if (integer) {
        out += ", codes";
        for (const auto& [code, count] : s.codes)
            out += " " + std::to_string(code) + ": " + std::to_string(count) + " (" +
                   fixed(100.0 * count / s.cells, 1) + "%)";
    } else {
        const std::string mean = !logarithmic ? "arithmetic mean " + fixed(s.sum / s.cells, 4)
                                 : s.positive ? "geometric mean " + fixed(std::pow(10.0, s.log10Sum / s.positive), 4)
                                              : std::string("geometric mean -");
        out += ", min " + fixed(s.min, 4) + ", " + mean + ", max " + fixed(s.max, 4);
    }
    return out;
}

// The run's own checks of each modelled zone: well cells keep their upscaled value, cells without volume
// stay undefined, and (for codes) how far the result's proportions lie from the upscaled data's.
std::string makeChecks(const ProjectSpec& project, const PillarGrid2& grid, const std::vector<UpscaledData>& data,
                       const std::vector<ModelResult>& models, WritePoll& poll) {
    const Index3 n = grid.getCell3Size();
    const DefGrid3* volume = grid.getVolumeGrid();
    std::string r;
    for (const ModelResult& m : models) {
        const Property& input = *upscaledNamed(data, m.spec.data).property;
        const bool integer = isIntegerProperty(m.property.get());
        for (const ZoneSpec& z : project.zones) {
            if (!m.spec.zones.count(z.name)) continue;
            int wellCells = 0, changed = 0, zeroVolumeWithValue = 0;
            forEachZoneCell(n, z, [&](const Index3& cell) {
                poll();
                const float value = m.property->getAtCell(cell);
                if (!volume->isCellDefAt(cell)) {
                    zeroVolumeWithValue += isDef(value) ? 1 : 0;
                    return;
                }
                const float upscaled = input.getAtCell(cell);
                if (!isDef(upscaled)) return;
                ++wellCells;
                changed += value == upscaled ? 0 : 1;
            });
            r += "  " + m.spec.output + ", " + z.name + ": " + std::to_string(wellCells - changed) + " of " +
                 std::to_string(wellCells) + " well cells hold their upscaled value; " +
                 std::to_string(zeroVolumeWithValue) + " cells without volume hold a value";
            if (integer) {
                const Summary result = summarise(*m.property, grid, z.firstLayer, z.lastLayer, poll);
                const Summary wells = summarise(input, grid, z.firstLayer, z.lastLayer, poll);
                std::map<int, std::pair<double, double>> shares;  // code -> (upscaled, result) in percent
                for (const auto& [code, count] : wells.codes) shares[code].first = 100.0 * count / wells.cells;
                for (const auto& [code, count] : result.codes) shares[code].second = 100.0 * count / result.cells;
                double largest = 0;
                r += "; facies proportions, upscaled / result:";
                for (const auto& [code, share] : shares) {
                    r += " " + std::to_string(code) + ": " + fixed(share.first, 1) + "% / " + fixed(share.second, 1) +
                         "%";
                    largest = std::max(largest, std::fabs(share.first - share.second));
                }
                r += "; largest difference " + fixed(largest, 1) + " percentage points";
            }
            r += "\n";
        }
    }
    return r;
}

// ---- statistics per zone and facies ----

// The cells of the grid with their bulk volumes, computed once per report; cells that the grid marks as
// without volume (or inactive) are left out of every statistic. The report's loops over cells poll the cancel
// through `poll`.
struct ReportGrid {
    Index3 n;
    std::vector<double> volumes;
    std::vector<char> withVolume;
    WritePoll& poll;
    ReportGrid(const PillarGrid2& grid, WritePoll& writePoll) : n(grid.getCell3Size()), poll(writePoll) {
        volumes.assign(size_t(n.i) * n.j * n.k, 0.0);
        withVolume.assign(volumes.size(), 0);
        const DefGrid3* volume = grid.getVolumeGrid();
        for (int k = 0; k < n.k; ++k)
            for (int j = 0; j < n.j; ++j)
                for (int i = 0; i < n.i; ++i) {
                    poll();
                    const Index3 cell(i, j, k);
                    if (!volume->isCellDefAt(cell)) continue;
                    withVolume[indexOf(cell)] = 1;
                    volumes[indexOf(cell)] = std::max(0.0, grid.getCellVolume(cell, 1.0));
                }
    }
    size_t indexOf(const Index3& c) const {
        return size_t(c.i) + size_t(n.i) * (size_t(c.j) + size_t(n.j) * size_t(c.k));
    }
    bool hasVolume(const Index3& c) const { return withVolume[indexOf(c)] != 0; }
    double volumeAt(const Index3& c) const { return volumes[indexOf(c)]; }
};

// Count, mean, standard deviation (of the population), P10, P50 and P90 of values, and their mean weighted by
// bulk volume when weights are given. For a logarithmic property the values are log10 and the mean, the
// percentiles and the weighted mean are given back in the data's units (the mean is the geometric mean);
// the standard deviation stays that of log10.
struct ValueStats {
    size_t count = 0;
    double mean = 0, sd = 0, p10 = 0, p50 = 0, p90 = 0;
    double weighted = std::nan("");
};

ValueStats statsOf(std::vector<double> values, const std::vector<double>& weights, bool logarithmic) {
    ValueStats s;
    s.count = values.size();
    if (values.empty()) return s;
    double sum = 0, weightSum = 0, weighted = 0;
    for (size_t m = 0; m < values.size(); ++m) {
        sum += values[m];
        if (!weights.empty()) {
            weightSum += weights[m];
            weighted += weights[m] * values[m];
        }
    }
    s.mean = sum / double(values.size());
    double squares = 0;
    for (double v : values) squares += (v - s.mean) * (v - s.mean);
    s.sd = std::sqrt(squares / double(values.size()));
    const std::vector<double> p = percentilesOf(values, {0.1, 0.5, 0.9});
    s.p10 = p[0];
    s.p50 = p[1];
    s.p90 = p[2];
    if (weightSum > 0) s.weighted = weighted / weightSum;
    if (logarithmic) {
        for (double* v : {&s.mean, &s.p10, &s.p50, &s.p90, &s.weighted}) *v = std::pow(10.0, *v);
    }
    return s;
}

// A value as the report shows it: logarithmic properties as log10, others as they are; NaN when a logarithm
// has no value (zero or negative).
double reportValueOf(float v, bool logarithmic) {
    if (!logarithmic) return v;
    return v > 0 ? std::log10(double(v)) : std::nan("");
}

// The values of a property in the cells of a zone with volume (and, with facies, holding the code), with
// the cells' bulk volumes.
void cellValuesOf(const Property& property, const ReportGrid& cells, const ZoneSpec& zone, const IntProperty* facies,
                  int code, bool logarithmic, std::vector<double>& values, std::vector<double>& weights) {
    forEachZoneCell(cells.n, zone, [&](const Index3& cell) {
        cells.poll();
        if (!cells.hasVolume(cell) || (facies && facies->getIntAt(cell) != code)) return;
        const double v = reportValueOf(property.getAtCell(cell), logarithmic);
        if (!isDef(property.getAtCell(cell)) || !std::isfinite(v)) return;
        values.push_back(v);
        weights.push_back(cells.volumeAt(cell));
    });
}

// A log sample inside a cell of the grid, with the facies log's code at the same depth (UNDEF_INT unknown).
struct ReportSample {
    int layer = 0;
    int code = UNDEF_INT;
    float value = UNDEF_FLOAT;
};

// The samples of an upscaled log inside the cells its wells cross, each with the code of the facies log's
// sample at its depth (the two upscalings cut each well into the same cells, with the same sample depths).
std::vector<ReportSample> logSamplesOf(const UpscaledData& data, const UpscaledData* faciesData) {
    std::vector<ReportSample> samples;
    for (int w = 0; w < data.wellData->getSize(); ++w) {
        const LogInCells* cells = data.wellData->getAt(w);
        const LogInCells* codes = nullptr;
        if (faciesData && w < faciesData->wellData->getSize()) codes = faciesData->wellData->getAt(w);
        if (!cells || (codes && codes->getUniqueWellTag() != cells->getUniqueWellTag())) codes = nullptr;
        if (!cells) continue;
        int hint = 0;
        for (int r = 0; r < cells->getSize(); ++r) {
            const LogInCell& record = cells->getAt(r);
            const LogInCell* coded = codes ? codes->getAt(record.getCell(), &hint) : nullptr;
            if (coded && coded->getSize() != record.getSize()) coded = nullptr;
            for (int s = 0; s < record.getSize(); ++s) {
                ReportSample sample;
                sample.layer = record.getCell().k;
                sample.value = record.getValueAt(s);
                if (!isDef(sample.value)) continue;
                if (coded && isDef(coded->getValueAt(s))) sample.code = int(std::lround(coded->getValueAt(s)));
                samples.push_back(sample);
            }
        }
    }
    return samples;
}

// The unit of a log in the LAS headers of the wells (the first well that has the curve). LAS headers are written
// in upper case, where "MD" is millidarcy: it is shown as mD, which beside a survey's MD cannot pass for measured
// depth. Permeability is modelled in mD whatever unit it was read in; the units read in are named when one is
// other than mD ("mD, read in D").
std::string unitOf(const std::vector<WellInput>& wells, const std::string& log) {
    const LasCurve* first = nullptr;
    std::vector<std::string> read;  // the log's units as the wells write them, each once
    bool converted = false;
    for (const WellInput& well : wells)
        if (const LasCurve* curve = well.las.find(log)) {
            if (!first) first = curve;
            const std::string unit = curve->unit.empty() ? "no unit" : curve->unit;
            if (std::find(read.begin(), read.end(), unit) == read.end()) read.push_back(unit);
            converted = converted || logValueFactor(*curve, false) != 1.0;
        }
    if (converted) {
        std::string units;
        for (const std::string& unit : read) units += (units.empty() ? "" : ", ") + unit;
        return "mD, read in " + units;
    }
    if (!first || first->unit.empty()) return "no unit";
    if (first->unit == "MD" || first->unit == "md") return "mD";
    return first->unit;
}

const ModelResult* modelNamed(const std::vector<ModelResult>& models, const std::string& name) {
    for (const ModelResult& m : models)
        if (m.spec.output == name) return &m;
    return nullptr;
}

// The codes a facies result holds in a zone, with their cells.
std::map<int, int> codesInZone(const IntProperty& facies, const ReportGrid& cells, const ZoneSpec& zone) {
    std::map<int, int> codes;
    forEachZoneCell(cells.n, zone, [&](const Index3& cell) {
        cells.poll();
        const int code = facies.getIntAt(cell);
        if (code != UNDEF_INT && cells.hasVolume(cell)) ++codes[code];
    });
    return codes;
}

std::string statsRow(const std::string& label, const ValueStats& s, int decimals, bool withWeighted) {
    char text[256];
    if (s.count == 0) {
        std::snprintf(text, sizeof text, "      %-16s %8d\n", label.c_str(), 0);
        return text;
    }
    const std::string weighted = withWeighted && std::isfinite(s.weighted) ? fixed(s.weighted, decimals) : "-";
    std::snprintf(text, sizeof text, "      %-16s %8zu %10s %10s %10s %10s %10s %12s\n", label.c_str(), s.count,
                  fixed(s.mean, decimals).c_str(), fixed(s.sd, 4).c_str(), fixed(s.p10, decimals).c_str(),
                  fixed(s.p50, decimals).c_str(), fixed(s.p90, decimals).c_str(), weighted.c_str());
    return text;
}

// The statistics of one continuous model: per zone, over all its cells and per facies, the log samples, the
// upscaled cells and the result, and a WARNING where the result's mean of a facies strays from the upscaled
// cells' by more than the tolerance.
std::string modelStatistics(const ProjectSpec& project, const ReportGrid& cells, const std::vector<WellInput>& wells,
                            const std::vector<UpscaledData>& data, const std::vector<ModelResult>& models,
                            const ModelResult& m) {
    const UpscaledData& input = upscaledNamed(data, m.spec.data);
    const bool logarithmic = !project.report.permeability.empty() && m.spec.output == project.report.permeability;
    const ModelResult* faciesModel = m.spec.faciesOf.empty() ? nullptr : modelNamed(models, m.spec.faciesOf);
    const IntProperty* facies = faciesModel ? IntProperty::narrow(faciesModel->property.get()) : nullptr;
    const UpscaledData* faciesData = faciesModel ? &upscaledNamed(data, faciesModel->spec.data) : nullptr;
    const std::vector<ReportSample> samples = logSamplesOf(input, faciesData);
    const int decimals = logarithmic ? 2 : 4;

    std::string r = "  " + m.spec.output + " (log " + input.spec.log + ", unit " + unitOf(wells, input.spec.log) +
                    (logarithmic ? "; mean: geometric mean, sd: of log10" : "") + ")\n";
    char header[256];
    std::snprintf(header, sizeof header, "      %-16s %8s %10s %10s %10s %10s %10s %12s\n", "", "count",
                  logarithmic ? "geo. mean" : "mean", logarithmic ? "sd log10" : "sd", "P10", "P50", "P90",
                  "bulk-w. mean");
    for (const ZoneSpec& z : project.zones) {
        if (!m.spec.zones.count(z.name)) continue;
        std::vector<std::pair<int, std::string>> groups{{-1, "all facies"}};
        if (facies)
            for (const auto& [code, count] : codesInZone(*facies, cells, z))
                groups.emplace_back(code, faciesLabel(faciesNamesOf(*faciesModel, data), code));
        for (const auto& [code, label] : groups) {
            const IntProperty* by = code < 0 ? nullptr : facies;
            std::vector<double> logValues;
            for (const ReportSample& s : samples)
                if (s.layer >= z.firstLayer && s.layer <= z.lastLayer && (code < 0 || s.code == code)) {
                    const double v = reportValueOf(s.value, logarithmic);
                    if (std::isfinite(v)) logValues.push_back(v);
                }
            std::vector<double> upValues, upWeights, resultValues, resultWeights;
            cellValuesOf(*input.property, cells, z, by, code, logarithmic, upValues, upWeights);
            cellValuesOf(*m.property, cells, z, by, code, logarithmic, resultValues, resultWeights);
            const ValueStats upscaled = statsOf(upValues, upWeights, logarithmic);
            const ValueStats result = statsOf(resultValues, resultWeights, logarithmic);
            r += "    " + z.name + ", " + label + "\n" + header;
            r += statsRow("log samples", statsOf(logValues, {}, logarithmic), decimals, false);
            r += statsRow("upscaled cells", upscaled, decimals, true);
            r += statsRow("result", result, decimals, true);
            if (code < 0 || upscaled.count == 0 || result.count == 0 || upscaled.mean == 0) continue;
            const double apart = 100.0 * std::fabs(result.mean - upscaled.mean) / std::fabs(upscaled.mean);
            if (apart > project.report.meanPercent)
                r += "    WARNING: " + m.spec.output + ", zone " + z.name + ", " + label + ": the result's " +
                     (logarithmic ? "geometric " : "") + "mean " + fixed(result.mean, decimals) + " is " +
                     fixed(apart, 1) + "% from the upscaled cells' " + fixed(upscaled.mean, decimals) + " (tolerance " +
                     fixed(project.report.meanPercent, 1) + "%)\n";
        }
    }
    return r;
}

// Bulk and pore volume per zone, and the share of each facies of each facies result by bulk volume and by
// cells, with a WARNING where a zone's share of a facies strays from the upscaled cells' by more than the
// tolerance.
std::string zoneVolumes(const ProjectSpec& project, const ReportGrid& cells, const std::vector<UpscaledData>& data,
                        const std::vector<ModelResult>& models) {
    const ModelResult* porosity =
        project.report.porosity.empty() ? nullptr : modelNamed(models, project.report.porosity);
    std::string r;
    for (const ZoneSpec& z : project.zones) {
        double bulk = 0, pore = 0;
        forEachZoneCell(cells.n, z, [&](const Index3& cell) {
            cells.poll();
            const double volume = cells.volumeAt(cell);
            bulk += volume;
            const float phi = porosity ? porosity->property->getAtCell(cell) : UNDEF_FLOAT;
            if (isDef(phi)) pore += volume * phi;
        });
        r += "  " + z.name + ": bulk volume " + fixed(bulk / 1e6, 3) + " million m3";
        if (porosity) r += ", pore volume " + fixed(pore / 1e6, 3) + " million m3 (from " + porosity->spec.output + ")";
        r += "\n";
        for (const ModelResult& m : models) {
            const IntProperty* facies = IntProperty::narrow(m.property.get());
            if (!facies || !m.spec.zones.count(z.name)) continue;
            const IntProperty* upscaled = IntProperty::narrow(upscaledNamed(data, m.spec.data).property.get());
            std::map<int, double> byVolume;
            std::map<int, std::pair<int, int>> byCells;  // code -> (upscaled cells, result cells)
            int upscaledCells = 0, resultCells = 0;
            double faciesBulk = 0;
            forEachZoneCell(cells.n, z, [&](const Index3& cell) {
                cells.poll();
                if (!cells.hasVolume(cell)) return;
                const double volume = cells.volumeAt(cell);
                const int code = facies->getIntAt(cell);
                if (code != UNDEF_INT) {
                    byVolume[code] += volume;
                    faciesBulk += volume;
                    ++byCells[code].second;
                    ++resultCells;
                }
                const int dataCode = upscaled ? upscaled->getIntAt(cell) : UNDEF_INT;
                if (dataCode != UNDEF_INT) {
                    ++byCells[dataCode].first;
                    ++upscaledCells;
                }
            });
            const std::map<int, std::string>& names = faciesNamesOf(m, data);
            r += "    " + m.spec.output + ", share by bulk volume / by cells / of the upscaled cells:";
            std::string warnings;
            for (const auto& [code, counts] : byCells) {
                const double volumeShare = faciesBulk > 0 ? 100.0 * byVolume[code] / faciesBulk : 0.0;
                const double cellShare = resultCells ? 100.0 * counts.second / resultCells : 0.0;
                const double dataShare = upscaledCells ? 100.0 * counts.first / upscaledCells : 0.0;
                r += " " + faciesLabel(names, code) + " " + fixed(volumeShare, 1) + "% / " + fixed(cellShare, 1) +
                     "% / " + fixed(dataShare, 1) + "%";
                if (upscaledCells && std::fabs(cellShare - dataShare) > project.report.faciesPoints)
                    warnings += "    WARNING: " + m.spec.output + ", zone " + z.name + ": " + faciesLabel(names, code) +
                                " fills " + fixed(cellShare, 1) + "% of the cells against " + fixed(dataShare, 1) +
                                "% of the upscaled cells (tolerance " + fixed(project.report.faciesPoints, 1) +
                                " points)\n";
            }
            r += "\n" + warnings;
        }
    }
    return r;
}

// The correlation (Pearson) of porosity with log10 permeability over the cells of each zone where both are
// defined, and per facies of the permeability's facies result, in the upscaled cells and in the result.
std::string porosityPermeabilityCorrelation(const ProjectSpec& project, const ReportGrid& cells,
                                            const std::vector<UpscaledData>& data,
                                            const std::vector<ModelResult>& models) {
    const ModelResult* porosity = modelNamed(models, project.report.porosity);
    const ModelResult* permeability = modelNamed(models, project.report.permeability);
    if (!porosity || !permeability || isIntegerProperty(porosity->property.get()) ||
        isIntegerProperty(permeability->property.get()))
        return "";
    const ModelResult* faciesModel =
        permeability->spec.faciesOf.empty() ? nullptr : modelNamed(models, permeability->spec.faciesOf);
    const IntProperty* facies = faciesModel ? IntProperty::narrow(faciesModel->property.get()) : nullptr;
    const auto correlation = [&](const Property& phi, const Property& k, const ZoneSpec& z, int code) {
        std::vector<double> x, y;
        for (int kk = z.firstLayer; kk <= z.lastLayer; ++kk)
            for (int j = 0; j < cells.n.j; ++j)
                for (int i = 0; i < cells.n.i; ++i) {
                    cells.poll();
                    const Index3 cell(i, j, kk);
                    if (!cells.hasVolume(cell) || (code >= 0 && facies->getIntAt(cell) != code)) continue;
                    const float a = phi.getAtCell(cell), b = k.getAtCell(cell);
                    if (!isDef(a) || !isDef(b) || b <= 0) continue;
                    x.push_back(a);
                    y.push_back(std::log10(double(b)));
                }
        const double rho = pearsonOf(x, y);
        return std::isfinite(rho) ? fixed(rho, 3) : std::string("-");
    };
    const Property& upPhi = *upscaledNamed(data, porosity->spec.data).property;
    const Property& upK = *upscaledNamed(data, permeability->spec.data).property;
    std::string r = "\nCorrelation of " + porosity->spec.output + " with log10 " + permeability->spec.output +
                    " (Pearson), upscaled cells / result\n";
    for (const ZoneSpec& z : project.zones) {
        r += "  " + z.name + ": all facies " + correlation(upPhi, upK, z, -1) + " / " +
             correlation(*porosity->property, *permeability->property, z, -1);
        if (facies)
            for (const auto& [code, count] : codesInZone(*facies, cells, z))
                r += "; " + faciesLabel(faciesNamesOf(*faciesModel, data), code) + " " +
                     correlation(upPhi, upK, z, code) + " / " +
                     correlation(*porosity->property, *permeability->property, z, code);
        r += "\n";
    }
    return r;
}

std::string makeReport(const ProjectSpec& project, const PillarGrid2& grid, const std::vector<WellInput>& wells,
                       const std::vector<int>& wellCells, const std::vector<UpscaledData>& data,
                       const std::vector<ModelResult>& models) {
    WritePoll poll;
    const Index3 n = grid.getCell3Size();
    std::string r = "Grid: " + std::to_string(n.i) + " x " + std::to_string(n.j) + " x " + std::to_string(n.k) +
                    " cells, " + std::to_string(grid.getVolumeGrid()->getNoDefCells()) + " with volume; " +
                    std::to_string(wells.size()) + " wells\n";
    for (const ZoneSpec& z : project.zones)
        r += "Zone " + z.name + ": layers " + std::to_string(z.firstLayer + 1) + " to " +
             std::to_string(z.lastLayer + 1) + "\n";
    for (size_t w = 0; w < wells.size(); ++w)
        r += "Well " + wells[w].spec.name + ": " +
             (wellCells[w] ? std::to_string(wellCells[w]) + " upscaled cells" : std::string("no upscaled cell")) + "\n";
    // Permeability (its model and that model's data) in geometric means, as in the statistics below.
    const ModelResult* permeability = modelNamed(models, project.report.permeability);
    r += "\nUpscaled logs\n";
    for (const UpscaledData& d : data) {
        r += "  " + d.spec.property + " (log " + d.spec.log +
             ", averaging: " + mathEnums::getString(mathEnums::AverageMethod(d.spec.average)).GetString() + ")\n";
        const bool logarithmic = permeability && permeability->spec.data == d.spec.property;
        for (const ZoneSpec& z : project.zones)
            r += "    " + z.name + ": " +
                 describe(summarise(*d.property, grid, z.firstLayer, z.lastLayer, poll), d.spec.discrete, logarithmic) +
                 "\n";
    }
    r += "\nModelled properties\n";
    for (const ModelResult& m : models) {
        const bool integer = isIntegerProperty(m.property.get());
        r += "  " + m.spec.output + " from " + m.spec.data +
             (m.spec.faciesOf.empty() ? "" : " per facies of " + m.spec.faciesOf) + "\n";
        for (const ZoneSpec& z : project.zones) {
            const auto found = m.spec.zones.find(z.name);
            if (found == m.spec.zones.end()) {
                r += "    " + z.name + ": not modelled\n";
                continue;
            }
            const Interpolate3Style* settings = nullptr;
            for (const auto& [zone, zoneSettings] : m.settings)
                if (zone == z.name) settings = zoneSettings.get();
            // The method, and the correlation of a collocated cokriging as the run used it.
            const auto methodText = [&](const MethodSpec& spec, const Interpolate3Style* used) {
                std::string text = "method " + std::to_string(spec.method);
                if (spec.collocated && used)
                    text += " collocated on " + spec.collocated->property + " (correlation " +
                            fixed(used->getKriging().getCorrCoeff().get(), 3) + ")";
                return text;
            };
            std::string methods = methodText(found->second, settings);
            for (const auto& [code, own] : found->second.facies)
                methods += ", facies " + std::to_string(code) + ": " +
                           methodText(own, settings ? settings->getByHierarchyCode(code, false) : nullptr);
            r += "    " + z.name + " (" + methods + "): " +
                 describe(summarise(*m.property, grid, z.firstLayer, z.lastLayer, poll), integer, &m == permeability) +
                 "\n";
            for (const auto& [zone, text] : m.warnings)
                if (zone == z.name) r += "    WARNING: " + text + "\n";
        }
    }
    const ReportGrid cells(grid, poll);
    r += "\nVolumes and facies per zone\n" + zoneVolumes(project, cells, data, models);
    r += "\nStatistics per zone and facies (sd of the population; P10, P50, P90 linear between ranks; bulk-w. "
         "mean: the mean weighted by bulk volume)\n";
    for (const ModelResult& m : models)
        if (!isIntegerProperty(m.property.get())) r += modelStatistics(project, cells, wells, data, models, m);
    r += porosityPermeabilityCorrelation(project, cells, data, models);
    return r + "\nChecks\n" + makeChecks(project, grid, data, models, poll);
}

ArchiveItem itemOf(const std::string& label, const Storable* object) {
    ArchiveItem item;
    item.label = label;
    item.className = object ? object->getClassId() : "(none)";
    const Property* property = Property::narrow(object);
    if (!property) return item;
    item.property = true;
    item.integer = isIntegerProperty(property);
    item.cells = property->getSize();
    for (int c = 0; c < item.cells; ++c) {
        uint32_t word = 0;
        if (item.integer) {
            const int32_t code = property->getVirtualIntAt(c);
            std::memcpy(&word, &code, 4);
        } else {
            const float value = property->getVirtualAt(c);
            std::memcpy(&word, &value, 4);
        }
        item.bits.push_back(word);
        const float v = property->getVirtualAt(c);
        if (!isDef(v)) continue;
        item.min = item.defined ? std::min(item.min, double(v)) : v;
        item.max = item.defined ? std::max(item.max, double(v)) : v;
        ++item.defined;
    }
    return item;
}

// ---- outputs ----

// An exception's message with the path of a file in the staging folder replaced by the file's place.
std::string messageNaming(const CException& e, const fs::path& file, const fs::path& shown) {
    std::string text = e.message().GetString();
    const std::string from = file.string(), to = shown.string();
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The archive's file: its writes (the archive's buffer, and a property's values a page at a time) poll the cancel
// per four bytes written. Once the cancel has thrown, later writes (the archive's flush as it is unwound) are
// dropped: the file is abandoned with the staging folder.
class PollingFile : public CFile {
public:
    using CFile::CFile;
    void Write(const void* buffer, UINT count) override {
        if (cancelled_) return;
        CFile::Write(buffer, count);
        try {
            poll_(count / 4);
        } catch (const StepFailure&) {
            cancelled_ = true;
            throw;
        }
    }

private:
    WritePoll poll_;
    bool cancelled_ = false;
};

// The writers of the outputs write `file` (in the staging folder) and name `shown`, the file's place once the run
// is done, in their messages: the staging folder is gone by the time the user reads them.
void writeArchive(const fs::path& file, const fs::path& shown, const std::vector<UpscaledData>& data,
                  const std::vector<ModelResult>& models, std::vector<ArchiveItem>* written) {
    try {
        PollingFile out(file.string().c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&out, CArchive::store);
        ar << CString(kArchiveMagic);
        ar << kArchiveVersion;
        int32_t count = 2 * int32_t(data.size());
        for (const ModelResult& m : models) count += 2 + int32_t(m.settings.size());
        ar << count;
        auto put = [&](const std::string& label, const Storable* object) {
            ar << CString(label.c_str());
            ar.WriteObject(object);
            if (written) written->push_back(itemOf(label, object));
        };
        for (const UpscaledData& d : data) {
            put("upscaling " + d.spec.property, d.style.get());
            put("property " + d.spec.property, d.property.get());
        }
        for (const ModelResult& m : models) {
            put("data analysis " + m.spec.output, m.dataAnalysis.get());
            for (const auto& [zone, settings] : m.settings)
                put("settings " + m.spec.output + "/" + zone, settings.get());
            put("property " + m.spec.output, m.property.get());
        }
        ar.Close();
    } catch (CException* e) {
        const std::string message = messageNaming(*e, file, shown);
        e->Delete();
        throw StepFailure{shown.string() + ": " + message};
    }
}

void writeText(const fs::path& file, const fs::path& shown, const std::string& text) {
    try {
        CFile out(file.string().c_str(), CFile::modeCreate | CFile::modeWrite);
        out.Write(text.data(), UINT(text.size()));
        out.Close();
    } catch (CException* e) {
        const std::string message = messageNaming(*e, file, shown);  // names the file and the system's reason
        e->Delete();
        throw StepFailure{shown.string() + ": cannot be written (" + message + ")"};
    }
}

// The run writes its results for one grid, whose ACTNUM marks active only the cells where every result holds a
// value: models that have no zone in common would give a file with no active cell, of no use to a simulator.
// Refused before anything is modelled, naming the models and their zones.
void requireSharedZone(const ProjectSpec& project, const std::string& projectFile) {
    if (project.models.empty()) return;
    std::string list;
    for (size_t m = 0; m < project.models.size(); ++m) {
        const ModelSpec& model = project.models[m];
        std::string zones;
        for (const ZoneSpec& zone : project.zones)
            if (model.zones.count(zone.name)) zones += (zones.empty() ? "" : ", ") + zone.name;
        if (m > 0) list += m + 1 == project.models.size() ? " and " : ", ";
        list += model.output + " (" + (zones.empty() ? "no zone" : "zones " + zones) + ")";
    }
    for (const ZoneSpec& zone : project.zones) {
        const auto modelled = [&](const ModelSpec& model) { return model.zones.count(zone.name) != 0; };
        if (std::all_of(project.models.begin(), project.models.end(), modelled)) return;
    }
    const bool one = project.models.size() == 1;
    throw StepFailure{projectFile + (one ? ": the model " : ": the models ") + list +
                      (one ? " models no zone" : " have no zone in common") + ", so no cell would hold a " +
                      "value of each and " + kResultsFile + " would have no active cell (ACTNUM marks active only " +
                      "the cells where every result holds a value); model them in a common zone, or run them as " +
                      "projects of their own"};
}

// A grid without an active cell (ACTNUM 0 everywhere) holds nothing to model: refused naming the grid file, before a
// well's path is blamed for crossing no active cell.
void requireActiveCell(const PillarGrid2& grid, const fs::path& gridFile) {
    const Index3 n = grid.getCell3Size();
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i)
                if (grid.isCellActive(Index3(i, j, k))) return;
    throw StepFailure{gridFile.string() + ": the grid has no active cell (ACTNUM is 0 in every cell)"};
}

// `step` names the step under way, for a failure that has no message of its own (out of memory).
std::string run(const RunOptions& options, std::vector<ArchiveItem>* written, std::vector<StepTime>* times,
                std::string& step) {
    StepClock clock(times);
    const fs::path folder = options.project;
    const fs::path projectFile = folder / options.projectFile;
    fs::path output = options.output.empty() ? folder / "output" : options.output;
    // The folder itself, also when named with a trailing separator ("out/"): its lock and staging folder go beside
    // it, not into it.
    output = output.lexically_normal();
    if (!output.has_filename() && output.has_relative_path()) output = output.parent_path();
    // A link to the output folder stays a link: the folder it names is the one replaced.
    if (std::error_code ec; fs::is_symlink(output, ec)) {
        const fs::path target = fs::weakly_canonical(output, ec);
        if (!ec) output = target;
    }
    // A path the system cannot look at is named as such before the lock is tried on it.
    pathStatus(output, false);
    OutputFolder outputFolder(output);
    const EngineWorkFolder work(outputFolder);

    ProjectSpec project;
    std::string error;
    step = "reading the project " + projectFile.string();
    ms::progress("Reading the project");
    if (!parseProject(readText(projectFile), projectFile.string(), project, error)) throw StepFailure{error};
    requireSharedZone(project, projectFile.string());
    outputFolder.checkReplaceable();

    const fs::path gridFile = folder / project.grid;
    step = "reading the grid " + gridFile.string();
    if (!fs::is_regular_file(pathStatus(gridFile)))
        throw StepFailure{gridFile.string() + ": cannot be read (no such file)"};
    shared::Ptr<PillarGrid2> grid;
    std::vector<CornerPointKeyword> keywords;
    CornerPointFile::Layout layout;
    if (!CornerPointFile::read(CString(gridFile.string().c_str()), grid, &keywords, &layout)) {
        if (ms::isCancelRequested()) throw StepFailure{"reading the project: cancelled"};
        throw StepFailure{""};  // the reader reported the file and line
    }
    const Index3 n = grid->getCell3Size();
    requireActiveCell(*grid, gridFile);
    for (const ZoneSpec& z : project.zones)
        if (z.lastLayer >= n.k)
            throw StepFailure{projectFile.string() + ": zone " + z.name + " ends at layer " +
                              std::to_string(z.lastLayer + 1) + " of a grid of " + std::to_string(n.k) + " layers"};

    step = "reading the wells";
    const std::vector<WellInput> wells = readWells(project, folder);
    clock.lap("reading the project, grid and wells");
    if (ms::isCancelRequested()) throw StepFailure{"reading the project: cancelled"};

    std::vector<UpscaledData> data;
    for (size_t u = 0; u < project.upscaling.size(); ++u) {
        step = "upscaling " + project.upscaling[u].log;
        ms::progress(CString(("Upscaling " + project.upscaling[u].log).c_str()));
        data.push_back(upscale(project.upscaling[u], project, *grid, wells, data, int(u)));
        clock.lap("upscaling " + project.upscaling[u].log);
        if (ms::isCancelRequested()) throw StepFailure{"upscaling of " + project.upscaling[u].log + ": cancelled"};
    }
    const std::vector<int> wellCells = upscaledCellsPerWell(wells, data);
    warnOfWellsWithoutCells(project, *grid, wells, wellCells);
    checkZonesHaveData(project, *grid, data);
    std::vector<ModelResult> models;
    for (const ModelSpec& spec : project.models) {
        step = "modelling " + spec.output;
        models.push_back(model(spec, project, *grid, data, models, clock));
    }

    const SideFolder staging(outputFolder, SideKind::Staging);
    // Each writer's progress text, and the step a failure without a message of its own (out of memory) names.
    const auto writing = [&](const char* what, const char* name) {
        step = "writing the " + std::string(what) + " " + (output / name).string();
        ms::progress(CString(("Writing the " + std::string(what)).c_str()));
        return CString((staging.path() / name).string().c_str());
    };
    // Messages name a file's place once the run is done: the staging folder is gone by the time the user reads them.
    const auto shownAs = [&](const char* name) { return CString((output / name).string().c_str()); };
    const auto succeeded = [&](bool ok) {
        if (ok) return;
        if (ms::isCancelRequested()) throw StepFailure{"writing the results: cancelled"};
        throw StepFailure{""};  // the writer reported the file
    };
    // Properties in results.grdecl, the grid written once; facies codes in a file of their own that holds only
    // their keyword, read after results.grdecl (the codes start at 0, where a simulator's region numbers start at
    // 1). ACTNUM marks active only the cells with volume where every keyword of both files holds a value.
    const CString resultsFile = writing("results", kResultsFile);
    std::vector<CornerPointKeyword> results, facies;
    WritePoll poll;
    for (const ModelResult& m : models) {
        CornerPointKeyword keyword;
        keyword.name = CString(m.spec.keyword.c_str());
        keyword.integer = isIntegerProperty(m.property.get());
        if (keyword.integer)
            keyword.intValues.reserve(size_t(m.property->getSize()));
        else
            keyword.floatValues.reserve(size_t(m.property->getSize()));
        for (int c = 0; c < m.property->getSize(); ++c) {
            poll();
            if (keyword.integer)
                keyword.intValues.push_back(m.property->getVirtualIntAt(c));
            else
                keyword.floatValues.push_back(m.property->getVirtualAt(c));
        }
        (keyword.integer ? facies : results).push_back(std::move(keyword));
    }
    succeeded(CornerPointFile::write(resultsFile, *grid, &results, layout, CornerPointFile::ActiveCells::Defined,
                                     &facies, shownAs(kResultsFile)));
    if (!facies.empty())
        succeeded(CornerPointFile::writeKeywords(writing("facies codes", kFaciesFile), *grid, facies, layout,
                                                 shownAs(kFaciesFile)));
    writing("archive", kArchiveFile);
    writeArchive(staging.path() / kArchiveFile, output / kArchiveFile, data, models, written);
    writing("report", kReportFile);
    const std::string report = makeReport(project, *grid, wells, wellCells, data, models);
    writeText(staging.path() / kReportFile, output / kReportFile, report);
    if (ms::isCancelRequested()) throw StepFailure{"writing the results: cancelled"};
    outputFolder.replaceWith(staging.path());
    clock.lap("writing results, archive and report");
    return report;
}

}  // namespace

bool runProject(const RunOptions& options, std::string* report, std::vector<ArchiveItem>* written,
                std::vector<StepTime>* times) {
    std::string step;
    // Out of memory names the step under way (and its file), else the run's message would not say where.
    auto outOfMemory = [&] {
        if (step.empty()) return ms::outOfMemory();
        return fail(step + ": out of memory");
    };
    try {
        std::vector<ArchiveItem> items;
        const std::string text = run(options, written ? &items : nullptr, times, step);
        if (written) *written = std::move(items);
        if (report) *report = text;
        return true;
    } catch (const StepFailure& failure) {
        return failure.message.empty() ? false : fail(failure.message);
    } catch (CMemoryException* e) {
        e->Delete();
        return outOfMemory();
    } catch (CException* e) {
        const std::string message = e->message().GetString();
        e->Delete();
        return fail(message);
    } catch (const std::bad_alloc&) { return outOfMemory(); } catch (const fs::filesystem_error& e) {
        return fail(pathError(e.path1(), e.code()));
    }
}

fs::file_status pathStatus(const fs::path& path, bool followLinks) {
    std::error_code ec;
    const fs::file_status status = followLinks ? fs::status(path, ec) : fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::none) throw fs::filesystem_error("status", path, ec);
    return status;
}

std::string pathError(const fs::path& path, const std::error_code& error) {
    return path.string() + ": cannot be accessed (" + error.message() + ")";
}

std::vector<double> percentilesOf(std::vector<double>& values, const std::vector<double>& ps) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !isDef(v); }), values.end());
    std::vector<double> out(ps.size(), std::nan(""));
    if (values.empty()) return out;
    // Each percentile needs the values at ranks `below` and `below` + 1 of the sorted order. Selection puts the
    // one at `below` in its sorted place with no smaller value after it and no larger one before it, so the next
    // rank's value is the least of those after it; ranks are taken in ascending order, each selection inside
    // the part after the one before.
    std::vector<size_t> order(ps.size());
    for (size_t m = 0; m < order.size(); ++m) order[m] = m;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ps[a] < ps[b]; });
    auto from = values.begin();
    for (const size_t m : order) {
        const double at = ps[m] * double(values.size() - 1);
        const size_t below = size_t(std::floor(at));
        const auto nth = values.begin() + std::ptrdiff_t(below);
        std::nth_element(from, nth, values.end());
        from = nth;
        const double low = *nth;
        const double high = nth + 1 == values.end() ? low : *std::min_element(nth + 1, values.end());
        out[m] = low + (at - double(below)) * (high - low);
    }
    return out;
}

float ArchiveItem::valueAt(size_t cell) const {
    const uint32_t word = bits.at(cell);
    if (integer) {
        int32_t code;
        std::memcpy(&code, &word, 4);
        return intToFloat(code);
    }
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

uint64_t checksumOf(const std::vector<uint32_t>& bits) {
    uint64_t hash = 14695981039346656037ull;
    for (uint32_t word : bits)
        for (int b = 0; b < 4; ++b) {
            hash ^= (word >> (8 * b)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    return hash;
}

bool readArchive(const fs::path& file, std::vector<ArchiveItem>& items) {
    const std::string name = file.string();
    try {
        CFile in(name.c_str(), CFile::modeRead);
        CArchive ar(&in, CArchive::load);
        std::vector<ArchiveItem> read;
        try {
            CString magic;
            int32_t version = 0, count = 0;
            ar >> magic;
            if (magic != kArchiveMagic) {
                fail(name + ": not a project archive of celloria-host");
                ar.Abort();
                return false;
            }
            ar >> version;
            if (version < 1 || version > kArchiveVersion) {
                fail(name + ": archive version " + std::to_string(version) + " is not known");
                ar.Abort();
                return false;
            }
            ar >> count;
            if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex, CString(name.c_str()));
            for (int32_t r = 0; r < count; ++r) {
                ArchiveItem item;
                CString label;
                ar >> label;
                shared::Ptr<Storable> object = Storable::load(ar);
                item = itemOf(label.GetString(), object.get());
                read.push_back(std::move(item));
            }
        } catch (CArchiveException* e) {
            ms::error(archiveErrorMessage(*e, ar, "project archive"));
            e->Delete();
            ar.Abort();
            return false;
        }
        ar.Close();
        items = std::move(read);
        return true;
    } catch (CException* e) {
        ms::error(e->message());
        e->Delete();
        return false;
    }
}

std::string describeArchive(const std::vector<ArchiveItem>& items) {
    std::string out;
    for (const ArchiveItem& item : items) {
        out += item.label + ": " + item.className;
        if (item.property) {
            char text[200];
            std::snprintf(text, sizeof text, ", %d cells, %d defined, min %.6g, max %.6g, checksum %016llx", item.cells,
                          item.defined, item.defined ? item.min : 0.0, item.defined ? item.max : 0.0,
                          static_cast<unsigned long long>(checksumOf(item.bits)));
            out += text;
        }
        out += "\n";
    }
    return out;
}

}  // namespace hostrun
