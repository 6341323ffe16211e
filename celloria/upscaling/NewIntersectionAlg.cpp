/*
 * Computes the volume two cells share by clipping tetrahedra with planes. Vertex and tetrahedron
 * records live in fixed pools allocated in the constructor, each a pair of circular doubly linked
 * rings in one array; initialisePools frees every record at the start of each computation. cut
 * sorts vertices by side, gives each cut edge one new vertex through the square edge table, splits
 * cut tetrahedra and frees what lies outside. The two public volume methods clip either
 * tetrahedron pairs or b's tetrahedra by a's averaged faces, report in-use counts, and throw
 * PoolExhaustedException when a pool runs out.
 */
#include "celloria/upscaling/NewIntersectionAlg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

#include "host/geometry/Plane3.h"

namespace {

// The six faces of a cell, each listed with its right-hand normal pointing into the cell.
constexpr int FACES[6][4] = {{0, 4, 7, 3}, {3, 7, 6, 2}, {2, 6, 5, 1}, {1, 5, 4, 0}, {0, 3, 2, 1}, {7, 4, 5, 6}};

// ---- the pools: circular doubly linked lists, slot 0 heads the in-use list, slot 1 the free list ----

template <class Record>
void initialiseList(Record* records, int size) {
    // Slot 0 starts as an empty in-use ring pointing to itself; slots 1 to size - 1 form the free
    // ring headed by slot 1, so a pool of size n holds n - 2 usable records. Example: size 4 links
    // 1 → 2 → 3 → 1, and takeSlot hands out 2, then 3, then throws.
    records[0].next = records[0].previous = 0;
    for (int s = 1; s < size; ++s) {
        records[s].next = s + 1 < size ? s + 1 : 1;
        records[s].previous = s > 1 ? s - 1 : size - 1;
    }
}

template <class Record>
void spliceInUseOntoFree(Record* records) {
    // Moves the whole in-use ring, first to last, onto the end of the free ring in constant time,
    // whatever its length; records keep their contents, and an empty in-use ring is left as it is.
    const int first = records[0].next;
    if (first == 0) return;
    const int last = records[0].previous;
    const int freeLast = records[1].previous;
    records[freeLast].next = first;
    records[first].previous = freeLast;
    records[last].next = 1;
    records[1].previous = last;
    records[0].next = records[0].previous = 0;
}

template <class Record>
void moveToFront(Record* records, int slot, int head) {
    // Unlinks the slot and inserts it right after head: with head 0 it becomes the first in-use
    // record, with head 1 the first free one, so a slot just given back is the next one taken.
    records[records[slot].previous].next = records[slot].next;
    records[records[slot].next].previous = records[slot].previous;
    records[slot].next = records[head].next;
    records[slot].previous = head;
    records[records[head].next].previous = slot;
    records[head].next = slot;
}

template <class Record>
int takeSlot(Record* records, int& inUse) {
    const int slot = records[1].next;
    // The free ring is empty when its head points to itself.
    if (slot == 1) throw NewIntersectionAlg::PoolExhaustedException();
    moveToFront(records, slot, 0);
    ++inUse;
    return slot;
}

template <class Record>
void giveBackSlot(Record* records, int slot, int& inUse) {
    moveToFront(records, slot, 1);
    --inUse;
}

// Gives the place of vertex among a tetrahedron's four slots, or -1 when it is not among them.
int positionIn(const int (&v)[4], int vertex) {
    for (int c = 0; c < 4; ++c)
        if (v[c] == vertex) return c;
    return -1;
}

// The corners of both cells relative to a's corner 0, when both are defined (map coordinates lose
// nothing); else as they are.
void localCorners(const Cell3& a, const Cell3& b, Vertex3 (&ca)[Cell3::NO_CORNERS], Vertex3 (&cb)[Cell3::NO_CORNERS]) {
    // Both cells move by the same origin, so their shared volume is unchanged; when either is
    // undefined, no shift is made.
    const bool shift = a.isDef() && b.isDef();
    const Vertex3 origin = shift ? a.getCorner(0) : Vertex3::null();
    for (int c = 0; c < Cell3::NO_CORNERS; ++c) {
        ca[c] = shift ? a.getCorner(c) - origin : a.getCorner(c);
        cb[c] = shift ? b.getCorner(c) - origin : b.getCorner(c);
    }
}

}  // namespace

const char* NewIntersectionAlg::PoolExhaustedException::what() const noexcept { return "The pool has run out."; }

// Clears the edge-table entries the current cut recorded, also when the cut ends by an exhausted pool.
class NewIntersectionAlg::EdgeTableReset {
public:
    explicit EdgeTableReset(NewIntersectionAlg& engine) : engine_(engine) {}
    // Clears both orders of each edge this cut recorded, not the whole table; a stale entry would
    // make a later cut treat the edge as already split and reuse a vertex slot that has since been
    // given back.
    ~EdgeTableReset() {
        for (int e = 0; e < engine_.noEdgeVertices_; ++e) {
            engine_.edgeAt(engine_.edgeFrom_[e], engine_.edgeTo_[e]) = 0;
            engine_.edgeAt(engine_.edgeTo_[e], engine_.edgeFrom_[e]) = 0;
        }
    }
    EdgeTableReset(const EdgeTableReset&) = delete;
    EdgeTableReset& operator=(const EdgeTableReset&) = delete;

private:
    NewIntersectionAlg& engine_;
};

NewIntersectionAlg::NewIntersectionAlg(int tetraPoolSize, int vertexPoolSize, bool ignoreNegativeTetras)
    : tetraPoolSize_(tetraPoolSize), vertexPoolSize_(vertexPoolSize), ignoreNegativeTetras_(ignoreNegativeTetras) {
    // Slots 0 and 1 head the lists; the edge table and the edge records are indexed by int.
    if (tetraPoolSize < 2 || vertexPoolSize < 2)
        throw std::invalid_argument("NewIntersectionAlg: pool sizes " + std::to_string(tetraPoolSize) + " and " +
                                    std::to_string(vertexPoolSize) + " must be at least 2");
    // edges_ holds vertexPoolSize squared ints. Example: 46340 gives 2,147,395,600 entries and
    // passes, while 46341 gives 2,147,488,281 and is refused.
    if (int64_t(vertexPoolSize) * vertexPoolSize > (int64_t(1) << 31))
        throw std::invalid_argument("NewIntersectionAlg: vertex pool size " + std::to_string(vertexPoolSize) +
                                    " makes an edge table beyond 2^31 entries");
    // edgeFrom_ and edgeTo_ hold four entries per tetrahedron slot: a tetrahedron with i inside
    // and 4 - i outside vertices adds at most i * (4 - i), never more than 4, new edges to one
    // cut.
    if (int64_t(tetraPoolSize) * 4 > std::numeric_limits<int32_t>::max())
        throw std::invalid_argument("NewIntersectionAlg: tetrahedron pool size " + std::to_string(tetraPoolSize) +
                                    " is too large");
    const size_t noVertices = static_cast<size_t>(vertexPoolSize), noTetras = static_cast<size_t>(tetraPoolSize);
    vertices_ = std::make_unique<VertexRecord[]>(noVertices);
    tetras_ = std::make_unique<TetraRecord[]>(noTetras);
    outside_ = std::make_unique<unsigned char[]>(noVertices);
    edges_ = std::make_unique<int[]>(noVertices * noVertices);  // value-initialised: all zero
    sides_ = std::make_unique<TetraSides[]>(noTetras);
    edgeFrom_ = std::make_unique<int[]>(4 * noTetras);
    edgeTo_ = std::make_unique<int[]>(4 * noTetras);
}

NewIntersectionAlg::~NewIntersectionAlg() = default;

void NewIntersectionAlg::initialisePools() {
    // The first call builds both rings; later calls splice the records in use back onto the free
    // ring instead of relinking the whole pool.
    if (poolsUninitialised_) {
        initialiseList(vertices_.get(), vertexPoolSize_);
        initialiseList(tetras_.get(), tetraPoolSize_);
        poolsUninitialised_ = false;
    } else {
        spliceInUseOntoFree(vertices_.get());
        spliceInUseOntoFree(tetras_.get());
    }
    noVertices_ = noTetras_ = 0;
}

int NewIntersectionAlg::takeVertex(const Vertex3& point) {
    // Throws before anything is written when the pool is empty, leaving noVertices_ unchanged.
    const int slot = takeSlot(vertices_.get(), noVertices_);
    VertexRecord& record = vertices_[static_cast<size_t>(slot)];
    record.x = point.x;
    record.y = point.y;
    record.z = point.z;
    return slot;
}

void NewIntersectionAlg::giveBackVertex(int slot) { giveBackSlot(vertices_.get(), slot, noVertices_); }

void NewIntersectionAlg::giveBackTetra(int slot) { giveBackSlot(tetras_.get(), slot, noTetras_); }

int NewIntersectionAlg::makeTetra(int a, int b, int c, int d) {
    // The order a, b, c, d is kept as given and sets the tetrahedron's orientation for getVolume.
    const int slot = takeSlot(tetras_.get(), noTetras_);
    int* v = tetras_[static_cast<size_t>(slot)].v;
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
    return slot;
}

void NewIntersectionAlg::splitPrismoid(int a, int b, int c, int d, int e, int f) {
    // Takes three tetrahedron slots, so it can throw partway; the callers in cut order the six
    // points so the pieces keep the parent's orientation.
    makeTetra(a, b, c, d);
    makeTetra(c, e, d, f);
    makeTetra(b, c, d, f);
}

double NewIntersectionAlg::getVolume(const Vertex3& a, const Vertex3& b, const Vertex3& c, const Vertex3& d) {
    // Can be negative: the code below treats a negative value as a tetrahedron of opposite
    // orientation and may leave it out.
    return Cell3::getTetraVolume(a, b, c, d);
}

Vertex3 NewIntersectionAlg::getVertex(int slot) const {
    const VertexRecord& record = vertices_[static_cast<size_t>(slot)];
    return Vertex3(record.x, record.y, record.z);
}

void NewIntersectionAlg::cut(const Vertex3& p, const Vertex3& n) {
    // 1. Sides; a vertex on the plane is inside, one that fails the comparison (NaN) outside.
    for (int v = vertices_[0].next; v != 0; v = vertices_[static_cast<size_t>(v)].next)
        outside_[static_cast<size_t>(v)] = !(dot(n, getVertex(v) - p) <= 0.0);

    // 2. One new vertex per cut edge, shared by every tetrahedron on that edge.
    EdgeTableReset reset(*this);
    noEdgeVertices_ = 0;
    // Sorts each tetrahedron's vertices into inside and outside, kept per slot in sides_ for step
    // 3.
    for (int t = tetras_[0].next; t != 0; t = tetras_[static_cast<size_t>(t)].next) {
        TetraSides& sides = sides_[static_cast<size_t>(t)];
        sides.noInside = sides.noOutside = 0;
        for (int vertex : tetras_[static_cast<size_t>(t)].v) {
            if (outside_[static_cast<size_t>(vertex)])
                sides.outside[sides.noOutside++] = vertex;
            else
                sides.inside[sides.noInside++] = vertex;
        }
        for (int a = 0; a < sides.noInside; ++a)
            for (int b = 0; b < sides.noOutside; ++b) {
                const int in = sides.inside[a], out = sides.outside[b];
                // An edge shared with an earlier tetrahedron already has its vertex.
                if (edgeAt(in, out) != 0) continue;
                const Vertex3 w = getVertex(out), toInside = getVertex(in) - w;
                // c is the fraction of the way from the outside vertex w toward the inside one at
                // which the plane crosses. Example: with unit n, w 2 units beyond the plane and
                // the inside vertex 1 unit before it give dot(p - w, n) = -2 and dot(toInside, n)
                // = -3, so c = 2/3 and q lies on the plane.
                const double c = dot(p - w, n) / dot(toInside, n);
                // An undefined fraction becomes 0, placing q at w; any other is clamped to [0, 1]
                // so q stays on the edge.
                const double e = !isDef(c) || c < 0.0 ? 0.0 : c > 1.0 ? 1.0 : c;
                const int q = takeVertex(w + toInside * e);
                // The new vertex counts as inside, so step 4 keeps it.
                outside_[static_cast<size_t>(q)] = 0;
                edgeAt(in, out) = edgeAt(out, in) = q;
                edgeFrom_[static_cast<size_t>(noEdgeVertices_)] = in;
                edgeTo_[static_cast<size_t>(noEdgeVertices_)] = out;
                ++noEdgeVertices_;
            }
    }

    // 3. Replace every tetrahedron that was cut; pieces keep their parent's orientation. New pieces go to
    // the front of the in-use list, ahead of the walk, so they are not visited.
    for (int t = tetras_[0].next; t != 0;) {
        // next is read first because giving t back relinks it onto the free ring.
        const int next = tetras_[static_cast<size_t>(t)].next;
        const TetraSides sides = sides_[static_cast<size_t>(t)];
        int v[4];
        std::copy(std::begin(tetras_[static_cast<size_t>(t)].v), std::end(tetras_[static_cast<size_t>(t)].v), v);
        auto m = [this](int x, int y) { return edgeAt(x, y); };
        const int* in = sides.inside;
        const int* out = sides.outside;
        switch (sides.noOutside) {
        case 1: {
            // One vertex outside: the three inside vertices and their three edge points form a
            // prismoid; which of the two orders keeps the orientation depends on whether w sits at
            // an even or odd place in v.
            const int w = out[0], position = positionIn(v, w);
            if (position == 0 || position == 2)
                splitPrismoid(in[0], in[2], in[1], m(in[0], w), m(in[1], w), m(in[2], w));
            else
                splitPrismoid(in[0], in[1], in[2], m(in[0], w), m(in[2], w), m(in[1], w));
            break;
        }
        case 2: {
            // Two outside: s picks which outside vertex is a from the parity of their two places
            // in v, so the prismoid between the inside edge and the four edge points keeps the
            // orientation.
            const int s = (positionIn(v, out[0]) + positionIn(v, out[1])) % 2;
            const int a = out[s], b = out[1 - s];
            splitPrismoid(in[0], m(in[0], b), m(in[0], a), in[1], m(in[1], a), m(in[1], b));
            break;
        }
        case 3: {
            // One inside vertex k: only the small tetrahedron at k survives, ordered by k's place
            // in v as in the one-outside case.
            const int k = in[0], position = positionIn(v, k);
            if (position == 0 || position == 2)
                makeTetra(k, m(k, out[0]), m(k, out[1]), m(k, out[2]));
            else
                makeTetra(k, m(k, out[0]), m(k, out[2]), m(k, out[1]));
            break;
        }
        // With no outside vertex the tetrahedron stays as it is; with four outside no piece is
        // made, and the tetrahedron is given back below.
        default: break;
        }
        if (sides.noOutside >= 1) giveBackTetra(t);
        t = next;
    }

    // 4. The vertices outside are no longer used.
    for (int v = vertices_[0].next; v != 0;) {
        // Read before giving v back, for the same reason as in step 3.
        const int next = vertices_[static_cast<size_t>(v)].next;
        if (outside_[static_cast<size_t>(v)]) giveBackVertex(v);
        v = next;
    }
    // 5. The edge entries are cleared by `reset`.
}

void NewIntersectionAlg::cut(const Vertex3& p, const Vertex3& q, const Vertex3& r) {
    const Vertex3 u = p - q, w = p - r;
    // The normal is (p - q) × (p - r); the order of the points sets its direction and so which
    // side survives.
    cut(p, Vertex3(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x));
}

double NewIntersectionAlg::sumOfVolumes() const {
    double volume = 0.0;
    // Sums the signed volumes of every tetrahedron in use.
    for (int t = tetras_[0].next; t != 0; t = tetras_[static_cast<size_t>(t)].next) {
        const int* v = tetras_[static_cast<size_t>(t)].v;
        volume += getVolume(getVertex(v[0]), getVertex(v[1]), getVertex(v[2]), getVertex(v[3]));
    }
    return volume;
}

double NewIntersectionAlg::getTetraIntersectionVolume(const Vertex3& a0, const Vertex3& a1, const Vertex3& a2,
                                                      const Vertex3& a3, const Vertex3& b0, const Vertex3& b1,
                                                      const Vertex3& b2, const Vertex3& b3) {
    // Resets the pools, so one call's tetrahedra never mix with the previous call's; a is the only
    // starting tetrahedron, and each cut by one of b's face planes keeps the part on b's side.
    initialisePools();
    const int v0 = takeVertex(a0), v1 = takeVertex(a1), v2 = takeVertex(a2), v3 = takeVertex(a3);
    makeTetra(v0, v1, v2, v3);
    // For a positively oriented b each cut keeps b's side.
    cut(b1, b3, b2);
    cut(b0, b2, b3);
    cut(b0, b3, b1);
    cut(b0, b1, b2);
    return sumOfVolumes();
}

void NewIntersectionAlg::raiseCounters(int& maxTetras, int& maxVertices) const {
    // Records the in-use counts at the moment of the call, not a peak reached inside a cut.
    if (noTetras_ > maxTetras) maxTetras = noTetras_;
    if (noVertices_ > maxVertices) maxVertices = noVertices_;
}

double NewIntersectionAlg::getIntersectionVolumeFullTetras(const Cell3& a, const Cell3& b, int& maxTetras,
                                                           int& maxVertices) {
    // Counters start at zero on each call, so they describe this pair of cells only.
    maxTetras = maxVertices = 0;
    // A cell without volume shares none, whichever cell is clipped.
    if (a.hasNoVolume() || b.hasNoVolume()) return 0.0;
    Vertex3 ca[Cell3::NO_CORNERS], cb[Cell3::NO_CORNERS];
    localCorners(a, b, ca, cb);
    // A flat tetrahedron shares nothing; clipped by its face planes (zero or arbitrary normals) another
    // tetrahedron would keep volume.
    auto takesPart = [this](const Vertex3(&c)[Cell3::NO_CORNERS], const int* t) {
        if (Cell3::isFlatTetra(c[t[0]], c[t[1]], c[t[2]], c[t[3]])) return false;
        if (!ignoreNegativeTetras_) return true;
        const double volume = getVolume(c[t[0]], c[t[1]], c[t[2]], c[t[3]]);
        // With ignoreNegativeTetras_ set, a tetrahedron of negative or undefined volume is also
        // left out.
        return isDef(volume) && volume >= 0.0;
    };
    bool partsA[Cell3::NO_TETRAS], partsB[Cell3::NO_TETRAS];
    for (int t = 0; t < Cell3::NO_TETRAS; ++t) {
        partsA[t] = takesPart(ca, a.getTetra(t));
        partsB[t] = takesPart(cb, b.getTetra(t));
    }
    double volume = 0.0;
    try {
        // Sums the shared volume of every pair of taking-part tetrahedra, at most NO_TETRAS
        // squared pairs, each in freshly reset pools.
        for (int s = 0; s < Cell3::NO_TETRAS; ++s) {
            if (!partsA[s]) continue;
            const int* ta = a.getTetra(s);
            for (int t = 0; t < Cell3::NO_TETRAS; ++t) {
                if (!partsB[t]) continue;
                const int* tb = b.getTetra(t);
                volume += getTetraIntersectionVolume(ca[ta[0]], ca[ta[1]], ca[ta[2]], ca[ta[3]], cb[tb[0]], cb[tb[1]],
                                                     cb[tb[2]], cb[tb[3]]);
                raiseCounters(maxTetras, maxVertices);
            }
        }
    } catch (const std::exception&) {
        // On an exhausted pool the counters still show the failing pair's state before the
        // exception goes on to the caller.
        raiseCounters(maxTetras, maxVertices);
        throw;
    }
    return volume;
}

double NewIntersectionAlg::getIntersectionVolumeAverageSideCutting(const Cell3& a, const Cell3& b, int& maxTetras,
                                                                   int& maxVertices) {
    // Unlike getIntersectionVolumeFullTetras, this method does not test first for cells without
    // volume.
    maxTetras = maxVertices = 0;
    Vertex3 ca[Cell3::NO_CORNERS], cb[Cell3::NO_CORNERS];
    localCorners(a, b, ca, cb);
    try {
        initialisePools();
        int slots[Cell3::NO_CORNERS];
        // b's eight corners become shared vertex slots, so tetrahedra of b that meet on an edge
        // share the vertex each cut puts there.
        for (int c = 0; c < Cell3::NO_CORNERS; ++c) slots[c] = takeVertex(cb[c]);
        for (int t = 0; t < Cell3::NO_TETRAS; ++t) {
            const int* tb = b.getTetra(t);
            // Tetrahedra of negative or undefined volume are left out only when
            // ignoreNegativeTetras_ is set; flat ones are kept.
            if (ignoreNegativeTetras_) {
                const double volume = getVolume(cb[tb[0]], cb[tb[1]], cb[tb[2]], cb[tb[3]]);
                if (!isDef(volume) || volume < 0.0) continue;
            }
            makeTetra(slots[tb[0]], slots[tb[1]], slots[tb[2]], slots[tb[3]]);
        }
        for (const auto& face : FACES) {
            Vertex3 point, normal;
            // Each of a's faces is replaced by the plane fitted to its four corners, so a warped
            // face cuts along a single plane.
            Plane3::findAveragePlane(ca[face[0]], ca[face[1]], ca[face[2]], ca[face[3]], point, normal);
            // A face without a plane (undefined corner) leaves nothing of b: every vertex fails the test.
            if (!isDef(point.x)) normal = Vertex3(std::nan(""), std::nan(""), std::nan(""));
            cut(point, normal);
        }
        // What remains after the six cuts is b's part on the kept side of every fitted plane.
        const double volume = sumOfVolumes();
        raiseCounters(maxTetras, maxVertices);
        return volume;
    } catch (const std::exception&) {
        // The counters are raised before an exhausted pool's exception is passed on.
        raiseCounters(maxTetras, maxVertices);
        throw;
    }
}
