/*
 * Fills every cell with an elevation, or with an elevation difference to a reference layer.
 * execute checks the reference vector once and then walks layer by layer. It takes values either
 * from the grid's regular grid (one value per layer, copied into every column) or from each cell's
 * own centre. depthValue combines the two elevations and applies the sign convention. simboxLayerZ
 * turns a layer of the regular grid into its centre elevation. Progress is reported per layer, and
 * a cancel stops the walk.
 */
#include "celloria/calculators/MakePropertyAlg_ValueDepth.h"

#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/Property.h"
#include "host/grid3d/MyRegGrid3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"

namespace {

// d, d - r or r - d by the type, negated for positive depths; undefined when a needed value is.
double depthValue(MakePropertyStyle::DepthType type, double d, double r, bool positive) {
    if (!isDef(d)) return UNDEF_DOUBLE;
    double v = d;
    if (type == MakePropertyStyle::DEPTH_ABOVE_REFERENCE || type == MakePropertyStyle::DEPTH_BELOW_REFERENCE) {
        if (!isDef(r)) return UNDEF_DOUBLE;
        // For example, d = -1200 and r = -1000 give -200 above the reference and 200 below it;
        // isDepthPositive then flips the sign.
        v = type == MakePropertyStyle::DEPTH_ABOVE_REFERENCE ? d - r : r - d;
    }
    return positive ? -v : v;
}

// The centre elevation of layer k of the regular grid (levels count from the bottom).
double simboxLayerZ(const MyRegGrid3& simbox, int k) {
    // This also catches reference layers outside the regular grid, which then make the value
    // undefined.
    if (k < 0 || k >= simbox.getNoCellsK()) return UNDEF_DOUBLE;
    const int level = simbox.getFromBottomCell(Index3(0, 0, k)).k;
    const double z0 = simbox.getZ(level), z1 = simbox.getZ(level + 1);
    return isDef(z0) && isDef(z1) ? 0.5 * (z0 + z1) : UNDEF_DOUBLE;
}

}  // namespace

MakePropertyAlg_ValueDepth::~MakePropertyAlg_ValueDepth() = default;

bool MakePropertyAlg_ValueDepth::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const PillarGrid2& grid = getGrid();
    const MakePropertyStyle::DepthType type = settings->getDepthType();
    const bool positive = settings->isDepthPositive();
    const Index3 size = grid.getCell3Size();
    const bool needsReference = type != MakePropertyStyle::DEPTH_CELL_CENTRE;
    // The reference vector is read at every layer.
    if (needsReference && static_cast<int64_t>(references_->size()) < size.k) return false;
    // For the centre type the returned index is only a placeholder, because depthValue never reads
    // r for that type.
    const auto referenceOf = [&](int k) { return needsReference ? (*references_)[static_cast<size_t>(k)] : k; };

    if (settings->useSimbox()) {
        const MyRegGrid3* simbox = grid.getRegularGrid();
        if (!simbox) return false;
        for (int k = 0; k < size.k; ++k) {
            if (!ms::progress(k, size.k)) return false;
            const double v =
                depthValue(type, simboxLayerZ(*simbox, k), simboxLayerZ(*simbox, referenceOf(k)), positive);
            for (int i = 0; i < size.i; ++i)
                for (int j = 0; j < size.j; ++j) property->setAtCell(Index3(i, j, k), static_cast<float>(v));
        }
        return true;
    }
    for (int k = 0; k < size.k; ++k) {
        if (!ms::progress(k, size.k)) return false;
        const int reference = referenceOf(k);
        for (int i = 0; i < size.i; ++i)
            for (int j = 0; j < size.j; ++j) {
                const double d = grid.getCellCenterDepth(Index3(i, j, k), false);
                // The reference centre is looked up only when the type needs it and the cell's own
                // centre is defined.
                const double r =
                    needsReference && isDef(d) ? grid.getCellCenterDepth(Index3(i, j, reference), true) : UNDEF_DOUBLE;
                property->setAtCell(Index3(i, j, k), static_cast<float>(depthValue(type, d, r, positive)));
            }
    }
    return true;
}
