#pragma once
// Helpers shared by the settings trees (zone settings with facies and hierarchy children: DanZoneStyle and
// Interpolate3Style): walking the children of a collection, marking a style while it is being loaded, and the
// operations on a node's two child lists.
//
// A node answers childLists(): its hierarchy-code list, then its facies-code list. A list answers size(),
// getAt(index) (null for an entry that is no child), appendDuplicates(list), clearVariableExpr() and
// applyUniqueTagMap(map); a child answers getFaciesCode(); the node's class answers duplicate(const Shared*)
// with a deep copy.
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/math/Undef.h"

#include <type_traits>
#include <utility>

class UniqueTagMap;

// Sets a flag for the lifetime of the guard, also when an exception passes.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

// Calls visit on every entry of the collection that is a child (getAt answers non-null), in index order.
template <class Children, class Visit>
void forEachChild(const Children& children, Visit visit) {
    for (int i = 0; i < children.size(); ++i)
        if (const auto* child = children.getAt(i)) visit(*child);
}

// Whether `style` is `node` or lies in its subtree.
template <class Node>
bool treeHolds(const Node& node, const Node* style) {
    if (style == &node) return true;
    for (const auto* list : node.childLists())
        for (int i = 0; i < list->size(); ++i)
            if (const Node* child = list->getAt(i); child && treeHolds(*child, style)) return true;
    return false;
}

// Whether either style lies in the other's tree: then changing one's lists could free or change the other.
template <class Node>
bool treesOverlap(const Node& a, const Node& b) {
    return treeHolds(a, &b) || treeHolds(b, &a);
}

// Calls apply(source) with `other`, or, when `detach` is set, with a deep copy of it taken first: a copy or
// paste between styles of one tree then reads nothing that it changes.
template <class Node, class Apply>
void withSource(const Node& other, bool detach, Apply apply) {
    if (!detach) {
        apply(other);
        return;
    }
    const auto source = Node::duplicate(&other);
    apply(*source);
}

// The node's two lists become deep copies of the other's, entry for entry: null entries stay, and a child
// that the other's tree holds in several places is copied once and held in the same places (SharedCopies), so
// the copy stores the same bytes. The lists are replaced only once both copies are made.
template <class Node>
void copyChildLists(Node& node, const Node& other) {
    const SharedCopies scope;
    const auto theirs = other.childLists();
    using List = std::remove_cvref_t<decltype(*theirs[0])>;
    List hierarchy;
    List facies;
    hierarchy.appendDuplicates(*theirs[0]);
    facies.appendDuplicates(*theirs[1]);
    const auto mine = node.childLists();
    *mine[0] = std::move(hierarchy);
    *mine[1] = std::move(facies);
}

// Forwarded to every child of both lists; the children descend into their own lists.
template <class Node>
void clearChildExpressions(Node& node) {
    for (auto* list : node.childLists()) list->clearVariableExpr();
}

template <class Node>
void applyChildTagMap(Node& node, const UniqueTagMap& map) {
    for (auto* list : node.childLists()) list->applyUniqueTagMap(map);
}

// In each child list: entries that are no child or have no facies code are erased, then later children with
// the code of an earlier one. erase(list, index) erases one entry.
template <class Node, class Erase>
void removeDuplicateChildren(const Node& node, Erase erase) {
    for (const auto* children : node.childLists()) {
        for (int i = children->size() - 1; i >= 0; --i) {
            const Node* child = children->getAt(i);
            if (!child || child->getFaciesCode() == UNDEF_INT) erase(*children, i);
        }
        for (int i = children->size() - 1; i > 0; --i) {
            const int code = children->getAt(i)->getFaciesCode();
            for (int j = 0; j < i; ++j) {
                if (children->getAt(j)->getFaciesCode() == code) {
                    erase(*children, i);
                    break;
                }
            }
        }
    }
}
