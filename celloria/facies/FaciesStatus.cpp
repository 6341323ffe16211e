/*
 * Tracks how far body insertion has got and writes its log and progress lines. initialize sets
 * either a cell target taken from the style's fraction or a maximum body count, and seeds the
 * inserted-cell count from upscaled well cells. isStop compares the counters against those
 * targets, and incNoBodies advances them. makeUpscaledStatus recounts the well-match figures on
 * every call, so the text methods that read them must call it first; the levee lines overwrite the
 * body counts this way. Nearly every message is written to the log only when logging was enabled
 * in initialize, while progress lines and errors are always emitted.
 */
#include "celloria/facies/FaciesStatus.h"

#include "celloria/facies/AdaptiveChannel.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/modelling/Cell3Info.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "host/shapes/Points3.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
// Marks "no limit" for the cell target and the body maximum, and marks an undefined body in
// writeOneChannel and writeAllBodyCodes.
constexpr int kNoLimit = INT32_MAX;

// A double truncated toward zero; the undefined int for a value that is not finite or out of int range.
int truncated(double value) {
    // The open bounds admit every value whose truncation fits an int: -2147483648.7 becomes
    // -2147483648, and -3.9 becomes -3.
    if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) return UNDEF_INT;
    return static_cast<int>(value);
}

// count x 100 / total with a 64-bit product; 0 without a total.
double percentOf(int count, int total) {
    if (total == 0) return 0.0;
    // The product is taken in 64 bits because count x 100 overflows an int once count passes about
    // 21.4 million, for example 30,000,000 cells.
    return static_cast<double>(int64_t(count) * 100) / static_cast<double>(total);
}

// A levee line applies only to channel or adaptive channel shapes whose second facies is in use.
bool withLevee(const FaciesBodyStyle* style) {
    const geoEnums::BodyShape shape = style->getBodyShape();
    return (shape == geoEnums::BODY_CHANNEL || shape == geoEnums::BODY_ADAPTIVE_CHANNEL) && style->getFaciesUseAt(1);
}

const char* kindName(const FaciesBodyStyle* style) {
    switch (style->getBodyShape()) {
    case geoEnums::BODY_CHANNEL: return "Channels";
    case geoEnums::BODY_ADAPTIVE_CHANNEL: return "Adaptive channels";
    default: return "Bodies";
    }
}

// Keeps the low eight bits, so a code of 300 compares as 44 against the record values.
unsigned char lowByte(int code) { return static_cast<unsigned char>(code & 255); }

CString num(int value) { return str::get(value, 0); }
}  // namespace

void FaciesStatus::initialize(const FaciesBodyStyle* style, const Cell3InfoArray& records, int totalCells,
                              bool testMode, bool log) {
    totalCells_ = totalCells;
    // With a body maximum there is no cell target; otherwise there is a cell target and no body
    // maximum.
    if (style->useMaxNoBodies()) {
        targetCells_ = kNoLimit;
        maxBodies_ = style->getMaxNoBodies().getValue();
    } else {
        // The fraction is a percentage: 12.5 of 80,000 cells gives a target of 10,000.
        const double target = style->getFraction().getValue() * totalCells / 100.0;
        // A fraction beyond the int range (or not a number) cannot be reached: no cell target.
        targetCells_ = std::isfinite(target) && target < double(INT32_MAX) ? static_cast<int>(target) : kNoLimit;
        // A target at or below the int minimum is clamped to it instead of being cast out of
        // range.
        if (std::isfinite(target) && target <= -2147483648.0) targetCells_ = std::numeric_limits<int>::min();
        maxBodies_ = kNoLimit;
    }
    cellsInserted_ = noBodies_ = noRejected_ = upscaledCount_ = upscaledMatched_ = intervalsLeft_ = 0;
    log_ = log;
    stratigraphyError_ = modelingError_ = false;
    // Test mode overrides either setting so that exactly one body is asked for.
    if (testMode) {
        maxBodies_ = 1;
        targetCells_ = kNoLimit;
    }
    const int bodyCode = lowByte(style->getFaciesCodeAt(0));
    const bool levee = style->getFaciesUseAt(1);
    const int leveeCode = lowByte(style->getFaciesCodeAt(1));
    // Upscaled cells that already hold the body or levee code count as inserted, so well data
    // counts toward the fraction target.
    for (const Cell3Info& record : records) {
        const int value = record.getIntValue();
        if (value == bodyCode || (levee && value == leveeCode)) ++cellsInserted_;
    }
}

// Stops once either limit is reached; the limit that is not in use sits at kNoLimit.
bool FaciesStatus::isStop() const { return !(cellsInserted_ < targetCells_ && noBodies_ < maxBodies_); }

void FaciesStatus::incNoBodies(int changedCells) {
    // A body that changed no cells is not counted. The optional body index advances together with
    // the body count.
    if (changedCells <= 0) return;
    ++noBodies_;
    cellsInserted_ += changedCells;
    if (bodyIndex_) ++*bodyIndex_;
}

double FaciesStatus::getTargetProportion() const {
    return totalCells_ == 0 ? 0.0 : static_cast<double>(targetCells_) / totalCells_;
}

// Counts records with the given code as the total. A record counts as matched only when its cell
// is not defined in the mask, so without a mask the matched count stays zero.
void FaciesStatus::makeUpscaledStatus(unsigned char code, const Cell3InfoArray& records, const DefGrid3* mask) {
    upscaledCount_ = upscaledMatched_ = 0;
    for (const Cell3Info& record : records) {
        if (record.getIntValue() != code) continue;
        ++upscaledCount_;
        if (mask && !mask->isCellDefAt(record.getCell())) ++upscaledMatched_;
    }
}

CString FaciesStatus::percentText(int matched, int count) { return str::get(percentOf(matched, count), 2, 0); }

CString FaciesStatus::upscaledText(const FaciesBodyStyle* style, const Cell3InfoArray& records, const DefGrid3* mask,
                                   bool progressForm) {
    // Recomputes the counts for the body code, overwriting any levee counts left from an earlier
    // call.
    makeUpscaledStatus(lowByte(style->getFaciesCodeAt(0)), records, mask);
    CString line = withLevee(style) ? "Channel: " : "";
    if (!progressForm) line += "Well match: ";
    line +=
        percentText(upscaledMatched_, upscaledCount_) + "%  cells=" + num(upscaledMatched_) + "/" + num(upscaledCount_);
    return line;
}

void FaciesStatus::writeUpscaledStatus(const FaciesBodyStyle* style, const Cell3InfoArray& records,
                                       const DefGrid3* mask) {
    // The body line is taken first because the levee recount below replaces its counters.
    const CString body = upscaledText(style, records, mask, false);
    if (log_) {
        ms::messageLog("");
        ms::messageLog(body);
    }
    if (withLevee(style)) {
        makeUpscaledStatus(lowByte(style->getFaciesCodeAt(1)), records, mask);
        const CString levee = CString("Levee:") + ": Well match: " + percentText(upscaledMatched_, upscaledCount_) +
                              "%  cells=" + num(upscaledMatched_) + "/" + num(upscaledCount_);
        if (log_) ms::messageLog(levee);
    }
    // The status line always reaches the progress display, even when logging is off.
    const CString status = CString("Well status:") + "  Intervals left: " + num(intervalsLeft_) + "  " +
                           kindName(style) + " inserted: " + num(noBodies_);
    if (log_) ms::messageLog(status);
    ms::progress(status);
}

void FaciesStatus::progressUpscaledStatus(const FaciesBodyStyle* style, const Cell3InfoArray& records,
                                          const DefGrid3* mask, bool splitting) {
    // The progress form drops the "Well match:" prefix and joins the levee figures onto the same
    // line.
    CString line = upscaledText(style, records, mask, true);
    if (withLevee(style)) {
        makeUpscaledStatus(lowByte(style->getFaciesCodeAt(1)), records, mask);
        line += "  Levee: " + percentText(upscaledMatched_, upscaledCount_) + "%  cells=" + num(upscaledMatched_) +
                "/" + num(upscaledCount_);
    }
    line += "  Intervals left: " + num(intervalsLeft_) + "  #" + kindName(style) + ": " + num(noBodies_);
    if (splitting) line += " (Splitting)";
    if (log_) ms::messageLog(line);
    ms::progress(line);
}

void FaciesStatus::writeInsertingOutside() {
    // Announces the outside-well phase only while neither limit has been reached.
    if (log_ && !isStop()) ms::messageLog("Inserting objects outside wells");
}

void FaciesStatus::writeEndLog(const FaciesBodyStyle* style) const {
    // Gives the share of all cells that are now body or levee, with the style's requested fraction
    // shown beside it.
    const double p = percentOf(cellsInserted_, totalCells_);
    const CString line = "Total fraction: " + str::get(p, 2, 0) + " % (" +
                         str::getNice(style->getFraction().getValue(), 6) + " %)  " + kindName(style) +
                         ", Inserted: " + num(noBodies_) + "  Rejected: " + num(noRejected_);
    if (log_) ms::messageLog(line);
    ms::progress(line);
}

void FaciesStatus::warnProportionsBefore(int estimatedBodies, int estimatedCells) {
    if (!log_) return;
    const double e = percentOf(estimatedCells, totalCells_);
    // Without a cell target the comparison uses 100 %. For example, with 1,000 cells and a target
    // of 100, t is 10, and an estimate of 150 cells (e = 15) exceeds 14 and triggers the warning.
    const double t = targetCells_ == kNoLimit ? 100.0 : percentOf(targetCells_, totalCells_);
    CString text;
    // Warns once the estimate passes 1.2 times the maximum: with a maximum of 10, 13 estimated
    // bodies triggers it and 12 does not.
    if (maxBodies_ != kNoLimit && estimatedBodies > 1.2 * maxBodies_)
        text += "WARNING: Estimated number of channels needed to honor data/geometry (" + num(estimatedBodies) + ")" +
                "is significantly greater than number of objects requested (" + num(maxBodies_) + ")." +
                " Resulting number of channels may exceed number of objects requested.";
    if (e > 1.4 * t)
        text += "WARNING: Estimated channel facies proportion needed to honor data/geometry (" + str::get(e, 0, 0) +
                "%)" + "is significantly greater than facies proportion requested (" + str::get(t, 2, 0) + "%)." +
                " Resulting facies proportion may exceed proportion requested.";
    if (!text.IsEmpty()) ms::warningLog(text);
}

void FaciesStatus::warnProportionsAfter() {
    if (log_)
        ms::warningLog(
            "WARNING: Resulting facies proportions or number of bodies will be greater than specified, "
            "in order to honor data/geometry");
}

void FaciesStatus::warnStratigraphy(int upperCode, int lowerCode) {
    if (log_)
        ms::errorLog(
            "WARNING: The stratigraphic relationships implied by the input body property and/or are "
            "inconsistent. First problem detected with codes " +
            num(upperCode) + " and " + num(lowerCode));
}

void FaciesStatus::warnTolerance(int code) {
    if (log_)
        ms::warningLog("WARNING: The k-layer range of channel tops with input body code " + num(code) +
                       " exceeds tolerance." +
                       " Fix the input body property, increase the tolerance, or do not use input body property.");
}

void FaciesStatus::warnLevels(int code) {
    if (log_)
        ms::warningLog("WARNING: Misaligned tops: the k-layer range of channel tops with input body code " + num(code) +
                       " exceeds tolerance." +
                       " Fix the input body property, increase the tolerance, or do not use input body property.");
}

void FaciesStatus::warnMismatchedUpscaled(int count) {
    if (log_)
        ms::warningLog("WARNING: There are " + num(count) +
                       " upscaled cells in the input body property with positive body codes" +
                       " but no matching channel facies in the facies upscaled cells. These cells will be ignored.");
}

void FaciesStatus::warnOutRange(const CString& name) {
    if (log_)
        ms::warningLog("WARNING: Setting " + name + " for next channel outside distribution range to honor hard data.");
}

void FaciesStatus::messageChannelOutside() {
    if (log_) ms::messageLog(" Last channel not in modeled volume.");
}

void FaciesStatus::errStratigraphy() {
    // Errors are raised whether or not logging is on, and the buffer is flushed at once so they
    // appear straight away.
    ms::error("ERROR: Inconsistent stratigraphy specified by body property", false);
    ms::flushErrorBuffer();
}

void FaciesStatus::errModeling() {
    ms::error("ERROR: Unable to generate adaptive channels. See message log for further details.", false);
    ms::flushErrorBuffer();
}

void FaciesStatus::writeOneChannel(const fluvial::AdaptiveChannel& channel, int body, int controlPoints,
                                   int channelPoints, const Vertex3& centre) {
    if (!log_) return;
    // The level is the truncated z of the centre; the body part is left out when the body is
    // kNoLimit.
    CString line = CString(" New channel: ") + " level = " + num(truncated(centre.z)) + ", ";
    if (body != kNoLimit) line += "body = " + num(body) + ",";
    line += " dir(deg) = " + str::get(truncated(channel.direction), 3) +
            ", amp(dist) = " + str::get(truncated(channel.amplitude), 4) +
            ", thk(cells) = " + str::get(truncated(channel.thicknessLayers), 4) +
            ", ctl pts = " + str::get(controlPoints, 4) + ", chan pts = " + str::get(channelPoints, 4);
    ms::messageLog(line);
}

void FaciesStatus::writeRawControlPoints(CString title, const Points3* points) {
    if (!log_) return;
    CString text = title + "\n";
    const int n = points ? points->getSize() : 0;
    if (n > 0) {
        text += "  Points:\n#         X         Y         Z";
        for (int i = 0; i < n; ++i)
            text += "\n" + str::get(i, 4) + "     " + str::get(truncated(points->getAt(-1, i)), 4) + "     " +
                    str::get(truncated(points->getAt(-2, i)), 4) + "     " +
                    str::get(static_cast<float>(points->getAt(-3, i)), 10, 0);
        text += "\n";
    }
    ms::messageLog(text);
}

void FaciesStatus::writeControlPoints(const Points3* points, const std::vector<int>& bodies,
                                      std::vector<int> thicknesses, int level, int newTops) {
    if (!log_) return;
    const int n = points ? points->getSize() : 0;
    // The level is printed one-based.
    CString text = "\nLevel " + str::get(level + 1, 3) + ": " + str::get(n, 3) + " control pts., " +
                   str::get(newTops, 3) + " new tops";
    if (newTops > 0) {
        text += "\n  New tops:\n   I         J       thk(cells)  body";
        // Points without a thickness or body entry are left out.
        const size_t rows = std::min({static_cast<size_t>(n), thicknesses.size(), bodies.size()});
        for (size_t i = 0; i < rows; ++i) {
            // A negative thickness marks a point that is not a new top, so that row is skipped.
            if (thicknesses[i] < 0) continue;
            const int p = static_cast<int>(i);
            text += "\n  " + str::get(truncated(points->getAt(-1, p)), 4) + "     " +
                    str::get(truncated(points->getAt(-2, p)), 4) + "        " + str::get(thicknesses[i], 4) +
                    "         " + str::get(bodies[i], 4);
        }
    }
    ms::messageLog(text);
}

void FaciesStatus::writeAllBodyCodes(const std::set<int>& codes) {
    if (!log_) return;
    if (codes.empty()) {
        ms::messageLog("No input body codes used.");
        return;
    }
    CString text = "Input body property values in upscaled cells:";
    // Codes print in ascending set order, with kNoLimit shown as Undefined.
    for (int code : codes) text += code == kNoLimit ? CString(" Undefined") : " " + num(code);
    ms::messageLog(text);
}
