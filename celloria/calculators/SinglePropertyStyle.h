#pragma once
// One entry of the make-property settings' zone-and-segment table: a value (which may be bound to a
// workflow-variable expression) or a surface that gives it. Copies carry value, expression, flag, tag and
// surface, with the evaluation stamp at 0. Not thread-safe.
//
// Archive record (version 1): int32 version; the value as a variable record (float32); bool useSurface; the
// surface UniqueTag. Version 0 holds a bare float32 and loads with the expression emptied; a version above 1
// throws sys::NewerVersionException*; a short record throws CArchiveException*.
#include "celloria/Export.h"
#include "host/base/Variable.h"
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"

class Surface;
class UniqueTagMap;

class CELLORIA_API SinglePropertyStyle {
public:
    SinglePropertyStyle() = default;

    void localReset() { *this = SinglePropertyStyle(); }
    void serialize(CArchive& ar);
    // Maps the surface tag; whether it changed.
    bool applyUniqueTagMap(const UniqueTagMap& map);
    void clearVariableExpr() { value_.clearExpr(); }
    void getVariableExpr(StringVector& out) const { out.push_back(value_.getString()); }

    Variable<float>& getPropVariable() { return value_; }
    const Variable<float>& getPropVariable() const { return value_; }
    // The value's current result (evaluates a bound expression; its exception passes out).
    float getPropValue() const { return value_.get(); }
    bool useSurface() const { return useSurface_; }
    bool useSurface(bool use) { return assign(useSurface_, use); }
    const UniqueTag& getSurfaceUniqueTag() const { return surfaceTag_; }
    bool setSurfaceUniqueTag(const UniqueTag& tag) { return assign(surfaceTag_, tag); }
    // Run-time input, not owned and not stored.
    const Surface* getSurface() const { return surface_; }
    void setSurface(const Surface* surface) const { surface_ = surface; }

private:
    template <class T>
    static bool assign(T& member, const T& value) {
        if (member == value) return false;
        member = value;
        return true;
    }

    Variable<float> value_;
    bool useSurface_ = false;
    UniqueTag surfaceTag_;
    mutable const Surface* surface_ = nullptr;
};
