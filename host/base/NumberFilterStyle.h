#pragma once
// Settings of a value filter on a property: switched on or off, a value range [min, max] for continuous
// values (an undefined end means no limit there) and a set of selected codes for discrete values, and an
// invert flag that keeps what lies outside the range or the unselected codes instead. Not archived (the
// host keeps it inside its own settings). Not thread-safe for writes.
#include <memory>

#include "host/base/Style.h"
#include "host/math/Undef.h"
#include "host/util/Bools.h"

class NumberFilterStyle : public Style {
    CELLORIA_IDENTITY(NumberFilterStyle, Style)
public:
    NumberFilterStyle() = default;
    NumberFilterStyle(const NumberFilterStyle& other);

    static shared::Ptr<NumberFilterStyle> create() { return shared::Ptr<NumberFilterStyle>(new NumberFilterStyle); }
    Shared* duplicate() const override { return new NumberFilterStyle(*this); }
    void reset() override;

    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    bool isInverted() const { return inverted_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    // UNDEF_FLOAT when not set.
    float getMin() const { return min_; }
    float getMax() const { return max_; }
    void setMin(float value) { min_ = value; }
    void setMax(float value) { max_ = value; }

    // The selected codes: bit c set selects code c. Null when no selection was made.
    const Bools* getDiscreteValues() const { return codes_.get(); }
    // A selection of `count` codes, none selected; then selectCode marks them. A negative count removes it.
    void setNoDiscreteValues(int count);
    void selectCode(int code, bool selected = true);

protected:
    ~NumberFilterStyle() override = default;

private:
    bool active_ = false;
    bool inverted_ = false;
    float min_ = UNDEF_FLOAT;
    float max_ = UNDEF_FLOAT;
    std::unique_ptr<Bools> codes_;
};
