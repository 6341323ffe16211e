/*
 * Computes each cell's height above a fluid contact. InitValue runs first: it copies the settings'
 * switches, fetches the contact grid and checks the zone tags once. FindValue then resolves the
 * contact elevation for the cell's column, either directly or through its parent cell, and
 * measures the cell centre against it. findContactZ is the only code here that reads contact
 * horizons. The parent-mode index grids are sized in InitValue and must be ready before FindValue
 * runs.
 */
#include "celloria/calculators/MakePropertyAlg_ValueContact.h"

#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/CellValues.h"
#include "host/math/MathFunctions.h"
#include "host/pillargrid/ContactGrid.h"
#include "host/pillargrid/PillarGrid2.h"

MakePropertyAlg_ValueContact::~MakePropertyAlg_ValueContact() = default;

bool MakePropertyAlg_ValueContact::InitValue(const MakePropertyStyle* settings) {
    if (!settings) return false;
    useContact_ = settings->useContact();
    contactZ_ = settings->contactValue.get();
    useWholeCell_ = settings->useWholeCell();
    // Reset first, so that a run without a contact does not keep the contact grid or parent mode
    // of an earlier run.
    contact_ = nullptr;
    parentMode_ = false;
    if (!useContact_) return true;
    contact_ = settings->getContact();
    if (!contact_) return false;
    contactTag_ = settings->getContactKidTag();
    // The zone tags are read at every layer of the grid.
    if (!zoneTags_ || zoneTags_->empty() || static_cast<int64_t>(zoneTags_->size()) < getGrid().getNoCellsK())
        return false;
    firstZoneTag_ = zoneTags_->front();
    parentMode_ = static_cast<bool>(parentQuery_);
    if (parentMode_) {
        // The node sizes let cells_ and parentCells_ convert between flat cell indices and (i, j,
        // k) in FindValue.
        cells_.setNodeSize(getGrid().getNode3Size());
        parentCells_.setNodeSize(parentGrid_->getNode3Size());
    }
    return true;
}

double MakePropertyAlg_ValueContact::findContactZ(const Index2& column, int layer) const {
    const KidTag s = parentGrid_->getSegmentAt(column);
    if (!s.isDef()) return UNDEF_DOUBLE;
    const ContactHorizon* h = contact_->getHorizonAt((*zoneTags_)[static_cast<size_t>(layer)], contactTag_);
    if (!h) return UNDEF_DOUBLE;
    if (h->isConstantZ(s)) return h->getZValueAt(s);
    const ContactHorizon::SegmentDepths depths = h->initializeForSegment(s);
    double sum = 0.0;
    for (int corner = 0; corner < 4; ++corner) {
        const double z = depths.getCornerDepth(column, corner);
        if (!isDef(z)) return UNDEF_DOUBLE;
        sum += z;
    }
    // The contact is the mean of the four corners: 1000, 1002, 1004 and 1006 give 4012 x 0.25 =
    // 1003.
    return sum * 0.25;
}

float MakePropertyAlg_ValueContact::FindValue(const Property*, const Index3& cell) const {
    double z = contactZ_;
    if (useContact_) {
        Index2 column(cell.i, cell.j);
        bool known = true;
        if (parentMode_) {
            const int c = cells_.getCellIndex(cell);
            // A cell outside cells_ gives -1 without asking the query, and that -1 also marks the
            // parent as unknown below.
            const int p = c < 0 ? -1 : parentQuery_->getParentCellIndex(c);
            const Index3 parent = parentCells_.getCellFromCellIndex(p);
            known = p >= 0 && parentCells_.isCellInside(parent);
            column = Index2(parent.i, parent.j);
        }
        z = known ? findContactZ(column, cell.k) : UNDEF_DOUBLE;
    }
    const double d =
        useWholeCell_ ? getGrid().getCellCenterDepth(cell, false) : getGrid().getCellCenterDepthAbove(cell, z, false);
    return toFloatOrUndef(math::getAbove(d, z));
}

const char* MakePropertyAlg_ValueContact::getLockFileName() const { return "VALUE_ABOVE_CONTACT.lock"; }
