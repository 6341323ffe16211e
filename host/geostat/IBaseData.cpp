/*
 * Supplies the base adapter's fallback reads and ignored writes, plus the attribute name and
 * comment storage that derived adapters share.
 */
#include "host/geostat/IBaseData.h"

#include "host/math/Undef.h"

namespace Qmk::Geostat {

int IBaseData::getIntValue(int, int) const { return 0; }
float IBaseData::getFloatValue(int, int) const { return UNDEF_FLOAT; }

void IBaseData::setNoAttr(int count) {
    // Resizing keeps existing names and drops any past the new count, so setNoAttr(2) after three
    // names keeps only the first two.
    noAttr_ = count > 0 ? count : 0;
    names_.resize(static_cast<size_t>(noAttr_));
}

void IBaseData::setIntValue(int, int, int) {}
void IBaseData::setFloatValue(int, int, float) {}

void IBaseData::setAttrName(int attr, const char* name) {
    if (attr < 0 || attr >= static_cast<int>(names_.size())) return;
    names_[static_cast<size_t>(attr)] = name ? name : "";
}

void IBaseData::setComment(const char* comment) { comment_ = comment ? comment : ""; }

const std::string& IBaseData::getAttrName(int attr) const {
    // A function-local static lets out-of-range lookups return a reference that outlives the call.
    static const std::string empty;
    if (attr < 0 || attr >= static_cast<int>(names_.size())) return empty;
    return names_[static_cast<size_t>(attr)];
}

}  // namespace Qmk::Geostat
