/*
 * Tests FaciesBodyStyle, the set of settings for placing one kind of facies body: facies codes and
 * their use flags, fractions, a dozen size and shape distributions, replacement rules, links to
 * surfaces and points, and archive layouts from version 0 through 9. The helpers build a default
 * or a fully changed style and store it to bytes, so many checks compare whole styles through
 * their archive bytes instead of member by member. The tests cover defaults, reset, labels,
 * setters that report change, copying and relinking, the replacement tables, the fraction split
 * between body, levee and crevasse, and loading of current, older, newer, truncated and damaged
 * archives.
 */
#include "celloria/facies/FaciesBodyStyle.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "host/base/PtrVector.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "host/util/RecordingSink.h"
#include "host/util/UniqueTagMap.h"
#include "tests/facies/FaciesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using StyleShape = geoEnums::BodyShape;

// Distinct tags for the probability function, probability surface, flow lines, source points and a
// distribution's surface, so each remapping can be told apart.
const UniqueTag kTagA(1, 1), kTagB(1, 2), kTagC(1, 3), kTagD(1, 4), kTagS(1, 5);

// Checks kind and all three parameters of a distribution expected to be triangular.
void expectTriangular(const DistValue& d, double a, double b, double c) {
    EXPECT_EQ(d.getDistribution(), mathEnums::DIST_TRIANGULAR);
    EXPECT_EQ(d.getParam1().getValue(), a);
    EXPECT_EQ(d.getParam2().getValue(), b);
    EXPECT_EQ(d.getParam3().getValue(), c);
}

// The full default state: five slots with codes 1 to 5 and every slot in use except slot 2,
// fraction 20, crevasse fraction 10 and twelve triangular distributions. Reset and every shape
// must reproduce it.
void expectDefaults(const FaciesBodyStyle& s) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.getFaciesCodeAt(i), i + 1);
    const bool used[5] = {true, true, false, true, true};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.getFaciesUseAt(i), used[i]) << i;
    EXPECT_EQ(s.getFraction().getValue(), 20.0);
    EXPECT_EQ(s.getCrevasseFraction().getValue(), 10.0);
    EXPECT_EQ(s.getMaxNoBodies().getValue(), 10);
    EXPECT_EQ(s.getLayerTolerance().getValue(), 0);
    EXPECT_EQ(s.getBiasWeight().getValue(), 0.75);
    EXPECT_EQ(s.getBodyProfile(), geoEnums::PROFILE_ROUNDED);
    EXPECT_TRUE(s.useBody() && s.replaceItself() && s.applyOlder() && s.erodeChannels() && s.isLeveeWidthRel() &&
                s.useClosestSource());
    EXPECT_FALSE(s.useMaxNoBodies() || s.useBodyName() || s.isThicknessRel() || s.replaceBg() || s.useBodyIn());
    EXPECT_EQ(s.getReplaceType(), FaciesBodyStyle::REPLACE_ALL);
    expectTriangular(s.getDirection(), 0, 0, 0);
    expectTriangular(s.getAmplitude(), 600, 800, 1000);
    expectTriangular(s.getWaveLength(), 1000, 1500, 2000);
    expectTriangular(s.getSinuosity(), 0.2, 0.3, 0.4);
    expectTriangular(s.getWidth(), 150, 300, 450);
    expectTriangular(s.getWidthRelation(), 0.8, 1, 1.2);
    expectTriangular(s.getThickness(), 10, 15, 20);
    expectTriangular(s.getLeveeWidth(), 0.3, 0.5, 0.7);
    expectTriangular(s.getLeveeThickness(), 0.5, 0.7, 0.9);
    expectTriangular(s.getCrevasseWidth(), 200, 400, 600);
    expectTriangular(s.getCrevasseThick(), 0.25, 0.5, 0.75);
    expectTriangular(s.getCrevasseAttach(), 100, 200, 300);
}

// A style with every stored member away from its default.
shared::Ptr<FaciesBodyStyle> changedStyle() {
    // Every setter below moves its member away from the default, so a copy or load that skips a
    // member shows up as a difference in the stored bytes.
    auto s = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
    s->setFaciesCodeAt(0, 7);
    s->setFaciesUseAt(2, true);
    s->setUiActiveTab(3);
    s->useBody(false);
    s->getFraction() = Variable<double>(35.5);
    s->getCrevasseFraction().setExpr("$c");
    s->useBodyName(true);
    s->setBodyName("Bar");
    s->setInsideAtTop(true);
    s->setInsideAtBase(true);
    s->isThicknessRel(true);
    s->isLeveeWidthRel(false);
    s->getMaxNoBodies() = Variable<int>(12);
    s->useMaxNoBodies(true);
    s->useBodyIn(true);
    s->setProbKidTag(KidTag(4));
    s->getLayerTolerance() = Variable<int>(2);
    s->setBodyProfile(geoEnums::PROFILE_FLAT);
    s->setReplaceNotList("3");
    s->setReplaceType(FaciesBodyStyle::REPLACE_NOT_LISTED);
    s->replaceItself(false);
    s->insertEntire(true);
    s->setReplaceList("4 5");
    s->applyOlder(false);
    s->setReplaceBgList("9");
    s->replaceBg(true);
    s->useDanFunction(true);
    s->useProbFunction(true);
    s->useProbSurface(true);
    s->useProbProperty(true);
    s->useBiasing(true);
    s->getBiasWeight() = Variable<double>(0.5);
    s->useBodyInOut(true);
    s->setBodyInKidTag(KidTag(5));
    s->useBiasWeightProp(true);
    s->setBiasWeightKidTag(KidTag(6));
    s->useFlowLines(true);
    s->useSourcePoints(true);
    s->useClosestSource(false);
    s->setProbFunctionTag(kTagA);
    s->setProbSurfaceTag(kTagB);
    s->setFlowLinesTag(kTagC);
    s->setSourcePointsTag(kTagD);
    // The sinuosity becomes uniform 1, 2, 3; the versioned loading tests use this to spot where
    // the sinuosity record sits.
    s->getSinuosity().set(mathEnums::DIST_UNIFORM, 1, 2, 3);
    s->getWidth().setSurfaceTag(kTagS);
    s->erodeChannels(false);
    return s;
}

Bytes storeStyle(FaciesBodyStyle& s) {
    // Bytes of Serialize() are the measure of equality used throughout.
    return storeToBytes([&](CArchive& ar) { s.Serialize(ar); });
}

TEST(FaciesBodyStyleTest, DefaultsDoNotDependOnTheShape) {
    for (StyleShape shape : {geoEnums::BODY_HALF_PIPE, geoEnums::BODY_CHANNEL, geoEnums::BODY_ADAPTIVE_CHANNEL}) {
        SCOPED_TRACE(shape);
        auto s = FaciesBodyStyle::create(shape);
        EXPECT_EQ(s->getBodyShape(), shape);
        expectDefaults(*s);
    }
    // The class is registered under its name with schema 1, and the object it creates starts as a
    // half pipe and is a Style.
    CRuntimeClass* rc = CRuntimeClass::FromName("FaciesBodyStyle");
    ASSERT_EQ(rc, RUNTIME_CLASS(FaciesBodyStyle));
    EXPECT_EQ(rc->m_wSchema, 1u);
    shared::Ptr<FaciesBodyStyle> created(dynamic_cast<FaciesBodyStyle*>(rc->CreateObject()));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->getBodyShape(), geoEnums::BODY_HALF_PIPE);
    EXPECT_TRUE(created->isA(Style::ID));
}

TEST(FaciesBodyStyleTest, ResetKeepsTheShape) {
    auto s = changedStyle();
    // reset() brings every member back to its default but leaves the shape as it was.
    s->reset();
    EXPECT_EQ(s->getBodyShape(), geoEnums::BODY_CHANNEL);
    expectDefaults(*s);
}

TEST(FaciesBodyStyleTest, LabelsAndCodes) {
    auto s = FaciesBodyStyle::create(geoEnums::BODY_HALF_PIPE);
    const std::string name = geoEnums::getString(geoEnums::BODY_HALF_PIPE).str();
    // The label is the facies code, the name, and then the fraction in percent or, once the
    // maximum count is in use, that count.
    EXPECT_EQ(s->getBodyLabel().str(), "1: " + name + " [20 %]");
    s->useMaxNoBodies(true);
    EXPECT_EQ(s->getBodyLabel().str(), "1: " + name + " [10]");
    s->useBodyName(true);
    // With the body name turned on but still empty, the shape's name stands in; a set name then
    // replaces it in the label.
    EXPECT_EQ(s->getRealBodyName().str(), name);  // an empty name is not used
    s->setBodyName("Sand");
    EXPECT_EQ(s->getBodyLabel().str(), "1: Sand [10]");
    // An unknown shape number prints as the number itself.
    EXPECT_STREQ(geoEnums::getString(static_cast<StyleShape>(42)), "42");

    struct Case {
        StyleShape shape;
        bool leveeUsed, answer;
    };
    // Slot 1 holds code 2: it counts as used only for the channel shapes and only while its slot
    // is on. Code 3 sits in slot 2, which is off by default, so it is never used here.
    for (const Case& c :
         {Case{geoEnums::BODY_HALF_PIPE, true, false}, Case{geoEnums::BODY_CHANNEL, true, true},
          Case{geoEnums::BODY_ADAPTIVE_CHANNEL, true, true}, Case{geoEnums::BODY_CHANNEL, false, false}}) {
        auto t = FaciesBodyStyle::create(c.shape);
        t->setFaciesUseAt(1, c.leveeUsed);
        EXPECT_TRUE(t->useFaciesCode(1));
        EXPECT_EQ(t->useFaciesCode(2), c.answer) << c.shape << " " << c.leveeUsed;
        EXPECT_FALSE(t->useFaciesCode(3));
    }
}

TEST(FaciesBodyStyleTest, SettersReportOnlyChanges) {
    auto s = FaciesBodyStyle::create();
    EXPECT_FALSE(s->useBody(true));
    EXPECT_TRUE(s->useBody(false));
    // Slot 1 already holds 2, so only a new code counts as a change.
    EXPECT_FALSE(s->setFaciesCodeAt(1, 2));
    EXPECT_TRUE(s->setFaciesCodeAt(1, 9));
    // Slots run 0 to 4; an index beyond them changes nothing and returns false.
    EXPECT_FALSE(s->setFaciesCodeAt(5, 9));  // no such slot
    EXPECT_TRUE(s->setBodyName("a"));
    EXPECT_FALSE(s->setBodyName("a"));
    // Names are compared case-sensitively, so "A" after "a" is a change.
    EXPECT_TRUE(s->setBodyName("A"));
    EXPECT_TRUE(s->setProbSurfaceTag(kTagA));
    EXPECT_FALSE(s->setProbSurfaceTag(kTagA));
    EXPECT_TRUE(s->setBodyShape(geoEnums::BODY_CHANNEL));
    EXPECT_FALSE(s->setBodyShape(geoEnums::BODY_CHANNEL));
    auto points = Points3::create();
    EXPECT_TRUE(s->setSourcePoints(points.get()));
    EXPECT_FALSE(s->setSourcePoints(points.get()));
    // Source points are OK only when they are in use and the linked set is not empty.
    EXPECT_FALSE(s->isSourcePointsOk());  // not used, and empty
    s->useSourcePoints(true);
    EXPECT_FALSE(s->isSourcePointsOk());
    points->push_back(Vertex3(1, 2, 3));
    EXPECT_TRUE(s->isSourcePointsOk());
}

TEST(FaciesBodyStyleTest, CopiesAndLinks) {
    auto surface = Surface::create(Vertex2(0, 0), 1, 1, 2, 2);
    auto points = Points3::create();
    auto source = changedStyle();
    source->setSourcePoints(points.get());
    source->setProbSurface(surface.get());
    source->getThickness().setSurface(surface.get());

    auto copy = FaciesBodyStyle::create(geoEnums::BODY_ADAPTIVE_CHANNEL);
    // copyFrom() copies every stored member, the shape included, keeps the links to points and
    // surfaces, and leaves the crevasse fraction's stamp at 0.
    copy->copyFrom(*source);
    EXPECT_EQ(storeStyle(*copy), storeStyle(*source));
    EXPECT_EQ(copy->getSourcePoints(), points.get());
    EXPECT_EQ(copy->getThickness().getSurface(), surface.get());
    EXPECT_EQ(copy->getCrevasseFraction().getStamp(), 0u);

    auto interactive = FaciesBodyStyle::create(geoEnums::BODY_ADAPTIVE_CHANNEL);
    interactive->getFraction() = Variable<double>(3);
    // The interactive copy keeps the target's shape and fraction and resets the crevasse fraction
    // to a plain 10 without its expression, yet it still copies the facies code 7.
    interactive->deepCopyFromInteractive(source.get());
    EXPECT_EQ(interactive->getBodyShape(), geoEnums::BODY_ADAPTIVE_CHANNEL);
    EXPECT_EQ(interactive->getFraction().getValue(), 3.0);
    EXPECT_EQ(interactive->getCrevasseFraction().getValue(), 10.0);
    EXPECT_TRUE(interactive->getCrevasseFraction().getExpr().IsEmpty());
    EXPECT_EQ(interactive->getFaciesCode(), 7);

    auto dup = FaciesBodyStyle::duplicate(source.get());
    ASSERT_TRUE(dup);
    EXPECT_EQ(storeStyle(*dup), storeStyle(*source));
    // duplicate() returns null for an object that is not a body style.
    EXPECT_FALSE(FaciesBodyStyle::duplicate(points.get()));

    // resetRedundant() drops the links on the copy only; the source stays linked to the same
    // surface.
    copy->resetRedundant();
    EXPECT_EQ(copy->getSourcePoints(), nullptr);
    EXPECT_EQ(copy->getProbSurface(), nullptr);
    EXPECT_EQ(copy->getThickness().getSurface(), nullptr);
    EXPECT_EQ(source->getThickness().getSurface(), surface.get());
}

TEST(FaciesBodyStyleTest, TagMapAndVariableTexts) {
    auto s = changedStyle();
    UniqueTagMap map;
    int n = 0;
    // Maps the five tags to (9, 1) through (9, 5) in the same order, so each result shows which
    // member took which tag.
    for (const UniqueTag& t : {kTagA, kTagB, kTagC, kTagD, kTagS}) map.set(t, UniqueTag(9, ++n));
    // The call returns false while the tags are still remapped, matching DistValue's behaviour.
    EXPECT_FALSE(s->applyUniqueTagMap(map));
    EXPECT_EQ(s->getProbFunctionTag(), UniqueTag(9, 1));
    EXPECT_EQ(s->getSourcePointsTag(), UniqueTag(9, 4));
    EXPECT_EQ(s->getWidth().getSurfaceTag(), UniqueTag(9, 5));

    StringVector texts;
    EXPECT_TRUE(s->getVariableExpr(texts));
    // Twelve distributions of four texts each make 48, followed by five scalar settings: fraction,
    // crevasse fraction, maximum count, layer tolerance and bias weight.
    ASSERT_EQ(texts.size(), 48u + 5u);
    // Index 12 is the first text of the fourth distribution, 12 / 4 = 3.
    EXPECT_STREQ(texts[12], "1");  // sinuosity param1
    EXPECT_STREQ(texts[48], "35.5");
    EXPECT_STREQ(texts[49], "$c");
    EXPECT_STREQ(texts[50], "12");
    EXPECT_STREQ(texts[51], "2");
    EXPECT_STREQ(texts[52], "0.5");
}

TEST(FaciesBodyStyleTest, ReplacementTables) {
    struct Case {
        int type;
        const char* list;
        bool replaceItself;
        std::vector<int> trueCodes;  // empty with allTrue
        bool allBut;                 // trueCodes are the false ones
    };
    // A table always has 256 entries, one per code 0 to 255; allBut inverts the expectation so
    // that the listed codes are the only false entries.
    auto expectTable = [](const BoolVector& t, const std::vector<int>& codes, bool allBut) {
        ASSERT_EQ(t.size(), 256u);
        for (int c = 0; c < 256; ++c) {
            const bool listed = std::find(codes.begin(), codes.end(), c) != codes.end();
            EXPECT_EQ(bool(t[size_t(c)]), allBut ? !listed : listed) << "code " << c;
        }
    };
    // With own code 1: type 2 with "3" clears only 3; type 1 with "3 5" and self-replacement sets
    // 1, 3, 5; with the list "3;5,-1 300 x" semicolons and commas also separate, while -1, 300 and
    // x are skipped, leaving 3 and 5; type 3 with "3" sets nothing; type 7 sets nothing.
    for (const Case& c :
         {Case{0, "", true, {}, true}, Case{0, "", false, {1}, true}, Case{2, "3", true, {3}, true},
          Case{1, "3 5", true, {1, 3, 5}, false}, Case{1, "3;5,-1 300 x", false, {3, 5}, false},
          Case{3, "3", false, {}, false}, Case{3, "", true, {1}, false}, Case{7, "", false, {}, false}}) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " list " + c.list);
        auto s = FaciesBodyStyle::create();
        s->setReplaceType(static_cast<FaciesBodyStyle::ReplaceType>(c.type));
        s->setReplaceList(c.list);
        s->setReplaceNotList(c.list);
        s->replaceItself(c.replaceItself);
        BoolVector t;
        s->findReplacementArray(t, false);
        expectTable(t, c.trueCodes, c.allBut);
        // Passing true sets every entry whatever the type, the lists or the own code.
        s->findReplacementArray(t, true);
        expectTable(t, {}, true);
    }
    // Own code 255 keeps the type's default.
    auto s = FaciesBodyStyle::create();
    s->setFaciesCode(255);
    s->replaceItself(false);
    BoolVector t;
    s->findReplacementArray(t, false);
    // Code 255 is left as the type sets it even when the style does not replace itself.
    EXPECT_TRUE(t[255]);

    s->setReplaceBgList("2 4");
    // The background list applies only once replaceBg is on; before that, and whenever true is
    // passed, every entry is set.
    s->findReplacementBgArray(t, false);
    expectTable(t, {}, true);
    s->replaceBg(true);
    s->findReplacementBgArray(t, false);
    expectTable(t, {2, 4}, false);
    s->findReplacementBgArray(t, true);
    expectTable(t, {}, true);
}

TEST(FaciesBodyStyleTest, FindFractions) {
    auto s = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
    double body = -1, levee = -1, crevasse = -1;
    // The crevasse slot is off by default, so its share is 0, and body and levee split the whole
    // fraction of 20.
    EXPECT_TRUE(s->findFractions(&body, &levee, &crevasse));
    EXPECT_EQ(crevasse, 0.0);  // crevasse slot not in use
    EXPECT_NEAR(body + levee, 20.0, 1e-9);
    s->setFaciesUseAt(2, true);

    s->getWidth().set(mathEnums::DIST_CONSTANT, 0, 300, 0);
    s->getThickness().set(mathEnums::DIST_CONSTANT, 0, 15, 0);
    s->getLeveeWidth().set(mathEnums::DIST_CONSTANT, 0, 0.5, 0);
    s->getLeveeThickness().set(mathEnums::DIST_CONSTANT, 0, 0.7, 0);
    EXPECT_TRUE(s->findFractions(&body, &levee, &crevasse));
    // Width 300, thickness 15, levee width 0.5 of the width (150), levee thickness 0.7 of the thickness (10.5).
    // The channel's cross section is a quarter ellipse over the half width, pi / 4 * 150 * 15; the levee's
    // pi / 4 * (150 + 150) * 10.5 less 0.9 * 10.5 * 150. The fraction of 20 is shared in their ratio.
    const double channelArea = std::numbers::pi / 4.0 * 150.0 * 15.0;
    const double leveeArea = std::numbers::pi / 4.0 * (150.0 + 150.0) * 10.5 - 0.9 * 10.5 * 150.0;
    // Channel area pi / 4 * 150 * 15 is about 1767.1; levee area is about 2474.0 - 1417.5 =
    // 1056.5; body gets about 20 * 1767.1 / 2823.6 = 12.52 and the levee about 7.48.
    EXPECT_NEAR(body, 20.0 * channelArea / (channelArea + leveeArea), 1e-9);
    EXPECT_NEAR(levee, 20.0 * leveeArea / (channelArea + leveeArea), 1e-9);
    // With its slot now in use, the crevasse gets its own fraction of 10 unchanged.
    EXPECT_EQ(crevasse, 10.0);

    // Random sizes: two calls agree, and the caller's sequence goes on as if nothing was drawn.
    auto r = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
    double b1 = 0, l1 = 0, b2 = 0, l2 = 0;
    RandomSeedSetter seed(77);
    const double first = rnd::getUnit();
    ASSERT_TRUE(r->findFractions(&b1, &l1, &crevasse));
    const double second = rnd::getUnit();
    ASSERT_TRUE(r->findFractions(&b2, &l2, &crevasse));
    // The sizes are drawn from a generator of their own, so repeated calls give the same split.
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(l1, l2);
    {
        RandomSeedSetter again(77);
        // The caller's stream is unaffected: the values drawn around both calls match a fresh run
        // with seed 77.
        EXPECT_EQ(rnd::getUnit(), first);
        EXPECT_EQ(rnd::getUnit(), second);
    }
    rnd::clearRecordedSeeds();
    r->findFractions(&b1, &l1, &crevasse);
    // One call records exactly one seed, the value pinned here.
    EXPECT_EQ(rnd::recordedSeeds(), std::vector<unsigned>{11111u});

    // Without the levee slot: the whole fraction is body.
    r->setFaciesUseAt(1, false);
    // With the levee slot off, the whole fraction goes to the body and no sizes are needed.
    ASSERT_TRUE(r->findFractions(&body, &levee, &crevasse));
    EXPECT_EQ(body, 20.0);
    EXPECT_EQ(levee, 0.0);
}

TEST(FaciesBodyStyleTest, FindFractionsFailsWithoutUsableDraws) {
    auto undefinedWidth = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
    // A surface kind with no linked surface has no usable width draw.
    undefinedWidth->getWidth().set(mathEnums::DIST_SURFACE, 0, 0, 0);
    // Regression: zero sizes made the cross-section sum 0 and the fractions NaN with a true answer.
    auto zeroSizes = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
    zeroSizes->getWidth().set(mathEnums::DIST_CONSTANT, 0, 0, 0);
    for (auto* s : {undefinedWidth.get(), zeroSizes.get()}) {
        double body = -1, levee = -2, crevasse = -3;
        // On failure the outputs are not written.
        EXPECT_FALSE(s->findFractions(&body, &levee, &crevasse));
        EXPECT_EQ(body, -1.0);
        EXPECT_EQ(levee, -2.0);
    }
}

TEST(FaciesBodyStyleTest, ArchiveRoundTripsByteForByte) {
    auto s = changedStyle();
    const Bytes bytes = storeStyle(*s);
    ASSERT_GE(bytes.size(), 4u);
    // The first byte is the low byte of the int32 version, 9.
    EXPECT_EQ(bytes[0], 9);
    auto back = FaciesBodyStyle::create();
    loadFromBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    EXPECT_EQ(storeStyle(*back), bytes);
    EXPECT_EQ(back->getBodyShape(), geoEnums::BODY_CHANNEL);
    EXPECT_FALSE(back->applyOlder());

    const Bytes object = storeToBytes([&](CArchive& ar) { ar.WriteObject(s.get()); });
    shared::Ptr<Storable> read;
    // Writing through WriteObject and reading back through Storable::load must give a body style
    // with the same bytes.
    loadFromBytes(object, [&](CArchive& ar) { read = Storable::load(ar); });
    auto* style = FaciesBodyStyle::narrow(read.get());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(storeStyle(*style), bytes);

    // Body-style vectors: stored, loaded, duplicated and unlinked element by element.
    PtrVector<FaciesBodyStyle> styles;
    styles.push_back(s.get());
    styles.push_back(nullptr);
    // A null entry is stored and comes back as null, and the order is preserved.
    const Bytes vec = storeToBytes([&](CArchive& ar) { serializePtrVector(ar, styles); });
    PtrVector<FaciesBodyStyle> loaded;
    loadFromBytes(vec, [&](CArchive& ar) { serializePtrVector(ar, loaded); });
    ASSERT_EQ(loaded.size(), 2);
    ASSERT_NE(loaded[0], nullptr);
    EXPECT_EQ(storeStyle(*loaded[0]), bytes);
    EXPECT_EQ(loaded[1], nullptr);
    auto points = Points3::create();
    s->setSourcePoints(points.get());
    PtrVector<FaciesBodyStyle> copies;
    // appendDuplicates() keeps the links to points; resetRedundant() over the vector then drops
    // them.
    appendDuplicates(copies, styles);
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0]->getSourcePoints(), points.get());
    resetRedundant(copies);
    EXPECT_EQ(copies[0]->getSourcePoints(), nullptr);
}

// A levee narrower than about 7 % of the channel width has a negative cross section by the formula, and a fraction
// may be negative or not finite. Regression: findFractions answered true with such shares; it now answers false
// with a message naming the share, outputs unchanged.
TEST(FaciesBodyStyleTest, RegressionNegativeOrNonFiniteSharesWereReturned) {
    const struct {
        const char* name;
        bool levee;
        double leveeWidth;
        double fraction;
        const char* message;
    } cases[] = {
        {"narrow levee", true, 0.05, 20.0, "The levee share of Channel comes out at -"},
        {"negative fraction", false, 0.5, -5.0, "The body share of Channel comes out at -5 %"},
        {"fraction not a number", false, 0.5, std::nan(""), "The body share of Channel comes out at "},
        {"infinite fraction", true, 0.5, HUGE_VAL, "The body share of Channel comes out at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
        s->setFaciesUseAt(1, c.levee);
        s->getWidth().set(mathEnums::DIST_CONSTANT, 0, 300, 0);
        // Relative levee width w gives a levee area proportional to pi / 4 * (150 + 300 * w) - 0.9
        // * 150: for w = 0.05 that is 129.6 - 135, negative; for w = 0.1 it is 141.4 - 135,
        // positive. The crossover lies near w = 0.073.
        s->getLeveeWidth().set(mathEnums::DIST_CONSTANT, 0, c.leveeWidth, 0);
        s->getFraction().set(c.fraction);
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        double body = -1, levee = -2, crevasse = -3;
        EXPECT_FALSE(s->findFractions(&body, &levee, &crevasse));
        EXPECT_EQ(body, -1.0);
        EXPECT_EQ(levee, -2.0);
        const std::vector<std::string> errors = sink.texts("error");
        ASSERT_EQ(errors.size(), 1u);
        // Exactly one error is reported, and it must start with the message for that case.
        EXPECT_EQ(errors[0].rfind(c.message, 0), 0u) << errors[0];
    }
    // A levee of 10 % of the width shares out.
    auto wide = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
    wide->getWidth().set(mathEnums::DIST_CONSTANT, 0, 300, 0);
    wide->getLeveeWidth().set(mathEnums::DIST_CONSTANT, 0, 0.1, 0);
    double body = 0, levee = 0, crevasse = 0;
    EXPECT_TRUE(wide->findFractions(&body, &levee, &crevasse));
    EXPECT_GT(levee, 0.0);
}

// A stored fraction or crevasse fraction of NaN or infinity is a damaged record: refused, the style kept.
TEST(FaciesBodyStyleTest, RegressionNonFiniteStoredFractionWasLoaded) {
    for (int field = 0; field < 2; ++field)
        for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            SCOPED_TRACE(testing::Message() << field << " " << bad);
            auto s = FaciesBodyStyle::create();
            (field == 0 ? s->getFraction() : s->getCrevasseFraction()).set(bad);
            const Bytes damaged = storeStyle(*s);
            auto kept = FaciesBodyStyle::create();
            const Bytes before = storeStyle(*kept);
            // Loading throws a generic archive exception and leaves the target byte-for-byte as it
            // was.
            EXPECT_EQ(archiveCause([&] { loadFromBytes(damaged, [&](CArchive& ar) { kept->Serialize(ar); }); }),
                      CArchiveException::genericException);
            EXPECT_EQ(storeStyle(*kept), before);
        }
}

TEST(FaciesBodyStyleTest, NewerAndTruncatedArchives) {
    // Regression: a version above 9 was read with the version 9 layout.
    auto s = FaciesBodyStyle::create();
    Bytes bytes = storeStyle(*s);
    // The first byte holds the version, so 10 marks a layout newer than the one this code writes.
    bytes[0] = 10;
    EXPECT_TRUE(throwsNewer(bytes, [&](CArchive& ar) { s->Serialize(ar); }));

    auto changed = changedStyle();
    const Bytes good = storeStyle(*changed);
    auto kept = FaciesBodyStyle::create();
    const Bytes before = storeStyle(*kept);
    // Cuts inside the header, early fields, the middle and the last byte must all raise an error
    // and leave the target unchanged.
    for (size_t cut : {size_t(3), size_t(20), good.size() / 2, good.size() - 1}) {
        EXPECT_NE(archiveCause([&] {
                      loadFromBytes(Bytes(good.begin(), good.begin() + long(cut)),
                                    [&](CArchive& ar) { kept->Serialize(ar); });
                  }),
                  -1)
            << cut;
        EXPECT_EQ(storeStyle(*kept), before);
    }
}

// The layout of version v written field by field, with values away from the defaults.
Bytes olderLayout(int v) {
    return storeToBytes([&](CArchive& ar) {
        ar << int32_t(v);
        ar << int32_t(0);  // Style part
        // From version 5 on, fraction, crevasse fraction and maximum count are stored as records
        // with expressions; before that they are bare values.
        const bool rec = v >= 5;
        ar << int32_t(2) << uint8_t(0);  // tab, useBody
        if (rec) {
            writeRecord(ar, 30.0);
            writeRecord(ar, 5.0);
        } else {
            ar << 30.0 << 5.0;
        }
        ar << uint8_t(1) << CString("N") << uint8_t(1) << uint8_t(0) << uint8_t(1) << uint8_t(0);
        if (rec)
            writeRecord(ar, int32_t(6));
        else
            ar << int32_t(6);
        ar << uint8_t(1);  // useMaxNoBodies
        // Fields added by version: 2 the Dan-function flag, 3 the background list and flag, 6
        // applyOlder and the sinuosity record, 7 body-in with its tag, 8 layer tolerance, 9
        // biasing fields; version 4 adds the final erode flag, written here as 0.
        if (v >= 7) ar << uint8_t(1) << KidTag(8);
        if (v >= 8) writeRecord(ar, int32_t(3));
        ar << int32_t(10) << int32_t(2) << CString("6") << int32_t(2) << uint8_t(0) << uint8_t(1) << CString("7");
        if (v >= 6) ar << uint8_t(1);  // applyOlder
        if (v >= 3) ar << CString("8") << uint8_t(1);
        if (v >= 2) ar << uint8_t(1);  // useDanFunction
        ar << uint8_t(1) << uint8_t(1);
        if (v >= 9) {
            ar << uint8_t(1) << uint8_t(1);
            writeRecord(ar, 0.4);
            ar << uint8_t(1) << KidTag(9) << uint8_t(1) << KidTag(10);
        }
        ar << uint8_t(1) << uint8_t(1) << uint8_t(0);
        ar << kTagA << kTagB << kTagC << kTagD;
        for (int32_t code : {11, 12, 13, 14, 15}) ar << code;
        for (uint8_t use : {1, 0, 1, 0, 1}) ar << use;
        // Distribution i is uniform i, i + 1, i + 2, so the param1 that is read back shows which
        // stored record a member received.
        for (int i = 0; i < (v >= 6 ? 12 : 11); ++i) {
            DistValue d;
            d.set(mathEnums::DIST_UNIFORM, i, i + 1, i + 2);
            d.serialize(ar);
        }
        // Written as 0, so erodeChannels is false from version 4 on and keeps its default of true
        // before it.
        if (v >= 4) ar << uint8_t(0);
    });
}

class FaciesBodyStyleVersions : public ::testing::TestWithParam<int> {};

TEST_P(FaciesBodyStyleVersions, LoadsOlderLayouts) {
    const int v = GetParam();
    const Bytes bytes = olderLayout(v);
    auto s = FaciesBodyStyle::create();
    loadFromBytes(bytes, [&](CArchive& ar) { s->Serialize(ar); });
    EXPECT_EQ(s->getUiActiveTab(), 2);
    EXPECT_EQ(s->getFraction().getValue(), 30.0);
    EXPECT_EQ(s->getCrevasseFraction().getValue(), 5.0);
    EXPECT_STREQ(s->getBodyName(), "N");
    EXPECT_EQ(s->getMaxNoBodies().getValue(), 6);
    EXPECT_EQ(s->getBodyShape(), geoEnums::BODY_CHANNEL);
    EXPECT_STREQ(s->getReplaceList(), "7");
    EXPECT_EQ(s->getFaciesCodeAt(4), 15);
    EXPECT_FALSE(s->getFaciesUseAt(1));
    // Fields missing from a version keep the defaults of a freshly created style.
    EXPECT_EQ(s->useBodyIn(), v >= 7);
    EXPECT_EQ(s->getProbKidTag(), v >= 7 ? KidTag(8) : KidTag::undef());
    EXPECT_EQ(s->getLayerTolerance().getValue(), v >= 8 ? 3 : 0);
    EXPECT_EQ(s->applyOlder(), v >= 6);
    EXPECT_EQ(s->replaceBg(), v >= 3);
    EXPECT_EQ(s->useDanFunction(), v >= 2);
    EXPECT_EQ(s->getBiasWeight().getValue(), v >= 9 ? 0.4 : 0.75);
    EXPECT_EQ(s->getBiasWeightKidTag(), v >= 9 ? KidTag(10) : KidTag::undef());
    EXPECT_EQ(s->erodeChannels(), v < 4);
    EXPECT_EQ(s->getSourcePointsTag(), kTagD);
    // Without the sinuosity record (before version 6) the stored records move up by one.
    EXPECT_EQ(s->getDirection().getParam1().getValue(), 0.0);
    EXPECT_EQ(s->getSinuosity().getDistribution(), v >= 6 ? mathEnums::DIST_UNIFORM : mathEnums::DIST_TRIANGULAR);
    // Before version 6 there are only 11 records: the crevasse attachment, the last one, gets
    // record 10 instead of 11, and the sinuosity keeps its triangular default.
    EXPECT_EQ(s->getCrevasseAttach().getParam1().getValue(), v >= 6 ? 11.0 : 10.0);
    // Only the current layout is compared byte for byte, since older layouts are stored back in
    // the version 9 form.
    if (v == 9) { EXPECT_EQ(storeStyle(*s), bytes); }
}

// Range(1, 10) covers versions 1 through 9.
INSTANTIATE_TEST_SUITE_P(Layouts, FaciesBodyStyleVersions, ::testing::Range(1, 10),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

TEST(FaciesBodyStyleTest, LoadsTheOldestLayout) {
    const Bytes bytes = storeToBytes([](CArchive& ar) {
        ar << int32_t(0) << int32_t(0);  // version, Style part
        ar << uint8_t(0) << int32_t(6) << 12.5 << uint8_t(1) << CString("Old") << uint8_t(1) << uint8_t(0) << uint8_t(1)
           << int32_t(4) << uint8_t(1) << int32_t(3) << int32_t(0);
        // Version 0 stores only four distribution kinds, followed below by four groups of three
        // parameters in the same order.
        for (int32_t type : {1, 0, 2, 3}) ar << type;  // width, thickness, width relation, direction
        ar << CString("2") << int32_t(2) << uint8_t(0) << uint8_t(1) << CString("5") << uint8_t(1) << uint8_t(0)
           << kTagA << kTagB;
        for (double p : {100.0, 200.0, 300.0, 5.0, 6.0, 7.0, 0.5, 1.0, 1.5, 10.0, 20.0, 30.0}) ar << p;
    });
    auto s = FaciesBodyStyle::create(geoEnums::BODY_CHANNEL);
    // The width's drift is set away from its default to show that this layout resets it to 0.2,
    // unlike DistValue's own version 0.
    s->getWidth().getDriftFraction() = Variable<double>(0.9);
    loadFromBytes(bytes, [&](CArchive& ar) { s->Serialize(ar); });
    EXPECT_FALSE(s->useBody());
    EXPECT_EQ(s->getFaciesCode(), 6);
    EXPECT_EQ(s->getFraction().getValue(), 12.5);
    EXPECT_STREQ(s->getBodyName(), "Old");
    EXPECT_EQ(s->getMaxNoBodies().getValue(), 4);
    // The type number 3 stored in this layout loads as a box shape.
    EXPECT_EQ(s->getBodyShape(), geoEnums::BODY_BOX);
    EXPECT_EQ(s->getReplaceType(), FaciesBodyStyle::REPLACE_NOT_LISTED);
    EXPECT_EQ(s->getProbSurfaceTag(), kTagB);
    EXPECT_FALSE(s->applyOlder());
    EXPECT_EQ(s->getWidth().getDistribution(), mathEnums::DIST_UNIFORM);
    EXPECT_EQ(s->getWidth().getParam3().getValue(), 300.0);
    EXPECT_EQ(s->getWidth().getDriftFraction().getValue(), 0.2);
    EXPECT_EQ(s->getThickness().getDistribution(), mathEnums::DIST_CONSTANT);
    EXPECT_EQ(s->getThickness().getParam2().getValue(), 6.0);
    EXPECT_EQ(s->getWidthRelation().getParam1().getValue(), 0.5);
    EXPECT_EQ(s->getDirection().getDistribution(), mathEnums::DIST_NORMAL);
    EXPECT_EQ(s->getDirection().getParam3().getValue(), 30.0);
    // Other members keep their defaults.
    expectTriangular(s->getAmplitude(), 600, 800, 1000);
    EXPECT_EQ(s->getCrevasseFraction().getValue(), 10.0);
    EXPECT_TRUE(s->erodeChannels());
}

}  // namespace
