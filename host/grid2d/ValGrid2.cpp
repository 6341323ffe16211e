#include "host/grid2d/ValGrid2.h"

#include <algorithm>

#include "host/grid2d/PosGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/util/AllocationGuard.h"

CELLORIA_IDENTITY_ID(ValGrid2, "ValGrid2")

shared::Ptr<ValGrid2> ValGrid2::create(const PosGrid2* grid) {
    if (!grid) return {};
    const Index2 nodes = grid->getNodeCounts();
    const Vertex2 first = grid->getNodePosition(Index2(0, 0));
    const Vertex2 last = grid->getNodePosition(Index2(nodes.i - 1, nodes.j - 1));
    shared::Ptr<RegValGrid2> copy = RegValGrid2::create(nodes, Window2(first, last), Angle::null());
    if (!copy) return {};
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            copy->setValueAt(node, grid->getValueAt(node));
            copy->setNodeDefAt(node, grid->isNodeDefAt(node));
        }
    return copy;
}

bool ValGrid2::findNodePoints(std::vector<Vertex3>& points) const {
    points.clear();
    const Index2 nodes = getNode2Size();
    sys::guardedAllocation([&] { points.reserve(values_.size()); });
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Vertex2 p = getNodePosition(Index2(i, j));
            points.emplace_back(p.x, p.y, getDefValueAt(Index2(i, j)));
        }
    return !points.empty();
}

bool ValGrid2::calculateBySurface(oper::AriOp op, const ValGrid2* other, bool) {
    if (!other || !(other->getNode2Size() == getNode2Size())) return false;
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            if (!isNodeDefAt(node)) continue;
            const double c = other->getDefValueAt(node);
            const double r = isDef(c) ? oper::getResult(c, op, getValueAt(node)) : UNDEF_DOUBLE;
            setValueAt(node, r);
            if (!isDef(r)) setNodeDefAt(node, false);
        }
    return true;
}

bool ValGrid2::setNodeCounts(const Index2& nodeCounts) {
    values_.clear();
    if (nodeCounts.i < 2 || nodeCounts.j < 2 || !isIntDef(nodeCounts.i) || !isIntDef(nodeCounts.j) ||
        !setCellSize(Index2(nodeCounts.i - 1, nodeCounts.j - 1))) {
        setCellSize(Index2(0, 0));
        return false;
    }
    const Index2 nodes = getNode2Size();
    sys::guardedAllocation([&] { values_.assign(static_cast<size_t>(nodes.i) * size_t(nodes.j), 0.0); });
    return true;
}

double ValGrid2::getValueAt(const Index2& node) const {
    const int n = getNodeIndex(node);
    return n >= 0 ? values_[size_t(n)] : UNDEF_DOUBLE;
}

void ValGrid2::setValueAt(const Index2& node, double value) {
    const int n = getNodeIndex(node);
    if (n >= 0) values_[size_t(n)] = value;
}

double ValGrid2::getDefValueAt(const Index2& node) const {
    if (!isNodeDefAt(node)) return UNDEF_DOUBLE;
    const double v = getValueAt(node);
    return isDef(v) ? v : UNDEF_DOUBLE;
}

bool ValGrid2::calculateByConstant(oper::AriOp op, double constant) {
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            if (!isNodeDefAt(node)) continue;
            const double r = oper::getResult(constant, op, getValueAt(node));
            setValueAt(node, r);
            if (!isDef(r)) setNodeDefAt(node, false);
        }
    return true;
}

Window3 ValGrid2::getLimit() const {
    Window3 box;
    bool any = false;
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const double v = getDefValueAt(Index2(i, j));
            const Vertex2 p = getNodePosition(Index2(i, j));
            if (!isDef(v) || !isDef(p.x) || !isDef(p.y)) continue;
            const Vertex3 q(p.x, p.y, v);
            if (!any) {
                box = Window3(q, q);
                any = true;
                continue;
            }
            box.lo = Vertex3(std::min(box.lo.x, q.x), std::min(box.lo.y, q.y), std::min(box.lo.z, q.z));
            box.hi = Vertex3(std::max(box.hi.x, q.x), std::max(box.hi.y, q.y), std::max(box.hi.z, q.z));
        }
    return box;
}
