#include "host/wells/WellLog.h"

#include "host/wells/IntWellLog.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(WellLog, Shape)
CELLORIA_IDENTITY_ID(WellLog, "WellLog")
IMPLEMENT_DYNAMIC(IntWellLog, WellLog)
CELLORIA_IDENTITY_ID(IntWellLog, "IntWellLog")

shared::Ptr<WellLog> WellLog::create() { return shared::Ptr<WellLog>(new WellLog()); }

bool WellLog::addSample(double md, float value) {
    if (!isDef(md) || (!mds_.empty() && !(md > mds_.back()))) return false;
    mds_.push_back(md);
    values_.push_back(value);
    return true;
}

double WellLog::getMdAt(int i) const {
    return i >= 0 && i < static_cast<int>(mds_.size()) ? mds_[static_cast<size_t>(i)] : UNDEF_DOUBLE;
}

float WellLog::getValueAt(int i) const {
    return i >= 0 && i < static_cast<int>(values_.size()) ? values_[static_cast<size_t>(i)] : UNDEF_FLOAT;
}

bool WellLog::setValueAt(int i, float value) {
    if (i < 0 || i >= static_cast<int>(values_.size())) return false;
    values_[static_cast<size_t>(i)] = value;
    return true;
}

int WellLog::getIndexAtOrAfter(double md, bool) const {
    if (!isDef(md)) return UNDEF_INT;
    const auto it = std::lower_bound(mds_.begin(), mds_.end(), md);
    return it == mds_.end() ? UNDEF_INT : static_cast<int>(it - mds_.begin());
}

int WellLog::getIndexAtOrBefore(double md, bool) const {
    if (!isDef(md)) return UNDEF_INT;
    const auto it = std::upper_bound(mds_.begin(), mds_.end(), md);
    return it == mds_.begin() ? UNDEF_INT : static_cast<int>(it - mds_.begin()) - 1;
}

float WellLog::getAtMd(double md, bool) const {
    const int a = getIndexAtOrBefore(md, true);
    if (a == UNDEF_INT) return UNDEF_FLOAT;
    const size_t n = static_cast<size_t>(a);
    if (mds_[n] == md) return values_[n];
    if (n + 1 >= mds_.size()) return UNDEF_FLOAT;
    const float va = values_[n], vb = values_[n + 1];
    if (!isDef(va) || !isDef(vb)) return UNDEF_FLOAT;
    const double f = (md - mds_[n]) / (mds_[n + 1] - mds_[n]);
    return static_cast<float>(va + f * (static_cast<double>(vb) - va));
}

float WellLog::getAtMdConsequtively(double md) const { return getAtMd(md, false); }

shared::Ptr<IntWellLog> IntWellLog::create() { return shared::Ptr<IntWellLog>(new IntWellLog()); }

bool IntWellLog::addCode(double md, int code) { return addSample(md, intToFloat(code)); }

int IntWellLog::getCodeAt(int i) const { return floatToInt(getValueAt(i)); }

float IntWellLog::getAtMd(double md, bool) const {
    const int a = getIndexAtOrBefore(md, true);
    if (a == UNDEF_INT || md > mds_.back()) return UNDEF_FLOAT;
    return values_[static_cast<size_t>(a)];
}
