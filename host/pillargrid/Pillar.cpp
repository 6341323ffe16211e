#include "host/pillargrid/Pillar.h"

#include "host/pillargrid/PillarGrid2.h"

int Pillar::getGeometryDegree() const {
    if (!isDef()) return 0;
    return top_.x == bottom_.x && top_.y == bottom_.y ? 0 : 1;
}

Vertex3 Pillar::getVertex3(double z) const {
    if (!isDef() || !::isDef(z)) return Vertex3();
    return getVertex3OfDefined(z);
}

double Pillar::getZ(int nodeLayer, int columnCorner) const {
    if (!grid_ || !isIntDef(node_.i) || !isIntDef(node_.j)) return UNDEF_DOUBLE;
    // The column that has this pillar at its corner c lies on the other side of the pillar.
    int ci = node_.i, cj = node_.j;
    switch (columnCorner) {
    case 0: break;
    case 1: cj -= 1; break;
    case 2:
        ci -= 1;
        cj -= 1;
        break;
    case 3: ci -= 1; break;
    default: return UNDEF_DOUBLE;
    }
    const int nk = grid_->getNoCellsK();
    if (nodeLayer < 0 || nodeLayer > nk) return UNDEF_DOUBLE;
    if (nodeLayer < nk) return grid_->getCornerZ(Index3(ci, cj, nodeLayer), columnCorner + 4);
    return grid_->getCornerZ(Index3(ci, cj, nk - 1), columnCorner);
}

Vertex3 Pillar::getPointAt(int nodeLayer, int cornerCode, bool) const {
    if (cornerCode < 0 || cornerCode > 3) return Vertex3();
    return getVertex3(getZ(nodeLayer, (cornerCode + 2) % 4));
}

KidTag Pillar::getFaultTag(int n) const {
    return n >= 0 && n < getNoFaults() ? faults_[static_cast<size_t>(n)] : KidTag::undef();
}
