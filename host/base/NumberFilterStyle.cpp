/*
 * Copies, resets and sizes the filter's settings; the copy constructor deep-copies the code
 * selection, so two filters never share it.
 */
#include "host/base/NumberFilterStyle.h"

CELLORIA_IDENTITY_ID(NumberFilterStyle, "NumberFilterStyle")

NumberFilterStyle::NumberFilterStyle(const NumberFilterStyle& other)
    : Style(other),
      active_(other.active_),
      inverted_(other.inverted_),
      min_(other.min_),
      max_(other.max_),
      codes_(other.codes_ ? std::make_unique<Bools>(*other.codes_) : nullptr) {}

void NumberFilterStyle::reset() {
    active_ = false;
    inverted_ = false;
    min_ = UNDEF_FLOAT;
    max_ = UNDEF_FLOAT;
    codes_.reset();
}

void NumberFilterStyle::setNoDiscreteValues(int count) {
    if (count < 0) {
        codes_.reset();
        return;
    }
    // Replaces any earlier selection; count 0 gives an empty selection, unlike a negative count.
    codes_ = std::make_unique<Bools>(count, false);
}

void NumberFilterStyle::selectCode(int code, bool selected) {
    // Does nothing until setNoDiscreteValues has made a selection.
    if (codes_) codes_->set(code, selected);
}
