#pragma once
// A discrete well log: each sample holds an integer code (stored as its float, UNDEF_INT as UNDEF_FLOAT),
// and a code holds from its sample down to the next sample. With the setting "the value holds between
// samples" (on by default) a reader may take the code at any md between samples as the log's value there.
// Not thread-safe for writes; concurrent reads are safe.
#include "host/wells/WellLog.h"

class IntWellLog : public WellLog {
    DECLARE_DYNAMIC(IntWellLog)
    CELLORIA_IDENTITY(IntWellLog, WellLog)
public:
    static shared::Ptr<IntWellLog> create();
    Shared* duplicate() const override { return new IntWellLog(*this); }
    using WellLog::duplicate;

    bool addCode(double md, int code);
    // The code of sample i; UNDEF_INT outside the samples.
    int getCodeAt(int i) const;

    // The code of the last sample at or before md (as a float); undefined outside the samples' range.
    float getAtMd(double md, bool flag) const override;
    float getAtMdConsequtively(double md) const override { return getAtMd(md, false); }

    bool isValueHeldBetweenSamples() const { return holdsBetweenSamples_; }
    void setValueHeldBetweenSamples(bool holds) { holdsBetweenSamples_ = holds; }

protected:
    IntWellLog() = default;
    IntWellLog(const IntWellLog& other) = default;
    ~IntWellLog() override = default;

private:
    bool holdsBetweenSamples_ = true;
};
