#pragma once
// Facies fraction settings of indicator and truncated Gaussian simulation: where the fraction comes from
// (the data analysis' attribute probabilities or vertical proportion curves, a global fraction in percent,
// by hand), whether and by how much probability trends are scaled, and the fraction statistics shown to
// the user (never stored; their setters are const). A new record holds the current version 5 and old input
// type 0 (it converts nothing), the global fraction on at 0.0, trend scale 1.0 with scaling on, fraction
// type 0 (cells), by hand, statistics 0. Setters return whether the value changed and assign only then.
//
// Archive (serialize, version 5), the same routine both ways; the version read or written is kept:
//   int32 version v; v >= 1: byte useDanAttrProb; v >= 2: byte useDanVertProb, else int32 oldInputType (on
//   loading useGlobalFraction = oldInputType is 1); v >= 3: byte useGlobalFraction; globalFraction; byte
//   trustFraction; v >= 2: byte scaleTrends; trendScale; v is 5: uint32 fractionType, byte useManual.
//   The two values in the Variable<double> record form from v4 on, bare doubles before: 25, 26, 24, 25, 35
//   and 40 bytes for v0 to v5 with empty expressions. Storing always writes version 5.
// A newer version throws sys::NewerVersionException* before anything else is read; a short record throws
// CArchiveException* (endOfFile) and leaves the record as it was. A value type; not thread-safe.
#include "celloria/Export.h"
#include "host/base/Variable.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class DsKriging;

class CELLORIA_API DsFraction {
public:
    enum FractionType : int32_t {
        FROM_CELLS = 0,        // the upscaled cells
        FROM_LOG_SAMPLES = 1,  // the log samples
        OTHER = 2,
    };
    static constexpr int currentVersion = 5;

    DsFraction() = default;

    void serialize(CArchive& ar);
    int getVersion() const { return version_; }
    int getOldInputType() const { return oldInputType_; }
    // Only for a record read from a version below 2: switches the kriging record's secondary property on
    // when the old fraction source was a property (input type 4), else off.
    void moveOldVersionTo(DsKriging& kriging) const;

    // Nothing is held at run time.
    void resetRedundant() const {}
    // Clears, and appends the string forms of, globalFraction, then trendScale.
    void clearVariableExpr();
    void getVariableExpr(StringVector& out) const;
    // The stored global fraction is above 0 (the expression is not evaluated).
    bool isInUse() const { return globalFraction_.getStoredValue() > 0.0; }

    bool useDanAttrProb() const { return useDanAttrProb_; }
    bool useDanAttrProb(bool value);
    bool useDanVertProb() const { return useDanVertProb_; }
    bool useDanVertProb(bool value);
    bool useGlobalFraction() const { return useGlobalFraction_; }
    bool useGlobalFraction(bool value);
    Variable<double>& getGlobalFraction() { return globalFraction_; }
    const Variable<double>& getGlobalFraction() const { return globalFraction_; }
    bool trustFraction() const { return trustFraction_; }
    bool trustFraction(bool value);
    bool scaleTrends() const { return scaleTrends_; }
    bool scaleTrends(bool value);
    Variable<double>& getTrendScale() { return trendScale_; }
    const Variable<double>& getTrendScale() const { return trendScale_; }
    FractionType getFractionType() const { return fractionType_; }
    bool setFractionType(FractionType type);
    bool useManual() const { return useManual_; }
    bool useManual(bool value);

    double getCellFraction() const { return cellFraction_; }
    bool setCellFraction(double value) const;
    int getNoCells() const { return noCells_; }
    bool setNoCells(int count) const;
    double getLogFraction() const { return logFraction_; }
    bool setLogFraction(double value) const;
    int getNoLogSamples() const { return noLogSamples_; }
    bool setNoLogSamples(int count) const;
    double getPropertyFraction() const { return propertyFraction_; }
    bool setPropertyFraction(double value) const;

private:
    void serializeFields(CArchive& ar);

    int32_t version_ = currentVersion;
    int32_t oldInputType_ = 0;
    bool useDanAttrProb_ = false;
    bool useDanVertProb_ = false;
    bool useGlobalFraction_ = true;
    Variable<double> globalFraction_{0.0};
    bool trustFraction_ = false;
    bool scaleTrends_ = true;
    Variable<double> trendScale_{1.0};
    FractionType fractionType_ = FROM_CELLS;
    bool useManual_ = true;
    mutable double cellFraction_ = 0.0;
    mutable int32_t noCells_ = 0;
    mutable double logFraction_ = 0.0;
    mutable int32_t noLogSamples_ = 0;
    mutable double propertyFraction_ = 0.0;
};
