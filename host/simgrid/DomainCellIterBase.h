#pragma once
// The base of the framework's cell iterations over a domain: it steps from root domain to root domain and
// keeps, for the domain an iteration has reached below the current root, the list of child positions taken
// from the root. The root domains of a domain are its child domains in order; a domain without children
// is its own single root domain. The domain belongs to the caller and must outlive the iteration.
// Not thread-safe; one iteration per thread.
#include <vector>

#include "host/simgrid/ISimDomain.h"

namespace Qmk::Trov::SimGrid {

class DomainCellIterBase {
public:
    // Starts before the first root domain: call nextRootDomain to reach it.
    explicit DomainCellIterBase(const ISimDomain& domain) : domain_(domain) {}
    virtual ~DomainCellIterBase() = default;
    DomainCellIterBase(const DomainCellIterBase&) = delete;
    DomainCellIterBase& operator=(const DomainCellIterBase&) = delete;

    // Moves to the next root domain and clears the child positions; false, with no current root, when
    // there is none.
    bool nextRootDomain();
    // The current root domain; null before the first and after the last.
    const ISimDomain* getRootDomain() const { return root_; }
    // Positions of the children taken from the current root down to the reached domain.
    std::vector<int>& getChildPositions() { return childPositions_; }
    const std::vector<int>& getChildPositions() const { return childPositions_; }

private:
    const ISimDomain& domain_;
    const ISimDomain* root_ = nullptr;
    int nextRoot_ = 0;
    std::vector<int> childPositions_;
};

}  // namespace Qmk::Trov::SimGrid
