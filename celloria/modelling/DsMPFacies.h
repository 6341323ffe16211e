#pragma once
// Settings of the multipoint facies method. The host's algorithm reads the members; this library only
// keeps them: defaults, copies, the archive form, tag remapping and workflow-variable expressions. Three
// nested records: ToggledSubject (a switch with a project object), Region (a switched object with a code and
// a list of values) and Scaling (a switched object with a factor).
//
// A new record: the first subject off, one region (switched on, code 0, no values), first value 0.5, every
// switch off but the fourth and fifth, the second subject off, no subjects, first count 2, second and third
// values 1.0, four scalings switched off with factors 1.0, 1.0, 1.0 and 0.0, fourth value 10.0, fifth value
// 0.5, second count 11; tags undefined and expressions empty.
//
// Archive (serialize, version 5; v the stored version): int32 v; int32 region count and each region; the
// first subject (byte on, UniqueTag) and from v3 its KidTag; the first value; byte firstSwitch and from v2
// byte secondSwitch; the second subject and from v3 its KidTag; a value no member holds any more (read and
// dropped, written as 0.5 without expression); int32 subject count and each subject; from v4 int32
// firstCount, the second and third values; at v5 byte thirdSwitch; int32 scaling count and each scaling;
// bytes fourthSwitch and fifthSwitch; the fourth and fifth values, and from v1 int32 secondCount. A region is
// its subject, int32 code, int32 value count and the values; a scaling its subject and factor. Values are
// Variable<double> records from v1 on; a version-0 record holds Variable<float> records, widened on loading
// (expression kept, stamp 0). Loading sizes the vectors to the stored counts. A negative count, or one
// larger than the bytes left can hold, throws CArchiveException* before anything is resized; a newer
// version throws sys::NewerVersionException*; on any failure the record stays as it was. Value types; not
// thread-safe.
#include "celloria/Export.h"
#include "host/base/Variable.h"
#include "host/util/KidTag.h"
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>
#include <vector>

class UniqueTagMap;

class CELLORIA_API DsMPFacies {
public:
    static constexpr int currentVersion = 5;

    struct CELLORIA_API ToggledSubject {
        bool on = false;
        UniqueTag tag;
        KidTag kidTag = KidTag::undef();

        ToggledSubject() = default;
        explicit ToggledSubject(bool switchedOn) : on(switchedOn) {}
        // byte on, then the UniqueTag; the KidTag is stored by the owner.
        void serialize(CArchive& ar);
        bool applyUniqueTagMap(const UniqueTagMap& map);
    };

    struct CELLORIA_API Region {
        ToggledSubject subject{true};
        int32_t code = 0;
        std::vector<Variable<double>> values;

        // flag 0 (a version-0 owner): the values as Variable<float> records.
        void serialize(CArchive& ar, int flag);
        void clearVariableExpr();
        void getVariableExpr(StringVector& out) const;
    };

    struct CELLORIA_API Scaling {
        ToggledSubject subject;
        Variable<double> factor{1.0};

        Scaling() = default;
        explicit Scaling(double value) : factor(value) {}
        // flag 0 (a version-0 owner): the factor as a Variable<float> record.
        void serialize(CArchive& ar, int flag);
        void clearVariableExpr() { factor.clearExpr(); }
        void getVariableExpr(StringVector& out) const { out.push_back(factor.getString()); }
    };

    DsMPFacies();
    DsMPFacies(const DsMPFacies& other);
    DsMPFacies& operator=(const DsMPFacies& other);
    ~DsMPFacies();

    void serialize(CArchive& ar);
    // Maps the tags of the first subject, every region's subject, the second subject, every subject and
    // every scaling's subject, in that order; KidTags stay. True when one changed.
    bool applyUniqueTagMap(const UniqueTagMap& map);
    // In order: the first to fifth values, every region's values region by region, every scaling's factor.
    void clearVariableExpr();
    void getVariableExpr(StringVector& out) const;

    ToggledSubject firstSubject;
    std::vector<Region> regions;
    Variable<double> firstValue{0.5};
    bool firstSwitch = false;
    bool secondSwitch = false;
    ToggledSubject secondSubject;
    std::vector<ToggledSubject> subjects;
    int32_t firstCount = 2;
    Variable<double> secondValue{1.0};
    Variable<double> thirdValue{1.0};
    bool thirdSwitch = false;
    std::vector<Scaling> scalings;
    Variable<double> fourthValue{10.0};
    Variable<double> fifthValue{0.5};
    int32_t secondCount = 11;
    bool fourthSwitch = true;
    bool fifthSwitch = true;

private:
    void serializeFields(CArchive& ar, int version);
};
