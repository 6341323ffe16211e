#pragma once
// Fixed triangulations of a convex polygon with corners 0 .. n - 1: n - 2 triangles that cut ears off the
// polygon alternately from the front and the back, kept as one strip of 2n - 3 corner numbers in which
// triangle t is the entries 2t, 2t + 1 and 2t + 2.
//
//   n = 5: strip 0 1 2 3 4 0 2, triangles (0, 1, 2), (2, 3, 4), (4, 0, 2)
//
// EarCutTriangulationCache keeps one triangulation per corner count for the whole process, built on first
// demand. Triangulations never change once built and live as long as the cache (the library never destroys
// it); callers get const pointers that they must not free.
// Threads: the cache is created and filled under a lock; any thread may ask it for a triangulation.
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "celloria/Export.h"
#include "host/geometry/Index3.h"

class CELLORIA_API EarCutTriangulation {
public:
    virtual ~EarCutTriangulation();
    EarCutTriangulation(const EarCutTriangulation&) = delete;
    EarCutTriangulation& operator=(const EarCutTriangulation&) = delete;

    int getNumberOfTriangles() const { return numberOfTriangles_; }
    int getNumberOfVertices() const { return numberOfVertices_; }
    // Triangle t mod T (T triangles); a negative t takes the non-negative remainder, so -1 is the last one.
    Index3 getTriangle(int t) const;
    // Corner c mod 3 of triangle t mod T, remainders taken non-negative as above.
    int getVertex(int t, int c) const;

protected:
    friend class EarCutTriangulationCache;
    // n >= 3 corners (the cache checks it).
    explicit EarCutTriangulation(int n);
    // One step: the front corner is written and moved to the back, the next one written and removed.
    void buildTriangulation(int& count, std::deque<int>& corners);

private:
    int stripIndex(int t, int c) const;

    int numberOfTriangles_ = 0;
    int numberOfVertices_ = 0;
    std::unique_ptr<int[]> strip_;
};

class CELLORIA_API EarCutTriangulationCache {
public:
    virtual ~EarCutTriangulationCache();
    EarCutTriangulationCache(const EarCutTriangulationCache&) = delete;
    EarCutTriangulationCache& operator=(const EarCutTriangulationCache&) = delete;

    // The process-wide cache, created on the first call.
    static const EarCutTriangulationCache* instance();
    // The triangulation for n corners, built and stored on the first request; null for n < 3 (or a count
    // whose strip would not fit an int), in which case nothing is stored.
    const EarCutTriangulation* instanceTriangulation(int n) const;

protected:
    EarCutTriangulationCache() = default;
    // Builds and stores the triangulation for n unless one is stored; false for n < 3. Caller holds the lock.
    bool computeNewTriangulation(int n) const;

private:
    static EarCutTriangulationCache* convex_triangulation_templates;

    mutable std::mutex mutex_;
    mutable std::map<int, std::unique_ptr<EarCutTriangulation>> triangulations_;
};
