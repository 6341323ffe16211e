// Attribute tables: archive of a large index-vector attribute against a plain memcpy of the same bytes, and
// table copy/reset of a 20-attribute owner against hand-written member copies.
#include "bench/ArchiveRoundTrip.h"
#include "host/base/AttrManager.h"
#include "host/base/Style.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A style with a single attribute, "cells", which is a vector of Index3 registered with an empty
// default.
class CellsOwner : public Style {
    CELLORIA_IDENTITY(CellsOwner, Style)
public:
    class AttrManager : public attr::Manager<CellsOwner> {};
    // initOnce builds manager_ under once_ on first call. Because the constructor calls it,
    // manager_ is set before any benchmark dereferences it.
    static bool initAttrManager() {
        return attr::Manager<CellsOwner>::initOnce(
            manager_, once_, 0, [](AttrManager& m) { m.add("cells", &CellsOwner::cells_, 0, BaseVector<Index3>()); });
    }
    CellsOwner() { initAttrManager(); }
    BaseVector<Index3> cells_;
    static AttrManager* manager_;
    static std::once_flag once_;
};
CellsOwner::AttrManager* CellsOwner::manager_ = nullptr;
std::once_flag CellsOwner::once_;
CELLORIA_IDENTITY_ID(CellsOwner, "CellsOwner")

constexpr int cellCount = 1'000'000;

// Fills 1,000,000 triples, then on each iteration stores owner through the attribute table and
// loads the archive into target.
void BM_StoreLoadIndexVector(benchmark::State& state) {
    shared::Ptr<CellsOwner> owner(new CellsOwner);
    owner->cells_.resize(cellCount);
    for (int n = 0; n < cellCount; ++n) owner->cells_[size_t(n)] = Index3(n, n + 1, n + 2);
    shared::Ptr<CellsOwner> target(new CellsOwner);
    for (auto _ : state) {
        bench::storeAndLoad([&](CArchive& ar) { CellsOwner::manager_->serialize(ar, 0, owner.get()); },
                            [&](CArchive& ar) { CellsOwner::manager_->serialize(ar, 0, target.get()); });
        // Keeps the loaded vector's storage observable so that the load is not optimised away.
        benchmark::DoNotOptimize(target->cells_.data());
    }
    // Counts 12 bytes per Index3, once for the store and once for the load: 1,000,000 × 12 × 2 =
    // 24,000,000 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * int64_t(cellCount) * 12 * 2);
}
BENCHMARK(BM_StoreLoadIndexVector)->Unit(benchmark::kMillisecond);

// Baseline that moves the same 12,000,000 bytes through plain memcpy round trips.
void BM_MemcpySameBytes(benchmark::State& state) { bench::runMemcpyRoundTrips(state, size_t(cellCount) * 12); }
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

// Twenty plain attributes.
class Wide : public Style {
    CELLORIA_IDENTITY(Wide, Style)
public:
    class AttrManager : public attr::Manager<Wide> {};
    static bool initAttrManager() {
        // Registers all twenty fields in groups of int, double, bool and CString. Several
        // registered defaults differ from the member initialisers; for example, d0 is registered
        // with 0.5 while d0_ starts at 0.
        return attr::Manager<Wide>::initOnce(manager_, once_, 0, [](AttrManager& m) {
            m.add("i0", &Wide::i0_, 0, 0);
            m.add("d0", &Wide::d0_, 0, 0.5);
            m.add("b0", &Wide::b0_, 0, true);
            m.add("s0", &Wide::s0_, 0, CString("x"));
            m.add("i1", &Wide::i1_, 0, 1);
            m.add("d1", &Wide::d1_, 0, 1.5);
            m.add("b1", &Wide::b1_, 0, false);
            m.add("s1", &Wide::s1_, 0, CString("x"));
            m.add("i2", &Wide::i2_, 0, 2);
            m.add("d2", &Wide::d2_, 0, 2.5);
            m.add("b2", &Wide::b2_, 0, true);
            m.add("s2", &Wide::s2_, 0, CString("x"));
            m.add("i3", &Wide::i3_, 0, 3);
            m.add("d3", &Wide::d3_, 0, 3.5);
            m.add("b3", &Wide::b3_, 0, false);
            m.add("s3", &Wide::s3_, 0, CString("x"));
            m.add("i4", &Wide::i4_, 0, 4);
            m.add("d4", &Wide::d4_, 0, 4.5);
            m.add("b4", &Wide::b4_, 0, true);
            m.add("s4", &Wide::s4_, 0, CString("x"));
        });
    }
    Wide() { initAttrManager(); }
    // Member-by-member copy of the same twenty fields, used as the baseline for the table-driven
    // copy.
    void handCopy(const Wide& o) {
        i0_ = o.i0_;
        d0_ = o.d0_;
        b0_ = o.b0_;
        s0_ = o.s0_;
        i1_ = o.i1_;
        d1_ = o.d1_;
        b1_ = o.b1_;
        s1_ = o.s1_;
        i2_ = o.i2_;
        d2_ = o.d2_;
        b2_ = o.b2_;
        s2_ = o.s2_;
        i3_ = o.i3_;
        d3_ = o.d3_;
        b3_ = o.b3_;
        s3_ = o.s3_;
        i4_ = o.i4_;
        d4_ = o.d4_;
        b4_ = o.b4_;
        s4_ = o.s4_;
    }
    int i0_ = 0;
    double d0_ = 0;
    bool b0_ = false;
    CString s0_;
    int i1_ = 0;
    double d1_ = 0;
    bool b1_ = false;
    CString s1_;
    int i2_ = 0;
    double d2_ = 0;
    bool b2_ = false;
    CString s2_;
    int i3_ = 0;
    double d3_ = 0;
    bool b3_ = false;
    CString s3_;
    int i4_ = 0;
    double d4_ = 0;
    bool b4_ = false;
    CString s4_;
    static AttrManager* manager_;
    static std::once_flag once_;
};
Wide::AttrManager* Wide::manager_ = nullptr;
std::once_flag Wide::once_;
CELLORIA_IDENTITY_ID(Wide, "Wide")

void BM_TableCopy(benchmark::State& state) {
    shared::Ptr<Wide> a(new Wide);
    shared::Ptr<Wide> b(new Wide);
    for (auto _ : state) {
        // Copies through the attribute table between two default-constructed objects on every
        // iteration.
        Wide::manager_->copy(a.get(), b.get());
        benchmark::DoNotOptimize(b.get());
    }
}
BENCHMARK(BM_TableCopy);

void BM_TableReset(benchmark::State& state) {
    shared::Ptr<Wide> a(new Wide);
    for (auto _ : state) {
        // Resets one object through the attribute table on every iteration, so after the first
        // pass it resets an already reset object.
        Wide::manager_->reset(a.get());
        benchmark::DoNotOptimize(a.get());
    }
}
BENCHMARK(BM_TableReset);

void BM_HandCopy(benchmark::State& state) {
    shared::Ptr<Wide> a(new Wide);
    shared::Ptr<Wide> b(new Wide);
    for (auto _ : state) {
        // The hand-written equivalent of the table copy above, on the same pair of objects.
        b->handCopy(*a);
        benchmark::DoNotOptimize(b.get());
    }
}
BENCHMARK(BM_HandCopy);

}  // namespace

BENCHMARK_MAIN();
