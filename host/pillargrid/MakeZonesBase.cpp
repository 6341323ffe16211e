#include "host/pillargrid/MakeZonesBase.h"

#include "host/pillargrid/HorizonSequence.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/ZoneBuildingHooks.h"

#include <cstring>

CELLORIA_IDENTITY_ID(MakeZonesStyle, "MakeZonesStyle")

shared::Ptr<MakeZonesStyle> MakeZonesStyle::create() { return shared::Ptr<MakeZonesStyle>(new MakeZonesStyle()); }

MakeZonesBase::MakeZonesBase(PillarGrid2* grid) : grid_(grid), settings_(MakeZonesStyle::create()) {}

MakeZonesBase::~MakeZonesBase() = default;

void MakeZonesBase::setMakeZonesStyle(const shared::Ptr<MakeZonesStyle>& settings) {
    settings_ = settings ? settings : MakeZonesStyle::create();
}

void MakeZonesBase::setHorizons(int top, int base, bool topMayChange, bool baseMayChange) {
    top_ = top;
    base_ = base;
    topMayChange_ = topMayChange;
    baseMayChange_ = baseMayChange;
}

void MakeZonesBase::setUnconformities(int top, int base) {
    topUnconformity_ = top;
    baseUnconformity_ = base;
}

void MakeZonesBase::setNormals(CompactNormals* top, CompactNormals* base) {
    topNormals_ = top;
    baseNormals_ = base;
}

void MakeZonesBase::setUncertaintyStyle(const UncertaintyStyle* style, bool on) {
    uncertainty_ = style;
    uncertaintyOn_ = on;
}

bool MakeZonesBase::copyToBackupIfNeeded() { return ZoneBuildingHooks::get().copyToBackupIfNeeded(*this); }
bool MakeZonesBase::copyFromBackupIfNeeded() { return ZoneBuildingHooks::get().copyFromBackupIfNeeded(*this); }
bool MakeZonesBase::copyToTopBackup() { return ZoneBuildingHooks::get().copyToTopBackup(*this); }
bool MakeZonesBase::restoreTopHorizon() { return ZoneBuildingHooks::get().restoreTopHorizon(*this); }
bool MakeZonesBase::copyFromTopBackup() { return ZoneBuildingHooks::get().copyFromTopBackup(*this); }
bool MakeZonesBase::copyToBaseBackup() { return ZoneBuildingHooks::get().copyToBaseBackup(*this); }
bool MakeZonesBase::restoreBaseHorizon() { return ZoneBuildingHooks::get().restoreBaseHorizon(*this); }
bool MakeZonesBase::copyFromBaseBackup() { return ZoneBuildingHooks::get().copyFromBaseBackup(*this); }

bool MakeZonesBase::doCopyToBackupIfNeeded() {
    backupHorizon_ = getBackupHorizonIndex();
    backup_.clear();
    if (!isIntDef(backupHorizon_)) return false;
    return copyHorizonTo(backupHorizon_, backup_);
}

bool MakeZonesBase::doCopyFromBackupIfNeeded() {
    const int h = getBackupHorizonIndex();
    if (!isIntDef(h) || h != backupHorizon_) return false;
    return copyHorizonFrom(backup_, h);
}

bool MakeZonesBase::copyHorizonTo(int h, DoubleVector& values) const {
    values.clear();
    if (!grid_ || h < 0 || h > grid_->getNoCellsK()) return false;
    HorizonSequenceItr itr(grid_, KidTag::undef());
    for (itr.first(); itr.more(); itr.next()) values.push_back(itr->getAt(h, false));
    return true;
}

bool MakeZonesBase::copyHorizonFrom(const DoubleVector& values, int h) const {
    if (!grid_ || h < 0 || h > grid_->getNoCellsK()) return false;
    HorizonSequenceItr itr(grid_, KidTag::undef());
    size_t n = 0;
    for (itr.first(); itr.more() && n < values.size(); itr.next()) itr->setAt(h, values[n++]);
    return n > 0;
}

bool MakeZonesBase::assignHorizon(int from, int to) const {
    const int nk = grid_ ? grid_->getNoCellsK() : -1;
    if (from < 0 || from > nk || to < 0 || to > nk) return false;
    bool changed = false;
    HorizonSequenceItr itr(grid_, KidTag::undef());
    for (itr.first(); itr.more(); itr.next()) {
        const double value = itr->getAt(from, false);
        const double old = itr->getAt(to, false);
        if (std::memcmp(&value, &old, sizeof value) == 0) continue;
        itr->setAt(to, value);
        changed = true;
    }
    return changed;
}
