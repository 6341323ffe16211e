#pragma once
// A well log: samples at ascending measured depths (md strictly increasing), each with a float value that
// may be undefined (UNDEF_FLOAT). Between two samples the log's value is linear in md.
//
// Index searches answer UNDEF_INT (INT_MAX) when no sample qualifies; value reads answer UNDEF_FLOAT for an
// index outside the samples or an md outside the samples' range. Not thread-safe for writes; concurrent
// reads are safe.
#include "host/shapes/Shape.h"
#include "host/util/Vectors.h"

class WellLog : public Shape {
    DECLARE_DYNAMIC(WellLog)
    CELLORIA_IDENTITY(WellLog, Shape)
public:
    static shared::Ptr<WellLog> create();
    Shared* duplicate() const override { return new WellLog(*this); }
    using Shape::duplicate;

    // Appends a sample. False (nothing added) for an undefined md or one not greater than the last.
    bool addSample(double md, float value);

    virtual int getSize() const { return static_cast<int>(mds_.size()); }
    double getMdAt(int i) const;
    virtual float getValueAt(int i) const;
    // False outside the samples.
    bool setValueAt(int i, float value);

    // The first sample at or after md / the last at or before md. The flag is the host's search switch;
    // every sample counts in this stand-in.
    int getIndexAtOrAfter(double md, bool flag) const;
    int getIndexAtOrBefore(double md, bool flag) const;

    // The value at md: a sample's own value at its md, linear between two samples (undefined when either
    // is). The flag is the host's extrapolation switch; outside the samples' range the value is undefined.
    virtual float getAtMd(double md, bool flag) const;
    // The value at md as a walk along the log reads it: for this log as getAtMd.
    virtual float getAtMdConsequtively(double md) const;

protected:
    WellLog() = default;
    WellLog(const WellLog& other) = default;
    ~WellLog() override = default;

    DoubleVector mds_;
    FloatVector values_;
};
