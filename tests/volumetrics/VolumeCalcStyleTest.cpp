/*
 * Tests the volume calculation styles. For one run it covers the defaults, setters that report a
 * change, and the archive record. For the style holding several runs it covers run counts,
 * gathered kid-tag mappers, copying onto itself, the input-property query, boundary reporting, and
 * the archive, including older layouts and bad counts. Records are stored to bytes through an MFC
 * CArchive and read back through a loading archive over a memory file. Each load returns the bytes
 * consumed, so a test can check that a record was read exactly to its end and that storing it
 * again gives the same bytes.
 */
#include "celloria/volumetrics/VolumeCalcStyle.h"
#include "host/util/NewerVersionException.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

template <class S>
Bytes store(S& s) {
    return storeToBytes([&](CArchive& ar) { s.Serialize(ar); });
}
template <class S>
size_t load(S& s, const Bytes& bytes) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    s.Serialize(ar);
    // The count is taken before Close, so it covers only what Serialize read. Equality with the
    // input size means no byte was left unread.
    const size_t consumed = static_cast<size_t>(ar.bytesConsumed());
    ar.Close();
    return consumed;
}

TEST(VolumeCalcSingleStyle, DefaultsAndSetters) {
    auto r = VolumeCalcSingleStyle::create();
    EXPECT_EQ(r->getName(), CString("run_name"));
    EXPECT_TRUE(r->isActive() && r->useOil() && r->useLowerOilContact() && r->useConstPhi() && r->noFreeGas());
    EXPECT_FALSE(r->useGas() || r->useWells());
    EXPECT_EQ(r->getWellRadius(), 700.0);
    EXPECT_EQ(r->getConstPhi(), 0.3);
    EXPECT_EQ(r->getGasConstSw(), 0.5);
    EXPECT_EQ(r->getGasConstSg(), 0.5);
    EXPECT_EQ(r->getOilConstSo(), 0.5);
    EXPECT_EQ(r->getOilConstSg(), 0.0);
    EXPECT_EQ(r->getOilConstBo(), 1.0);
    EXPECT_FALSE(r->getPhi().getKidTag().isDef());
    // Entry 9 lies outside the named outputs and gets the fallback text, while a named entry gets
    // its own label.
    EXPECT_STREQ(VolumeCalcSingleStyle::getReportString(VolumeCalcSingleStyle::OutputEntry(9)), "Undefined output");
    EXPECT_STREQ(VolumeCalcSingleStyle::getReportString(VolumeCalcSingleStyle::STOIIP), "STOIIP");

    // Setters return true only on a change, so setting the default name again gives false.
    EXPECT_FALSE(r->setName("run_name"));
    EXPECT_TRUE(r->setName("other"));
    // The well lists are compared in order. The same tags reversed count as a change; the same
    // order a second time does not.
    EXPECT_TRUE(r->setWellsUniqueTags({UniqueTag(0, 1), UniqueTag(0, 2)}));
    EXPECT_TRUE(r->setWellsUniqueTags({UniqueTag(0, 2), UniqueTag(0, 1)}));
    EXPECT_FALSE(r->setWellsUniqueTags({UniqueTag(0, 2), UniqueTag(0, 1)}));
    // NaN never compares equal to itself, so setting NaN a second time still reports a change.
    EXPECT_TRUE(r->setConstNg(std::nan("")));
    EXPECT_TRUE(r->setConstNg(std::nan("")));

    // The default run uses oil with its lower contact, so it has contacts. Gas alone with no
    // contact flag has none, until the oil-gas contact is switched on.
    EXPECT_TRUE(r->hasContacts());
    r->useOil(false);
    r->useGas(true);
    EXPECT_FALSE(r->hasContacts());
    r->useOilGasContact(true);
    EXPECT_TRUE(r->hasContacts());

    BaseVector<KidTagMapper*> out(2, nullptr);
    r->getPropertyKidTagMappers(&out, false);
    EXPECT_EQ(out.size(), 20u);
    EXPECT_EQ(out[2], &r->getPhi());
    EXPECT_EQ(out[19], &r->getOilGor());
    // Out held 20 entries before this call and three after it, so with true the call replaces the
    // contents instead of appending.
    r->getContactKidTagMappers(&out, true);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], &r->getOilGasHierarchyTag());
}

TEST(VolumeCalcSingleStyle, RecordKeepsEveryValueExactly) {
    auto r = VolumeCalcSingleStyle::create();
    r->setName("north");
    // Values that are not exact in decimal, such as 0.1 + 0.2, one third and the smallest
    // subnormal double, must come back bit for bit.
    r->setWellRadius(0.1 + 0.2);
    r->setPolygonsUniqueTags({UniqueTag(3, 4)});
    r->setConstPhi(1.0 / 3.0);
    r->setOilConstGor(5e-324);
    r->setGasBg(KidTagMapper(KidTag(17)));
    r->setLowerOilHierarchyTag(KidTagMapper(KidTag(5)));
    r->useGasConstSo(false);
    const Bytes bytes = store(*r);
    auto t = VolumeCalcSingleStyle::create();
    // The whole record is consumed, and storing the loaded copy gives identical bytes.
    EXPECT_EQ(load(*t, bytes), bytes.size());
    EXPECT_EQ(store(*t), bytes);
    EXPECT_EQ(t->getConstPhi(), 1.0 / 3.0);
    EXPECT_EQ(t->getOilConstGor(), 5e-324);
    EXPECT_EQ(t->getGasBg().getKidTag(), KidTag(17));
    EXPECT_FALSE(t->useGasConstSo());

    Bytes bad = bytes;
    // Raising the first byte, part of the version field, past what the reader knows makes
    // Serialize throw a heap-allocated NewerVersionException, which the catch must release with
    // Delete.
    bad[0] = 2;
    bool newer = false;
    try {
        load(*t, bad);
    } catch (sys::NewerVersionException* e) {
        newer = true;
        e->Delete();
    }
    EXPECT_TRUE(newer);
}

TEST(VolumeCalcStyle, RunsAndCounts) {
    auto s = VolumeCalcStyle::create();
    for (int i = 0; i < 3; ++i) s->addStyle();
    s->getStyleAt(1)->isActive(false);
    // With resampling on, the style reports 40 runs. With it off, the count is 2, the active runs
    // among the three.
    s->resample(true);
    EXPECT_EQ(s->getNoRuns(), 40);
    s->resample(false);
    EXPECT_EQ(s->getNoRuns(), 2);
    // Indices outside 0..size-1 give nullptr, and removing such an index leaves the size at 3.
    EXPECT_EQ(s->getStyleAt(3), nullptr);
    EXPECT_EQ(s->getStyleAt(-1), nullptr);
    s->removeStyleAt(7);
    EXPECT_EQ(s->getSize(), 3);
    EXPECT_FALSE(s->setSeed(69069));
    EXPECT_EQ(VolumeCalcStyle::getMapName("run_name", VolumeCalcSingleStyle::STOIIP), CString("STOIIP (run_name)"));
    s->boundaryInReport(true);
    EXPECT_EQ(s->getReportLevelSwapped(1), 3);

    BaseVector<KidTagMapper*> out;
    s->getPropertyKidTagMappers(&out);
    // The list is gathered over all three runs plus shared entries. The first entry is run 2's phi
    // and the last is the facies mapper.
    ASSERT_EQ(out.size(), 55u);
    EXPECT_EQ(out[0], &s->getStyleAt(2)->getPhi());
    EXPECT_EQ(out[54], &s->getFacies());
    // Out still holds 55 entries here and only 9 afterwards, so this call clears it before
    // filling.
    s->getContactKidTagMappers(&out);
    EXPECT_EQ(out.size(), 9u);

    // Copying onto itself keeps the runs.
    VolumeCalcSingleStyle* first = s->getStyleAt(0);
    *s = *s;
    s->copyFrom(*s);
    EXPECT_EQ(s->getSize(), 3);
    // The first run keeps its address, so neither self-assignment nor copyFrom of itself frees and
    // rebuilds the runs.
    EXPECT_EQ(s->getStyleAt(0), first);
    // The copy constructor gives the copy its own run objects but keeps their settings, such as
    // run 1 being inactive.
    shared::Ptr<VolumeCalcStyle> c(new VolumeCalcStyle(*s));
    EXPECT_EQ(c->getSize(), 3);
    EXPECT_NE(c->getStyleAt(0), first);
    EXPECT_FALSE(c->getStyleAt(1)->isActive());
}

// Records every code the predicate is asked about, in order, so a test can see which codes
// inputPropertyNeeded checks and where it stops.
std::vector<int> asked;
bool none(int o) {
    asked.push_back(o);
    return false;
}
bool only7(int o) {
    asked.push_back(o);
    return o == 7;
}

TEST(VolumeCalcStyle, InputPropertyNeeded) {
    using PT = propEnums::PropertyType;
    asked.clear();
    // Type 30 needs no input under the default flags, so the predicate is never asked. Type 95
    // depends on code 7 alone.
    EXPECT_FALSE(VolumeCalcStyle::inputPropertyNeeded(only7, PT(30)));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(VolumeCalcStyle::inputPropertyNeeded(only7, PT(95)));
    EXPECT_EQ(asked, std::vector<int>{7});
    asked.clear();
    // Type 31 asks codes 3, 5, 7, 6 and 8 in that order and stops at the first true answer, so
    // only7 ends the walk after 7.
    EXPECT_FALSE(VolumeCalcStyle::inputPropertyNeeded(none, PT(31)));
    EXPECT_EQ(asked, (std::vector<int>{3, 5, 7, 6, 8}));
    asked.clear();
    EXPECT_TRUE(VolumeCalcStyle::inputPropertyNeeded(only7, PT(31)));
    EXPECT_EQ(asked, (std::vector<int>{3, 5, 7}));
    // These types are needed whatever the predicate answers.
    for (int type : {10, 25, 50, 100}) EXPECT_TRUE(VolumeCalcStyle::inputPropertyNeeded(none, PT(type))) << type;
    // The trailing flags change the answer: with them type 30 becomes needed, and with the third
    // argument false type 95 no longer is.
    EXPECT_TRUE(VolumeCalcStyle::inputPropertyNeeded(only7, PT(30), true, true, false));
    EXPECT_FALSE(VolumeCalcStyle::inputPropertyNeeded(only7, PT(95), false));
}

TEST(VolumeCalcStyle, BoundaryInReports) {
    auto s = VolumeCalcStyle::create();
    s->boundaryInReport(true);
    s->addStyle();
    s->addStyle();
    s->getStyleAt(0)->useWells(true);
    // Wells are on, but both runs' lists are empty, which gives no boundary in either report.
    EXPECT_FALSE(s->boundaryInBatchReport());  // wells on, both lists empty
    EXPECT_FALSE(s->boundaryInSingleReport());
    s->getStyleAt(0)->setWellsUniqueTags({UniqueTag(0, 1), UniqueTag(0, 2)});
    s->getStyleAt(1)->setWellsUniqueTags({UniqueTag(0, 1), UniqueTag(0, 2)});
    // Batch reporting needs the runs' well lists equal in order, so swapping run 1's tags breaks
    // it.
    EXPECT_TRUE(s->boundaryInBatchReport());
    s->getStyleAt(1)->setWellsUniqueTags({UniqueTag(0, 2), UniqueTag(0, 1)});
    EXPECT_FALSE(s->boundaryInBatchReport());
    s->getStyleAt(1)->isActive(false);
    // Once run 1 is inactive, the single report includes the boundary.
    EXPECT_TRUE(s->boundaryInSingleReport());
}

// The byte offset of the map-switch count in a record with no runs.
size_t mapSwitchOffset(VolumeCalcStyle& s) {
    // A record with no runs ends with the 4-byte map-switch count and its nine one-byte switches,
    // then 4 + 1 + 8 + 8 + 1 + 1 more bytes. That makes 36 bytes from the count to the end.
    const Bytes bytes = store(s);
    return bytes.size() - (4 + 9 + 4 + 1 + 8 + 8 + 1 + 1);
}

TEST(VolumeCalcStyle, RecordAndOlderVersions) {
    auto s = VolumeCalcStyle::create();
    const Bytes empty = store(*s);
    // Bytes 8 to 11 hold the run count; an empty style stores 0 with no run data after it.
    EXPECT_EQ(Bytes(empty.begin() + 8, empty.begin() + 12), Bytes(4, 0));  // run count 0, no run data

    s->addStyle();
    s->getStyleAt(0)->setName("a");
    s->setFilename("report.txt");
    s->setUnitOilFactor(1.5);
    s->distrGIIP(true);
    s->getMapTypes()[8] = true;
    s->setXInc(12.5);
    const Bytes bytes = store(*s);
    auto t = VolumeCalcStyle::create();
    EXPECT_EQ(load(*t, bytes), bytes.size());
    EXPECT_EQ(store(*t), bytes);
    EXPECT_EQ(t->getSize(), 1);
    EXPECT_FALSE(t->isUniqueTagFormat());

    // Map switches: 5 stored grow to 9; 12 are cut to 9; a byte 2 loads true.
    for (int n : {5, 12}) {
        auto base = VolumeCalcStyle::create();
        Bytes b = store(*base);
        const size_t at = mapSwitchOffset(*base);
        // Builds n switch bytes, with switch 1 stored as 2, to replace the 13 bytes taken by the
        // count and the nine switches.
        Bytes switches(static_cast<size_t>(n), 0);
        switches[1] = 2;
        Bytes count(4);
        std::memcpy(count.data(), &n, 4);
        b.erase(b.begin() + long(at), b.begin() + long(at) + 13);
        b.insert(b.begin() + long(at), switches.begin(), switches.end());
        // Inserted at the same offset after the switches, the count lands ahead of them, where the
        // reader expects it.
        b.insert(b.begin() + long(at), count.begin(), count.end());
        auto u = VolumeCalcStyle::create();
        // Every byte is read even with 12 switches, so the three extra switches are consumed and
        // dropped. With 5, the four missing switches load false.
        EXPECT_EQ(load(*u, b), b.size());
        ASSERT_EQ(u->getMapTypes().size(), 9u);
        EXPECT_TRUE(u->getMapTypes()[1]);
        EXPECT_FALSE(u->getMapTypes()[8]);
    }

    // Version 0: no warning flag, no ogrReset, no distribution flag.
    auto base = VolumeCalcStyle::create();
    Bytes v0 = store(*base);
    // This is offset 66, the negative-volume warning flag, summed from the sizes of the fields
    // before it. The flag is removed, the last two bytes are dropped and the version byte is set
    // to 0.
    const size_t warningAt = 8 + 4 + 4 * 3 + 1 + 1 + 4 + 1 + 1 + 1 + 4 + 1 + 4 + 1 + 4 + 1 + 4 + 4 + 4 + 1 + 4 + 1;
    v0.erase(v0.begin() + long(warningAt));
    v0.resize(v0.size() - 2);
    v0[0] = 0;
    auto u = VolumeCalcStyle::create();
    u->negativeVolumeWarning(true);
    u->addToExistingDistribution(false);
    // Version 0 has none of those fields. The warning and distribution flags therefore keep the
    // values set on u before loading, and ogrReset reads false.
    EXPECT_EQ(load(*u, v0), v0.size());
    EXPECT_TRUE(u->isUniqueTagFormat());
    EXPECT_FALSE(u->ogrReset());
    EXPECT_TRUE(u->negativeVolumeWarning());
    EXPECT_FALSE(u->addToExistingDistribution());
}

TEST(VolumeCalcStyle, UntrustedCountsThrow) {
    auto s = VolumeCalcStyle::create();
    const Bytes good = store(*s);
    // A negative or oversized count, written both at the run count and at the map-switch count,
    // must raise an archive exception instead of steering the read.
    for (int32_t n : {-1, 1000000}) {
        Bytes bad = good;
        std::memcpy(bad.data() + 8, &n, 4);
        auto t = VolumeCalcStyle::create();
        EXPECT_NE(archiveCause([&] { load(*t, bad); }), -1) << n;
        Bytes badMap = good;
        std::memcpy(badMap.data() + mapSwitchOffset(*s), &n, 4);
        EXPECT_NE(archiveCause([&] { load(*t, badMap); }), -1) << n;
    }
}

}  // namespace
