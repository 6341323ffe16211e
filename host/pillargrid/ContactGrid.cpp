#include "host/pillargrid/ContactGrid.h"

namespace {

bool inside(const Index2& columns, const Index2& column) {
    return column.i >= 0 && column.j >= 0 && column.i < columns.i && column.j < columns.j;
}

size_t cornerIndex(const Index2& columns, const Index2& column, int corner) {
    return (size_t(column.j) * size_t(columns.i) + size_t(column.i)) * 4 + size_t(corner);
}

}  // namespace

double ContactHorizon::SegmentDepths::getCornerDepth(const Index2& column, int corner) const {
    if (!z_ || z_->empty() || corner < 0 || corner > 3 || !inside(columns_, column)) return UNDEF_DOUBLE;
    return (*z_)[cornerIndex(columns_, column, corner)];
}

ContactHorizon::ContactHorizon(const Index2& columns)
    : columns_(columns.i > 0 && columns.j > 0 ? columns : Index2(0, 0)) {}

void ContactHorizon::setConstantZ(KidTag segment, float z) {
    Segment& s = segments_[segment];
    s.constant = true;
    s.z = z;
    s.corners.clear();
}

void ContactHorizon::setCornerDepth(KidTag segment, const Index2& column, int corner, double z) {
    if (corner < 0 || corner > 3 || !inside(columns_, column)) return;
    Segment& s = segments_[segment];
    s.constant = false;
    if (s.corners.empty()) s.corners.assign(size_t(columns_.i) * size_t(columns_.j) * 4, UNDEF_DOUBLE);
    s.corners[cornerIndex(columns_, column, corner)] = z;
}

bool ContactHorizon::isConstantZ(KidTag segment) const {
    auto it = segments_.find(segment);
    return it != segments_.end() && it->second.constant;
}

float ContactHorizon::getZValueAt(KidTag segment) const {
    auto it = segments_.find(segment);
    return it != segments_.end() && it->second.constant ? it->second.z : UNDEF_FLOAT;
}

ContactHorizon::SegmentDepths ContactHorizon::initializeForSegment(KidTag segment) const {
    auto it = segments_.find(segment);
    if (it == segments_.end() || it->second.constant) return SegmentDepths();
    return SegmentDepths(&it->second.corners, columns_);
}

void ContactGrid::setHorizon(KidTag zone, KidTag contact, const ContactHorizon& horizon) {
    horizons_.insert_or_assign(std::make_pair(zone, contact), horizon);
}

const ContactHorizon* ContactGrid::getHorizonAt(KidTag zone, KidTag contact) const {
    auto it = horizons_.find(std::make_pair(zone, contact));
    return it == horizons_.end() ? nullptr : &it->second;
}
