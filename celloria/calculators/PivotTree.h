#pragma once
// Two-pivot metric trees for nearest-item searches: PivotTree over points (Vertex3, Euclidean distance) and,
// through the same template, the segment tree of the tensor upscaling (SegmentPivotTree.h).
//
// A node holds up to two pivots A and B and one child per pivot. Inserting an item into a full node sends it
// to the side of the nearer pivot (A on a tie or an incomparable distance) and widens that side's radius: the
// largest distance from the pivot to anything stored below on that side. A search prunes a side when
// best + radius < distance to the pivot, which holds whenever every stored item lies within the radius of its
// pivot and the distance obeys the triangle inequality for such bounds (for segments the radius covers the
// segments' end points, see SegmentPivotTree.h).
//
// The tree stores pointers to the caller's items and copies none: the items must stay in place while the
// tree lives. Equal distances replace the best item (the later pivot wins); the distance is the same either
// way. Deleting a tree frees its nodes without recursion, so a tree of any depth can be dropped. Insertion
// is not thread-safe; concurrent searches on a tree that is not being changed are.
#include <memory>
#include <utility>
#include <vector>

#include "host/geometry/Vertex3.h"

namespace pivottree {

// The best distance of a search before anything was found, and the radius of a new node's side.
inline constexpr double NO_DISTANCE = 3.4028234663852886e38;

// The metric of the point tree: the Euclidean distance in three coordinates.
struct PointMetric {
    static double distance(const Vertex3& a, const Vertex3& b) { return ::distance(a, b); }
    // The largest distance from the pivot to any point of the stored item.
    static double reach(const Vertex3& pivot, const Vertex3& item) { return ::distance(pivot, item); }
};

}  // namespace pivottree

// One search: the query, the best distance so far and the item found (null while none).
template <class Item>
struct PivotTreeSearch {
    explicit PivotTreeSearch(const Item& q) : query(&q) {}
    const Item* query;
    double best = pivottree::NO_DISTANCE;
    const Item* found = nullptr;
};

template <class Item, class Metric>
class BasicPivotTreeNode {
public:
    BasicPivotTreeNode() = default;
    BasicPivotTreeNode(const BasicPivotTreeNode&) = delete;
    BasicPivotTreeNode& operator=(const BasicPivotTreeNode&) = delete;
    ~BasicPivotTreeNode() {
        // Children are unlinked onto a list and freed one by one, so a deep chain costs no stack.
        std::vector<std::unique_ptr<BasicPivotTreeNode>> pending;
        if (childA_) pending.push_back(std::move(childA_));
        if (childB_) pending.push_back(std::move(childB_));
        while (!pending.empty()) {
            std::unique_ptr<BasicPivotTreeNode> node = std::move(pending.back());
            pending.pop_back();
            if (node->childA_) pending.push_back(std::move(node->childA_));
            if (node->childB_) pending.push_back(std::move(node->childB_));
        }
    }

    // Stores a pointer to the item (see above); iterative from this node.
    void insert(const Item& item) {
        BasicPivotTreeNode* node = this;
        for (;;) {
            if (!node->pivotA_) {
                node->pivotA_ = &item;
                return;
            }
            if (!node->pivotB_) {
                node->pivotB_ = &item;
                return;
            }
            const double dA = Metric::distance(item, *node->pivotA_);
            const double dB = Metric::distance(item, *node->pivotB_);
            if (!(dA > dB)) {
                if (!node->childA_) node->childA_ = std::make_unique<BasicPivotTreeNode>();
                const double reach = Metric::reach(*node->pivotA_, item);
                if (reach > node->radiusA_) node->radiusA_ = reach;
                node = node->childA_.get();
            } else {
                if (!node->childB_) node->childB_ = std::make_unique<BasicPivotTreeNode>();
                const double reach = Metric::reach(*node->pivotB_, item);
                if (reach > node->radiusB_) node->radiusB_ = reach;
                node = node->childB_.get();
            }
        }
    }

    // Lowers search.best to the nearest stored item's distance and sets search.found to it, when one lies
    // nearer than (or as near as) the best so far. Recursive along A-side children, a loop along B sides.
    void findNearest(PivotTreeSearch<Item>& search) const {
        const BasicPivotTreeNode* node = this;
        while (node) {
            double dA = 0.0;
            double dB = 0.0;
            if (node->pivotA_) {
                dA = Metric::distance(*search.query, *node->pivotA_);
                if (dA <= search.best) {
                    search.best = dA;
                    search.found = node->pivotA_;
                }
            }
            if (node->pivotB_) {
                dB = Metric::distance(*search.query, *node->pivotB_);
                if (dB <= search.best) {
                    search.best = dB;
                    search.found = node->pivotB_;
                }
            }
            if (node->childA_ && !(search.best + node->radiusA_ < dA)) node->childA_->findNearest(search);
            node = node->childB_ && !(search.best + node->radiusB_ < dB) ? node->childB_.get() : nullptr;
        }
    }

    const Item* getPivotA() const { return pivotA_; }
    const Item* getPivotB() const { return pivotB_; }
    double getRadiusA() const { return radiusA_; }
    double getRadiusB() const { return radiusB_; }
    const BasicPivotTreeNode* getChildA() const { return childA_.get(); }
    const BasicPivotTreeNode* getChildB() const { return childB_.get(); }

private:
    const Item* pivotA_ = nullptr;
    const Item* pivotB_ = nullptr;
    double radiusA_ = -pivottree::NO_DISTANCE;
    double radiusB_ = -pivottree::NO_DISTANCE;
    std::unique_ptr<BasicPivotTreeNode> childA_;
    std::unique_ptr<BasicPivotTreeNode> childB_;
};

using PivotTreeNode = BasicPivotTreeNode<Vertex3, pivottree::PointMetric>;

// A point tree built for one calculation: the root node with the insert and search of the caller.
class PivotTree {
public:
    void insert(const Vertex3& point) { root_.insert(point); }
    // The nearest stored point and its distance; null (distance NO_DISTANCE) for an empty tree.
    const Vertex3* findNearest(const Vertex3& query, double* distance = nullptr) const {
        PivotTreeSearch<Vertex3> search(query);
        root_.findNearest(search);
        if (distance) *distance = search.best;
        return search.found;
    }
    const PivotTreeNode& getRoot() const { return root_; }

private:
    PivotTreeNode root_;
};
