#include "host/pillargrid/HorizonSequence.h"

#include "host/pillargrid/PillarGrid2.h"

#include <cstring>

double HorizonSequence::getAt(int h, bool) const {
    if (!grid_ || count_ == 0) return UNDEF_DOUBLE;
    return grid_->getHorizonZ(members_[0].column, members_[0].corner, h);
}

bool HorizonSequence::setAt(int h, double value) {
    if (!grid_ || count_ == 0 || h < 0 || h >= getNoHorizons()) return false;
    for (int n = 0; n < count_; ++n) grid_->setHorizonZ(members_[n].column, members_[n].corner, h, value);
    return true;
}

int HorizonSequence::getNoHorizons() const { return grid_ ? grid_->getNoCellsK() + 1 : 0; }

bool HorizonSequence::collapseTowardsMaster(int, int, double) { return false; }

bool HorizonSequence::collapseIntermediateBetween(int, int, double) { return false; }

HorizonSequenceItr::HorizonSequenceItr(PillarGrid2* grid, KidTag segment) : grid_(grid), segment_(segment) {
    if (!grid_ || grid_->getNoCellsK() <= 0) return;
    const Index2 cells = grid_->getCell2Size();
    noNodes_ = (cells.i + 1) * (cells.j + 1);
}

void HorizonSequenceItr::first() {
    node_ = 0;
    findSides();
}

void HorizonSequenceItr::next() {
    if (++position_ < static_cast<int>(sides_.size())) return;
    findSides();
}

void HorizonSequenceItr::findSides() {
    sides_.clear();
    position_ = 0;
    if (!grid_) return;
    const Index2 cells = grid_->getCell2Size();
    const int nodesI = cells.i + 1;
    const int noHorizons = grid_->getNoCellsK() + 1;
    // The columns around a node and the corner by which each sees it.
    static constexpr int dI[4] = {-1, 0, -1, 0};
    static constexpr int dJ[4] = {-1, -1, 0, 0};
    static constexpr int corner[4] = {2, 1, 3, 0};
    for (; node_ < noNodes_ && sides_.empty(); ++node_) {
        const Index2 node(node_ % nodesI, node_ / nodesI);
        for (int n = 0; n < 4; ++n) {
            const Index2 column(node.i + dI[n], node.j + dJ[n]);
            if (column.i < 0 || column.j < 0 || column.i >= cells.i || column.j >= cells.j) continue;
            if (segment_.isDef() && grid_->getSegmentAt(column) != segment_) continue;
            HorizonSequence* side = nullptr;
            for (HorizonSequence& known : sides_) {
                bool same = true;
                for (int h = 0; h < noHorizons && same; ++h) {
                    const double a = grid_->getHorizonZ(column, corner[n], h);
                    const double b = known.getAt(h, false);
                    same = std::memcmp(&a, &b, sizeof a) == 0;
                }
                if (same) {
                    side = &known;
                    break;
                }
            }
            if (!side) {
                side = &sides_.emplace_back();
                side->grid_ = grid_;
                side->node_ = node;
            }
            side->members_[side->count_++] = HorizonSequence::Member{column, corner[n]};
        }
    }
}
