#pragma once
// NewIntersectionAlg: the volume two hexahedral cells share, exact for cells with planar faces, computed
// without allocating memory after construction. One cell is split into tetrahedra and the mesh is clipped
// by planes (the faces of the other cell's tetrahedra, or the average planes of its faces); the volumes
// of the tetrahedra left are summed.
//
// All vertices and tetrahedra live in two pools made by the constructor, each a set of doubly linked
// lists threaded through its slots: slot 0 heads the in-use list, slot 1 the free list, both circular, so
// a pool of size n holds n - 2 items. Every computation starts by splicing the in-use lists back onto the
// free lists. An edge table of vertex-pool-size squared ints (1 MB for 512 vertices) makes each vertex on
// a cut edge once per cut; it is all zero between cuts.
//
// Cells come in Cell3's corner order; the decompositions are Cell3's tables, chosen by each cell's flag.
// Lengths in the cells' unit, volumes in its cube; a local origin keeps map coordinates precise.
//
// Failures: a computation that needs more vertices or tetrahedra than a pool holds throws
// PoolExhaustedException (a std::exception whose what() is "The pool has run out."; throwing it allocates
// nothing on the heap); the engine stays usable. The constructor throws std::invalid_argument for a pool
// size below 2, a vertex pool whose edge table would exceed 2^31 entries or a tetrahedron pool whose
// record lists would exceed an int.
//
// Threads: an engine holds all its working state; one engine must not serve two computations at once.
// Separate engines are independent. Not copyable.
#include <exception>
#include <memory>

#include "celloria/Export.h"
#include "host/geometry/Cell3.h"

class CELLORIA_API NewIntersectionAlg {
public:
    class CELLORIA_API PoolExhaustedException : public std::exception {
    public:
        const char* what() const noexcept override;
    };

    NewIntersectionAlg(int tetraPoolSize, int vertexPoolSize, bool ignoreNegativeTetras);
    ~NewIntersectionAlg();
    NewIntersectionAlg(const NewIntersectionAlg&) = delete;
    NewIntersectionAlg& operator=(const NewIntersectionAlg&) = delete;

    // The shared volume by clipping every tetrahedron of a against every tetrahedron of b. Flat tetrahedra
    // (Cell3::isFlatTetra) take no part, and a cell without volume (Cell3::hasNoVolume) shares none, so that
    // both orders of two cells give the same volume. With negative tetrahedra ignored, tetrahedra of
    // undefined or negative volume take no part either. maxTetras and
    // maxVertices are set to 0 first and left at the largest numbers in use seen after each tetrahedron
    // pair (or at the exhausted pool, before the exception is passed on).
    double getIntersectionVolumeFullTetras(const Cell3& a, const Cell3& b, int& maxTetras, int& maxVertices);
    // The volume of b's tetrahedra behind the six average face planes of a (Plane3::findAveragePlane):
    // a's inside for a convex cell. Counters as above, raised once at the end.
    double getIntersectionVolumeAverageSideCutting(const Cell3& a, const Cell3& b, int& maxTetras, int& maxVertices);

private:
    friend struct NewIntersectionAlgProbe;  // the tests' access to the steps below

    struct VertexRecord {
        double x, y, z;
        int next, previous;
    };
    struct TetraRecord {
        int v[4];
        int next, previous;
    };
    // The vertices of one tetrahedron on either side of the current plane, in the order of its indices.
    struct TetraSides {
        int inside[4];
        int outside[4];
        int noInside;
        int noOutside;
    };
    class EdgeTableReset;

    // Full initialisation the first time, afterwards the in-use lists spliced onto the free lists.
    void initialisePools();
    int takeVertex(const Vertex3& point);
    void giveBackVertex(int slot);
    void giveBackTetra(int slot);
    int makeTetra(int a, int b, int c, int d);
    // The prism with triangle a, b, c and the matching triangle d, f, e (side edges a-d, b-f, c-e).
    void splitPrismoid(int a, int b, int c, int d, int e, int f);
    static double getVolume(const Vertex3& a, const Vertex3& b, const Vertex3& c, const Vertex3& d);
    // Keeps the part of the mesh where n . x <= n . p; a vertex on the plane is inside.
    void cut(const Vertex3& p, const Vertex3& n);
    void cut(const Vertex3& p, const Vertex3& q, const Vertex3& r);
    double getTetraIntersectionVolume(const Vertex3& a0, const Vertex3& a1, const Vertex3& a2, const Vertex3& a3,
                                      const Vertex3& b0, const Vertex3& b1, const Vertex3& b2, const Vertex3& b3);

    Vertex3 getVertex(int slot) const;
    int& edgeAt(int a, int b) {
        return edges_[static_cast<size_t>(a) * static_cast<size_t>(vertexPoolSize_) + static_cast<size_t>(b)];
    }
    double sumOfVolumes() const;
    void raiseCounters(int& maxTetras, int& maxVertices) const;

    int tetraPoolSize_;
    int vertexPoolSize_;
    int noTetras_ = 0;
    int noVertices_ = 0;
    int noEdgeVertices_ = 0;
    bool poolsUninitialised_ = true;
    bool ignoreNegativeTetras_;
    std::unique_ptr<VertexRecord[]> vertices_;
    std::unique_ptr<TetraRecord[]> tetras_;
    std::unique_ptr<unsigned char[]> outside_;
    std::unique_ptr<int[]> edges_;
    std::unique_ptr<TetraSides[]> sides_;
    std::unique_ptr<int[]> edgeFrom_;
    std::unique_ptr<int[]> edgeTo_;
};
