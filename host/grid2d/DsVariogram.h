#pragma once
// The modelling variogram of the host's settings: the three ranges (major, minor, vertical, in length
// units), the model function (an int32 code, mathEnums::VariogramFunc), and the nugget, anisotropy ratio,
// azimuth and dip (degrees), each a value that may be bound to a workflow-variable expression.
// A new one has ranges (1000, 1000, 10), type 0, nugget 0, ratio 1 and azimuth and dip 0.
// A copyable value type; not thread-safe.
#include "host/base/Variable.h"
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

    Variable<double>& getNugget() { return nugget_; }
    const Variable<double>& getNugget() const { return nugget_; }
    Variable<double>& getRatio() { return ratio_; }
    const Variable<double>& getRatio() const { return ratio_; }
    Variable<double>& getAzimuth() { return azimuth_; }
    const Variable<double>& getAzimuth() const { return azimuth_; }
    Variable<double>& getDip() { return dip_; }
    const Variable<double>& getDip() const { return dip_; }

private:
    Vertex3 range_{1000.0, 1000.0, 10.0};
    int32_t type_ = 0;
    Variable<double> nugget_{0.0};
    Variable<double> ratio_{1.0};
    Variable<double> azimuth_{0.0};
    Variable<double> dip_{0.0};
};
