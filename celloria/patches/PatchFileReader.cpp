/*
 * Reads patch text files one element at a time. readPatchElement gathers the key=value lines of a
 * block into an SgeElement map and joins split coordinate keys. The typed getters read single
 * numbers or comma lists and keep only defined values. createFromFile reads the header and builds
 * the survey frame from "Survey" when it is present. It then hands each later element to
 * createFromSgeElement. That function checks every required key and every count before it creates
 * a patch, then sets span, values, limits, indexes and orientation, and smooths the patch.
 */
#include "celloria/patches/PatchFileReader.h"

#include "host/math/Undef.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"
#include "host/util/StrParse.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace patchfile {

namespace {
// Logged for every fault element that is rejected after its type has matched.
const char* const kParseError = "One or more errors parsing patch info";

// At the end of the file the line is emptied, so the callers' IsEmpty loops stop. Trimming makes
// lines of only whitespace act as element separators.
bool readLine(CStdioFile& file, CString& line) {
    if (!file.ReadString(line)) {
        line = CString();
        return false;
    }
    line.Trim();
    return true;
}

// value + 0.5 truncated toward zero; false outside the int range.
bool toIndex(double value, int& out) {
    // Example: 2.5 gives 3, 2.4 gives 2 and -2.5 gives -2. The negated range test also rejects
    // NaN.
    const double v = std::trunc(value + 0.5);
    if (!(v >= double(INT32_MIN) && v <= double(INT32_MAX))) return false;
    out = static_cast<int>(v);
    return true;
}

bool definedFloat(float v) { return isDef(v); }
}  // namespace

// Only the first seven characters are compared. Matching keys are stored under the shortened key
// that createFromSgeElement reads as ZZCoordZ, ZZCoordY and ZZCoordX. Their values are joined with
// commas in reading order, so one coordinate list may span several lines.
void addElementEntry(const CString& key, SgeElement& element, const CString& value) {
    const std::string k(key.GetString());
    if (k.compare(0, 7, "ZZCoord") == 0) {
        const std::string shortKey(str::getSubString(key, 0, 7).GetString());
        const auto it = element.find(shortKey);
        if (it == element.end())
            element.emplace(shortKey, value);
        else
            it->second = CString((std::string(it->second.GetString()) + "," + value.GetString()).c_str());
        return;
    }
    element[k] = value;
}

// Leading blank lines are skipped. After that, the first blank line or the end of the file closes
// the element. A line that does not split into exactly two pieces, such as "a=b=c", ends the
// element with an error and false. That also stops createFromFile's loop, so the rest of the file
// is not read.
bool readPatchElement(CStdioFile& file, SgeElement& element) {
    element.clear();
    CString line;
    readLine(file, line);
    while (line.IsEmpty())
        if (!readLine(file, line)) break;
    // Only blank lines remained; the map was cleared above, so this is false.
    if (line.IsEmpty()) return !element.empty();
    while (!line.IsEmpty()) {
        const std::vector<CString> parts = str::split(line, true, '=');
        if (parts.empty()) return ms::error("Invalid parameter", false);
        if (parts.size() != 2)
            return ms::error(CString((std::string("Invalid parameter ") + parts[0].GetString()).c_str()), false);
        addElementEntry(parts[0], element, parts[1]);
        readLine(file, line);
    }
    return !element.empty();
}

CString getElementString(const SgeElement& element, const CString& key) {
    const auto it = element.find(key.GetString());
    // A missing key gives str::null(); createFromFile compares against it to detect a missing
    // Version.
    return it == element.end() ? str::null() : it->second;
}

bool readElementDoubles(const SgeElement& element, const CString& key, std::vector<double>& values) {
    values.clear();
    const auto it = element.find(key.GetString());
    if (it == element.end()) return false;
    // Pieces that parse to an undefined value are dropped, so "1,x,3" gives {1, 3}. The result is
    // false only when no piece was defined.
    for (const CString& part : str::split(it->second, true, ',')) {
        const double v = str::getDouble(part);
        if (isDef(v)) values.push_back(v);
    }
    return !values.empty();
}

bool readElementFloats(const SgeElement& element, const CString& key, std::vector<float>& values) {
    values.clear();
    const auto it = element.find(key.GetString());
    if (it == element.end()) return false;
    for (const CString& part : str::split(it->second, true, ',')) {
        const float v = str::getFloat(part);
        if (definedFloat(v)) values.push_back(v);
    }
    return !values.empty();
}

bool readElementFloat(const SgeElement& element, const CString& key, float& value) {
    const auto it = element.find(key.GetString());
    // A missing key leaves UNDEF_FLOAT in value as well as returning false.
    value = it == element.end() ? UNDEF_FLOAT : str::getFloat(it->second);
    return definedFloat(value);
}

// Exactly fifteen numbers, that is five points, are required. The origin and the first three
// points give the three axis vectors, each relative to the origin; the fifth point is not read.
Span3 spanFromSurveyPoints(const std::vector<double>& n) {
    if (n.size() != 15) return Span3::undef();
    const Vertex3 o(n[0], n[1], n[2]);
    const Vertex3 pi(n[3], n[4], n[5]);
    const Vertex3 pj(n[6], n[7], n[8]);
    const Vertex3 pk(n[9], n[10], n[11]);
    const Vertex3 a = pi - o;
    const Vertex3 b = pj - o;
    const Vertex3 c = pk - o;
    const Span3 span(o, a, b, c, Vertex3(1.0, 1.0, 1.0));
    // A frame that cannot be inverted would map every point to nothing.
    const Vertex3 probe = span.mapVector(a);
    if (!isDef(probe.x) || !isDef(probe.y) || !isDef(probe.z)) return Span3::undef();
    return span;
}

}  // namespace patchfile

// The entry points of the reader.

shared::Ptr<FaultPatch> FaultPatch::createFromSgeElement(const patchfile::SgeElement& element, const Span3& span) {
    using namespace patchfile;
    // Elements of any other type are logged and skipped; the caller goes on with the next element.
    if (std::strcmp(getElementString(element, "Type").GetString(), "FaultPatch") != 0) {
        ms::messageLog("Patch type is notFaultPatch");
        return nullptr;
    }
    float azimuth = 0.f, dip = 0.f, meanInput = 0.f, nAgents = 0.f, surfSize = 0.f, traceValue = 0.f, coordinates = 0.f;
    std::vector<float> inl, xl, time, zs, ys, xs;
    // Every key is required. The && chain stops at the first one that is missing or undefined.
    const bool read =
        readElementFloat(element, "Azimuth", azimuth) && readElementFloat(element, "Dip", dip) &&
        readElementFloats(element, "InlineMinMax", inl) && readElementFloats(element, "CrosslineMinMax", xl) &&
        readElementFloats(element, "TimeMinMax", time) && readElementFloat(element, "MeanInput", meanInput) &&
        readElementFloat(element, "NAgents", nAgents) && readElementFloat(element, "SurfSize", surfSize) &&
        readElementFloat(element, "TraceValue", traceValue) && readElementFloat(element, "Coordinates", coordinates) &&
        readElementFloats(element, "ZZCoordZ", zs) && readElementFloats(element, "ZZCoordY", ys) &&
        readElementFloats(element, "ZZCoordX", xs);
    // The vertex count truncated toward zero; beyond the int range the element is rejected.
    const double countValue = std::trunc(double(coordinates));
    // A NaN or out-of-range count fails these comparisons. count is then -1, which no list size
    // can match.
    const bool countOk = read && countValue >= double(INT32_MIN) && countValue <= double(INT32_MAX);
    const long long count = countOk ? static_cast<long long>(countValue) : -1;
    // Example: Coordinates=3 needs three values in each of ZZCoordZ, ZZCoordY and ZZCoordX, two
    // values each in InlineMinMax and CrosslineMinMax, and at least two in TimeMinMax.
    bool ok = countOk && inl.size() == 2 && xl.size() == 2 && time.size() >= 2 &&
              static_cast<long long>(zs.size()) == count && static_cast<long long>(ys.size()) == count &&
              static_cast<long long>(xs.size()) == count;
    BaseVector<Index3> indexes;
    BaseVector<Vertex3> points;
    for (size_t n = 0; ok && n < zs.size(); ++n) {
        int i = 0, j = 0, k = 0;
        // Each triple is kept twice: rounded to integer indexes, and as a float point in the same
        // z, y, x order. A value outside the int range rejects the whole element.
        ok = toIndex(zs[n], i) && toIndex(ys[n], j) && toIndex(xs[n], k);
        indexes.push_back(Index3(i, j, k));
        points.push_back(Vertex3(zs[n], ys[n], xs[n]));
    }
    if (!ok) {
        ms::messageLog(kParseError);
        return nullptr;
    }

    auto p = create();
    p->setSpan(span);
    // Example: MeanInput 0.5 and SurfSize 200 give (1.5) × 0.5 × 2 = 1.5.
    const float trace = static_cast<float>((meanInput + 1.0) * 0.5 * (surfSize * 0.01));
    p->setValues(azimuth, dip, meanInput, surfSize, trace);
    // Limits use the same time, crossline, inline order as the points.
    p->setLimits(Vertex3(time[0], xl[0], inl[0]), Vertex3(time[1], xl[1], inl[1]));
    p->setVerticeIndexes(indexes);
    double computedAzimuth = azimuth;
    double computedDip = dip;
    // The file's azimuth and dip are the starting values. The second setValues stores whatever
    // computeOrientation leaves in them, with the other values unchanged.
    computeOrientation(points, span, computedAzimuth, computedDip);
    p->setValues(static_cast<float>(computedAzimuth), static_cast<float>(computedDip), meanInput, surfSize, trace);
    // Smoothing runs last, once indexes, span and orientation are all set.
    p->smooth(80.0);
    return p;
}

bool FaultPatch::createFromFile(CStdioFile& file, PtrVector<PatchBase>& patches) {
    using namespace patchfile;
    SgeElement header;
    // A header that fails to parse, or has no Version, rejects the file before any patch is read.
    if (!readPatchElement(file, header) || getElementString(header, "Version") == str::null()) {
        ms::error("Format error", false);
        return false;
    }
    // Survey is optional. A frame that cannot be built is only warned about, and every patch then
    // gets the undefined span.
    Span3 span = Span3::undef();
    std::vector<double> survey;
    if (readElementDoubles(header, "Survey", survey)) {
        span = spanFromSurveyPoints(survey);
        if (!isDef(span.getOrigin().x)) ms::messageLog("Warning: span couldn't be read");
    }
    SgeElement element;
    // The loop ends at the end of the file or at the first bad line. The result is true even when
    // no patch was read.
    while (readPatchElement(file, element))
        if (auto p = createFromSgeElement(element, span)) patches.push_back(p.get());
    return true;
}
