/*
 * Gives the engine's tests two things: NewIntersectionAlgProbe, whose static forwarders reach the
 * engine's steps (pool setup, taking vertices, making and cutting tetrahedra) and read its
 * counters, tetrahedron list and edge table, and helpers that build random perturbed unit cells. A
 * probe test resets the pools with initialisePools, places one tetrahedron with makeTetra, applies
 * cut once per plane, then reads the survivors with pieces or sumOfVolumes. The cell helpers draw
 * everything from the caller's std::mt19937, so a fixed seed gives the same cells on every run.
 */
#pragma once
// Cells and access for the intersection engine's tests.
#include <random>
#include <vector>

#include "celloria/upscaling/NewIntersectionAlg.h"
#include "host/geometry/Cell3.h"

// The tests' way to the engine's steps and its state.
struct NewIntersectionAlgProbe {
    // Empties the pools; the probe tests call it before building a tetrahedron so that each trial
    // starts from fresh pools.
    static void initialisePools(NewIntersectionAlg& engine) { engine.initialisePools(); }
    // A tetrahedron of four new vertices; its slot.
    static int makeTetra(NewIntersectionAlg& engine, const Vertex3 (&p)[4]) {
        // Takes one vertex slot per corner in p's order, then builds the tetrahedron from those
        // four slots.
        const int a = engine.takeVertex(p[0]), b = engine.takeVertex(p[1]), c = engine.takeVertex(p[2]),
                  d = engine.takeVertex(p[3]);
        return engine.makeTetra(a, b, c, d);
    }
    static void cut(NewIntersectionAlg& engine, const Vertex3& p, const Vertex3& n) { engine.cut(p, n); }
    static double tetraIntersection(NewIntersectionAlg& engine, const Vertex3 (&a)[4], const Vertex3 (&b)[4]) {
        // Intersects two single tetrahedra, each given by its four corners, without building any
        // Cell3.
        return engine.getTetraIntersectionVolume(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
    }
    static double getVolume(const Vertex3 (&p)[4]) { return NewIntersectionAlg::getVolume(p[0], p[1], p[2], p[3]); }
    static double sumOfVolumes(const NewIntersectionAlg& engine) { return engine.sumOfVolumes(); }
    // Slots and volumes of the tetrahedra in use.
    static std::vector<std::pair<int, double>> pieces(const NewIntersectionAlg& engine) {
        std::vector<std::pair<int, double>> result;
        // Walks the list of tetrahedra in use: slot 0 is its head, each slot's next leads to the
        // following one, and a next of 0 ends the walk, so slot 0 itself is never reported.
        for (int t = engine.tetras_[0].next; t != 0; t = engine.tetras_[static_cast<size_t>(t)].next) {
            const int* v = engine.tetras_[static_cast<size_t>(t)].v;
            // Volume is computed from the positions the tetrahedron's vertex slots point to, with
            // getVolume's sign, so a piece that flipped would show up negative.
            result.emplace_back(t, NewIntersectionAlg::getVolume(engine.getVertex(v[0]), engine.getVertex(v[1]),
                                                                 engine.getVertex(v[2]), engine.getVertex(v[3])));
        }
        return result;
    }
    static int noTetras(const NewIntersectionAlg& engine) { return engine.noTetras_; }
    static int noVertices(const NewIntersectionAlg& engine) { return engine.noVertices_; }
    static int noEdgeVertices(const NewIntersectionAlg& engine) { return engine.noEdgeVertices_; }
    static bool edgeTableIsZero(const NewIntersectionAlg& engine) {
        // Scans all vertexPoolSize_ * vertexPoolSize_ entries; a single non-zero entry means an
        // edge vertex is still recorded.
        const size_t n = static_cast<size_t>(engine.vertexPoolSize_);
        for (size_t e = 0; e < n * n; ++e)
            if (engine.edges_[e] != 0) return false;
        return true;
    }
};

namespace intersection_test {

// A unit cube at `at` whose corners are moved at random by up to `amplitude` in each coordinate.
inline Cell3 perturbedCube(std::mt19937& random, const Vertex3& at, double amplitude, bool flag) {
    std::uniform_real_distribution<double> noise(-amplitude, amplitude);
    Vertex3 corners[Cell3::NO_CORNERS];
    // Cell3's corner order: the bottom face at z = 0 goes round (0,0), (0,1), (1,1), (1,0), then
    // the top face repeats it at z = 1; each corner then moves on its own by up to amplitude on
    // each axis.
    const Vertex3 unit[Cell3::NO_CORNERS] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                             {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
    for (int c = 0; c < Cell3::NO_CORNERS; ++c)
        corners[c] = at + unit[c] + Vertex3(noise(random), noise(random), noise(random));
    return Cell3(corners, flag);
}

inline bool allTetrasPositive(const Cell3& cell) {
    for (int t = 0; t < Cell3::NO_TETRAS; ++t) {
        const int* v = cell.getTetra(t);
        const Vertex3* c = cell.getCorners();
        // Written as !(v > 0) so that a NaN volume also fails, as does a volume of exactly zero.
        if (!(Cell3::getTetraVolume(c[v[0]], c[v[1]], c[v[2]], c[v[3]]) > 0.0)) return false;
    }
    return true;
}

// A pair of overlapping perturbed unit cells with positive tetrahedra and random flags, offset by `origin`.
inline std::pair<Cell3, Cell3> randomPair(std::mt19937& random, const Vertex3& origin, double amplitude = 0.15) {
    std::uniform_real_distribution<double> shift(-0.7, 0.7);
    std::bernoulli_distribution flag(0.5);
    // Draws again until both cells pass; every rejected try still consumes numbers from the
    // generator, which shifts every later draw.
    for (;;) {
        const Cell3 a = perturbedCube(random, origin, amplitude, flag(random));
        const Cell3 b = perturbedCube(random, origin + Vertex3(shift(random), shift(random), shift(random)), amplitude,
                                      flag(random));
        if (allTetrasPositive(a) && allTetrasPositive(b)) return {a, b};
    }
}

}  // namespace intersection_test
