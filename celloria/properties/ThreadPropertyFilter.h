#pragma once
// ThreadPropertyFilter: a PropertyFilter for callers on several threads. Every virtual operation runs under
// the filter's own recursive critical section (the operations call each other through the virtual table,
// so one thread may lock it again), and unlocks also when an exception passes. The answers are those of
// PropertyFilter. The non-virtual members (isNull, getCells, getCellsArray, getFilterGrid, getCellDefs)
// take no lock, and the lock guards the filter's own fields only, not the mask or list it points to.
// Built by the host; neither copied nor assigned.
#include "celloria/Export.h"
#include "celloria/properties/PropertyFilter.h"
#include "platform/mfc/CCriticalSection.h"

class CELLORIA_API ThreadPropertyFilter : public PropertyFilter {
public:
    ThreadPropertyFilter(const DefGrid3* grid = nullptr);
    ThreadPropertyFilter(const ThreadPropertyFilter&) = delete;
    ThreadPropertyFilter& operator=(const ThreadPropertyFilter&) = delete;
    ~ThreadPropertyFilter() override;

    int getNoCells() const override;
    int getMinK() const override;
    int getMaxK() const override;
    int getNoDefCells(const Grid3* grid) const override;
    void setFilterGrid(const DefGrid3* grid) override;
    void setInsideZone(int k1, int k2) override;
    void setCells(const Index3Vector* cells) override;
    bool hasSameSize(const Grid3* grid) const override;
    bool useAllCells() const override;
    bool useSomeCells() const override;
    bool useCells() const override;
    bool useZones() const override;
    bool isFilterDef(const Index3& cell) const override;
    bool isFilterDef(int n) const override;
    bool isInsideZone(int k) const override;
    bool isInsideZone(const Index3& cell) const override;
    void findCellLimit(const Grid3* grid, int* ni, int* nj, int* kFirst, int* kLast, int* count) const override;
    void findCellIndexLimit(const Grid3* grid, int* first, int* last, int* count) const override;

private:
    mutable CCriticalSection section_;
};
