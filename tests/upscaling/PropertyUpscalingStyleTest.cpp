/*
 * Tests how the property upscaling style and its algorithm styles serialize, copy, reset, compare,
 * validate and describe themselves. Most checks store objects with storeToBytes and compare the
 * resulting byte streams, so matching bytes stand for matching fields. A typed suite runs one
 * round-trip check over all five classes, using per-class change() overloads that move every field
 * off its default. Golden-byte tests fix the exact archive layout. A parameterized table maps
 * algorithm, property counts and sampling type to the expected isValid result.
 */
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "host/util/NewerVersionException.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

using fixtures::ByteWriter;

namespace {

// Serializes through a storing CArchive; comparing two results compares every archived field at
// once.
Bytes storeUpscalingStyle(Storable& s) {
    return storeToBytes([&](CArchive& ar) { s.Serialize(ar); });
}
// Runs the same Serialize on a loading archive, so the class's own version check and field reads
// apply.
void load(Storable& s, const Bytes& b) {
    loadFromBytes(b, [&](CArchive& ar) { s.Serialize(ar); });
}
// Appends a tag's archived form (an undefined tag by default), so golden streams need not spell
// out UniqueTag's layout.
ByteWriter& uniqueTag(ByteWriter& w, const UniqueTag& t = UniqueTag()) {
    Bytes b = storeToBytes([&](CArchive& ar) { ar << t; });
    return w.append(b);
}
// Builds KidTag lists from plain ints for the property and weight fields.
BaseVector<KidTag> tags(std::initializer_list<int> values) {
    BaseVector<KidTag> v;
    for (int x : values) v.push_back(KidTag(x));
    return v;
}

// Per class: a change of every field away from the default.
void change(AveragingStyle& s) {
    s.method_ = mathEnums::AVERAGE_HARMONIC;
    s.volumeWeighted_ = false;
    s.power_ = true;
    s.exponent_ = 2.5;
}
// SamplePointStyle has no attributes, as Defaults asserts, so there is nothing to change and its
// round trip compares header-only streams.
void change(SamplePointStyle&) {}
void change(DirectionalAveragingStyle& s) {
    s.method_ = DirectionalAveragingStyle::AveragingMethod{3};
    s.power_ = 0.5;
}
void change(FlowSimUpscalingStyle& s) {
    s.simulationAlgorithm_ = FlowSimUpscalingStyle::SimulationAlgorithm{1};
    s.boundaryType_ = FlowSimUpscalingStyle::BoundaryType{0};
    s.outputCrossTerms_ = true;
    s.extraSkin_ = Index3(1, 2, 3);
    s.minSkin_ = Index3(4, 5, 6);
    s.allowSkinOutsideZoneMapping_ = true;
    s.velocityAverageAllCells_ = true;
    s.resultCoordinates_ = FlowSimUpscalingStyle::ResultCoordinates{1};
}
void change(PropertyUpscalingStyle& s) {
    s.cellSamplingAlgorithm_ = SAMPLE_SOURCE_CELL_CENTERS;
    // Explicit mapping is switched on before the lists are set, because ZoneMappingEquality shows
    // the lists are ignored without it.
    s.zoneMapping_->useExplicitMapping(true);
    s.zoneMapping_->setMapping({0, 2}, {2, 4});
    // The nested algorithm is also fully changed, so the round trip checks the contents of the
    // polymorphic slot as well as its class.
    auto alg = FlowSimUpscalingStyle::create();
    change(*alg);
    s.upscalingAlgorithm_ = alg;
    s.sourceGrid_ = UniqueTag(7, 9);
    s.sourceProperty_ = tags({1, 2, 3});
    s.targetProperty_ = tags({4, 5, 6, 7, 8, 9});
    s.sourceWeights_ = tags({10});
    s.targetWeights_ = tags({11, 12});
    s.usePropertyFilter_ = true;
    s.boundary_ = UniqueTag(3, 4);
    s.ensureValuesInAllCells_ = false;
}

// Empty fixture that exists only to carry the type parameter for the typed suite.
template <class T>
class AttrOwnerTest : public ::testing::Test {};
using Owners = ::testing::Types<PropertyUpscalingStyle, AveragingStyle, SamplePointStyle, DirectionalAveragingStyle,
                                FlowSimUpscalingStyle>;
TYPED_TEST_SUITE(AttrOwnerTest, Owners);

TYPED_TEST(AttrOwnerTest, RoundTripCopyResetDuplicate) {
    auto fresh = TypeParam::create();
    // Default bytes are captured from an untouched object, so the later reset() check has
    // something to compare against.
    const Bytes defaults = storeUpscalingStyle(*fresh);
    auto s = TypeParam::create();
    change(*s);
    const Bytes changed = storeUpscalingStyle(*s);

    auto loaded = TypeParam::create();
    load(*loaded, changed);
    // Storing the loaded object must reproduce the changed bytes, which shows load reads back
    // every field that store writes.
    EXPECT_EQ(storeUpscalingStyle(*loaded), changed);

    auto copy = TypeParam::duplicate(s.get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), s.get());
    EXPECT_EQ(storeUpscalingStyle(*copy), changed);
    // duplicate returns an empty pointer for null and for an object of another class, here a
    // ZoneMappingStyle, rather than a partial copy.
    EXPECT_FALSE(TypeParam::duplicate(nullptr));
    EXPECT_FALSE(TypeParam::duplicate(ZoneMappingStyle::create().get()));

    // reset must return every archived field to its default, including nested objects, or the
    // stream differs from the defaults captured above.
    s->reset();
    EXPECT_EQ(storeUpscalingStyle(*s), defaults);
    EXPECT_TRUE(s->isA(Style::ID));
    // The MFC runtime class name must equal the style ID string.
    EXPECT_STREQ(TypeParam::GetThisClass()->m_lpszClassName, TypeParam::ID);

    // Registration happened once.
    EXPECT_FALSE(TypeParam::initAttrManager());
    // A stream whose first int is 1 is rejected, whereas stored objects here start with 0. The
    // thrown object is an MFC-style exception pointer; catching it, calling Delete and rethrowing
    // an int lets EXPECT_THROW check its kind without leaking it.
    EXPECT_THROW(
        {
            try {
                load(*s, ByteWriter().i32(1).i32(0).bytes());
            } catch (sys::NewerVersionException* e) {
                e->Delete();
                throw 1;
            }
        },
        int);
}

TEST(PropertyUpscalingStyle, Defaults) {
    auto s = PropertyUpscalingStyle::create();
    EXPECT_EQ(s->cellSamplingAlgorithm_, SAMPLE_ALL_INTERSECTING);
    ASSERT_TRUE(s->zoneMapping_);
    EXPECT_FALSE(s->zoneMapping_->useExplicitMapping());
    EXPECT_FALSE(s->upscalingAlgorithm_);
    EXPECT_FALSE(s->sourceGrid_.isDef());
    EXPECT_FALSE(s->boundary_.isDef());
    EXPECT_TRUE(s->sourceProperty_.empty() && s->targetProperty_.empty() && s->sourceWeights_.empty() &&
                s->targetWeights_.empty());
    EXPECT_FALSE(s->usePropertyFilter_);
    EXPECT_TRUE(s->ensureValuesInAllCells_);
    // The 11 attributes match the eleven fields that change(PropertyUpscalingStyle&) edits.
    EXPECT_EQ(PropertyUpscalingStyle::getAttrManagerStatic()->getAttributes().size(), 11u);
    EXPECT_EQ(SamplePointStyle::getAttrManagerStatic()->getAttributes().size(), 0u);

    auto a = AveragingStyle::create();
    EXPECT_EQ(a->method_, 0);
    EXPECT_TRUE(a->volumeWeighted_);
    EXPECT_FALSE(a->power_);
    EXPECT_EQ(a->exponent_, 1.0);
    auto f = FlowSimUpscalingStyle::create();
    // The default boundary type is 2; change() sets it to 0 so the round trip sees a difference.
    EXPECT_EQ(f->boundaryType_, 2u);
    EXPECT_EQ(f->extraSkin_, Index3(0, 0, 0));
    EXPECT_TRUE(f->isA(PropertyUpscalingAlgStyle::ID));
    EXPECT_EQ(DirectionalAveragingStyle::create()->power_, 1.0);
    // The MFC base class of FlowSimUpscalingStyle is Storable, while isA still reports
    // PropertyUpscalingAlgStyle, so isA follows the style IDs rather than the CRuntimeClass chain.
    EXPECT_STREQ(FlowSimUpscalingStyle::GetThisClass()->baseClass()->m_lpszClassName, "Storable");
}

// Each create() and each reset() must build its own ZoneMappingStyle. If they shared one instance,
// setLayerRatio(5) on a would show through b, whose ratio must stay at the default of 1.
TEST(PropertyUpscalingStyle, NewAndResetObjectsHoldDistinctZoneMappings) {
    auto a = PropertyUpscalingStyle::create();
    auto b = PropertyUpscalingStyle::create();
    EXPECT_NE(a->zoneMapping_.get(), b->zoneMapping_.get());
    a->reset();
    b->reset();
    EXPECT_NE(a->zoneMapping_.get(), b->zoneMapping_.get());
    a->zoneMapping_->setLayerRatio(5);
    EXPECT_EQ(b->zoneMapping_->getLayerRatio(), 1);
}

TEST(PropertyUpscalingStyle, GoldenBytes) {
    auto s = PropertyUpscalingStyle::create();
    ByteWriter w;
    // Default stream: two header ints, u32(2) for the default sampling type (index 2 in the name
    // table below), then the zone mapping as an MFC new-class record with schema 1 followed by its
    // fields.
    w.i32(0).i32(0).u32(2).newClass("ZoneMappingStyle", 1).i32(0).i32(0).u8(0).i32(0).i32(1).i32(0).i32(0);
    // The algorithm slot comes after the zone mapping; an unset algorithm archives as MFC's zero
    // null-object word.
    w.u16(0);
    // Undefined source grid tag.
    uniqueTag(w);
    // The four empty tag lists archive as zero counts, followed by usePropertyFilter_ = false; the
    // order follows the field order used in change().
    w.i32(0).i32(0).i32(0).i32(0).u8(0);
    // Undefined boundary tag, followed by ensureValuesInAllCells_ = true.
    uniqueTag(w);
    w.u8(1);
    EXPECT_EQ(storeUpscalingStyle(*s), w.bytes());

    auto avg = AveragingStyle::create();
    // Averaging defaults after the header: method 0, volume weighted true, power false, exponent
    // 1.0.
    EXPECT_EQ(storeUpscalingStyle(*avg), ByteWriter().i32(0).i32(0).u32(0).u8(1).u8(0).f64(1.0).bytes());
    auto dir = DirectionalAveragingStyle::create();
    // Directional defaults: method 0, power 1.0.
    EXPECT_EQ(storeUpscalingStyle(*dir), ByteWriter().i32(0).i32(0).u32(0).f64(1.0).bytes());
    auto flow = FlowSimUpscalingStyle::create();
    // Flow fields follow the order in change(): simulation algorithm 0, boundary type 2, cross
    // terms off, extra and min skin as six ints, two flags, result coordinates 0.
    EXPECT_EQ(storeUpscalingStyle(*flow), ByteWriter()
                                              .i32(0)
                                              .i32(0)
                                              .u32(0)
                                              .u32(2)
                                              .u8(0)
                                              .i32(0)
                                              .i32(0)
                                              .i32(0)
                                              .i32(0)
                                              .i32(0)
                                              .i32(0)
                                              .u8(0)
                                              .u8(0)
                                              .u32(0)
                                              .bytes());
    // SamplePointStyle writes only the two-int header.
    EXPECT_EQ(storeUpscalingStyle(*SamplePointStyle::create()), ByteWriter().i32(0).i32(0).bytes());
    shared::Ptr<PropertyUpscalingAlgStyle> bare(new PropertyUpscalingAlgStyle);
    // The bare base class writes a single int, one fewer than each subclass.
    EXPECT_EQ(storeUpscalingStyle(*bare), ByteWriter().i32(0).bytes());
}

TEST(PropertyUpscalingStyle, AlgorithmSlotRoundTripsEveryClassAndDropsForeignObjects) {
    // The bare base class is included so the slot must also keep a plain PropertyUpscalingAlgStyle
    // through load and duplicate.
    std::vector<shared::Ptr<PropertyUpscalingAlgStyle>> algs = {
        shared::Ptr<PropertyUpscalingAlgStyle>(new PropertyUpscalingAlgStyle), AveragingStyle::create(),
        SamplePointStyle::create(), DirectionalAveragingStyle::create(), FlowSimUpscalingStyle::create()};
    for (const auto& alg : algs) {
        auto s = PropertyUpscalingStyle::create();
        s->upscalingAlgorithm_ = alg;
        auto loaded = PropertyUpscalingStyle::create();
        // Loading must rebuild the slot with the class that was stored, as checked by class id.
        load(*loaded, storeUpscalingStyle(*s));
        ASSERT_TRUE(loaded->upscalingAlgorithm_) << alg->getClassId();
        EXPECT_STREQ(loaded->upscalingAlgorithm_->getClassId(), alg->getClassId());
        // The copy holds its own object of the same class, never a sliced base.
        auto copy = PropertyUpscalingStyle::duplicate(s.get());
        ASSERT_TRUE(copy->upscalingAlgorithm_);
        EXPECT_NE(copy->upscalingAlgorithm_.get(), alg.get());
        EXPECT_STREQ(copy->upscalingAlgorithm_->getClassId(), alg->getClassId());
    }
    // A zone mapping stored in the algorithm slot and an algorithm in the zone mapping slot load as null.
    ByteWriter w;
    // The same stream as the golden defaults, but with an AveragingStyle where the zone mapping
    // goes and a ZoneMappingStyle where the algorithm goes.
    w.i32(0).i32(0).u32(2).newClass("AveragingStyle", 1).i32(0).i32(0).u32(0).u8(1).u8(0).f64(1.0);
    w.newClass("ZoneMappingStyle", 1).i32(0).i32(0).u8(0).i32(0).i32(1).i32(0).i32(0);
    uniqueTag(w);
    w.i32(0).i32(0).i32(0).i32(0).u8(0);
    uniqueTag(w);
    w.u8(1);
    auto s = PropertyUpscalingStyle::create();
    load(*s, w.bytes());
    // The rejected object replaces the zone mapping that create() made; the slot ends up null
    // rather than keeping the old one.
    EXPECT_FALSE(s->zoneMapping_);
    EXPECT_FALSE(s->upscalingAlgorithm_);
    // Comparisons cope with the null zone mapping.
    auto t = PropertyUpscalingStyle::duplicate(s.get());
    // duplicate and areStylesEqual must both handle a null zone mapping; two nulls compare equal.
    EXPECT_TRUE(areStylesEqual(*s, *t));
    // A null zone mapping never equals the fresh mapping that create() provides.
    EXPECT_FALSE(areStylesEqual(*s, *PropertyUpscalingStyle::create()));
}

// One validity row: sampling is cast to UpscalingCellSamplingType, a null alg leaves the slot
// empty, and the weight counts default to 0 so most rows can omit them.
struct ValidCase {
    const char* name;
    std::function<shared::Ptr<PropertyUpscalingAlgStyle>()> alg;
    int sources, targets, sampling;
    bool expected;
    int sourceWeights = 0, targetWeights = 0;
};

using fixtures::PrintTo;

// Returns a default AveragingStyle, optionally with volume weighting off.
shared::Ptr<PropertyUpscalingAlgStyle> averaging(bool volumeWeighted = true) {
    auto a = AveragingStyle::create();
    a->volumeWeighted_ = volumeWeighted;
    return a;
}
// Returns a default flow style with cross-term output set as given.
shared::Ptr<PropertyUpscalingAlgStyle> flow(bool cross) {
    auto f = FlowSimUpscalingStyle::create();
    f->outputCrossTerms_ = cross;
    return f;
}

class IsValid : public ::testing::TestWithParam<ValidCase> {};
TEST_P(IsValid, Case) {
    const ValidCase& c = GetParam();
    auto s = PropertyUpscalingStyle::create();
    // A defined grid tag is set so that only the algorithm, counts and sampling decide validity;
    // GridTagUndefinedIsInvalid covers the tag itself.
    s->sourceGrid_ = UniqueTag(1, 1);
    if (c.alg) s->upscalingAlgorithm_ = c.alg();
    for (int i = 0; i < c.sources; ++i) s->sourceProperty_.push_back(KidTag(i));
    for (int i = 0; i < c.targets; ++i) s->targetProperty_.push_back(KidTag(10 + i));
    for (int i = 0; i < c.sourceWeights; ++i) s->sourceWeights_.push_back(KidTag(20 + i));
    for (int i = 0; i < c.targetWeights; ++i) s->targetWeights_.push_back(KidTag(30 + i));
    s->cellSamplingAlgorithm_ = UpscalingCellSamplingType(c.sampling);
    EXPECT_EQ(s->isValid(), c.expected);
    // isTensorUpscale depends only on having three sources, so ThreeToOne counts as a tensor
    // upscale even though it is invalid.
    EXPECT_EQ(s->isTensorUpscale(), c.sources == 3);
}
// Sampling indices follow the name table in Descriptions. Averaging is valid for 0, 2 and 3 but
// not 1, and unweighted averaging fails at 2. SamplePoint accepts only 1. Flow with three sources
// needs six targets and cross terms. Directional maps three to three. A source weight without a
// target weight is invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsValid,
    ::testing::Values(ValidCase{"NoAlgorithm", nullptr, 1, 1, 2, false},
                      ValidCase{"Averaging0", [] { return averaging(); }, 1, 1, 0, true},
                      ValidCase{"Averaging1", [] { return averaging(); }, 1, 1, 1, false},
                      ValidCase{"Averaging2", [] { return averaging(); }, 1, 1, 2, true},
                      ValidCase{"Averaging2Unweighted", [] { return averaging(false); }, 1, 1, 2, false},
                      ValidCase{"Averaging3", [] { return averaging(); }, 1, 1, 3, true},
                      ValidCase{"ThreeToOne", [] { return averaging(); }, 3, 1, 2, false},
                      ValidCase{"FlowCross", [] { return flow(true); }, 3, 6, 2, true},
                      ValidCase{"FlowDiagonalSix", [] { return flow(false); }, 3, 6, 2, false},
                      ValidCase{"Directional0", [] { return DirectionalAveragingStyle::create(); }, 3, 3, 0, true},
                      ValidCase{"Directional1", [] { return DirectionalAveragingStyle::create(); }, 3, 3, 1, false},
                      ValidCase{"Directional3", [] { return DirectionalAveragingStyle::create(); }, 3, 3, 3, true},
                      ValidCase{"SamplePoint1", [] { return SamplePointStyle::create(); }, 1, 1, 1, true},
                      ValidCase{"SamplePoint2", [] { return SamplePointStyle::create(); }, 1, 1, 2, false},
                      ValidCase{"OneSourceWeightNoTarget", [] { return averaging(); }, 1, 1, 2, false, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Everything else is valid, so the undefined default grid tag alone makes the style invalid.
TEST(PropertyUpscalingStyle, GridTagUndefinedIsInvalid) {
    auto s = PropertyUpscalingStyle::create();
    s->upscalingAlgorithm_ = averaging();
    s->sourceProperty_ = tags({1});
    s->targetProperty_ = tags({2});
    EXPECT_FALSE(s->isValid());
    s->sourceGrid_ = UniqueTag(1, 2);
    EXPECT_TRUE(s->isValid());
}

TEST(PropertyUpscalingStyle, Descriptions) {
    auto f = FlowSimUpscalingStyle::create();
    // Default flow text; the three edits below switch each part of the phrase.
    EXPECT_EQ(f->getDescription(), CString("Flow-based, harmonic avg., diagonal IJK tensor"));
    f->simulationAlgorithm_ = FlowSimUpscalingStyle::SimulationAlgorithm{1};
    f->outputCrossTerms_ = true;
    f->resultCoordinates_ = FlowSimUpscalingStyle::ResultCoordinates{1};
    EXPECT_EQ(f->getDescription(), CString("Flow-based, finite diff., full XYZ tensor"));
    // Cross terms give six output components.
    EXPECT_EQ(f->getNumOutputComponents(), 6);

    auto a = AveragingStyle::create();
    EXPECT_EQ(a->getDescription(), CString("Arithmetic averaging, volume weighted"));
    a->power_ = true;
    a->exponent_ = 2;
    // The exponent is printed with two decimals.
    EXPECT_EQ(a->getDescription(), CString("Power averaging, exp: 2.00, volume weighted"));
    a->power_ = false;
    a->method_ = mathEnums::AVERAGE_SUM;
    // Summation text leaves out the weighting note whether volumeWeighted_ is true or false.
    EXPECT_EQ(a->getDescription(), CString("Summation"));
    a->volumeWeighted_ = false;
    EXPECT_EQ(a->getDescription(), CString("Summation"));
    a->method_ = mathEnums::AVERAGE_GEOMETRIC;
    EXPECT_EQ(a->getDescription(), CString("Geometric averaging"));

    auto d = DirectionalAveragingStyle::create();
    EXPECT_EQ(d->getDescription(), CString("Arithmetic-harmonic"));
    d->method_ = DirectionalAveragingStyle::AveragingMethod{2};
    d->power_ = 1.5;
    EXPECT_EQ(d->getDescription(), CString("Arithmetic-power, exp: 1.50"));
    d->method_ = DirectionalAveragingStyle::AveragingMethod{4};
    EXPECT_EQ(d->getDescription(), CString("Cardwell-Parsons"));
    // A method value outside the known range gives a placeholder string instead of failing.
    EXPECT_EQ(DirectionalAveragingStyle::getAveragingMethodString(DirectionalAveragingStyle::AveragingMethod{9}),
              CString("<Unknown averaging method>"));

    EXPECT_EQ(SamplePointStyle::create()->getDescription(), CString("Sample target cell center"));
    PropertyUpscalingAlgStyle* bare = new PropertyUpscalingAlgStyle;
    shared::Ptr<PropertyUpscalingAlgStyle> hold(bare);
    // The bare base class has an empty description, one output component, and is valid for none of
    // the sampling types 0 to 3.
    EXPECT_EQ(bare->getDescription(), CString());
    EXPECT_EQ(bare->getNumOutputComponents(), 1);
    for (int s = 0; s < 4; ++s) EXPECT_FALSE(bare->isValidForSampling(UpscalingCellSamplingType(s)));
    // The base class compares unequal even to itself.
    EXPECT_FALSE(bare->isEqualTo(bare));

    const char* names[] = {"Sample zone mapped layers", "Sample target cell center", "Sample all intersecting cells",
                           "Sample source cell centers"};
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(getUpscalingCellSamplingTypeString(UpscalingCellSamplingType(s)), CString(names[s]));
    // Sampling type 7 is past the four named types and gets the placeholder.
    EXPECT_EQ(getUpscalingCellSamplingTypeString(UpscalingCellSamplingType(7)), CString("<Unknown sampling type>"));
}

TEST(PropertyUpscalingStyle, AlgorithmEquality) {
    auto d1 = DirectionalAveragingStyle::create();
    auto d2 = DirectionalAveragingStyle::create();
    // The power differs but still compares equal while the method is the default; once both use
    // method 2 (arithmetic-power) it counts.
    d2->power_ = 5;
    EXPECT_TRUE(d1->isEqualTo(d2.get()));
    d1->method_ = d2->method_ = DirectionalAveragingStyle::AveragingMethod{2};
    EXPECT_FALSE(d1->isEqualTo(d2.get()));

    auto a1 = AveragingStyle::create();
    auto a2 = AveragingStyle::create();
    // The exponent is ignored until power_ is on for both.
    a2->exponent_ = 2;
    EXPECT_TRUE(a1->isEqualTo(a2.get()));
    a1->power_ = a2->power_ = true;
    EXPECT_FALSE(a1->isEqualTo(a2.get()));
    // Styles of different classes never compare equal.
    EXPECT_FALSE(a1->isEqualTo(d1.get()));
    EXPECT_TRUE(SamplePointStyle::create()->isEqualTo(SamplePointStyle::create().get()));
    EXPECT_FALSE(SamplePointStyle::create()->isEqualTo(a1.get()));

    // Each edit changes one flow field on its own, so every field must take part in isEqualTo.
    std::vector<std::function<void(FlowSimUpscalingStyle&)>> edits = {
        [](auto& f) { f.simulationAlgorithm_ = FlowSimUpscalingStyle::SimulationAlgorithm{1}; },
        [](auto& f) { f.boundaryType_ = FlowSimUpscalingStyle::BoundaryType{1}; },
        [](auto& f) { f.outputCrossTerms_ = true; },
        [](auto& f) { f.extraSkin_.i = 1; },
        [](auto& f) { f.extraSkin_.j = 1; },
        [](auto& f) { f.extraSkin_.k = 1; },
        [](auto& f) { f.minSkin_.i = 1; },
        [](auto& f) { f.minSkin_.j = 1; },
        [](auto& f) { f.minSkin_.k = 1; },
        [](auto& f) { f.allowSkinOutsideZoneMapping_ = true; },
        [](auto& f) { f.velocityAverageAllCells_ = true; },
        [](auto& f) { f.resultCoordinates_ = FlowSimUpscalingStyle::ResultCoordinates{1}; }};
    auto base = FlowSimUpscalingStyle::create();
    EXPECT_TRUE(base->isEqualTo(FlowSimUpscalingStyle::create().get()));
    for (size_t i = 0; i < edits.size(); ++i) {
        auto f = FlowSimUpscalingStyle::create();
        edits[i](*f);
        // Streaming i reports which edit failed to make a difference.
        EXPECT_FALSE(base->isEqualTo(f.get())) << i;
    }
}

TEST(PropertyUpscalingStyle, ZoneMappingEquality) {
    auto a = ZoneMappingStyle::create();
    auto b = ZoneMappingStyle::create();
    b->setMapping({1}, {2});  // lists ignored without explicit mapping
    EXPECT_TRUE(areZoneMappingStylesEqual(a.get(), b.get()));
    b->setMappingMode(3);
    EXPECT_FALSE(areZoneMappingStylesEqual(a.get(), b.get()));
    b->setMappingMode(0);
    // With implicit mapping the layer ratio counts.
    b->setLayerRatio(2);
    EXPECT_FALSE(areZoneMappingStylesEqual(a.get(), b.get()));

    a->useExplicitMapping(true);
    b = ZoneMappingStyle::create();
    b->useExplicitMapping(true);
    b->setMappingMode(3);  // mode ignored with explicit mapping
    EXPECT_TRUE(areZoneMappingStylesEqual(a.get(), b.get()));
    // The layer ratio also counts with explicit mapping.
    b->setLayerRatio(2);
    EXPECT_FALSE(areZoneMappingStylesEqual(a.get(), b.get()));
    b->setLayerRatio(1);
    b->setMapping({1}, {2});
    EXPECT_FALSE(areZoneMappingStylesEqual(a.get(), b.get()));
    a->setMapping({1}, {3});
    EXPECT_FALSE(areZoneMappingStylesEqual(a.get(), b.get()));
    a->setMapping({1}, {2});
    EXPECT_TRUE(areZoneMappingStylesEqual(a.get(), b.get()));
    // A longer list is unequal even when its first pair matches.
    a->setMapping({1, 4}, {2, 5});
    EXPECT_FALSE(areZoneMappingStylesEqual(a.get(), b.get()));
    EXPECT_TRUE(areZoneMappingStylesEqual(nullptr, nullptr));
    EXPECT_FALSE(areZoneMappingStylesEqual(a.get(), nullptr));
}

TEST(PropertyUpscalingStyle, StyleEquality) {
    auto a = PropertyUpscalingStyle::create();
    auto b = PropertyUpscalingStyle::create();
    EXPECT_TRUE(areStylesEqual(*a, *b));  // both without algorithm settings
    a->upscalingAlgorithm_ = averaging();
    EXPECT_FALSE(areStylesEqual(*a, *b));
    // Grid equality ignores the algorithm slot.
    EXPECT_TRUE(areGridStylesEqual(*a, *b));
    b->upscalingAlgorithm_ = averaging();
    EXPECT_TRUE(areStylesEqual(*a, *b));

    a->sourceProperty_ = tags({1});
    // Grid equality also ignores the property lists, while full equality checks both their length
    // and their contents.
    EXPECT_TRUE(areGridStylesEqual(*a, *b));
    EXPECT_FALSE(areStylesEqual(*a, *b));
    b->sourceProperty_ = tags({1, 2});
    EXPECT_FALSE(areStylesEqual(*a, *b));
    b->sourceProperty_ = tags({1});
    EXPECT_TRUE(areStylesEqual(*a, *b));

    // Both slots hold the AveragingStyle objects assigned above, so the casts reach their fields.
    auto* avgA = static_cast<AveragingStyle*>(a->upscalingAlgorithm_.get());
    auto* avgB = static_cast<AveragingStyle*>(b->upscalingAlgorithm_.get());
    avgA->power_ = avgB->power_ = true;
    // With power on, the exponent difference reaches areStylesEqual through the algorithm
    // comparison.
    avgA->exponent_ = 3;
    EXPECT_FALSE(areStylesEqual(*a, *b));
    avgA->exponent_ = 1;
    a->ensureValuesInAllCells_ = false;
    // ensureValuesInAllCells_ counts for full equality but not for grid equality.
    EXPECT_FALSE(areStylesEqual(*a, *b));
    EXPECT_TRUE(areGridStylesEqual(*a, *b));
    a->ensureValuesInAllCells_ = true;
    // The boundary tag and the zone mapping both count for grid equality.
    a->boundary_ = UniqueTag(1, 1);
    EXPECT_FALSE(areGridStylesEqual(*a, *b));
    a->boundary_ = UniqueTag();
    a->zoneMapping_->setLayerRatio(4);
    EXPECT_FALSE(areGridStylesEqual(*a, *b));
}

TEST(PropertyUpscalingStyle, CopyOwnsItsObjectsAndTagMap) {
    auto a = PropertyUpscalingStyle::create();
    auto avg = AveragingStyle::create();
    a->upscalingAlgorithm_ = avg;
    auto copy = PropertyUpscalingStyle::duplicate(a.get());
    EXPECT_NE(copy->zoneMapping_.get(), a->zoneMapping_.get());
    // Editing the copied algorithm leaves the original at exponent 1.0, so the copy holds a
    // separate object.
    static_cast<AveragingStyle*>(copy->upscalingAlgorithm_.get())->exponent_ = 4;
    EXPECT_EQ(avg->exponent_, 1.0);

    auto empty = PropertyUpscalingStyle::create();
    // An empty algorithm slot stays empty in the copy.
    EXPECT_FALSE(PropertyUpscalingStyle::duplicate(empty.get())->upscalingAlgorithm_);

    UniqueTagMap map;
    map.set(UniqueTag(1, 1), UniqueTag(2, 2));
    map.set(UniqueTag(3, 3), UniqueTag(4, 4));
    a->sourceGrid_ = UniqueTag(1, 1);
    a->boundary_ = UniqueTag(3, 3);
    // Here the call returns false, yet both sourceGrid_ and boundary_ are rewritten through the
    // map.
    EXPECT_FALSE(a->applyUniqueTagMap(map));
    EXPECT_EQ(a->sourceGrid_, UniqueTag(2, 2));
    EXPECT_EQ(a->boundary_, UniqueTag(4, 4));
}

}  // namespace
