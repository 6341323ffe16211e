#include "celloria/modelling/Interpolate3Style.h"

#include "celloria/modelling/DsStatistics.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/pillargrid/PillarGrid2.h"

const BoolVector& Interpolate3Style::getUseCodeStatic(const IntProperty* facies, const PillarGrid2* grid,
                                                      DsStatistics* cache, int k1, int k2) {
    static const BoolVector none;
    if (!cache) return none;
    if (cache->property_ != facies || cache->k1_ != k1 || cache->k2_ != k2) cache->clear();
    if (!cache->valid_) {
        cache->useCodes_.clear();
        cache->property_ = facies;
        cache->k1_ = k1;
        cache->k2_ = k2;
        if (facies && grid) {
            PropertyFilter filter;
            filter.setFilterGrid(grid->getVolumeGrid());
            filter.setInsideZone(k1, k2);
            facies->findUseCodes(cache->useCodes_, filter);
            cache->valid_ = true;
        }
    }
    return cache->useCodes_;
}
