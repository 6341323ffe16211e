/*
 * Wraps every virtual PropertyFilter operation in a scope lock on section_ and then forwards to
 * the base class. Each call, read or write, therefore runs alone against the filter's fields.
 * Operations with several outputs, such as findCellLimit, fill all of them under one lock, so the
 * outputs describe one state of the filter.
 */
#include "celloria/properties/ThreadPropertyFilter.h"

// One scope lock per operation: released on every exit, exceptions included.
#define CELLORIA_FILTER_LOCK CSingleLock lock(&section_, TRUE)

ThreadPropertyFilter::ThreadPropertyFilter(const DefGrid3* grid) : PropertyFilter(grid) {}

ThreadPropertyFilter::~ThreadPropertyFilter() = default;

int ThreadPropertyFilter::getNoCells() const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::getNoCells();
}

int ThreadPropertyFilter::getMinK() const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::getMinK();
}

int ThreadPropertyFilter::getMaxK() const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::getMaxK();
}

int ThreadPropertyFilter::getNoDefCells(const Grid3* grid) const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::getNoDefCells(grid);
}

void ThreadPropertyFilter::setFilterGrid(const DefGrid3* grid) {
    CELLORIA_FILTER_LOCK;
    // The setter holds the lock across the whole base update, so a locked reader sees the filter
    // either before or after the change, never in between.
    PropertyFilter::setFilterGrid(grid);
}

void ThreadPropertyFilter::setInsideZone(int k1, int k2) {
    CELLORIA_FILTER_LOCK;
    PropertyFilter::setInsideZone(k1, k2);
}

void ThreadPropertyFilter::setCells(const Index3Vector* cells) {
    CELLORIA_FILTER_LOCK;
    PropertyFilter::setCells(cells);
}

bool ThreadPropertyFilter::hasSameSize(const Grid3* grid) const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::hasSameSize(grid);
}

bool ThreadPropertyFilter::useAllCells() const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::useAllCells();
}

bool ThreadPropertyFilter::useSomeCells() const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::useSomeCells();
}

bool ThreadPropertyFilter::useCells() const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::useCells();
}

bool ThreadPropertyFilter::useZones() const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::useZones();
}

bool ThreadPropertyFilter::isFilterDef(const Index3& cell) const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::isFilterDef(cell);
}

bool ThreadPropertyFilter::isFilterDef(int n) const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::isFilterDef(n);
}

bool ThreadPropertyFilter::isInsideZone(int k) const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::isInsideZone(k);
}

bool ThreadPropertyFilter::isInsideZone(const Index3& cell) const {
    CELLORIA_FILTER_LOCK;
    return PropertyFilter::isInsideZone(cell);
}

void ThreadPropertyFilter::findCellLimit(const Grid3* grid, int* ni, int* nj, int* kFirst, int* kLast,
                                         int* count) const {
    CELLORIA_FILTER_LOCK;
    // ni, nj, kFirst, kLast and count are all written under this one lock, so a concurrent setter
    // cannot mix two filter states into one answer.
    PropertyFilter::findCellLimit(grid, ni, nj, kFirst, kLast, count);
}

void ThreadPropertyFilter::findCellIndexLimit(const Grid3* grid, int* first, int* last, int* count) const {
    CELLORIA_FILTER_LOCK;
    PropertyFilter::findCellIndexLimit(grid, first, last, count);
}
