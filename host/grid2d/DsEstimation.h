#pragma once
// The host's estimation settings of an interpolation: the estimation type (an int32 code the engines
// read), the tag of the object that supplies the estimation's input (a UniqueTag, undefined when there is
// none) and a weighting factor that may be bound to a workflow-variable expression. A new or reset record
// has type 0, an undefined tag and factor 1.0 without expression. Setters return whether the value
// changed and assign only then.
//
// Archive (serialize), the same routine both ways: int32 version 0 (Storable::serializeVersion), int32
// type, the tag (16 bytes), the factor in the Variable<double> record form (int32 version 0, 8-byte double,
// CString expression): 37 bytes with an empty expression. A newer version throws
// sys::NewerVersionException*, a short record CArchiveException* (endOfFile) and leaves the record as it
// was. A copyable value type; not thread-safe.
#include "host/base/Variable.h"
#include "host/util/UniqueTag.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>

class UniqueTagMap;

class DsEstimation {
public:
    DsEstimation() = default;

    // Back to the defaults above.
    void localReset();

    int32_t getEstimationType() const { return estimationType_; }
    bool setEstimationType(int32_t type);
    const UniqueTag& getInputTag() const { return inputTag_; }
    bool setInputTag(const UniqueTag& tag);
    Variable<double>& getFactor() { return factor_; }
    const Variable<double>& getFactor() const { return factor_; }

    // Remaps the input tag; true when it changed.
    bool applyUniqueTagMap(const UniqueTagMap& map);

    void serialize(CArchive& ar);

private:
    int32_t estimationType_ = 0;
    UniqueTag inputTag_;
    Variable<double> factor_{1.0};
};
