#pragma once
// A set of integer ranges, each a closed pair [first, last], kept in the order added. Used by the attribute
// tables for the archive versions in which an attribute is stored and for the values it accepts. Value type;
// not thread-safe while being changed.
#include <utility>
#include <vector>

class Ranges {
public:
    Ranges() = default;

    void add(int first, int last) { pairs_.emplace_back(first, last); }
    bool contains(long long value) const {
        for (const auto& [first, last] : pairs_)
            if (value >= first && value <= last) return true;
        return false;
    }
    bool empty() const { return pairs_.empty(); }
    const std::vector<std::pair<int, int>>& pairs() const { return pairs_; }

    friend bool operator==(const Ranges&, const Ranges&) = default;

private:
    std::vector<std::pair<int, int>> pairs_;
};
