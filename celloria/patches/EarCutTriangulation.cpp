/*
 * Builds and caches fixed strip triangulations of convex polygons. The constructor runs
 * buildTriangulation until two corners remain; each step writes two strip entries and drops one
 * corner. The remaining front corner then closes the strip. stripIndex wraps triangle and corner
 * numbers into the strip. The cache creates itself once through call_once and builds each corner
 * count's triangulation under its mutex on first request.
 */
#include "celloria/patches/EarCutTriangulation.h"

#include <climits>

EarCutTriangulationCache* EarCutTriangulationCache::convex_triangulation_templates = nullptr;

EarCutTriangulation::EarCutTriangulation(int n)
    : numberOfTriangles_(n - 2), numberOfVertices_(n), strip_(std::make_unique<int[]>(2 * n - 3)) {
    std::deque<int> corners;
    for (int c = 0; c < n; ++c) corners.push_back(c);
    int count = 0;
    while (corners.size() > 2) buildTriangulation(count, corners);
    strip_[2 * numberOfTriangles_] = corners.front();
}

EarCutTriangulation::~EarCutTriangulation() = default;

void EarCutTriangulation::buildTriangulation(int& count, std::deque<int>& corners) {
    const int front = corners.front();
    strip_[count++] = front;
    corners.pop_front();
    corners.push_back(front);
    strip_[count++] = corners.front();
    corners.pop_front();
}

int EarCutTriangulation::stripIndex(int t, int c) const {
    // With three triangles, t = -1 gives triangle 2 and c = 4 gives corner 1, so the strip index
    // is 5.
    int triangle = t % numberOfTriangles_;
    if (triangle < 0) triangle += numberOfTriangles_;
    int corner = c % 3;
    if (corner < 0) corner += 3;
    return 2 * triangle + corner;
}

Index3 EarCutTriangulation::getTriangle(int t) const {
    const int first = stripIndex(t, 0);
    return Index3(strip_[first], strip_[first + 1], strip_[first + 2]);
}

int EarCutTriangulation::getVertex(int t, int c) const { return strip_[stripIndex(t, c)]; }

EarCutTriangulationCache::~EarCutTriangulationCache() {
    std::lock_guard lock(mutex_);
    triangulations_.clear();
}

const EarCutTriangulationCache* EarCutTriangulationCache::instance() {
    // The singleton is made once, whichever thread asks first; it lives until the process ends.
    static std::once_flag once;
    std::call_once(once, [] { convex_triangulation_templates = new EarCutTriangulationCache; });
    return convex_triangulation_templates;
}

const EarCutTriangulation* EarCutTriangulationCache::instanceTriangulation(int n) const {
    std::lock_guard lock(mutex_);
    if (!computeNewTriangulation(n)) return nullptr;
    // find cannot miss here: a true result means an entry for n is stored, and the lock keeps the
    // map unchanged until the pointer is taken.
    return triangulations_.find(n)->second.get();
}

bool EarCutTriangulationCache::computeNewTriangulation(int n) const {
    // The strip holds 2n - 3 entries, indexed by int.
    if (n < 3 || n > INT_MAX / 2) return false;
    if (triangulations_.contains(n)) return true;
    std::unique_ptr<EarCutTriangulation> triangulation(new EarCutTriangulation(n));
    triangulations_.emplace(n, std::move(triangulation));
    return true;
}
