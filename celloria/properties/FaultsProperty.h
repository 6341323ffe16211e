#pragma once
// The fault-face properties of many faults, each found by its fault's KidTag. FaultsProperty keeps the
// tags and, parallel to them, one FaultProperty per fault (one reference each; an entry may be null after
// loading a record that held a null or a foreign object). FloatFaultsProperty adds value access by fault
// tag and face.
//
// Look-ups by tag are linear, from the back. Every walk over the entries skips null ones; a null entry
// counts as 0 faces.
//
// Archive: FaultsProperty part, version 0: int32 0; the MemorySaver part; int32 count and count raw int32
// fault tags; int32 count and one MFC object record per property (the null record for a null entry).
// FloatFaultsProperty, version 0: int32 0; the FaultsProperty part. Loading replaces both lists; an object
// that is not a FaultProperty becomes null.
//
// Failures: loading throws CArchiveException* for a short record, a negative count or one larger than the
// bytes left, and for tag and property lists of different lengths; sys::NewerVersionException* for a newer
// version; the collection is unchanged then. Not thread-safe for writes.
#include "celloria/Export.h"
#include "celloria/properties/FaultProperty.h"
#include "host/base/MemorySaver.h"
#include "host/base/PtrVector.h"
#include "host/geometry/Window1.h"
#include "host/util/Tags.h"

class StatDesc;
class HistogramDesc;

class CELLORIA_API FaultsProperty : public MemorySaver {
    CELLORIA_IDENTITY(FaultsProperty, MemorySaver)
public:
    static shared::Ptr<FaultsProperty> create();
    // A deep copy of `object` when it is a FaultsProperty, else empty.
    static shared::Ptr<FaultsProperty> duplicate(const Shared* object);
    Shared* duplicate() const override;

    // The tags are copied and each property deep-copied (null when it cannot be); the memory-saver part
    // starts new.
    FaultsProperty(const FaultsProperty& other);

    int getNoFaultProperties() const { return properties_.size(); }
    bool hasFaultProperty(const KidTag& tag) const;
    // The property of the fault (no reference added). An absent fault gives null, or with `create` a new
    // FloatFaultProperty of 0 faces appended under the tag (size it with setNoFaultFaces). A null entry
    // gives null.
    FaultProperty* getFaultProperty(const KidTag& tag, bool create);
    const FaultProperty* getFaultProperty(const KidTag& tag) const;
    // Erases the fault's tag and property; nothing when the tag is absent.
    void removeFaultProperty(const KidTag& tag);

    // The smallest window holding every entry's Numbers::getLimit; an end that no entry defines stays
    // undefined (the undefined window for no entry).
    Window1 getLimit(bool positiveOnly) const;

    // Appends an empty line, then "Total number of fault faces" (labels) or the total number of faces.
    virtual void findInfo(StringVector& lines, bool labels) const;
    // The statistics (histogram) of every entry, first to last, into one record; true when any entry
    // gave true.
    virtual bool findStatDesc(StatDesc& desc) const;
    virtual bool findHistogram(HistogramDesc& desc) const;
    // saveMemory of every entry, last first; whether any freed something.
    bool saveMemory() override;

    void Serialize(CArchive& ar) override;

protected:
    FaultsProperty() = default;
    ~FaultsProperty() override = default;

    // Position of the tag's entry, searching from the back; -1 when absent.
    int findFault(const KidTag& tag) const;

private:
    KidTagVector tags_;
    PtrVector<FaultProperty> properties_;
};

class CELLORIA_API FloatFaultsProperty : public FaultsProperty {
    DECLARE_SERIAL(FloatFaultsProperty)
    CELLORIA_IDENTITY(FloatFaultsProperty, FaultsProperty)
public:
    static shared::Ptr<FloatFaultsProperty> create();
    static shared::Ptr<FloatFaultsProperty> duplicate(const Shared* object);
    Shared* duplicate() const override;

    void Serialize(CArchive& ar) override;

    void findInfo(StringVector& lines, bool labels) const override;
    bool findStatDesc(StatDesc& desc) const override;
    bool findHistogram(HistogramDesc& desc) const override;

    // Sets the face's value when the fault has a FloatFaultProperty and the face lies in [0, faces);
    // else nothing (no property is created).
    void setFaultPropertyValue(const KidTag& tag, int face, float value);
    // The face's value; 3.4028235e38 when the fault has no FloatFaultProperty or the face lies outside
    // [0, faces).
    float getFaultPropertyValue(const KidTag& tag, int face) const;

protected:
    FloatFaultsProperty() = default;
    FloatFaultsProperty(const FloatFaultsProperty& other) : FaultsProperty(other) {}
    ~FloatFaultsProperty() override = default;
};
