#pragma once
// The bivariate output-distribution settings of the host, as far as the library reads them: the cross plot
// of primary against secondary values (may be null), the axis flag (set: the secondary variable lies on
// the cross plot's x axis, clear: on its y axis), the secondary property (a grid property of the library,
// held as the host's identifiable base and not owned; may be null) and the number of classes (int32, 10 by
// default). The cross plot is shared. A copyable value type; not thread-safe.
#include "host/base/Identifyable.h"
#include "host/base/SharedPtr.h"
#include "host/shapes/CrossPlot.h"

#include <cstdint>

class DsDistribution {
public:
    DsDistribution() = default;

    const CrossPlot* getCrossPlot() const { return crossPlot_.get(); }
    void setCrossPlot(CrossPlot* crossPlot) { crossPlot_ = crossPlot; }
    bool isSecondaryOnX() const { return secondaryOnX_; }
    void setSecondaryOnX(bool onX) { secondaryOnX_ = onX; }
    const Identifyable* getSecProperty() const { return secProperty_; }
    void setSecProperty(const Identifyable* property) { secProperty_ = property; }
    int32_t getNoClasses() const { return noClasses_; }
    void setNoClasses(int32_t count) { noClasses_ = count; }

private:
    shared::Ptr<CrossPlot> crossPlot_;
    bool secondaryOnX_ = false;
    const Identifyable* secProperty_ = nullptr;
    int32_t noClasses_ = 10;
};
