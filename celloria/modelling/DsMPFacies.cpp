/*
 * Implements the archive form, tag remapping and expression handling of the multipoint facies
 * settings. serialize checks the stored version and hands it to serializeFields. serializeFields
 * gates later fields by version and passes the version as the flag to the nested records, so
 * version-0 values travel as Variable<float>. Vector counts go through serializeCount before their
 * entries are serialized in place. applyUniqueTagMap, clearVariableExpr and getVariableExpr each
 * walk the members in a fixed order.
 */
#include "celloria/modelling/DsMPFacies.h"

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/modelling/ArchiveValues.h"
#include "host/util/AllocationGuard.h"
#include "host/util/UniqueTagMap.h"

#include <climits>

namespace {

// Smallest stored forms, for checking counts against the bytes left.
constexpr uint64_t kSubjectBytes = 1 + sizeof(UniqueTag);
// The smallest Variable<float> record counted here, nine bytes in all.
constexpr uint64_t kFloatVariableBytes = 4 + 4 + 1;
// A region with no values: its subject, the int32 code and the int32 value count.
constexpr uint64_t kRegionBytes = kSubjectBytes + 4 + 4;
constexpr uint64_t kScalingBytes = kSubjectBytes + kFloatVariableBytes;

// A value in the Variable<double> record form, or (flag 0, a version-0 record) in the Variable<float> form.
void serializeValueForm(CArchive& ar, Variable<double>& value, int flag) {
    if (flag != 0) {
        value.serialize(ar, true);
        return;
    }
    // Storing narrows to float, so a value such as 0.1 is written as the nearest float and does
    // not load back exactly; the expression is copied along.
    Variable<float> narrow(static_cast<float>(value.getStoredValue()));
    narrow.setExpr(value.getExpr());
    narrow.serialize(ar, true);
    // Only loading writes back, after the whole float record has been read; storing leaves value
    // untouched.
    if (ar.IsLoading()) value = toDoubleVariable(narrow);
}

void serializeKidTag(CArchive& ar, KidTag& tag) {
    if (ar.IsStoring())
        ar << tag;
    else
        ar >> tag;
}

// The count of a vector: written as int32, read checked against the bytes left, then the vector resized
// (new entries default, existing entries kept for reading in place).
template <class T>
void serializeCount(CArchive& ar, std::vector<T>& items, uint64_t width) {
    if (ar.IsStoring()) {
        // Counts are stored as int32, so a vector longer than INT32_MAX throws before anything is
        // written.
        if (items.size() > static_cast<size_t>(INT32_MAX))
            AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
        ar << static_cast<int32_t>(items.size());
        return;
    }
    // width is the smallest stored size of one entry, passed so the count can be checked against
    // the bytes left before any allocation.
    const int32_t count = readCheckedCount(ar, false, width);
    // resize keeps existing entries and defaults new ones. Members the archive doesn't hold, like
    // a region subject's kidTag, therefore keep their previous values after the loop reads the
    // rest.
    sys::guardedAllocation([&] { items.resize(static_cast<size_t>(count)); });
}

}  // namespace

void DsMPFacies::ToggledSubject::serialize(CArchive& ar) {
    serializeValue(ar, on);
    if (ar.IsStoring())
        ar << tag;
    else
        ar >> tag;
}

bool DsMPFacies::ToggledSubject::applyUniqueTagMap(const UniqueTagMap& map) { return map.apply(tag); }

void DsMPFacies::Region::serialize(CArchive& ar, int flag) {
    subject.serialize(ar);
    serializeValue(ar, code);
    if (flag != 0) {
        serializeVariableVector(ar, values);
        return;
    }
    if (ar.IsStoring()) {
        FloatVariables narrow(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            narrow[i].set(static_cast<float>(values[i].getStoredValue()));
            narrow[i].setExpr(values[i].getExpr());
        }
        serializeVariableVector(ar, narrow);
        return;
    }
    // Loading reads into a separate float vector, widens into another and then swaps, so values
    // changes only after the whole list has been read.
    FloatVariables narrow;
    serializeVariableVector(ar, narrow);
    std::vector<Variable<double>> widened;
    sys::guardedAllocation([&] { widened.reserve(narrow.size()); });
    for (const Variable<float>& value : narrow) widened.push_back(toDoubleVariable(value));
    values.swap(widened);
}

void DsMPFacies::Region::clearVariableExpr() {
    for (Variable<double>& value : values) value.clearExpr();
}

void DsMPFacies::Region::getVariableExpr(StringVector& out) const {
    for (const Variable<double>& value : values) out.push_back(value.getString());
}

void DsMPFacies::Scaling::serialize(CArchive& ar, int flag) {
    subject.serialize(ar);
    serializeValueForm(ar, factor, flag);
}

DsMPFacies::DsMPFacies() : regions(1) { scalings.assign({Scaling(1.0), Scaling(1.0), Scaling(1.0), Scaling(0.0)}); }

DsMPFacies::DsMPFacies(const DsMPFacies& other) = default;
DsMPFacies& DsMPFacies::operator=(const DsMPFacies& other) = default;
DsMPFacies::~DsMPFacies() = default;

void DsMPFacies::serialize(CArchive& ar) {
    const int version = serializeVersionChecked(ar, currentVersion);
    serializeThroughCopy(ar, *this, [&](DsMPFacies& record) { record.serializeFields(ar, version); });
}

void DsMPFacies::serializeFields(CArchive& ar, int version) {
    serializeCount(ar, regions, kRegionBytes);
    for (Region& region : regions) region.serialize(ar, version);
    firstSubject.serialize(ar);
    // The owner writes the first subject's KidTag only from version 3; ToggledSubject::serialize
    // itself never writes it.
    if (version >= 3) serializeKidTag(ar, firstSubject.kidTag);
    serializeValueForm(ar, firstValue, version);
    serializeValue(ar, firstSwitch);
    if (version >= 2) serializeValue(ar, secondSwitch);
    secondSubject.serialize(ar);
    if (version >= 3) serializeKidTag(ar, secondSubject.kidTag);
    // A value of earlier releases that no setting uses now; kept in the form for older readers.
    Variable<double> dropped(0.5);
    serializeValueForm(ar, dropped, version);
    serializeCount(ar, subjects, kSubjectBytes);
    for (ToggledSubject& subject : subjects) subject.serialize(ar);
    if (version >= 4) {
        serializeValue(ar, firstCount);
        // Always the header form: these exist only from version 4, so no version-0 float form
        // applies.
        secondValue.serialize(ar, true);
        thirdValue.serialize(ar, true);
    }
    if (version >= 5) serializeValue(ar, thirdSwitch);
    serializeCount(ar, scalings, kScalingBytes);
    for (Scaling& scaling : scalings) scaling.serialize(ar, version);
    serializeValue(ar, fourthSwitch);
    serializeValue(ar, fifthSwitch);
    serializeValueForm(ar, fourthValue, version);
    serializeValueForm(ar, fifthValue, version);
    // A record older than version 1 leaves secondCount as the record already held it.
    if (version >= 1) serializeValue(ar, secondCount);
}

bool DsMPFacies::applyUniqueTagMap(const UniqueTagMap& map) {
    bool changed = firstSubject.applyUniqueTagMap(map);
    // apply sits left of ||, so every subject is remapped even after one has changed.
    for (Region& region : regions) changed = region.subject.applyUniqueTagMap(map) || changed;
    changed = secondSubject.applyUniqueTagMap(map) || changed;
    for (ToggledSubject& subject : subjects) changed = subject.applyUniqueTagMap(map) || changed;
    for (Scaling& scaling : scalings) changed = scaling.subject.applyUniqueTagMap(map) || changed;
    return changed;
}

void DsMPFacies::clearVariableExpr() {
    // Same order as getVariableExpr, so the two lists line up entry for entry.
    for (Variable<double>* value : {&firstValue, &secondValue, &thirdValue, &fourthValue, &fifthValue})
        value->clearExpr();
    for (Region& region : regions) region.clearVariableExpr();
    for (Scaling& scaling : scalings) scaling.clearVariableExpr();
}

void DsMPFacies::getVariableExpr(StringVector& out) const {
    for (const Variable<double>* value : {&firstValue, &secondValue, &thirdValue, &fourthValue, &fifthValue})
        out.push_back(value->getString());
    for (const Region& region : regions) region.getVariableExpr(out);
    for (const Scaling& scaling : scalings) scaling.getVariableExpr(out);
}
