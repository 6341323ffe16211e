#pragma once
// Helpers shared by the settings trees (zone settings with facies and hierarchy children): walking the children
// of a collection and marking a style while it is being loaded.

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
