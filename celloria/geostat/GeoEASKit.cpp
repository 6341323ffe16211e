#include "celloria/geostat/GeoEASKit.h"

#include "celloria/geostat/AngleFold.h"
#include "celloria/modelling/BasePropModAlg.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/ProbabilityTrend.h"
#include "celloria/properties/DynamicHugeVector.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/Property.h"
#include "host/grid2d/DefGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/MinMax.h"
#include "host/math/Round.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Distribution2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/NumericDistribution2.h"
#include "host/shapes/Points2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "host/util/Messages.h"
#include "host/util/NumberText.h"
#include "host/util/WordFinder.h"
#include "platform/mfc/CException.h"

#include <climits>
#include <cmath>
#include <new>
#include <string_view>

namespace {

// A number of a result file that stands for "no value": -99, the kit's undefined value, the largest float and
// anything not finite.
bool isUndefinedNumber(double value, float undefValue) {
    return value == -99.0 || static_cast<float>(value) == undefValue || !std::isfinite(value) ||
           std::fabs(value) >= 3.4028234e38;
}

// The first word of a record as a number; false when it is missing or no number.
bool parseFirst(const CString& record, double& value) {
    WordFinder words(record);
    std::string_view word;
    return words.findNext(word) && str::parseNumber(word, value);
}

// Splits a record into its first `count` words; false when it has fewer.
bool splitWords(const CString& record, int count, std::vector<std::string>& out) {
    out.clear();
    WordFinder words(record);
    std::string_view word;
    while (static_cast<int>(out.size()) < count && words.findNext(word)) out.emplace_back(word);
    return static_cast<int>(out.size()) == count;
}

// True when a name has a ".." component (either separator).
bool hasParentComponent(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

void fixedLine(std::string& line, double value) {
    str::appendFixed(line, value);
    line += '\n';
}

constexpr int MAX_VARIABLES = 100000;

}  // namespace

GeoEASKit::GeoEASKit(const PillarGrid2* grid, const DefGrid3* filter, const CString& zone, int lowerLayer,
                     int upperLayer)
    : grid_(grid), filterGrid_(filter), zone_(zone), upperLayer_(upperLayer), lowerLayer_(lowerLayer) {
    setUndefValue(-999.0f);
}

GeoEASKit::GeoEASKit(BasePropModAlg& run)
    : GeoEASKit(run.getPillarGrid(), run.getFilter().getFilterGrid(), run.getExtZoneName(), run.getFilter().getMinK(),
                run.getFilter().getMaxK()) {
    run_ = &run;
}

GeoEASKit::GeoEASKit(RegValGrid2* grid, const CString& zone) : surfaceGrid_(grid), zone_(zone) {
    setUndefValue(-999.0f);
}

bool GeoEASKit::setUndefValue(float value) {
    const double v = value;
    const double nearest = std::round(v);
    std::string text;
    // Only an exactly whole value is written as an integer: a value near one would read back as another number.
    if (std::isfinite(v) && std::fabs(nearest) < 9.0e18 && v == nearest)
        str::appendInt(text, static_cast<long long>(nearest));
    else
        str::appendFixed(text, v);
    // A value that is not finite, or whose text reads back as another number (too small for six decimals), would
    // mark no undefined entry the readers know: the kit keeps its value.
    double back = 0.0;
    if (!std::isfinite(value) || !str::parseNumber(text, back) || static_cast<float>(back) != value) {
        const std::string message =
            "The undefined value " + text + " of zone " + zone_.str() + " can not be written in a GeoEAS file";
        return ms::error(CString(message.c_str()), false);
    }
    undefValue_ = value;
    text += '\n';
    undefText_ = text.c_str();
    return true;
}

bool GeoEASKit::useCell(const Index3& cell) const { return !filterGrid_ || filterGrid_->isCellDefAt(cell); }

bool GeoEASKit::isCellOfRun(const DefGrid3* volume, const Index3& cell) const {
    return volume && useCell(cell) && volume->isCellDefAt(cell);
}

bool GeoEASKit::appendDefined(std::string& text, double value, const CString& name) {
    const size_t from = text.size();
    str::appendFixed(text, value);
    // Only a text near -99, near the undefined value or near the largest float can read back as a mark.
    const double u = undefValue_;
    if (std::fabs(value + 99.0) <= 1.0 || std::fabs(value - u) <= 1.0 + 1e-6 * std::fabs(u) || std::fabs(value) >= 1e38)
        return definedClash(text, from, name);
    return true;
}

bool GeoEASKit::appendDefinedInt(std::string& text, long long value, const CString& name) {
    const size_t from = text.size();
    str::appendInt(text, value);
    const double u = undefValue_;
    if (value == -99 || std::fabs(double(value) - u) <= 1.0 + 1e-6 * std::fabs(u))
        return definedClash(text, from, name);
    return true;
}

bool GeoEASKit::definedClash(std::string& text, size_t from, const CString& name) {
    double back = 0.0;
    const std::string_view word = std::string_view(text).substr(from);
    if (!str::parseNumber(word, back) || !isUndefinedNumber(back, undefValue_)) return true;
    const std::string message = "Can not save the file " + name.str() + " for zone " + zone_.str() + ": the value " +
                                std::string(word) + " would read back as undefined";
    text.resize(from);
    return ms::error(CString(message.c_str()), false);
}

// ---- Opening ----

bool GeoEASKit::isOpenableName(const CString& name) const {
    if (name.IsEmpty() || hasParentComponent(name.str())) return false;
    if (!plainNamesOnly_) return true;
    return name != "." && name.Find('/') < 0 && name.Find('\\') < 0;
}

bool GeoEASKit::openForLoad(CStdioFile& file, const CString& name, bool report) {
    bool opened = false;
    if (isOpenableName(name)) opened = file.Open(name, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText);
    if (opened) return true;
    if (!report) return false;
    return ms::error(CString("Can not open file ") + name + " for reading " + zone_, false);
}

bool GeoEASKit::openForSave(CStdioFile& file, const CString& name, bool report) {
    bool opened = false;
    if (isOpenableName(name))
        opened = file.Open(name, CFile::modeCreate | CFile::modeWrite | CFile::typeText | CFile::modeNoFollow);
    if (opened) return true;
    noteWorkFileFailure();
    if (!report) return false;
    return ms::error(CString("Can not open file ") + name + " for saving " + zone_, false);
}

void GeoEASKit::noteWorkFileFailure() {
    if (run_) run_->noteWorkFileFailure();
}

CString GeoEASKit::workPlaceText() const {
    if (workParent_.IsEmpty()) return CString();
    const CString place =
        parentIsTemp_ ? "the temporary folder " + workParent_ + " (TMPDIR)" : "the folder " + workParent_;
    return ". The work files of zone " + zone_ + " are written in " + place;
}

bool GeoEASKit::loadError(const CString& name, int line, bool report) {
    if (!report) return false;
    std::string text =
        "Error in loading the file " + name.str() + "(In line " + std::to_string(line) + ") for zone " + zone_.str();
    return ms::error(CString(text.c_str()), false);
}

bool GeoEASKit::writeHeader(CStdioFile& file, const char* title, std::initializer_list<const char*> names) {
    std::string text = title;
    text += '\n';
    str::appendInt(text, static_cast<long long>(names.size()));
    text += '\n';
    for (const char* n : names) {
        text += n;
        text += '\n';
    }
    file.WriteString(text.c_str());
    return true;
}

template <class Body>
bool GeoEASKit::withOpenFile(CStdioFile& file, bool opened, bool saving, bool report, Body body) {
    if (!opened) return false;
    try {
        const bool ok = body();
        file.Close();
        return ok;
    } catch (CException* e) { return streamFailed(file, e, saving, report); }
}

template <class Body>
bool GeoEASKit::saveWith(CStdioFile& file, const CString& name, Body body) {
    return withOpenFile(file, openForSave(file, name, true), true, true, body);
}

template <class Body>
bool GeoEASKit::loadWith(CStdioFile& file, const CString& name, bool report, Body body) {
    return withOpenFile(file, openForLoad(file, name, report), false, report, body);
}

bool GeoEASKit::streamFailed(CStdioFile& file, CException* e, bool saving, bool report) {
    const bool memory = dynamic_cast<CMemoryException*>(e) != nullptr;
    // A failed read or write (a full disk) names the file and the system's reason.
    const CString message = e->message();
    e->Delete();
    file.Abort();
    if (memory) return ms::outOfMemory();
    if (!saving && !report) return false;
    noteWorkFileFailure();
    return ms::error(saving ? message + workPlaceText() : message, false);
}

// ---- Writers ----

bool GeoEASKit::saveKeyout(const CString& name, bool* any) {
    if (!grid_) return false;
    const DefGrid3* volume = grid_->getVolumeGrid();
    if (!volume) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Keyout array", {"Value"});
        const Index3 size = grid_->getCell3Size();
        bool found = false;
        std::string text;
        for (int k = upperLayer_; k >= lowerLayer_; --k) {
            text.clear();
            for (int j = 0; j < size.j; ++j)
                for (int i = 0; i < size.i; ++i) {
                    const bool in = isCellOfRun(volume, Index3(i, j, k));
                    found = found || in;
                    text += in ? "1\n" : "0\n";
                }
            file.WriteString(text.c_str());
        }
        if (any) *any = found;
        return true;
    });
}

bool GeoEASKit::saveKeyout(const CString& name, const DefGrid2* grid, bool* any) {
    if (!grid) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Keyout array", {"Value"});
        const Index2 nodes = grid->getNode2Size();
        bool found = false;
        std::string text;
        for (int j = 0; j < nodes.j; ++j) {
            text.clear();
            for (int i = 0; i < nodes.i; ++i) {
                const bool in = grid->isNodeDefAt(Index2(i, j));
                found = found || in;
                text += in ? "1\n" : "0\n";
            }
            file.WriteString(text.c_str());
        }
        if (any) *any = found;
        return true;
    });
}

bool GeoEASKit::saveWells(const CString& name, const Cell3InfoArray* cells, const Vertex3& inc, bool asInteger,
                          bool asXYZ, const Property* secondary, int* count) {
    if (!cells || cells->empty()) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        std::string text = "TARVIK: Upscaled logs\n";
        text += secondary ? "5\n" : "4\n";
        text += asXYZ ? "x unit1 scale1\ny unit1 scale1\nz unit1 scale1\n"
                      : "i_index unit1 scale1\nj_index unit1 scale1\nk_index unit1 scale1\n";
        text += "value unit1 scale1\n";
        if (secondary) text += "secondary unit1 scale1\n";
        file.WriteString(text.c_str());
        int written = 0;
        std::string line;
        for (const Cell3Info& info : *cells) {
            const Index3& c = info.getCell();
            if (!c.isDef() || c.k < lowerLayer_ || c.k > upperLayer_) continue;
            const float v = info.getFloatValue();
            const int n = info.getIntValue();
            // An undefined datum would reach the programs as a value (UNDEF_INT as a category): skip it.
            if (asInteger ? n == UNDEF_INT : !isDef(v)) continue;
            line.clear();
            const int kk = upperLayer_ - c.k;
            if (asXYZ) {
                str::appendFixed(line, inc.x * c.i);
                line += ' ';
                str::appendFixed(line, inc.y * c.j);
                line += ' ';
                str::appendFixed(line, inc.z * kk);
            } else {
                str::appendInt(line, c.i);
                line += ' ';
                str::appendInt(line, c.j);
                line += ' ';
                str::appendInt(line, kk);
            }
            line += ' ';
            if (asInteger)
                str::appendInt(line, n);
            else
                str::appendFixed(line, v);
            if (secondary) {
                const float s = secondary->getAtCell(c);
                line += ' ';
                if (!isDef(s) || !std::isfinite(s)) {
                    if (asInteger)
                        str::appendInt(
                            line, std::fabs(undefValue_) < 2.0e9f ? static_cast<long long>(undefValue_) : UNDEF_INT);
                    else
                        str::appendFixed(line, undefValue_);
                } else if (asInteger ? !appendDefinedInt(
                                           line, std::fabs(s) < 2.0e9f ? static_cast<long long>(s) : UNDEF_INT, name)
                                     : !appendDefined(line, s, name)) {
                    return false;
                }
            }
            line += '\n';
            file.WriteString(line.c_str());
            ++written;
        }
        if (count) *count = written;
        return true;
    });
}

bool GeoEASKit::saveProperty(const CString& name, const VirtualProperty* property, bool asAngle) {
    if (!property || !grid_) return false;
    const DefGrid3* volume = grid_->getVolumeGrid();
    if (!volume) return false;
    // In a code file -99 stands for the previous cell's code: as the undefined value it would give an undefined
    // cell its neighbour's code on reading.
    if (property->isDiscrete() && undefValue_ == -99.0f) {
        const std::string message =
            "Can not save the file " + name.str() + " for zone " + zone_.str() + ": -99 can not mark undefined codes";
        return ms::error(CString(message.c_str()), false);
    }
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Property", {"Value"});
        const int ni = property->getNoCellsI(), nj = property->getNoCellsJ();
        const bool discrete = property->isDiscrete();
        std::string text;
        for (int k = upperLayer_; k >= lowerLayer_; --k) {
            text.clear();
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i) {
                    const Index3 cell(i, j, k);
                    if (!isCellOfRun(volume, cell)) {
                        text += undefText_.str();
                        continue;
                    }
                    const int n = (nj * k + j) * ni + i;
                    if (discrete) {
                        const int value = property->getVirtualIntAt(n);
                        if (value == UNDEF_INT) {
                            text += undefText_.str();
                        } else {
                            if (!appendDefinedInt(text, value, name)) return false;
                            text += '\n';
                        }
                    } else {
                        const float value = property->getVirtualAt(n);
                        if (!isDef(value) || !std::isfinite(value)) {
                            text += undefText_.str();
                        } else {
                            if (!appendDefined(text, asAngle ? geostat::foldAngle(value) : double(value), name))
                                return false;
                            text += '\n';
                        }
                    }
                }
            file.WriteString(text.c_str());
        }
        return true;
    });
}

bool GeoEASKit::saveSurface(const CString& name, const Surface* surface, bool allLayers) {
    if (!surface || (!grid_ && !surfaceGrid_)) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Trend surface", {"Value"});
        Index2 counts;
        if (surfaceGrid_) {
            counts = surfaceGrid_->getNodeCounts();
        } else {
            const Index3 cells = grid_->getCell3Size();
            counts = Index2(cells.i, cells.j);
        }
        std::string records;
        for (int j = 0; j < counts.j; ++j)
            for (int i = 0; i < counts.i; ++i) {
                Vertex2 at;
                if (surfaceGrid_) {
                    at = surfaceGrid_->getNodePosition(Index2(i, j));
                } else {
                    const Vertex3 c = grid_->getCellCenter(Index2(i, j), lowerLayer_, upperLayer_);
                    at = Vertex2(c.x, c.y);
                }
                double z = UNDEF_DOUBLE;
                if (isDef(at.x) || isDef(at.y)) z = surface->interpolate(at, nullptr, nullptr);
                if (!isDef(z) || !std::isfinite(z) || std::fabs(z) >= 3.4028234e38)
                    fixedLine(records, undefValue_);
                else if (!appendDefined(records, z, name))
                    return false;
                else
                    records += '\n';
            }
        const int repeats = allLayers ? upperLayer_ - lowerLayer_ + 1 : 1;
        for (int r = 0; r < repeats; ++r) file.WriteString(records.c_str());
        return true;
    });
}

bool GeoEASKit::saveTrendFunction(const CString& name, const Function2* function) {
    if (!function || function->getNoPoints() < 1) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Trend Curve", {"Value"});
        const Vertex2 first = function->getAt(0);
        const Vertex2 last = function->getAt(function->getNoPoints() - 1);
        const double step = (last.x - first.x) / 50.0;
        std::string text;
        for (int s = 0; s <= 50; ++s) {
            const double y = s == 0 ? first.y : s == 50 ? last.y : function->interpolate(first.x + step * s);
            const float v = static_cast<float>(y);
            if (!isDef(y) || !std::isfinite(y) || !isDef(v) || !std::isfinite(v)) {
                fixedLine(text, undefValue_);
                continue;
            }
            if (!appendDefined(text, v, name)) return false;
            text += '\n';
        }
        file.WriteString(text.c_str());
        return true;
    });
}

bool GeoEASKit::saveWellsAsCrossPlot(const CString& name, const Cell3InfoArray* cells, const Property* secondary,
                                     int& count) {
    if (!secondary || !cells || cells->empty()) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Cross Plot", {"Secondary ", "Primary "});
        count = 0;
        std::string line;
        for (const Cell3Info& info : *cells) {
            const Index3& c = info.getCell();
            if (!c.isDef() || c.k < lowerLayer_ || c.k > upperLayer_) continue;
            const float s = secondary->getAtCell(c);
            const float v = info.getFloatValue();
            if (!isDef(s) || !isDef(v)) continue;
            line.clear();
            str::appendFixed(line, s);
            line += ' ';
            fixedLine(line, v);
            file.WriteString(line.c_str());
            ++count;
        }
        return true;
    });
}

bool GeoEASKit::saveCrossPlotCutValues(const CString& name, const DoubleVector& cuts) {
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "Cuts", {"Cutoff"});
        std::string text;
        for (double cut : cuts) fixedLine(text, static_cast<float>(cut));
        file.WriteString(text.c_str());
        return true;
    });
}

bool GeoEASKit::saveCrossPlot(const CString& name, const Points2* points, bool xIsSecondary, bool logPrimary,
                              int& count) {
    if (!points) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Cross Plot", {"Secondary", "Primary"});
        std::string text;
        for (const Vertex2& p : points->getPoints()) {
            double a = xIsSecondary ? p.x : p.y;
            double b = xIsSecondary ? p.y : p.x;
            if (logPrimary) b = std::log(b <= 0.0 ? 0.0001 : b);
            str::appendFixed(text, a);
            text += ' ';
            fixedLine(text, b);
        }
        count = points->getNoPoints();
        file.WriteString(text.c_str());
        return true;
    });
}

bool GeoEASKit::savePoints2(const CString& name, const Points2* points, bool logX) {
    if (!points) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Points2", {"Value X", "Value Y"});
        std::string text;
        for (const Vertex2& p : points->getPoints()) {
            const double x = logX ? std::log(p.x <= 0.0 ? 0.0001 : p.x) : p.x;
            str::appendFixed(text, x);
            text += ' ';
            fixedLine(text, p.y);
        }
        file.WriteString(text.c_str());
        return true;
    });
}

bool GeoEASKit::savePoints(const CString& name, const Points3* points, const Vertex2& origin) {
    return savePointsAlong(name, points, origin, Vertex2(1.0, 0.0), Vertex2(0.0, 1.0));
}

bool GeoEASKit::savePoints(const CString& name, const Points3* points, const RegValGrid2& grid) {
    const double a = grid.getRotation().getRadians();
    return savePointsAlong(name, points, grid.getOrigin(), Vertex2(std::cos(a), std::sin(a)),
                           Vertex2(-std::sin(a), std::cos(a)));
}

bool GeoEASKit::savePointsAlong(const CString& name, const Points3* points, const Vertex2& origin, const Vertex2& axisI,
                                const Vertex2& axisJ) {
    if (!points) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Points",
                    {"x unit1 scale1", "y unit1 scale1", "z unit1 scale1", "value unit1 scale1"});
        std::string text;
        for (int n = points->getSize() - 1; n >= 0; --n) {
            const Vertex3 p = points->getAt(n);
            if (!isDef(p.x) || !isDef(p.y) || !isDef(p.z)) continue;
            const double dx = p.x - origin.x, dy = p.y - origin.y;
            str::appendFixed(text, dx * axisI.x + dy * axisI.y);
            text += ' ';
            str::appendFixed(text, dx * axisJ.x + dy * axisJ.y);
            text += " 0 ";
            fixedLine(text, p.z);
        }
        file.WriteString(text.c_str());
        return true;
    });
}

bool GeoEASKit::saveDistribution(const CString& name, const Function2* function, bool logX) {
    if (!function) return false;
    shared::Ptr<Points2> points = function->createResampledPoints(100, logX);
    if (!points || points->getNoPoints() < 1) return false;
    return savePoints2(name, points.get(), logX);
}

bool GeoEASKit::savePdf(const CString& name, const std::vector<const Function2*>& functions,
                        const FloatProperty* property, const std::vector<const ProbabilityTrend*>& trends,
                        const bool* use, int n, const Index3& size) {
    if (n < 1) return false;
    const bool byFunctions = n == static_cast<int>(functions.size());
    if (byFunctions && !property) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        std::string text = "TARVIK: Prior mean\n";
        str::appendInt(text, n);
        text += '\n';
        for (int c = 0; c < n; ++c) {
            text += "Value ";
            str::appendInt(text, c);
            text += '\n';
        }
        file.WriteString(text.c_str());
        std::vector<float> entries(static_cast<size_t>(n));
        for (int k = upperLayer_; k >= lowerLayer_; --k) {
            text.clear();
            for (int j = 0; j < size.j; ++j)
                for (int i = 0; i < size.i; ++i) {
                    const Index3 cell(i, j, k);
                    bool valid = true;
                    if (byFunctions) {
                        const float v = property->getFloatAt(cell);
                        valid = isDef(v) && std::isfinite(v);
                        for (int c = 0; valid && c < n; ++c) {
                            const double e = functions[c] ? functions[c]->interpolateFastLinear(v) : UNDEF_DOUBLE;
                            entries[c] = isDef(e) && std::isfinite(e) ? static_cast<float>(e) : 0.0f;
                        }
                    } else {
                        for (int c = 0; c < n; ++c) {
                            const ProbabilityTrend* trend = c < static_cast<int>(trends.size()) ? trends[c] : nullptr;
                            const float e = trend ? trend->getAtCell(cell) : 0.0f;
                            entries[c] = isDef(e) && std::isfinite(e) ? e : 0.0f;
                        }
                    }
                    if (valid) statsLib::scalePdf(entries.data(), use, n);
                    for (int c = 0; c < n; ++c) {
                        const float e = entries[c];
                        if (!valid)
                            text += "0 ";
                        else if (e >= 1.0f)
                            text += "1 ";
                        else if (e > 0.0001f) {
                            str::appendFixed(text, e, 4);
                            text += ' ';
                        } else if (e > 1e-10f) {
                            str::appendScientific(text, e);
                            text += ' ';
                        } else
                            text += "1E-10 ";
                    }
                    text += '\n';
                }
            file.WriteString(text.c_str());
            ms::progressWorking();
        }
        return true;
    });
}

bool GeoEASKit::saveFloatValuesRandomized(CStdioFile& file, const CString& name, const VirtualProperty* p, bool fill,
                                          const Distribution2* transform) {
    if (!p || p->isDiscrete() || !grid_ || !grid_->getVolumeGrid()) return false;
    const DefGrid3* volume = grid_->getVolumeGrid();
    const int ni = p->getNoCellsI(), nj = p->getNoCellsJ();
    std::vector<double> values;
    int cells = 0;
    try {
        for (int k = upperLayer_; k >= lowerLayer_; --k)
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i) {
                    const Index3 cell(i, j, k);
                    ++cells;
                    if (!isCellOfRun(volume, cell)) continue;
                    const float v = p->getAtCell(cell);
                    if (isDef(v)) values.push_back(v);
                }
    } catch (const std::bad_alloc&) { return ms::outOfMemory(); }
    shared::Ptr<NumericDistribution2> distribution;
    if (fill) {
        if (values.empty()) return false;
        if (static_cast<int>(values.size()) == cells) {
            fill = false;
        } else {
            distribution = NumericDistribution2::create();
            if (!distribution || !distribution->initGeneral(values.data(), static_cast<int>(values.size()), false,
                                                            UNDEF_FLOAT, UNDEF_FLOAT, true, false, false, 0))
                fill = false;
        }
    }
    std::string text;
    for (int k = upperLayer_; k >= lowerLayer_; --k) {
        text.clear();
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i) {
                const Index3 cell(i, j, k);
                float v = isCellOfRun(volume, cell) ? p->getAtCell(cell) : UNDEF_FLOAT;
                if (transform && isDef(v)) v = doubleToFloat(transform->transform(v));
                if (isDef(v)) {
                    if (!appendDefined(text, v, name)) return false;
                    text += '\n';
                } else if (fill) {
                    const double u = statsLib::getCumNormal(statsLib::getRandomNormal(0, 1), 0, 1);
                    const double y = statsLib::getInvCumNormal(u, 0, 1);
                    if (!appendDefined(text, static_cast<float>(distribution->backTransform(y)), name)) return false;
                    text += '\n';
                } else {
                    text += undefText_.str();
                }
            }
        file.WriteString(text.c_str());
    }
    return true;
}

bool GeoEASKit::saveFloatValuesNormalized(CStdioFile& file, const CString& name, const VirtualProperty* p, bool fill) {
    if (!p || p->isDiscrete() || !grid_ || !grid_->getVolumeGrid()) return false;
    const DefGrid3* volume = grid_->getVolumeGrid();
    const int ni = p->getNoCellsI(), nj = p->getNoCellsJ();
    const int layers = upperLayer_ - lowerLayer_ + 1;
    if (layers < 1 || ni < 1 || nj < 1) return false;
    const long long total = static_cast<long long>(layers) * ni * nj;
    if (total > INT_MAX) return false;
    DynamicHugeVector<float> values, scores;
    try {
        if (!values.resize(static_cast<int>(total))) return ms::outOfMemory();
        int n = 0;
        for (int k = upperLayer_; k >= lowerLayer_; --k)
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i, ++n) {
                    const Index3 cell(i, j, k);
                    values[n] = isCellOfRun(volume, cell) ? p->getAtCell(cell) : UNDEF_FLOAT;
                }
        VirtualProperty::normalScore(values, scores);
    } catch (const std::bad_alloc&) { return ms::outOfMemory(); } catch (CMemoryException* e) {
        e->Delete();
        return ms::outOfMemory();
    }
    std::string text;
    int n = 0;
    for (int k = upperLayer_; k >= lowerLayer_; --k) {
        text.clear();
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i, ++n) {
                const float s = n < scores.size() ? scores[n] : UNDEF_FLOAT;
                if (isDef(s) && std::isfinite(s)) {
                    if (!appendDefined(text, s, name)) return false;
                    text += '\n';
                } else if (fill) {
                    if (!appendDefined(text, static_cast<float>(statsLib::getRandomNormal(0, 1)), name)) return false;
                    text += '\n';
                } else {
                    text += undefText_.str();
                }
            }
        file.WriteString(text.c_str());
    }
    return true;
}

bool GeoEASKit::saveSecondaryBT(const CString& name, const VirtualProperty* property) {
    if (!property || property->isDiscrete() || !grid_ || !grid_->getVolumeGrid()) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Secondary variable, Bivariate Transform", {"Value"});
        return saveFloatValuesRandomized(file, name, property, false);
    });
}

bool GeoEASKit::saveSecondaryLVM(const CString& name, const VirtualProperty* property, bool normalize,
                                 const Distribution2* transform) {
    if (!property || property->isDiscrete() || !grid_ || !grid_->getVolumeGrid()) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Secondary Variable, Local Varying Mean", {"Value"});
        return normalize ? saveFloatValuesNormalized(file, name, property, false)
                         : saveFloatValuesRandomized(file, name, property, false, transform);
    });
}

bool GeoEASKit::saveSecondaryCOLC(const CString& name, const VirtualProperty* property, bool normalize, bool fill) {
    if (!property || property->isDiscrete() || !grid_ || !grid_->getVolumeGrid()) return false;
    CStdioFile file;
    return saveWith(file, name, [&] {
        writeHeader(file, "TARVIK: Secondary variable, Collocated Cokriging", {"Value"});
        return normalize ? saveFloatValuesNormalized(file, name, property, fill)
                         : saveFloatValuesRandomized(file, name, property, fill);
    });
}

// ---- Readers ----

bool GeoEASKit::readRecord(CStdioFile& file, CString& record, int& line) {
    if (!file.ReadString(record)) return false;
    ++line;
    return true;
}

bool GeoEASKit::readHeader(CStdioFile& file, const CString& name, int& line, int& count, bool report) {
    line = 0;
    CString record;
    if (!readRecord(file, record, line)) return loadError(name, 1, report) && false;
    if (!readRecord(file, record, line)) return loadError(name, 2, report) && false;
    WordFinder words(record);
    std::string_view word;
    if (!words.findNext(word) || !str::parseNumber(word, count) || count < 1 || count > MAX_VARIABLES)
        return loadError(name, 2, report) && false;
    for (int n = 0; n < count; ++n)
        if (!readRecord(file, record, line)) return loadError(name, line + 1, report) && false;
    return true;
}

bool GeoEASKit::loadProperty(const CString& name, Property* property, bool report) {
    auto* floats = dynamic_cast<FloatProperty*>(property);
    auto* ints = dynamic_cast<IntProperty*>(property);
    if (!floats && !ints) return false;
    CStdioFile file;
    return loadWith(file, name, report, [&] {
        int line = 0, count = 0;
        if (!readHeader(file, name, line, count, report)) return false;
        const int ni = property->getNoCellsI(), nj = property->getNoCellsJ();
        CString record;
        int previous = UNDEF_INT;
        for (int k = upperLayer_; k >= lowerLayer_; --k)
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i) {
                    if (!readRecord(file, record, line)) return loadError(name, line + 1, report) && false;
                    const Index3 cell(i, j, k);
                    if (!useCell(cell)) {
                        previous = UNDEF_INT;
                        continue;
                    }
                    double value = 0.0;
                    const bool parsed = parseFirst(record, value);
                    if (floats) {
                        floats->setFloatAt(cell, !parsed || isUndefinedNumber(value, undefValue_)
                                                     ? UNDEF_FLOAT
                                                     : static_cast<float>(value));
                        continue;
                    }
                    int stored = UNDEF_INT;
                    if (parsed && value == -99.0) {
                        stored = previous;
                        previous = UNDEF_INT;
                        ints->setIntAt(cell, stored);
                        continue;
                    }
                    if (parsed && !isUndefinedNumber(value, undefValue_) && std::fabs(value) < double(INT32_MAX))
                        stored = math::round(value);
                    ints->setIntAt(cell, stored);
                    previous = stored;
                }
        return true;
    });
}

bool GeoEASKit::loadProperties(const CString& name, const std::vector<PropertyToRead>& columns, bool report) {
    if (columns.empty()) return false;
    for (const PropertyToRead& c : columns)
        if (!c.property) return false;
    CStdioFile file;
    return loadWith(file, name, report, [&] {
        int line = 0, count = 0;
        if (!readHeader(file, name, line, count, report)) return false;
        const int ni = columns[0].property->getNoCellsI(), nj = columns[0].property->getNoCellsJ();
        std::vector<int> last(static_cast<size_t>(count), UNDEF_INT);
        std::vector<std::string> words;
        CString record;
        for (int k = upperLayer_; k >= lowerLayer_; --k)
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i) {
                    if (!readRecord(file, record, line)) return loadError(name, line + 1, report) && false;
                    const Index3 cell(i, j, k);
                    if (!useCell(cell)) {
                        std::fill(last.begin(), last.end(), UNDEF_INT);
                        continue;
                    }
                    if (!splitWords(record, count, words)) return loadError(name, line, report) && false;
                    for (const PropertyToRead& c : columns) {
                        if (c.column < 0 || c.column >= count) continue;
                        double value = 0.0;
                        const bool undefined =
                            !str::parseNumber(words[c.column], value) || isUndefinedNumber(value, undefValue_);
                        if (auto* floats = dynamic_cast<FloatProperty*>(c.property)) {
                            if (!undefined)
                                floats->setFloatAt(cell, static_cast<float>(value));
                            else if (c.onUndefined != 1)
                                floats->setFloatAt(cell, UNDEF_FLOAT);
                        } else if (auto* ints = dynamic_cast<IntProperty*>(c.property)) {
                            int& previous = last[c.column];
                            if (!undefined && std::fabs(value) < double(INT32_MAX)) {
                                previous = math::round(value);
                                ints->setIntAt(cell, previous);
                            } else if (c.onUndefined == 0) {
                                ints->setIntAt(cell, UNDEF_INT);
                                previous = UNDEF_INT;
                            } else if (c.onUndefined == 2) {
                                ints->setIntAt(cell, previous);
                                previous = UNDEF_INT;
                            }
                        }
                    }
                }
        return true;
    });
}

bool GeoEASKit::loadSurface(const CString& name, RegValGrid2* first, RegValGrid2* second, bool report) {
    if (!first) return false;
    const int columns = second ? 2 : 1;
    CStdioFile file;
    return loadWith(file, name, report, [&] {
        int line = 0, count = 0;
        if (!readHeader(file, name, line, count, report)) return false;
        if (count < columns) return false;
        RegValGrid2* grids[2] = {first, second};
        const Index2 nodes = first->getNodeCounts();
        std::vector<std::string> words;
        CString record;
        for (int j = 0; j < nodes.j; ++j)
            for (int i = 0; i < nodes.i; ++i) {
                if (!readRecord(file, record, line)) return loadError(name, line + 1, report) && false;
                const Index2 node(i, j);
                if (!first->isNodeDefAt(node)) continue;
                if (!splitWords(record, count, words)) return loadError(name, line, report) && false;
                for (int c = 0; c < columns; ++c) {
                    double value = 0.0;
                    const bool ok = str::parseNumber(words[c], value) && !isUndefinedNumber(value, undefValue_);
                    grids[c]->setNodeDefAt(node, ok);
                    if (ok) grids[c]->setValueAt(node, value);
                }
            }
        return true;
    });
}

bool GeoEASKit::loadIndicators(const CString& name, Property* property, const IntVector& codes,
                               const FloatVector& weights, bool report) {
    auto* ints = dynamic_cast<IntProperty*>(property);
    if (!ints) return false;
    CStdioFile file;
    return loadWith(file, name, report, [&] {
        int line = 0, count = 0;
        if (!readHeader(file, name, line, count, report)) return false;
        const int ni = property->getNoCellsI(), nj = property->getNoCellsJ();
        std::vector<float> products;
        CString record;
        WordFinder words;
        for (int k = upperLayer_; k >= lowerLayer_; --k)
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i) {
                    if (!readRecord(file, record, line)) return loadError(name, line + 1, report) && false;
                    const Index3 cell(i, j, k);
                    if (!useCell(cell)) continue;
                    words.setText(record);
                    products.clear();
                    double sum = 0.0;
                    bool numbers = true;
                    std::string_view word;
                    while (words.findNext(word)) {
                        double value = 0.0;
                        if (!str::parseNumber(word, value) || !std::isfinite(value)) {
                            numbers = false;
                            break;
                        }
                        // More probabilities than weights: the file does not belong to this run.
                        if (static_cast<int>(products.size()) >= static_cast<int>(weights.size()))
                            return loadError(name, line, report) && false;
                        sum += value;
                        products.push_back(static_cast<float>(value * weights[products.size()]));
                    }
                    int code = UNDEF_INT;
                    if (numbers && sum > 0.5 && sum < 1.5) {
                        const int m = math::maxIndex(products.data(), static_cast<int>(products.size()));
                        if (m >= 0 && m < static_cast<int>(codes.size())) code = codes[m];
                    }
                    ints->setIntAt(cell, code);
                }
        return true;
    });
}
