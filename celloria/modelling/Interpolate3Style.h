#pragma once
// Modelling settings of one zone or facies. For now it offers the facies-code cache query that the
// data-analysis settings share with it.
#include "celloria/Export.h"
#include "host/util/Vectors.h"

class DsStatistics;
class IntProperty;
class PillarGrid2;

class CELLORIA_API Interpolate3Style {
public:
    // The facies codes in use (entry c true when code c occurs) in the cells with volume of layers k1..k2,
    // cached in `cache`: the cache is rebuilt when the property or the layer range differs from the cached
    // ones or the cache was cleared. With a null property or grid the list is empty and the cache stays
    // invalid (so a later call with a grid fills it); a null cache gives an empty list. The reference is
    // to the cache's own list. Not thread-safe: one cache, one thread.
    static const BoolVector& getUseCodeStatic(const IntProperty* facies, const PillarGrid2* grid, DsStatistics* cache,
                                              int k1, int k2);
};
