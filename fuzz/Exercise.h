#pragma once
// What a host does with an object it has just loaded, shared by the archive fuzz targets: read every value,
// ask for statistics and a histogram, edit it, store it again. Each routine checks what the library
// promises about the object: it equals itself and its copy, and a record the library writes loads back
// equal and whole. The work per input stays in proportion to the input's size (objects hold no more
// values than their record carried).
#include "celloria/dataanalysis/DataTransformation.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "celloria/patches/FaultPatch.h"
#include "celloria/properties/DiscreteVector.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/properties/SimFloatProperty.h"
#include "celloria/properties/SimIntProperty.h"
#include "fuzz/FuzzSupport.h"
#include "host/geometry/Plane3.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/pillargrid/PillarGridChangedDesc.h"
#include "host/shapes/Polygon3.h"
#include "host/shapes/Polygons3.h"
#include "host/shapes/Surface.h"
#include "host/util/Vectors.h"

#include <climits>
#include <cmath>

namespace fuzz {

// A histogram laid out from the statistics, as a host's histogram view does.
inline void histogramFromStatistics(const Numbers& values, const StatDesc& stats) {
    HistogramDesc histogram;
    if (stats.getDefCount() <= 0) return;
    if (values.isDiscrete()) {
        const double lo = stats.getMin(), hi = stats.getMax();
        // One bin per code: only for a code range a view would show.
        if (!(lo >= INT_MIN && hi <= INT_MAX && hi - lo < 65536.0)) return;
        if (!histogram.initDiscrete(static_cast<int32_t>(lo), static_cast<int32_t>(hi))) return;
    } else {
        if (!histogram.initContinuous(stats.getMin(), stats.getMax(), 20, false)) return;
    }
    values.findHistogram(histogram);
}

// Every value, its text, the limits, the statistics and the histogram.
inline void readNumbers(const Numbers& values) {
    const int n = values.getSize();
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        if (values.isDefAt(i)) sum += values.getVirtualAt(i);
        sum += values.getVirtualIntAt(i);
        if (i < 64) (void)values.getStringAt(i);
    }
    (void)sum;
    (void)values.getMin(false);
    (void)values.getMax(true);
    StatDesc stats;
    stats.init(false, values.isDiscrete(), false);
    values.findStatDesc(stats);
    (void)stats.getMean();
    (void)stats.getStd(true);
    histogramFromStatistics(values, stats);
    StringVector lines;
    values.findInfo(lines, true);
    values.findInfo(lines, false);
}

// The record of a stored kind loads back into a new object of the same kind, with nothing left over.
template <class T, class Make>
shared::Ptr<T> storeAndReload(T& object, Make make) {
    const Bytes bytes = storeArchive([&](CArchive& ar) { object.Serialize(ar); });
    shared::Ptr<T> back = make();
    bool whole = false;
    FUZZ_CHECK(loadArchive(bytes, [&](CArchive& ar) {
        back->Serialize(ar);
        whole = ar.bytesLeft() == 0;
    }));
    FUZZ_CHECK(whole);
    return back;
}

// The check routines read an object and compare it with `reloaded`, the object as it came back from an
// archive the caller stored; without one they store and reload the object themselves and compare its copy
// too. (Every property owns pages of 512 KB, so each copy costs; archive_object passes its reloaded
// objects.) They change no value (storing may narrow a code buffer), so objects that share parts can all be
// checked before any is edited.
// The edit routines make the changes a host makes to a loaded object.
inline void checkFloatProperty(FloatProperty& p, const FloatProperty* reloaded = nullptr) {
    readNumbers(p);
    (void)p.getResolutionText();
    (void)p.getCompressedPercent();
    const int cells = p.getNoCells();

    shared::Ptr<FloatProperty> back;
    if (!reloaded) {
        back = storeAndReload(p, [] { return FloatProperty::create(); });
        reloaded = back.get();
        shared::Ptr<FloatProperty> copy = FloatProperty::duplicate(&p);
        if (copy) {
            FUZZ_CHECK(copy->getCell3Size() == p.getCell3Size());
            for (int n = 0; n < cells; ++n) FUZZ_CHECK(sameBits(copy->getFloatAt(n), p.getFloatAt(n)));
        }
    }
    FUZZ_CHECK(reloaded->getCell3Size() == p.getCell3Size());
    FUZZ_CHECK(reloaded->getBufferLength() == p.getBufferLength());
    for (int n = 0; n < cells; ++n) FUZZ_CHECK(sameBits(reloaded->getFloatAt(n), p.getFloatAt(n)));
}

inline void editFloatProperty(FloatProperty& p) {
    const PropertyFilter& all = PropertyFilter::null();
    p.trancateByLimits(all, -1.0e6f, 1.0e6f);
    p.convertToLogarithm(all);
    p.convertFromLogarithm(all);
    p.forceUndefFor(0.0f);
    PillarGridChangedDesc same(p.getCell3Size(), p.getCell3Size());
    p.makeSizeConsistent(same);
    readNumbers(p);
}

inline void checkIntProperty(IntProperty& p, const IntProperty* reloaded = nullptr) {
    readNumbers(p);
    (void)p.getResolutionText();
    const int cells = p.getNoCells();
    BoolVector used;
    p.findUseCodes(used, PropertyFilter::null());
    int largest = -1;
    for (int n = 0; n < cells; ++n)
        if (p.isDefAt(n)) largest = std::max(largest, p.getIntAt(n));
    // Counts per code, as a facies table does: only for codes a table would list.
    if (largest < 65536) {
        IntVector counts;
        p.findFastHistogram(counts, PropertyFilter::null());
    }

    shared::Ptr<IntProperty> back;
    if (!reloaded) {
        back = storeAndReload(p, [] { return IntProperty::create(); });
        reloaded = back.get();
        shared::Ptr<IntProperty> copy = IntProperty::duplicate(&p);
        if (copy)
            for (int n = 0; n < cells; ++n) FUZZ_CHECK(copy->getIntAt(n) == p.getIntAt(n));
    }
    FUZZ_CHECK(reloaded->getCell3Size() == p.getCell3Size());
    FUZZ_CHECK(reloaded->getBufferLength() == p.getBufferLength());
    for (int n = 0; n < cells; ++n) FUZZ_CHECK(reloaded->getIntAt(n) == p.getIntAt(n));
}

inline void editIntProperty(IntProperty& p) {
    p.saveMemory();
    if (p.getNoCells() > 0) {
        // A code that widens the buffer, and back.
        const int kept = p.getIntAt(0);
        p.setIntAt(0, 70000);
        p.setIntAt(0, kept);
        FUZZ_CHECK(p.getIntAt(0) == kept || !p.hasBufferValueAt(0));
    }
    PillarGridChangedDesc same(p.getCell3Size(), p.getCell3Size());
    p.makeSizeConsistent(same);
    readNumbers(p);
}

template <class Array, class Value>
void checkSimArray(Array& a, Value (Array::*get)(int) const, const Array* reloaded = nullptr) {
    readNumbers(a);
    const int n = a.getSize();
    for (int i = 0; i < n; ++i) {
        double d = 0;
        int k = 0;
        a.simGetFloatPropValue(i, d);
        a.simGetIntPropValue(i, k);
    }
    shared::Ptr<Array> back;
    if (!reloaded) {
        back = storeAndReload(a, [] { return Array::create(); });
        reloaded = back.get();
        shared::Ptr<Array> copy = Array::duplicate(&a);
        if (copy) {
            FUZZ_CHECK(copy->getSize() == n);
            for (int i = 0; i < n; ++i) FUZZ_CHECK(sameBits(((*copy).*get)(i), (a.*get)(i)));
        }
    }
    FUZZ_CHECK(reloaded->getSize() == n);
    for (int i = 0; i < n; ++i) FUZZ_CHECK(sameBits((reloaded->*get)(i), (a.*get)(i)));
}

template <class Array, class Value>
void editSimArray(Array& a, Value) {
    a.push_back(Value(1));
    a.setSize(a.getSize() / 2);
    readNumbers(a);
}

inline void checkDefGrid(DefGrid3& grid, const DefGrid3* reloaded = nullptr) {
    (void)grid.getNoDefCells();
    (void)grid.hasCellDefs();
    (void)grid.hasCellDefsForZone(0, INT_MAX);
    Index3 first, last;
    grid.findDefCellLimit(&first, &last);
    shared::Ptr<DefGrid3> back;
    if (!reloaded) {
        back = storeAndReload(grid, [] { return shared::Ptr<DefGrid3>(new DefGrid3()); });
        reloaded = back.get();
    }
    FUZZ_CHECK(reloaded->getCell3Size() == grid.getCell3Size());
    FUZZ_CHECK(!reloaded->getCellDefs() == !grid.getCellDefs());
    // Cell by cell only with a bit array: a mask without one may stand for any number of cells.
    if (grid.getCellDefs())
        for (int n = 0; n < grid.getNoCells(); ++n) FUZZ_CHECK(reloaded->isCellDefAt(n) == grid.isCellDefAt(n));
}

inline void checkSurface(Surface& surface, const Surface* reloaded = nullptr) {
    const int ni = surface.getNoNodesI(), nj = surface.getNoNodesJ();
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) (void)surface.getAt(i, j);
    (void)surface.getLimit();
    for (const Vertex2& p : {Vertex2(0.0, 0.0), surface.getNodePosition(ni / 2, nj / 2), Vertex2(1.0e6, -1.0e6)}) {
        Index2 node;
        bool inside = false;
        (void)surface.interpolate(p, &node, &inside);
    }
    shared::Ptr<Surface> back;
    if (!reloaded) {
        back = storeAndReload(surface, [] { return Surface::create(Vertex2(0.0, 0.0), 1.0, 1.0, 0, 0); });
        reloaded = back.get();
    }
    FUZZ_CHECK(reloaded->getNoNodesI() == ni && reloaded->getNoNodesJ() == nj);
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) FUZZ_CHECK(sameBits(reloaded->getAt(i, j), surface.getAt(i, j)));
}

inline void checkDiscreteVector(DiscreteVector& codes, const DiscreteVector* reloaded = nullptr) {
    const int n = codes.size();
    for (int i = 0; i < n; ++i) {
        int code = 0;
        float value = 0;
        codes.getAt(static_cast<unsigned>(i), code);
        codes.getFloatAt(static_cast<unsigned>(i), value);
    }
    (void)codes.getResolutionDesc();
    shared::Ptr<Storable> back;
    if (!reloaded) {
        // The width is the class the object record names, so the copy goes through an object record.
        const Bytes bytes = storeArchive([&](CArchive& ar) { ar.WriteObject(&codes); });
        FUZZ_CHECK(loadArchive(bytes, [&](CArchive& ar) { back = Storable::load(ar); }));
        reloaded = DiscreteVector::narrow(back.get());
        FUZZ_CHECK(reloaded);
    }
    FUZZ_CHECK(reloaded->getClassId() == codes.getClassId() && reloaded->size() == n);
    for (int i = 0; i < n; ++i) {
        int a = 0, b = 0;
        codes.getAt(static_cast<unsigned>(i), a);
        reloaded->getAt(static_cast<unsigned>(i), b);
        FUZZ_CHECK(a == b);
    }
}

// Values through a step or chain: ordinary numbers, the edges of the float range, the undefined value.
inline const float* probeValues(int& count) {
    static const float values[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.5f, 100.0f, -1.0e6f, 1.0e30f, 1.0e-30f, UNDEF_FLOAT};
    count = static_cast<int>(sizeof values / sizeof values[0]);
    return values;
}

inline void checkStep(DataTransformation& step, const DataTransformation* reloaded = nullptr) {
    (void)step.isOk();
    (void)step.needsPoint();
    (void)step.getCooSystemXY();
    (void)step.getCooSystemZ();
    (void)step.getDataUniqueTag();
    // A step equals itself and its copy, in both modes.
    FUZZ_CHECK(step.isEqualTo(step, DataTransformation::COMPARE_ALL));
    FUZZ_CHECK(step.isEqualTo(step, DataTransformation::COMPARE_TRANSFORM));
    shared::Ptr<DataTransformation> copy = DataTransformation::duplicate(&step);
    FUZZ_CHECK(copy && copy->isEqualTo(step, DataTransformation::COMPARE_ALL));

    int count = 0;
    const float* values = probeValues(count);
    const Vertex3 points[] = {Vertex3(10.0, 20.0, -30.0), Vertex3(456789.0, 6543210.0, -1500.0), Vertex3::undef()};
    for (const Vertex3& point : points)
        for (int v = 0; v < count; ++v) {
            const float forward = step.transform(values[v], point, Index3(0, 0, 0));
            (void)step.backTransform(forward, point, Index3(0, 0, 0));
            (void)step.backTransformDeltaAt(0.5f, forward);
        }

    shared::Ptr<DataTransformation> back;
    if (!reloaded) {
        back = storeAndReload(step, [&] { return DataTransformation::create(step.getClassId()); });
        reloaded = back.get();
    }
    FUZZ_CHECK(reloaded->isEqualTo(step, DataTransformation::COMPARE_ALL));
}

inline void exerciseChain(DataTransformations& chain) {
    (void)chain.isOk();
    (void)chain.isTransformationDefined();
    (void)chain.isNormalized();
    (void)chain.getIndex_NormalScore();
    const int size = chain.getSize();

    // A chain equals its copy; putting a copy of a step in its own place changes nothing.
    DataTransformations copy(chain);
    FUZZ_CHECK(copy == chain);
    for (int i = 0; i < size; ++i) {
        const DataTransformation* step = chain.getAt(i);
        if (!step) continue;
        shared::Ptr<DataTransformation> same = DataTransformation::duplicate(step);
        bool changed = true;
        copy.setAt(i, same.get(), &changed);
        FUZZ_CHECK(!changed);
    }
    FUZZ_CHECK(copy == chain);

    int count = 0;
    const float* values = probeValues(count);
    const IntVector horizons;
    for (const Vertex3& point : {Vertex3(10.0, 20.0, -30.0), Vertex3::undef()})
        for (int v = 0; v < count; ++v) {
            float delta = 0.25f;
            const float forward = chain.transform(values[v], nullptr, Index3(0, 0, 0), horizons, INT_MAX, point);
            (void)chain.backTransform(forward, nullptr, Index3(0, 0, 0), horizons, point, &delta);
            (void)chain.transform(values[v], nullptr, Index3(1, 2, 3), horizons, size / 2, point);
        }

    const Bytes bytes = storeArchive([&](CArchive& ar) { chain.serialize(ar); });
    DataTransformations back;
    bool whole = false;
    FUZZ_CHECK(loadArchive(bytes, [&](CArchive& ar) {
        back.serialize(ar);
        whole = ar.bytesLeft() == 0;
    }));
    FUZZ_CHECK(whole);
    FUZZ_CHECK(back == chain);

    for (int i = 0; i < size; ++i)
        if (DataTransformation* step = chain.getAt(i)) checkStep(*step);
}

// Every routine of a kind, for a target that loads that kind alone.
inline void exerciseFloatProperty(FloatProperty& p) {
    checkFloatProperty(p);
    editFloatProperty(p);
}

inline void exerciseIntProperty(IntProperty& p) {
    checkIntProperty(p);
    editIntProperty(p);
}

template <class Array, class Value>
void exerciseSimArray(Array& a, Value (Array::*get)(int) const) {
    checkSimArray(a, get);
    editSimArray(a, Value());
}

// A fault patch as a host shows it: vertices, triangles, normals, orientation, an intersection and contours
// (about 16 of them whatever the index extent, so the work follows the number of vertices).
inline void checkFaultPatch(FaultPatch& patch, const FaultPatch* reloaded) {
    FUZZ_CHECK(reloaded && reloaded->getVerticeIndexes() == patch.getVerticeIndexes());
    const int n = patch.getVertexSize();
    FUZZ_CHECK(n == static_cast<int>(patch.getVerticeIndexes().size()));
    const int triangles = patch.getTrianglesSize();
    for (int t = 0; t < triangles; ++t) {
        const Index3 tri = patch.getTriangle(t);
        FUZZ_CHECK(tri.i >= 0 && tri.i < n && tri.j >= 0 && tri.j < n && tri.k >= 0 && tri.k < n);
    }
    const int normals = patch.getNormalsSize();
    FUZZ_CHECK(normals == 0 || normals == n);
    (void)patch.getAzimuth();
    (void)patch.getDip();
    (void)patch.getCenter();
    shared::Ptr<Polygon3> line = Polygon3::create();
    (void)patch.findIntersection(Plane3(patch.getCenter(), Vertex3::unitX()), line.get());
    const Window1 k = patch.getAttributeRange(-4);
    const double extent = isDef(k.lo) && isDef(k.hi)
                              ? std::max(k.hi - k.lo, patch.getAttributeRange(-5).hi - patch.getAttributeRange(-5).lo)
                              : 0.0;
    (void)patch.createPolygons(static_cast<int>(std::min(1.0e9, std::max(1.0, extent / 16.0))), 1.0);
}

// The check routine of a loaded object's kind, with its twin reloaded from the caller's archive.
inline void checkObject(Storable& object, const Storable& reloaded) {
    if (FloatProperty* p = FloatProperty::narrow(&object))
        checkFloatProperty(*p, FloatProperty::narrow(&reloaded));
    else if (IntProperty* p = IntProperty::narrow(&object))
        checkIntProperty(*p, IntProperty::narrow(&reloaded));
    else if (SimFloatProperty* a = SimFloatProperty::narrow(&object))
        checkSimArray(*a, &SimFloatProperty::getFloatAt, SimFloatProperty::narrow(&reloaded));
    else if (SimIntProperty* a = SimIntProperty::narrow(&object))
        checkSimArray(*a, &SimIntProperty::getIntAt, SimIntProperty::narrow(&reloaded));
    else if (DataTransformation* s = DataTransformation::narrow(&object))
        checkStep(*s, DataTransformation::narrow(&reloaded));
    else if (DefGrid3* g = DefGrid3::narrow(&object))
        checkDefGrid(*g, DefGrid3::narrow(&reloaded));
    else if (Surface* s = Surface::narrow(&object))
        checkSurface(*s, Surface::narrow(&reloaded));
    else if (DiscreteVector* d = DiscreteVector::narrow(&object))
        checkDiscreteVector(*d, DiscreteVector::narrow(&reloaded));
    else if (FaultPatch* f = FaultPatch::narrow(&object))
        checkFaultPatch(*f, FaultPatch::narrow(&reloaded));
}

// The edit routine of a loaded object's kind (kinds without one are left alone).
inline void editObject(Storable& object) {
    if (FloatProperty* p = FloatProperty::narrow(&object))
        editFloatProperty(*p);
    else if (IntProperty* p = IntProperty::narrow(&object))
        editIntProperty(*p);
    else if (SimFloatProperty* a = SimFloatProperty::narrow(&object))
        editSimArray(*a, 0.0f);
    else if (SimIntProperty* a = SimIntProperty::narrow(&object))
        editSimArray(*a, 0);
    else if (FaultPatch* f = FaultPatch::narrow(&object)) {
        f->smooth(80.0);
        (void)f->cut(0.0, UNDEF_DOUBLE, nullptr, nullptr);
        (void)f->getTrianglesSize();
    }
}

}  // namespace fuzz
