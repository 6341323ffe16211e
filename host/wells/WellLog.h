#pragma once
// A well log: samples at ascending measured depths (md strictly increasing), each with a float value that
// may be undefined (UNDEF_FLOAT). Between two samples the log's value is linear in md.
//
// Index searches answer UNDEF_INT (INT_MAX) when no sample qualifies; value reads answer UNDEF_FLOAT for an
// index outside the samples or an md outside the samples' range. Not thread-safe for writes; concurrent
// reads are safe.
#include "host/geometry/Vertex2.h"
#include "host/shapes/Shape.h"
#include "host/util/Vectors.h"

#include <vector>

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

    // The samples of the measured-depth interval [first, last]: every sample with a defined value and md
    // in [first, last] (ends included), weighted by the stretch of log it stands for, clipped to
    // [first, last]: half-way to the samples before and after (a log's first and last sample stand for
    // nothing beyond themselves), or with `discrete` from the sample down to the next one. Samples of
    // weight 0 are dropped. A bias code other than UNDEF_INT keeps only the samples where biasLog's value
    // at their md rounds to that code (none without a bias log). Appends to values and weights; true when
    // a sample was appended, false (nothing appended) for an undefined bound or an empty log.
    bool findLogValues(double first, double last, FloatVector& values, FloatVector& weights, bool discrete,
                       const WellLog* biasLog, int biasCode) const;
    // The same samples (not discrete, no bias): appends each one's value, (md, value) and md to the vectors
    // given (null ones are skipped). True when a sample qualified.
    bool findLogValues(double first, double last, FloatVector* values, BaseVector<Vertex2>* points,
                       DoubleVector* depths) const;

    // Interval coding: the log read as codes (a sample's value truncated toward zero; undefined or beyond the
    // int range: no code), each code holding from its sample down to the next sample.
    struct CodeInterval {
        double length;  // summed length of the code inside the interval
        int code;
    };
    using CodeIntervals = std::vector<CodeInterval>;
    // Appends one (summed length, code) record per code met in [first, last], in the order of first
    // meeting; true when one was appended. The flag is the host's reading switch and changes nothing here.
    virtual bool findIntervalCoding(double first, double last, CodeIntervals& out, bool flag) const;
    // The code of the longest record, the first of equally long ones; UNDEF_INT without records.
    static int findMostOfCode(const CodeIntervals& records);

protected:
    WellLog() = default;
    WellLog(const WellLog& other) = default;
    ~WellLog() override = default;

    DoubleVector mds_;
    FloatVector values_;

private:
    // Calls visit(index, weight) for each sample that findLogValues keeps; true when there was one.
    template <class Visit>
    bool visitSamples(double first, double last, bool discrete, const WellLog* biasLog, int biasCode,
                      Visit visit) const;
};
