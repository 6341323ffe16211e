#include "host/simgrid/DomainCellIterBase.h"

namespace Qmk::Trov::SimGrid {

bool DomainCellIterBase::nextRootDomain() {
    childPositions_.clear();
    root_ = nullptr;
    const int children = domain_.getNoChildDomains();
    if (children <= 0) {
        if (nextRoot_ == 0) root_ = &domain_;
    } else {
        // Skip missing children: a root is a domain that exists.
        while (!root_ && nextRoot_ < children) root_ = domain_.getChildDomain(nextRoot_++);
        return root_ != nullptr;
    }
    nextRoot_ = 1;
    return root_ != nullptr;
}

}  // namespace Qmk::Trov::SimGrid
