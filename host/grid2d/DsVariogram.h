#pragma once
// The modelling variogram of the host's settings: the three ranges (major, minor, vertical, in length
// units), the model function (an int32 code, mathEnums::VariogramFunc), and the nugget, anisotropy ratio,
// azimuth and dip (degrees), each a value that may be bound to a workflow-variable expression.
// A new one has ranges (1000, 1000, 10), type 0, nugget 0, ratio 1 and azimuth and dip 0.
// Switches of the modelling settings: use the zone's data-analysis variogram in place of this one, the
// locally varying azimuth mode (constant, surface or property), the azimuth correction and its output. A
// new one has the data-analysis switch off, a constant azimuth, and correction and output off.
// A copyable value type; not thread-safe.
#include "host/base/Identifyable.h"
#include "host/base/Variable.h"
#include "host/math/MathEnums.h"
#include "host/math/Undef.h"
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"
#include "host/geometry/Vertex3.h"
#include "host/math/MathEnums.h"

#include <cstdint>

class DsVariogram {
public:
    DsVariogram() = default;

    const Vertex3& getRange() const { return range_; }
    void setRange(const Vertex3& range) { range_ = range; }
    int32_t getType() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    // The engines' structure code of the model function: spherical 1, exponential 2, Gaussian 3; a code
    // outside mathEnums::VariogramFunc is taken as spherical.
    int32_t getGsLibType() const {
        switch (type_) {
        case mathEnums::VARFUNC_EXPONENTIAL: return 2;
        case mathEnums::VARFUNC_GAUSSIAN: return 3;
        default: return 1;
        }
    }

    // The sill, and the second model function and nugget (those of the Gaussian field behind a facies
    // simulation). Run-time settings of this host: not part of any stored record, so a loaded record has the
    // defaults (sill 1, type 0, nugget 0).
    Variable<double>& getSill() { return sill_; }
    const Variable<double>& getSill() const { return sill_; }
    int32_t getSecondType() const { return secondType_; }
    void setSecondType(int32_t type) { secondType_ = type; }
    Variable<double>& getSecondNugget() { return secondNugget_; }
    const Variable<double>& getSecondNugget() const { return secondNugget_; }

    Variable<double>& getNugget() { return nugget_; }
    const Variable<double>& getNugget() const { return nugget_; }
    Variable<double>& getRatio() { return ratio_; }
    const Variable<double>& getRatio() const { return ratio_; }
    Variable<double>& getAzimuth() { return azimuth_; }
    const Variable<double>& getAzimuth() const { return azimuth_; }
    Variable<double>& getDip() { return dip_; }
    const Variable<double>& getDip() const { return dip_; }

    bool useDanVariogram() const { return useDanVariogram_; }
    void useDanVariogram(bool value) { useDanVariogram_ = value; }
    mathEnums::InputType getLvaMode() const { return lvaMode_; }
    void setLvaMode(mathEnums::InputType mode) { lvaMode_ = mode; }
    bool useLvaCorrection() const { return lvaCorrection_; }
    void useLvaCorrection(bool value) { lvaCorrection_ = value; }
    bool useLvaCorrectionOutput() const { return lvaCorrectionOutput_; }
    void useLvaCorrectionOutput(bool value) { lvaCorrectionOutput_ = value; }
    // The azimuth source of the locally varying mode: the property's tag (property mode) or the surface's
    // tag (surface mode); undefined when none is chosen.
    KidTag getLvaPropertyTag() const { return lvaPropertyTag_; }
    void setLvaPropertyTag(KidTag tag) { lvaPropertyTag_ = tag; }
    const UniqueTag& getLvaSurfaceTag() const { return lvaSurfaceTag_; }
    void setLvaSurfaceTag(const UniqueTag& tag) { lvaSurfaceTag_ = tag; }
    // Run-time value, not stored: the average azimuth (degrees) of the azimuth property, written by the run
    // that computes it (through a const settings object) and read by the engine set-up; undefined until then.
    double getAverageLvaAzimuth() const { return averageLvaAzimuth_; }
    void setAverageLvaAzimuth(double degrees) const { averageLvaAzimuth_ = degrees; }
    // Run-time link, not stored: the azimuth property the host composed for the locally varying mode (a grid
    // property of the library, held as the host's identifiable base and not owned); null when none.
    const Identifyable* getLVAComposedProperty() const { return lvaComposedProperty_; }
    void setLVAComposedProperty(const Identifyable* property) const { lvaComposedProperty_ = property; }

    // Nugget, ratio, azimuth and dip, in that order.
    void clearVariableExpr() {
        for (Variable<double>* value : {&nugget_, &ratio_, &azimuth_, &dip_}) value->clearExpr();
    }
    void getVariableExpr(StringVector& out) const {
        for (const Variable<double>* value : {&nugget_, &ratio_, &azimuth_, &dip_}) out.push_back(value->getString());
    }

private:
    Vertex3 range_{1000.0, 1000.0, 10.0};
    int32_t type_ = 0;
    Variable<double> nugget_{0.0};
    Variable<double> ratio_{1.0};
    Variable<double> azimuth_{0.0};
    Variable<double> dip_{0.0};
    Variable<double> sill_{1.0};
    int32_t secondType_ = 0;
    Variable<double> secondNugget_{0.0};
    bool useDanVariogram_ = false;
    mathEnums::InputType lvaMode_ = mathEnums::INPUT_CONSTANT;
    bool lvaCorrection_ = false;
    bool lvaCorrectionOutput_ = false;
    KidTag lvaPropertyTag_;
    UniqueTag lvaSurfaceTag_;
    mutable double averageLvaAzimuth_ = UNDEF_DOUBLE;
    mutable const Identifyable* lvaComposedProperty_ = nullptr;
};
