#pragma once
// A set of integer ranges, each a closed pair [first, last], kept in the order added. Used by the attribute
// tables for the archive versions in which an attribute is stored and for the values it accepts, and as
// lists of row numbers (ascending, disjoint intervals built by mergeBack) by the collections that erase rows.
// Value type; not thread-safe while being changed.
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

class Ranges {
public:
    Ranges() = default;
    Ranges(std::initializer_list<std::pair<int, int>> pairs) : pairs_(pairs) {}

    void add(int first, int last) { pairs_.emplace_back(first, last); }
    // Appends [first, last], joining it to the last range when it overlaps or directly follows it. Numbers
    // given in ascending order thus build ascending, disjoint ranges.
    void mergeBack(int first, int last) {
        if (!pairs_.empty()) {
            auto& back = pairs_.back();
            if (first >= back.first && static_cast<long long>(first) <= static_cast<long long>(back.second) + 1) {
                back.second = std::max(back.second, last);
                return;
            }
        }
        pairs_.emplace_back(first, last);
    }
    void mergeBack(int index) { mergeBack(index, index); }
    // Every range becomes its intersection with [first, last]; ranges left empty are dropped.
    void setIntersection(int first, int last) {
        std::vector<std::pair<int, int>> kept;
        for (const auto& [a, b] : pairs_) {
            const int lo = std::max(a, first);
            const int hi = std::min(b, last);
            if (lo <= hi) kept.emplace_back(lo, hi);
        }
        pairs_ = std::move(kept);
    }
    bool contains(long long value) const {
        for (const auto& [first, last] : pairs_)
            if (value >= first && value <= last) return true;
        return false;
    }
    bool empty() const { return pairs_.empty(); }
    int size() const { return static_cast<int>(pairs_.size()); }
    const std::vector<std::pair<int, int>>& pairs() const { return pairs_; }

    friend bool operator==(const Ranges&, const Ranges&) = default;

private:
    std::vector<std::pair<int, int>> pairs_;
};
