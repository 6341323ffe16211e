// Archive records of the steps and of the chain: golden bytes, round trips, old layouts and damaged input.
#include "celloria/dataanalysis/DTAlongVector.h"
#include "celloria/dataanalysis/DTCoxBox.h"
#include "celloria/dataanalysis/DTInputTruncation.h"
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DTOutputTruncation.h"
#include "celloria/dataanalysis/DTProperty.h"
#include "celloria/dataanalysis/DTScaleShift.h"
#include "celloria/dataanalysis/DTSurface.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "host/shapes/Surface.h"
#include "host/util/NewerVersionException.h"
#include "tests/dataanalysis/TransformTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

using dttest::Bytes;
using dttest::ByteWriter;

// Tests the archive records of every DataTransformation step and of the DataTransformations chain.
// expectGolden stores a step, compares it byte for byte with a record built by ByteWriter, then
// loads it into a fresh step of the same class. Other tests feed hand-built records for an older
// layout, non-finite settings, negative or newer versions and damaged chains, checking which
// CArchiveException cause is raised and that a refused chain load leaves the chain as it was. The
// chain tests also check class names, steps shared between entries and reference counts. Each
// golden step gets this colour, and redBytes is what the expected records pass to base for it.
const Color red(1, 2, 3);
constexpr uint32_t redBytes = 0x00030201;

// Stores only the step's own record, without the class header a chain writes ahead of it.
Bytes storeStep(DataTransformation& step) {
    return dttest::storeWith([&](CArchive& ar) { step.Serialize(ar); });
}

// Loads `bytes` into a new step of `step`'s kind and checks that the whole record was read.
shared::Ptr<DataTransformation> reload(const DataTransformation& step, const Bytes& bytes) {
    // A fresh step of the same class starts from defaults, so any field the record fails to
    // restore shows up in the comparison.
    shared::Ptr<DataTransformation> loaded = DataTransformation::create(step.getClassId());
    dttest::loadWith(bytes, [&](CArchive& ar) {
        loaded->Serialize(ar);
        // A nonzero remainder means the loader read a different layout than the writer wrote.
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
    return loaded;
}

// Sets the colour first so the colour bytes of the expected record are fixed. The reload must then
// match with COMPARE_ALL.
void expectGolden(DataTransformation& step, const Bytes& expected) {
    SCOPED_TRACE(step.getClassId());
    step.setColor(red);
    const Bytes bytes = storeStep(step);
    EXPECT_EQ(bytes, expected);
    shared::Ptr<DataTransformation> loaded = reload(step, bytes);
    EXPECT_TRUE(loaded->isEqualTo(step, DataTransformation::COMPARE_ALL));
}

TEST(DataTransformationRecords, ValueStepsGoldenBytes) {
    shared::Ptr<DTInputTruncation> in = DTInputTruncation::create();
    in->setMin(-1.5f);
    in->useMin(true);
    in->undefOutside(true);
    // Version 0, the shared part, min, an unset max as UNDEF_FLOAT, then three switch bytes
    // matching useMin on, useMax off and undefOutside on.
    expectGolden(
        *in,
        ByteWriter().i32(0).base("Input truncation", redBytes).f32(-1.5f).f32(UNDEF_FLOAT).u8(1).u8(0).u8(1).bytes());

    shared::Ptr<DTOutputTruncation> out = DTOutputTruncation::create();
    out->setMax(2.0f);
    out->useMax(true);
    out->isActive(false);
    // isActive(false) shows up in the shared part's third argument. The layout matches input
    // truncation, now with an undefined min and max 2.
    expectGolden(*out, ByteWriter()
                           .i32(0)
                           .base("Output truncation", redBytes, false)
                           .f32(UNDEF_FLOAT)
                           .f32(2.0f)
                           .u8(0)
                           .u8(1)
                           .u8(0)
                           .bytes());

    shared::Ptr<DTLogarithmic> log = DTLogarithmic::create();
    // Only the version and the shared part, as the step has no settings of its own.
    expectGolden(*log, ByteWriter().i32(0).base("Logarithmic", redBytes).bytes());

    shared::Ptr<DTCoxBox> cox = DTCoxBox::create();
    cox->setLambda(0.25);
    // Lambda follows the shared part as one double.
    expectGolden(*cox, ByteWriter().i32(0).base("Cox-Box", redBytes).f64(0.25).bytes());

    shared::Ptr<DTScaleShift> scale = DTScaleShift::create();
    scale->setScaleFactor(2.0);
    scale->setShift(10.0);
    scale->setName("Rescale");
    // The name set here replaces the default name in the shared part, followed by scale and shift.
    expectGolden(*scale, ByteWriter().i32(0).base("Rescale", redBytes).f64(2.0).f64(10.0).bytes());
}

// The spare byte makes both truncation records end at the same archive position.
TEST(DataTransformationRecords, TruncationRecordsHaveTheSameLength) {
    shared::Ptr<DTInputTruncation> in = DTInputTruncation::create();
    shared::Ptr<DTOutputTruncation> out = DTOutputTruncation::create();
    in->setName("T");
    out->setName("T");
    // Both records use the same name and default settings, so any size difference would come from
    // the layouts alone.
    EXPECT_EQ(storeStep(*in).size(), storeStep(*out).size());
}

TEST(DataTransformationRecords, NormalScoreGoldenBytes) {
    shared::Ptr<DTNormalScore> score = DTNormalScore::create();
    score->getDistribution()->addPoint(0.0, 0.0);
    score->getDistribution()->addPoint(2.0, 1.0);
    score->setMin(1.0);
    score->useMinAbs(true);
    score->setNoIntervals(12);
    score->useRawData(false);
    // The distribution's point count and points, then six doubles (min, max, the two percentages,
    // mean and std, with the percentages at 10 by default), three switch bytes, the interval count
    // and the raw-data byte.
    expectGolden(*score, ByteWriter()
                             .i32(0)
                             .base("Normal score", redBytes)
                             .i32(2)
                             .f64(0.0)
                             .f64(0.0)
                             .f64(2.0)
                             .f64(1.0)
                             .f64(1.0)
                             .f64(UNDEF_DOUBLE)
                             .f64(10.0)
                             .f64(10.0)
                             .f64(UNDEF_DOUBLE)
                             .f64(UNDEF_DOUBLE)
                             .u8(1)
                             .u8(0)
                             .u8(1)
                             .i32(12)
                             .u8(0)
                             .bytes());

    // Without an edit function the record holds an empty one, and reads back equal.
    shared::Ptr<DTNormalScore> plain = DTNormalScore::create();
    const Bytes bytes = storeStep(*plain);
    // Zero points, then 6 doubles of 8 bytes, 3 switch bytes, a 4-byte interval count and 1
    // raw-data byte. Colour 0 is used only to build a record of the same length.
    EXPECT_EQ(bytes.size(), ByteWriter().i32(0).base("Normal score", 0).i32(0).bytes().size() + 6 * 8 + 3 + 4 + 1);
    EXPECT_TRUE(reload(*plain, bytes)->isEqualTo(*plain, DataTransformation::COMPARE_ALL));
}

TEST(DataTransformationRecords, TrendStepsGoldenBytes) {
    shared::Ptr<DTSurface> surface = DTSurface::create();
    surface->setScaling(DT2D3DTrend::SCALING_FUNCTION);
    surface->setA(2.0);
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(1.0, 3.0);
    surface->copyFunctionFrom(f.get());
    surface->setSurfaceTag(UniqueTag(0x0102030405060708ull, 0x1112131415161718ull));
    surface->setMaxPoints(77);
    // The trend record opens with its own version 1 ahead of the shared part's 0. It then holds
    // the scaling as stored, A, an undefined B, a function-present byte with its one point, the
    // surface tag, two filter bytes and the maximum point count.
    expectGolden(*surface, ByteWriter()
                               .i32(1)
                               .i32(0)
                               .base("2D trend", redBytes)
                               .u32(2)
                               .f64(2.0)
                               .f64(UNDEF_DOUBLE)
                               .u8(1)
                               .i32(1)
                               .f64(1.0)
                               .f64(3.0)
                               .append(dttest::storeWith([](CArchive& ar) {
                                   // The tag is written through the archive's own 64-bit operator,
                                   // so the expected bytes follow the archive's layout.
                                   ar << uint64_t(0x0102030405060708ull) << uint64_t(0x1112131415161718ull);
                               }))
                               .u8(0)
                               .u8(1)
                               .i32(77)
                               .bytes());

    shared::Ptr<DTProperty> property = DTProperty::create();
    property->setPropertyKidTag(KidTag(42));
    property->filterN(true);
    property->setScaling(DT2D3DTrend::SCALING_LINEAR);
    property->setA(1.5);
    property->setB(-1.0);
    // Linear scaling with A and B, a zero byte for no function, kid tag 42, two filter bytes and
    // the default maximum of 10000.
    expectGolden(*property, ByteWriter()
                                .i32(1)
                                .i32(0)
                                .base("3D trend", redBytes)
                                .u32(1)
                                .f64(1.5)
                                .f64(-1.0)
                                .u8(0)
                                .i32(42)
                                .u8(1)
                                .u8(1)
                                .i32(10000)
                                .bytes());

    shared::Ptr<DTAlongVector> along = DTAlongVector::create();
    along->setDirection(Vertex3(0.0, 3.0, 4.0));
    along->setXYSystem(DataTransformation::SIMBOX);
    along->setZSystem(DataTransformation::FROM_BASE);
    along->copyFunctionFrom(f.get());
    along->filterRandom(false);
    // The direction (0,3,4) has length 5 and is stored as the unit vector (0, 0.6, 0.8) after a
    // zero origin. Then come the filter bytes, the point count, the two systems as stored, and the
    // function.
    expectGolden(*along, ByteWriter()
                             .i32(0)
                             .base("1D trend", redBytes)
                             .f64(0.0)
                             .f64(0.0)
                             .f64(0.0)
                             .f64(0.0)
                             .f64(0.6)
                             .f64(0.8)
                             .u8(0)
                             .u8(0)
                             .i32(10000)
                             .u32(1)
                             .u32(3)
                             .u8(1)
                             .i32(1)
                             .f64(1.0)
                             .f64(3.0)
                             .bytes());
}

TEST(DataTransformationRecords, SurfaceVersion0LoadsWithoutScaling) {
    // A version 0 surface record has no scaling, A, B or function, and goes straight from the
    // shared part to the tag and the filter bytes.
    const Bytes v0 = ByteWriter()
                         .i32(0)
                         .base("Old trend", redBytes)
                         .append(dttest::storeWith([](CArchive& ar) { ar << UniqueTag(0, 9); }))
                         .u8(1)
                         .u8(0)
                         .i32(500)
                         .bytes();
    shared::Ptr<DTSurface> step = DTSurface::create();
    // Values set before loading, which the load must clear rather than keep.
    step->setScaling(DT2D3DTrend::SCALING_LINEAR);
    step->setA(3.0);
    dttest::loadWith(v0, [&](CArchive& ar) {
        step->Serialize(ar);
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
    EXPECT_EQ(step->getScaling(), DT2D3DTrend::SCALING_NONE);
    EXPECT_EQ(step->getA(), UNDEF_DOUBLE);
    EXPECT_EQ(step->getB(), UNDEF_DOUBLE);
    EXPECT_EQ(step->getFunction(), nullptr);
    EXPECT_STREQ(step->getName(), "Old trend");
    EXPECT_EQ(step->getSurfaceTag(), UniqueTag(0, 9));
    EXPECT_TRUE(step->filterN());
    EXPECT_FALSE(step->filterRandom());
    EXPECT_EQ(step->getMaxPoints(), 500);
}

// Older 1D trends measured their function from a stored origin; loading moves it to the coordinate origin.
TEST(DataTransformationRecords, AlongVectorStoredOriginShiftsTheFunction) {
    // An older record with origin (ox, oy, oz), direction (1,0,0), both systems 0 and the function
    // points (0,1) and (10,2).
    const auto record = [](double ox, double oy, double oz) {
        return ByteWriter()
            .i32(0)
            .base("1D trend", redBytes)
            .f64(ox)
            .f64(oy)
            .f64(oz)
            .f64(1.0)
            .f64(0.0)
            .f64(0.0)
            .u8(0)
            .u8(1)
            .i32(10000)
            .u32(0)
            .u32(0)
            .u8(1)
            .i32(2)
            .f64(0.0)
            .f64(1.0)
            .f64(10.0)
            .f64(2.0)
            .bytes();
    };
    // The shift is the origin's part along the direction: with direction x, (-3,50,7) shifts by -3
    // and (0,80,0) by nothing. An offset of 2e-6 along x also leaves the function exactly
    // unshifted.
    const struct {
        Vertex3 origin;
        double shift;
    } cases[] = {{{100.0, 0.0, 0.0}, 100.0},
                 {{-3.0, 50.0, 7.0}, -3.0},
                 {{0.0, 0.0, 0.0}, 0.0},
                 {{0.0, 80.0, 0.0}, 0.0},
                 {{2e-6, 0.0, 0.0}, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin.x);
        shared::Ptr<DTAlongVector> step = DTAlongVector::create();
        dttest::loadWith(record(c.origin.x, c.origin.y, c.origin.z), [&](CArchive& ar) { step->Serialize(ar); });
        ASSERT_NE(step->getFunction(), nullptr);
        ASSERT_EQ(step->getFunction()->getNoPoints(), 2);
        EXPECT_DOUBLE_EQ(step->getFunction()->getAt(0).x, c.shift);
        EXPECT_DOUBLE_EQ(step->getFunction()->getAt(1).x, 10.0 + c.shift);
        EXPECT_DOUBLE_EQ(step->getFunction()->getAt(1).y, 2.0);
        // The trend at a point is what the old record gave there: f(u - x0).
        EXPECT_FLOAT_EQ(step->transform(5.0f, Vertex3(c.shift + 10.0, 0.0, 0.0), Index3()), 3.0f);
    }
}

// Every kind, stored in a chain as MFC object records carrying its class name, and read back.
TEST(DataTransformationRecords, ChainOfAllKindsRoundTrips) {
    DataTransformations chain;
    // One step of each kind in creation order. Later lines take 9 kinds, with CoxBox at 3,
    // AlongVector at 4, NormalScore at 8 and DTInputTruncation first. Every second step is
    // inactive.
    for (int index = 0; index < DataTransformation::getNoTransforms(); ++index) {
        shared::Ptr<DataTransformation> step = DataTransformation::create(index);
        step->setName(CString("Step ") + CString(std::to_string(index)));
        step->isActive(index % 2 == 0);
        chain.pushBack(step.get());
    }
    // Settings away from the defaults, so the round trip compares more than default values.
    static_cast<DTCoxBox*>(chain.getAt(3))->setLambda(0.5);
    static_cast<DTAlongVector*>(chain.getAt(4))->setDirection(30.0, 10.0);
    static_cast<DTNormalScore*>(chain.getAt(8))->setPercentMax(25.0);

    const Bytes bytes = dttest::storeWith([&](CArchive& ar) { chain.serialize(ar); });
    const Bytes first = storeStep(*chain.getAt(0));
    // The chain record starts with version 0, count 9, a new-class record naming the first step's
    // class, then that step's own record.
    const Bytes head = ByteWriter().i32(0).i32(9).newClass("DTInputTruncation").append(first).bytes();
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    for (int index = 0; index < 9; ++index) {
        const std::string name = chain.getAt(index)->getClassId();
        // Every step's class name appears in the stored bytes.
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), name.begin(), name.end()), bytes.end()) << name;
    }

    DataTransformations loaded;
    // The chain already holds a step; after the load it holds exactly the 9 read in.
    loaded.pushBack(DTLogarithmic::create().get());
    dttest::loadWith(bytes, [&](CArchive& ar) {
        loaded.serialize(ar);
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
    ASSERT_EQ(loaded.getSize(), 9);
    for (int index = 0; index < 9; ++index) {
        ASSERT_NE(loaded.getAt(index), nullptr);
        EXPECT_EQ(loaded.getAt(index)->getClassId(), chain.getAt(index)->getClassId());
        EXPECT_TRUE(loaded.getAt(index)->isEqualTo(*chain.getAt(index), DataTransformation::COMPARE_ALL)) << index;
        EXPECT_EQ(loaded.getAt(index)->getRefCount(), 1);  // the archive gave its references back
    }
    EXPECT_TRUE(loaded == chain);
    // A reloaded normal score has its settings but no distributions until it is initialised.
    EXPECT_FALSE(loaded.getAt(8)->isOk());
}

// Entries that hold no step: the null record, and a registered class that is not a step.
TEST(DataTransformationRecords, NonStepsLoadAsNullEntries) {
    shared::Ptr<Surface> surface = Surface::create(Vertex2(0.0, 0.0), 1.0, 1.0, 2, 2);
    shared::Ptr<DTLogarithmic> log = DTLogarithmic::create();
    const Bytes bytes = dttest::storeWith([&](CArchive& ar) {
        // Chain version 0 and three entries, written as a null object, a non-step object and a
        // step.
        ar << int32_t(0) << int32_t(3);
        ar.WriteObject(nullptr);
        ar.WriteObject(surface.get());
        ar.WriteObject(log.get());
    });
    DataTransformations chain;
    dttest::loadWith(bytes, [&](CArchive& ar) { chain.serialize(ar); });
    ASSERT_EQ(chain.getSize(), 3);
    EXPECT_EQ(chain.getAt(0), nullptr);
    EXPECT_EQ(chain.getAt(1), nullptr);
    ASSERT_NE(chain.getAt(2), nullptr);
    EXPECT_EQ(chain.getAt(2)->getClassId(), DTLogarithmic::ID);
    // A null entry makes the chain not ok, and its transform then returns 0 rather than passing
    // the value through.
    EXPECT_FALSE(chain.isOk());
    EXPECT_FLOAT_EQ(chain.transform(1.0f, nullptr, Index3(), IntVector(), INT_MAX, Vertex3()), 0.0f);

    // Null entries are written back as null records.
    const Bytes again = dttest::storeWith([&](CArchive& ar) { chain.serialize(ar); });
    DataTransformations reloaded;
    dttest::loadWith(again, [&](CArchive& ar) { reloaded.serialize(ar); });
    EXPECT_TRUE(reloaded == chain);
}

TEST(DataTransformationRecords, DamagedChainRecordsThrowAndKeepTheChain) {
    // A valid two-step chain record, whose last byte the first case removes.
    const Bytes good = [] {
        DataTransformations chain;
        chain.pushBack(DTCoxBox::create().get());
        chain.pushBack(DTScaleShift::create().get());
        return dttest::storeWith([&](CArchive& ar) { chain.serialize(ar); });
    }();
    const struct {
        const char* name;
        Bytes bytes;
        int cause;
    } cases[] = {
        {"truncated", Bytes(good.begin(), good.end() - 1), CArchiveException::endOfFile},
        {"negative count", ByteWriter().i32(0).i32(-1).bytes(), CArchiveException::badIndex},
        {"count beyond the bytes", ByteWriter().i32(0).i32(1000000).u16(0).bytes(), CArchiveException::endOfFile},
        {"unknown class", ByteWriter().i32(0).i32(1).newClass("DTNoSuchStep").i32(0).bytes(),
         CArchiveException::badClass},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataTransformations chain;
        chain.pushBack(DTLogarithmic::create().get());
        // archiveCause returns the cause of the thrown archive exception; the chain must still
        // hold its one logarithmic step afterwards.
        EXPECT_EQ(dttest::archiveCause(c.bytes, [&](CArchive& ar) { chain.serialize(ar); }), c.cause);
        ASSERT_EQ(chain.getSize(), 1);
        EXPECT_EQ(chain.getAt(0)->getClassId(), DTLogarithmic::ID);
    }
}

TEST(DataTransformationRecords, NewerVersionsThrow) {
    // A chain version of 1, a CoxBox record of version 1, and a surface record whose own version
    // is 2 are each above what the readers accept.
    const Bytes newerChain = ByteWriter().i32(1).i32(0).bytes();
    const Bytes newerStep = ByteWriter().i32(0).i32(1).newClass("DTCoxBox").i32(1).base("Cox-Box", 0).f64(0).bytes();
    const Bytes newerSurface = ByteWriter().i32(0).i32(1).newClass("DTSurface").i32(2).bytes();
    for (const Bytes& bytes : {newerChain, newerStep, newerSurface}) {
        DataTransformations chain;
        try {
            dttest::loadWith(bytes, [&](CArchive& ar) { chain.serialize(ar); });
            ADD_FAILURE() << "newer version accepted";
        } catch (sys::NewerVersionException* e) {
            EXPECT_NE(e->message().Find("zone.arc"), -1);
            e->Delete();
        }
        // The chain started empty and stays empty.
        EXPECT_EQ(chain.getSize(), 0);
    }
}

// A step record whose setting is not finite, which no writer stores.
struct NonFiniteRecord {
    const char* name;
    const char* classId;
    Bytes bytes;
    friend void PrintTo(const NonFiniteRecord& c, std::ostream* os) { *os << c.name; }
};

class NonFiniteStepRecords : public testing::TestWithParam<NonFiniteRecord> {};

// Step records with a non-finite setting loaded as steps unequal to themselves (mended in 26b18ff).
TEST_P(NonFiniteStepRecords, RegressionNonFiniteSettingIsRefused) {
    const NonFiniteRecord& c = GetParam();
    // Created by class name, the same key a chain record carries.
    shared::Ptr<DataTransformation> step = DataTransformation::create(c.classId);
    ASSERT_TRUE(step);
    // A NaN or infinite setting is refused with the generic cause instead of being loaded.
    EXPECT_EQ(dttest::archiveCause(c.bytes, [&](CArchive& ar) { step->Serialize(ar); }),
              CArchiveException::genericException);

    // Inside a chain record: refused the same way, and the chain keeps what it held.
    const Bytes chainBytes = ByteWriter().i32(0).i32(1).newClass(c.classId).append(c.bytes).bytes();
    DataTransformations chain;
    chain.pushBack(DTLogarithmic::create().get());
    EXPECT_EQ(dttest::archiveCause(chainBytes, [&](CArchive& ar) { chain.serialize(ar); }),
              CArchiveException::genericException);
    ASSERT_EQ(chain.getSize(), 1);
    EXPECT_EQ(chain.getAt(0)->getClassId(), DTLogarithmic::ID);
}

const float nanF = std::numeric_limits<float>::quiet_NaN();
const double nanD = std::numeric_limits<double>::quiet_NaN();
const double infD = std::numeric_limits<double>::infinity();

// Both switches on, with the undefined-outside byte off. It serves both truncation kinds because
// their layouts match.
Bytes truncationRecord(float min, float max) {
    return ByteWriter().i32(0).base("T", redBytes).f32(min).f32(max).u8(1).u8(1).u8(0).bytes();
}

// A function's points record.
void writePoints(ByteWriter& w, const std::vector<Vertex2>& points) {
    // The point count, then x and y of each point.
    w.i32(int32_t(points.size()));
    for (const Vertex2& p : points) w.f64(p.x).f64(p.y);
}

// The normal-score record with `bad` as its setting number `at` (0 min, 1 max, 2 and 3 the percentages,
// 4 mean, 5 std; any other number: none) and the edit function's points.
Bytes normalScoreRecord(int at, double bad, const std::vector<Vertex2>& points = {}) {
    ByteWriter w;
    w.i32(0).base("N", redBytes);
    writePoints(w, points);
    // Every setting except the one at `at` is a finite 1.0, so at -1 puts nothing non-finite among
    // the settings.
    for (int i = 0; i < 6; ++i) w.f64(i == at ? bad : 1.0);
    // Three switch bytes, 20 intervals, then the raw-data byte.
    return w.u8(0).u8(0).u8(1).i32(20).u8(1).bytes();
}

// The 1D-trend record with `bad` as its number `at` of origin x, y, z and direction x, y, z (any other
// number: none), and a function of the given points when there are any.
Bytes alongVectorRecord(int at, double bad, const std::vector<Vertex2>& points = {}) {
    ByteWriter w;
    w.i32(0).base("A", redBytes);
    // A zero origin and a direction along z, so any of the six may be replaced and the rest stay
    // valid.
    const double fields[] = {0.0, 0.0, 0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 6; ++i) w.f64(i == at ? bad : fields[i]);
    // Filter bytes, the maximum point count, both systems 0, then a function-present byte that
    // controls whether points follow.
    w.u8(0).u8(1).i32(10000).u32(0).u32(0).u8(points.empty() ? 0 : 1);
    if (!points.empty()) writePoints(w, points);
    return w.bytes();
}

Bytes surfaceRecord(double a, double b) {
    // A version 1 surface record with scaling 1, no function and a fixed tag, so only A and B
    // vary.
    return ByteWriter()
        .i32(1)
        .i32(0)
        .base("S", redBytes)
        .u32(1)
        .f64(a)
        .f64(b)
        .u8(0)
        .append(dttest::storeWith([](CArchive& ar) { ar << UniqueTag(0, 9); }))
        .u8(0)
        .u8(1)
        .i32(10000)
        .bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, NonFiniteStepRecords,
    testing::Values(NonFiniteRecord{"InputTruncationMinNaN", DTInputTruncation::ID, truncationRecord(nanF, 1.0f)},
                    NonFiniteRecord{"InputTruncationMaxInfinite", DTInputTruncation::ID,
                                    truncationRecord(0.0f, std::numeric_limits<float>::infinity())},
                    NonFiniteRecord{"OutputTruncationMinNaN", DTOutputTruncation::ID, truncationRecord(nanF, 1.0f)},
                    NonFiniteRecord{"CoxBoxLambdaNaN", DTCoxBox::ID,
                                    ByteWriter().i32(0).base("C", redBytes).f64(nanD).bytes()},
                    NonFiniteRecord{"CoxBoxLambdaInfinite", DTCoxBox::ID,
                                    ByteWriter().i32(0).base("C", redBytes).f64(-infD).bytes()},
                    NonFiniteRecord{"ScaleShiftScaleInfinite", DTScaleShift::ID,
                                    ByteWriter().i32(0).base("S", redBytes).f64(infD).f64(0.0).bytes()},
                    NonFiniteRecord{"ScaleShiftShiftNaN", DTScaleShift::ID,
                                    ByteWriter().i32(0).base("S", redBytes).f64(1.0).f64(nanD).bytes()},
                    NonFiniteRecord{"NormalScoreMinNaN", DTNormalScore::ID, normalScoreRecord(0, nanD)},
                    NonFiniteRecord{"NormalScoreMaxInfinite", DTNormalScore::ID, normalScoreRecord(1, infD)},
                    NonFiniteRecord{"NormalScorePercentMinNaN", DTNormalScore::ID, normalScoreRecord(2, nanD)},
                    NonFiniteRecord{"NormalScorePercentMaxNaN", DTNormalScore::ID, normalScoreRecord(3, nanD)},
                    NonFiniteRecord{"NormalScoreMeanInfinite", DTNormalScore::ID, normalScoreRecord(4, -infD)},
                    NonFiniteRecord{"NormalScoreStdNaN", DTNormalScore::ID, normalScoreRecord(5, nanD)},
                    NonFiniteRecord{"AlongVectorOriginNaN", DTAlongVector::ID, alongVectorRecord(1, nanD)},
                    NonFiniteRecord{"AlongVectorDirectionXNaN", DTAlongVector::ID, alongVectorRecord(3, nanD)},
                    NonFiniteRecord{"AlongVectorDirectionZInfinite", DTAlongVector::ID, alongVectorRecord(5, infD)},
                    NonFiniteRecord{"NormalScoreFunctionXNaN", DTNormalScore::ID,
                                    normalScoreRecord(-1, 0.0, {Vertex2(0.0, 0.0), Vertex2(nanD, 1.0)})},
                    NonFiniteRecord{"NormalScoreFunctionYInfinite", DTNormalScore::ID,
                                    normalScoreRecord(-1, 0.0, {Vertex2(0.0, infD), Vertex2(1.0, 1.0)})},
                    NonFiniteRecord{"AlongVectorFunctionYNaN", DTAlongVector::ID,
                                    alongVectorRecord(-1, 0.0, {Vertex2(0.0, 1.0), Vertex2(5.0, nanD)})},
                    NonFiniteRecord{"SurfaceANaN", DTSurface::ID, surfaceRecord(nanD, 0.0)},
                    NonFiniteRecord{"SurfaceBInfinite", DTSurface::ID, surfaceRecord(1.0, infD)}),
    [](const testing::TestParamInfo<NonFiniteRecord>& info) { return std::string(info.param.name); });

// The undefined value is finite: records holding it load, and the step equals itself.
TEST(DataTransformationRecords, UndefinedSettingsLoadAndCompareEqual) {
    const struct {
        const char* classId;
        Bytes bytes;
    } records[] = {
        {DTInputTruncation::ID, truncationRecord(UNDEF_FLOAT, UNDEF_FLOAT)},
        {DTCoxBox::ID, ByteWriter().i32(0).base("C", redBytes).f64(UNDEF_DOUBLE).bytes()},
        {DTNormalScore::ID, normalScoreRecord(4, UNDEF_DOUBLE)},
        {DTAlongVector::ID, alongVectorRecord(3, UNDEF_DOUBLE)},
        {DTSurface::ID, surfaceRecord(UNDEF_DOUBLE, UNDEF_DOUBLE)},
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.classId);
        shared::Ptr<DataTransformation> step = DataTransformation::create(r.classId);
        dttest::loadWith(r.bytes, [&](CArchive& ar) {
            step->Serialize(ar);
            EXPECT_EQ(ar.bytesLeft(), 0u);
        });
        // A NaN setting would make this self-comparison fail, while UNDEF_DOUBLE compares equal.
        EXPECT_TRUE(step->isEqualTo(*step, DataTransformation::COMPARE_ALL));
        DataTransformations chain;
        chain.pushBack(step.get());
        EXPECT_TRUE(chain == chain);
        bool changed = true;
        // Setting the same step again must report no change, which relies on the step equalling
        // itself.
        chain.setAt(0, step.get(), &changed);
        EXPECT_FALSE(changed);
    }
}

// Setters keep a non-finite setting as the undefined value, so every record a step stores loads again.
TEST(DataTransformationRecords, NonFiniteSettersStoreLoadableRecords) {
    shared::Ptr<DTCoxBox> cox = DTCoxBox::create();
    // NaN becomes UNDEF_DOUBLE and the setter returns true because the value changed. Infinity
    // would also become UNDEF_DOUBLE, which is already held, so it returns false.
    EXPECT_TRUE(cox->setLambda(nanD));
    EXPECT_EQ(cox->getLambda(), UNDEF_DOUBLE);
    EXPECT_FALSE(cox->setLambda(infD));
    shared::Ptr<DTInputTruncation> in = DTInputTruncation::create();
    // A defined min first, so the NaN that follows counts as a change to UNDEF_FLOAT.
    in->setMin(1.0f);
    EXPECT_TRUE(in->setMin(nanF));
    EXPECT_EQ(in->getMin(), UNDEF_FLOAT);
    shared::Ptr<DTNormalScore> score = DTNormalScore::create();
    EXPECT_TRUE(score->setPercentMax(-infD));
    EXPECT_EQ(score->getPercentMax(), UNDEF_DOUBLE);
    shared::Ptr<DTScaleShift> scale = DTScaleShift::create();
    EXPECT_TRUE(scale->setShift(nanD));
    shared::Ptr<DTProperty> trend = DTProperty::create();
    trend->setA(2.0);
    EXPECT_TRUE(trend->setA(-infD));
    EXPECT_EQ(trend->getA(), UNDEF_DOUBLE);
    for (DataTransformation* step :
         std::initializer_list<DataTransformation*>{cox.get(), in.get(), score.get(), scale.get(), trend.get()}) {
        SCOPED_TRACE(step->getClassId());
        // Every step stored after a non-finite setter loads back without the refusal the
        // parameterised suite expects.
        shared::Ptr<DataTransformation> loaded = reload(*step, storeStep(*step));
        EXPECT_TRUE(loaded->isEqualTo(*step, DataTransformation::COMPARE_ALL));
        EXPECT_TRUE(step->isEqualTo(*step, DataTransformation::COMPARE_ALL));
    }
}

// A step whose edit function was given a NaN or infinite point stored a record that loaded as a step unequal to
// itself; the function keeps such a coordinate undefined, so the step equals itself before and after a reload.
TEST(DataTransformationRecords, RegressionNonFiniteFunctionPointIsKeptUndefined) {
    shared::Ptr<DTNormalScore> score = DTNormalScore::create();
    Function2* function = score->getDistribution();
    function->addPoint(0.0, 0.0);
    function->addPoint(1.0, 1.0);
    // A NaN x on addPoint, an infinite y through setAt and an infinite move through translatePoint
    // each go through a different entry point.
    function->addPoint(nanD, 0.5);
    function->setAt(1, Vertex2(1.0, infD));
    function->translatePoint(0, Vertex2(0.0, -infD));
    for (const Vertex2& p : function->getPoints()) {
        EXPECT_TRUE(std::isfinite(p.x));
        EXPECT_TRUE(std::isfinite(p.y));
    }
    EXPECT_TRUE(score->isEqualTo(*score, DataTransformation::COMPARE_ALL));
    shared::Ptr<DataTransformation> loaded = reload(*score, storeStep(*score));
    EXPECT_TRUE(loaded->isEqualTo(*score, DataTransformation::COMPARE_ALL));
    DataTransformations chain;
    chain.pushBack(loaded.get());
    EXPECT_TRUE(chain == chain);
}

// A step record with a version below 0 loaded as the oldest version (mended in 26b18ff).
TEST(DataTransformationRecords, RegressionStepVersionBelowZeroIsRefused) {
    // A step record of version -1 inside a chain; it must raise badSchema, and the chain must keep
    // its one logarithmic step.
    const Bytes bytes = ByteWriter().i32(0).i32(1).newClass("DTCoxBox").i32(-1).base("C", redBytes).f64(0.5).bytes();
    DataTransformations chain;
    chain.pushBack(DTLogarithmic::create().get());
    EXPECT_EQ(dttest::archiveCause(bytes, [&](CArchive& ar) { chain.serialize(ar); }), CArchiveException::badSchema);
    ASSERT_EQ(chain.getSize(), 1);
    EXPECT_EQ(chain.getAt(0)->getClassId(), DTLogarithmic::ID);
    // A chain version of -1 is refused the same way.
    EXPECT_EQ(dttest::archiveCause(ByteWriter().i32(-1).i32(0).bytes(), [&](CArchive& ar) { chain.serialize(ar); }),
              CArchiveException::badSchema);
    EXPECT_EQ(chain.getSize(), 1);
}

// One step held twice is stored once and referred back to; it loads as one step held twice, as it was.
TEST(DataTransformationRecords, StepHeldTwiceLoadsAsOneStepHeldTwice) {
    shared::Ptr<DTCoxBox> cox = DTCoxBox::create();
    cox->setLambda(0.5);
    DataTransformations chain;
    chain.pushBack(cox.get());
    chain.pushBack(DTLogarithmic::create().get());
    chain.pushBack(cox.get());
    const Bytes bytes = dttest::storeWith([&](CArchive& ar) { chain.serialize(ar); });
    // Counts how often the step's own record occurs in the chain bytes. It occurs once, because
    // the third entry is written as a reference back to the first.
    const Bytes once = storeStep(*cox);
    int records = 0;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), once.begin(), once.end())) != bytes.end(); ++at)
        ++records;
    EXPECT_EQ(records, 1);

    DataTransformations loaded;
    dttest::loadWith(bytes, [&](CArchive& ar) {
        loaded.serialize(ar);
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
    ASSERT_EQ(loaded.getSize(), 3);
    // Entries 0 and 2 are one object, as they were before storing.
    EXPECT_EQ(loaded.getAt(0), loaded.getAt(2));
    EXPECT_NE(loaded.getAt(0), loaded.getAt(1));
    EXPECT_EQ(loaded.getAt(0)->getRefCount(), 2);  // the chain's two entries
    EXPECT_TRUE(loaded == chain);
    // A change through one entry shows at the other because both point to the same step.
    static_cast<DTCoxBox*>(loaded.getAt(0))->setLambda(2.0);
    EXPECT_EQ(static_cast<const DTCoxBox*>(loaded.getAt(2))->getLambda(), 2.0);

    // A copy of the chain is deep and holds one copy of the step at its two entries, so it stores the same bytes.
    DataTransformations copy = loaded;
    // The copy keeps entries 0 and 2 pointing to one step, but that step is a new object, not the
    // loaded one.
    EXPECT_EQ(copy.getAt(0), copy.getAt(2));
    EXPECT_NE(copy.getAt(0), loaded.getAt(0));
    EXPECT_TRUE(copy == loaded);
    EXPECT_EQ(dttest::storeWith([&](CArchive& ar) { copy.serialize(ar); }),
              dttest::storeWith([&](CArchive& ar) { loaded.serialize(ar); }));
}

}  // namespace
