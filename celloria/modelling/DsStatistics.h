#pragma once
// Per-zone cache of the facies codes in use: entry c of the used-code list is true when code c occurs in
// the cells of the cached facies property within the cached layer range. Filled by
// Interpolate3Style::getUseCodeStatic; `clear` only marks the cache invalid, so the next query rebuilds
// the list. A new cache is invalid, with empty lists, no property and the undefined layer range
// (UNDEF_INT). The property pointer is not owned. Never stored. A value type; not thread-safe.
//
// Beside it, per facies code, the number of upscaled cells and of log samples (filled by their users) and
// the percentages that rebuildFractions derives from them.
#include "celloria/Export.h"
#include "host/math/Undef.h"
#include "host/util/Vectors.h"

#include <cstdint>

class IntProperty;

class CELLORIA_API DsStatistics {
public:
    DsStatistics() = default;
    DsStatistics(const DsStatistics& other) = default;
    DsStatistics& operator=(const DsStatistics& other) = default;
    ~DsStatistics() = default;

    // Marks the cache invalid; the list stays until the next query rebuilds it.
    void clear() { valid_ = false; }

    // Each fraction list becomes, entry by entry, the count's share of its list's total in percent,
    // rounded to hundredths (counts 1, 1, 1 give 33.33 each); an empty count list gives an empty fraction
    // list, all counts 0 give fractions 0. Cells first, then log samples, each from its own counts.
    void rebuildFractions();

    const BoolVector& getUseCodes() const { return useCodes_; }
    BoolVector& getUseCodes() { return useCodes_; }
    const DoubleVector& getCellFractions() const { return cellFractions_; }
    DoubleVector& getCellFractions() { return cellFractions_; }
    const IntVector& getNoCellsArray() const { return noCellsArray_; }
    IntVector& getNoCellsArray() { return noCellsArray_; }
    const DoubleVector& getLogFractions() const { return logFractions_; }
    DoubleVector& getLogFractions() { return logFractions_; }
    const IntVector& getNoLogSamplesArray() const { return noLogSamplesArray_; }
    IntVector& getNoLogSamplesArray() { return noLogSamplesArray_; }
    bool isValid() const { return valid_; }
    int getK1() const { return k1_; }
    int getK2() const { return k2_; }
    const IntProperty* getProperty() const { return property_; }

private:
    friend class Interpolate3Style;

    BoolVector useCodes_;
    DoubleVector cellFractions_;
    IntVector noCellsArray_;
    DoubleVector logFractions_;
    IntVector noLogSamplesArray_;
    bool valid_ = false;
    int32_t k1_ = UNDEF_INT;
    int32_t k2_ = UNDEF_INT;
    const IntProperty* property_ = nullptr;
};
