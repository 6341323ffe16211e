#pragma once
// Search settings that the geostatistical engines receive: the switches of octant search, assignment of
// data to nodes, multiple-grid search, fast search, layer-wise search and search in real coordinates, and
// the search-radius factor (on the variogram ranges) and data counts, each a value that may be bound to a
// workflow-variable expression. A new record has assignment to nodes and multiple-grid search on, the other
// four switches off, radius factor 2.0, minData 0, maxData 12, maxNodes 12, 2 per octant, 3 multiple grids
// and 1 grid for Gaussian random-function simulation, every value without expression. Setters return
// whether the value changed and assign only then.
//
// Archive (serialize, version 2), the same routine both ways:
//   int32 version v; searchRadiusFactor; minData, maxData, maxNodes; byte useSStrat, byte useNOct,
//   maxPerOctant, byte useNMult, multipleGridCount; only when v is 2: byte useFastSearch, byte useLayer, byte
//   useXYZ, grfMultipleGridCount.
//   The values are in their Variable record form from v1 on (int32 version 0, the value, the expression),
//   bare (8-byte double, 4-byte int) in v0: 77, 65 and 35 bytes with empty expressions. A v0 or v1 record
//   keeps the loaded record's values of the fields it lacks. Storing always writes version 2.
// A newer version throws sys::NewerVersionException* before anything else is read; a short record throws
// CArchiveException* (endOfFile) and leaves the record as it was. A value type; not thread-safe.
#include "celloria/Export.h"
#include "host/base/Variable.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

class CELLORIA_API DsExpert {
public:
    DsExpert() = default;

    void serialize(CArchive& ar);
    // Nothing is held at run time.
    void resetRedundant() const {}
    // Clears, and appends the string forms of, searchRadiusFactor, minData, maxData, maxNodes, maxPerOctant
    // and multipleGridCount, in that order (the grid count of Gaussian random-function simulation is in
    // neither).
    void clearVariableExpr();
    void getVariableExpr(StringVector& out) const;

    bool useNOct() const { return useNOct_; }
    bool useNOct(bool value);
    bool useSStrat() const { return useSStrat_; }
    bool useSStrat(bool value);
    bool useNMult() const { return useNMult_; }
    bool useNMult(bool value);
    bool useFastSearch() const { return useFastSearch_; }
    bool useFastSearch(bool value);
    bool useLayer() const { return useLayer_; }
    bool useLayer(bool value);
    bool useXYZ() const { return useXYZ_; }
    bool useXYZ(bool value);

    Variable<double>& getSearchRadiusFactor() { return searchRadiusFactor_; }
    const Variable<double>& getSearchRadiusFactor() const { return searchRadiusFactor_; }
    Variable<int>& getMinData() { return minData_; }
    const Variable<int>& getMinData() const { return minData_; }
    Variable<int>& getMaxData() { return maxData_; }
    const Variable<int>& getMaxData() const { return maxData_; }
    Variable<int>& getMaxNodes() { return maxNodes_; }
    const Variable<int>& getMaxNodes() const { return maxNodes_; }
    Variable<int>& getMaxPerOctant() { return maxPerOctant_; }
    const Variable<int>& getMaxPerOctant() const { return maxPerOctant_; }
    Variable<int>& getMultipleGridCount() { return multipleGridCount_; }
    const Variable<int>& getMultipleGridCount() const { return multipleGridCount_; }
    Variable<int>& getGrfMultipleGridCount() { return grfMultipleGridCount_; }
    const Variable<int>& getGrfMultipleGridCount() const { return grfMultipleGridCount_; }

private:
    void serializeFields(CArchive& ar, int version);

    bool useNOct_ = false;
    bool useSStrat_ = true;
    bool useNMult_ = true;
    bool useFastSearch_ = false;
    bool useLayer_ = false;
    bool useXYZ_ = false;
    Variable<double> searchRadiusFactor_{2.0};
    Variable<int> minData_{0};
    Variable<int> maxData_{12};
    Variable<int> maxNodes_{12};
    Variable<int> maxPerOctant_{2};
    Variable<int> multipleGridCount_{3};
    Variable<int> grfMultipleGridCount_{1};
};
