/*
 * Sets up a regular grid from a map-plane origin, two step vectors and a list of non-decreasing
 * levels, and derives node positions, cell centres, increments and level heights from them.
 * initialize checks every input before storing anything and leaves an empty grid on any failure.
 * The cell counts live in the Grid3 base, and levels_ holds nk + 1 elevations from the bottom up.
 */
#include "host/grid3d/MyRegGrid3.h"

#include <cmath>

bool MyRegGrid3::initialize(int ni, int nj, const Vertex2& origin, const Vertex2& stepI, const Vertex2& stepJ,
                            const std::vector<double>& levels) {
    *this = MyRegGrid3();
    bool valid = ni > 0 && nj > 0 && levels.size() >= 2 && levels.size() - 1 <= static_cast<size_t>(INT32_MAX) &&
                 isDef(origin.x) && isDef(origin.y) && isDef(stepI.x) && isDef(stepI.y) && isDef(stepJ.x) &&
                 isDef(stepJ.y);
    for (size_t n = 0; valid && n < levels.size(); ++n)
        valid = isDef(levels[n]) && (n == 0 || levels[n] >= levels[n - 1]);
    // Four levels give nk = 3 cell layers. setCellSize can still reject the lattice, and the grid
    // is then emptied.
    if (!valid || !setCellSize(Index3(ni, nj, static_cast<int>(levels.size() - 1)))) {
        setCellSize(Index3(0, 0, 0));
        return false;
    }
    origin_ = origin;
    stepI_ = stepI;
    stepJ_ = stepJ;
    levels_ = levels;
    return true;
}

double MyRegGrid3::getZ(int level) const {
    // Level -1 uses the mean spacing: levels 0, 10, 30 give an increment of 15, so getZ(-1) is
    // -15.
    if (level == -1) return levels_.empty() ? UNDEF_DOUBLE : levels_.front() - getInc().z;
    return level >= 0 && static_cast<size_t>(level) < levels_.size() ? levels_[static_cast<size_t>(level)]
                                                                     : UNDEF_DOUBLE;
}

Vertex3 MyRegGrid3::getNodePosition(const Index3& node) const {
    if (!isNodeInside(node)) return Vertex3();
    return Vertex3(origin_.x + node.i * stepI_.x + node.j * stepJ_.x, origin_.y + node.i * stepI_.y + node.j * stepJ_.y,
                   levels_[static_cast<size_t>(node.k)]);
}

double MyRegGrid3::getDx() const { return levels_.empty() ? 0.0 : std::hypot(stepI_.x, stepI_.y); }

double MyRegGrid3::getDy() const { return levels_.empty() ? 0.0 : std::hypot(stepJ_.x, stepJ_.y); }

Vertex3 MyRegGrid3::getInc() const {
    if (levels_.size() < 2) return Vertex3(0.0, 0.0, 0.0);
    return Vertex3(getDx(), getDy(), (levels_.back() - levels_.front()) / static_cast<double>(levels_.size() - 1));
}

Vertex3 MyRegGrid3::getCellCenter(const Index3& cell) const {
    if (!isCellInside(cell)) return Vertex3();
    const double fi = cell.i + 0.5, fj = cell.j + 0.5;
    const size_t k = static_cast<size_t>(cell.k);
    // k is the cell's lower level; k + 1 is in range because there is one more level than cell
    // layers.
    return Vertex3(origin_.x + fi * stepI_.x + fj * stepJ_.x, origin_.y + fi * stepI_.y + fj * stepJ_.y,
                   0.5 * (levels_[k] + levels_[k + 1]));
}
