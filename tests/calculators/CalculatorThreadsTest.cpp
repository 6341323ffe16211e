// Per-cell calculators answer FindValue from several threads at once with the values one thread gets, keyed
// random draws included: what the parallel cell loop relies on, shown with std::threads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "celloria/calculators/MakePropertyAlg_ValueCellAngle.h"
#include "celloria/calculators/MakePropertyAlg_ValueContact.h"
#include "celloria/calculators/MakePropertyAlg_ValueNormal.h"
#include "celloria/calculators/MakePropertyAlg_ValueRandom.h"
#include "celloria/calculators/MakePropertyAlg_ValueVolume.h"
#include "host/math/Random.h"
#include "host/pillargrid/ContactGrid.h"
#include "tests/calculators/CalculatorTestSupport.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

using Peer = MakePropertyAlgValueTestPeer;

// Computes every cell's value with the given number of threads. Thread t takes cells t, t+threads,
// t+2*threads and so on, so with 4 threads and 10 cells thread 1 computes cells 1, 5 and 9. Each
// cell writes only its own slot of values, so the vector needs no lock, and the result does not
// depend on the order in which cells finish.
std::vector<float> valuesFrom(const MakePropertyAlgValue& calc, const Property& property, uint64_t key, int threads) {
    const int n = property.getSize();
    std::vector<float> values(static_cast<size_t>(n));
    auto work = [&](int first) {
        for (int i = first; i < n; i += threads) {
            // Keys this cell's draws by the run key and the cell index, not by the thread. This is
            // what lets a random calculator give the same value for cell i whether one thread or
            // four compute it.
            const rnd::KeyScope scope(key, static_cast<uint64_t>(i));
            values[size_t(i)] = Peer::findValue(calc, &property, property.getCellFromCellIndex(i));
        }
    };
    std::vector<std::thread> workers;
    // The lambda receives t as its start index. Every worker is joined before values is returned,
    // so no slot can still be pending.
    for (int t = 0; t < threads; ++t) workers.emplace_back(work, t);
    for (std::thread& w : workers) w.join();
    return values;
}

TEST(CalculatorThreads, ConcurrentFindValueMatchesOneThread) {
    fixtures::GridSpec spec;
    // The dip in i and the fault at i = 5 with a throw of 7 give the columns differing geometry,
    // so the angle, volume and contact values are not all alike.
    spec.cells = Index3(12, 10, 6);
    spec.dipI = -0.1;
    spec.faultI = 5;
    spec.faultThrow = 7.0;
    auto grid = fixtures::makeGrid(spec);
    auto floats = calctest::floatProperty(*grid);
    auto ints = calctest::intProperty(*grid);

    // The corners of column (i, j) of tag 0 sit at -1020 - i. The surface therefore deepens by one
    // per step in i, from -1020 at i = 0 to -1031 at i = 11. Tag 1 is flat at -1015.
    ContactHorizon horizon(Index2(12, 10));
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 12; ++i)
            for (int c = 0; c < 4; ++c) horizon.setCornerDepth(KidTag(0), Index2(i, j), c, -1020.0 - i);
    horizon.setConstantZ(KidTag(1), -1015.0f);
    ContactGrid contacts;
    contacts.setHorizon(KidTag(0), KidTag(), horizon);
    // Assigns all six layers of the grid to zone tag 0.
    const KidTagVector zoneTags(6, KidTag(0));

    auto settings = MakePropertyStyle::create();
    settings->minValue.set(0.0f);
    settings->maxValue.set(20.0f);
    settings->meanValue.set(5.0f);
    settings->stdDevValue.set(3.0f);
    settings->useContact(true);
    settings->useWholeCell(false);
    settings->setContact(&contacts);
    settings->setCellAngleType(MakePropertyStyle::ANGLE_MAX);

    MakePropertyAlg_ValueRandom random(*grid);
    MakePropertyAlg_ValueNormal normal(*grid);
    MakePropertyAlg_ValueContact contact(*grid, zoneTags, *grid, MakePropertyAlg_ValueContact::ParentQuery());
    MakePropertyAlg_ValueCellAngle angle(*grid);
    MakePropertyAlg_ValueVolume volume(*grid);
    // The random calculator runs on both a float property and an int property; the normal
    // calculator runs only on the int one.
    const std::pair<MakePropertyAlgValue*, const Property*> cases[] = {
        {&random, floats.get()},  {&random, ints.get()},  {&normal, ints.get()},
        {&contact, floats.get()}, {&angle, floats.get()}, {&volume, floats.get()}};
    // The same run key goes to the one-thread and the four-thread pass, so any keyed draw has to
    // repeat exactly between them.
    const uint64_t key = rnd::newRunKey();
    for (const auto& [calc, property] : cases) {
        // InitValue runs once per calculator. Both passes then call FindValue on the same
        // initialised calculator, so FindValue must not change anything that another thread reads.
        ASSERT_TRUE(Peer::initValue(*calc, settings.get()));
        const std::vector<float> one = valuesFrom(*calc, *property, key, 1);
        // On a mismatch, the calculator's lock file name identifies which case failed.
        EXPECT_EQ(valuesFrom(*calc, *property, key, 4), one) << Peer::lockFileName(*calc);
    }
}

}  // namespace
