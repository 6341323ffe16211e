#pragma once
// The settings of a structural uncertainty run: the interpolation settings (seed, error variogram, output
// distribution) with a seed offset added to the seed, the external-run option, whether and how the error field
// is published (the flag handed to iconizer::iconize) and whether it is post-processed, how many times.
// Host choice: not stored (no archive of its own); a new object has every switch off, offset and count 0.
// Not thread-safe.
#include "host/grid2d/InterpolateStyle.h"

class UncertaintyStyle : public InterpolateStyle {
    CELLORIA_IDENTITY(UncertaintyStyle, InterpolateStyle)
public:
    static shared::Ptr<UncertaintyStyle> create() { return shared::Ptr<UncertaintyStyle>(new UncertaintyStyle()); }
    Shared* duplicate() const override { return new UncertaintyStyle(*this); }

    int getSeedOffset() const { return seedOffset_; }
    void setSeedOffset(int offset) { seedOffset_ = offset; }
    // The option that the engine runs pass negated to the external program start.
    bool useExternalRun() const { return externalRun_; }
    void useExternalRun(bool value) { externalRun_ = value; }
    bool doPublish() const { return publish_; }
    void doPublish(bool value) { publish_ = value; }
    bool getPublishFlag() const { return publishFlag_; }
    void setPublishFlag(bool flag) { publishFlag_ = flag; }
    bool doPostProcess() const { return postProcess_; }
    void doPostProcess(bool value) { postProcess_ = value; }
    int getPostProcessCount() const { return postProcessCount_; }
    void setPostProcessCount(int count) { postProcessCount_ = count; }

protected:
    UncertaintyStyle() = default;
    UncertaintyStyle(const UncertaintyStyle& other) = default;

private:
    int seedOffset_ = 0;
    bool externalRun_ = false;
    bool publish_ = false;
    bool publishFlag_ = false;
    bool postProcess_ = false;
    int postProcessCount_ = 0;
};
