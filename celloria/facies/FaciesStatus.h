#pragma once
// Progress of one body style during object modelling: the facies cells to reach, the bodies allowed, what
// is reached so far and the state of the well conditioning; and every progress line, warning and error text
// of object modelling, written through the host's message channel (ms::). Message-log and warning-log lines
// go out only when `log` is set; progress lines and the two errors always.
//
// Counts are int32; INT32_MAX means "no limit" for the target cells and the number of bodies. Percentages
// are computed with 64-bit products, and are 0 when the total (or the well-record count) is 0. Not
// thread-safe; one thread drives a run.
#include "celloria/Export.h"
#include "platform/mfc/CString.h"

#include <set>
#include <vector>

class Cell3InfoArray;
class DefGrid3;
class FaciesBodyStyle;
class Points3;
struct Vertex3;
namespace fluvial {
class AdaptiveChannel;
}

class CELLORIA_API FaciesStatus {
public:
    FaciesStatus() = default;

    // Sets every member but the body index: target and limits from the style (test mode: one body), the
    // well records already holding the body code (or the levee code, when the levee slot is in use) counted
    // as inserted cells.
    void initialize(const FaciesBodyStyle* style, const Cell3InfoArray& records, int totalCells, bool testMode,
                    bool log);

    // True unless fewer cells than the target are inserted and fewer bodies than allowed.
    bool isStop() const;
    // One more body of `changedCells` cells (nothing for a count <= 0); the body index moves on too.
    void incNoBodies(int changedCells);
    void incNoBodiesEjected() { ++noRejected_; }
    // Target cells over total cells; 0 without cells.
    double getTargetProportion() const;
    int getIndexInBodyProperty() const { return bodyIndex_ ? *bodyIndex_ : 0; }
    void setIndexInBodyProperty(int* index) { bodyIndex_ = index; }

    // Counts the records of `code` and, of those, the ones whose cell is not defined in `mask`.
    void makeUpscaledStatus(unsigned char code, const Cell3InfoArray& records, const DefGrid3* mask);

    void writeUpscaledStatus(const FaciesBodyStyle* style, const Cell3InfoArray& records, const DefGrid3* mask);
    void progressUpscaledStatus(const FaciesBodyStyle* style, const Cell3InfoArray& records, const DefGrid3* mask,
                                bool splitting);
    void writeInsertingOutside();
    void writeEndLog(const FaciesBodyStyle* style) const;
    void warnProportionsBefore(int estimatedBodies, int estimatedCells);
    void warnProportionsAfter();
    void warnStratigraphy(int upperCode, int lowerCode);
    void warnTolerance(int code);
    void warnLevels(int code);
    void warnMismatchedUpscaled(int count);
    void warnOutRange(const CString& name);
    void messageChannelOutside();
    void errStratigraphy();
    void errModeling();
    void writeOneChannel(const fluvial::AdaptiveChannel& channel, int body, int controlPoints, int channelPoints,
                         const Vertex3& centre);
    void writeRawControlPoints(CString title, const Points3* points);
    void writeControlPoints(const Points3* points, const std::vector<int>& bodies, std::vector<int> thicknesses,
                            int level, int newTops);
    void writeAllBodyCodes(const std::set<int>& codes);

    bool getLog() const { return log_; }
    int getTargetCells() const { return targetCells_; }
    int getMaxBodies() const { return maxBodies_; }
    int getTotalCells() const { return totalCells_; }
    int getCellsInserted() const { return cellsInserted_; }
    int getNoBodies() const { return noBodies_; }
    int getNoRejected() const { return noRejected_; }
    int getUpscaledCount() const { return upscaledCount_; }
    int getUpscaledMatched() const { return upscaledMatched_; }
    int getIntervalsLeft() const { return intervalsLeft_; }
    void setIntervalsLeft(int count) { intervalsLeft_ = count; }
    bool getStratigraphyError() const { return stratigraphyError_; }
    void setStratigraphyError(bool value) { stratigraphyError_ = value; }
    bool getModelingError() const { return modelingError_; }
    void setModelingError(bool value) { modelingError_ = value; }

private:
    // matched x 100 / count as a percentage text; "0.00" when count is 0.
    static CString percentText(int matched, int count);
    CString upscaledText(const FaciesBodyStyle* style, const Cell3InfoArray& records, const DefGrid3* mask,
                         bool progressForm);

    bool log_ = false;
    int targetCells_ = 0;
    int maxBodies_ = 0;
    int totalCells_ = 0;
    int cellsInserted_ = 0;
    int noBodies_ = 0;
    int noRejected_ = 0;
    int upscaledCount_ = 0;
    int upscaledMatched_ = 0;
    int* bodyIndex_ = nullptr;  // not owned
    int intervalsLeft_ = 0;
    bool stratigraphyError_ = false;
    bool modelingError_ = false;
};
