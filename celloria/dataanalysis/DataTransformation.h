#pragma once
// One reversible step of a data-transformation chain: maps a property value into the modelling space
// (`transform`) and back (`backTransform`). The nine kinds are created by `create` (factory index or class
// identifier) and live in a DataTransformations chain, which calls them one value at a time.
//
// Undefined values: a step reports no error; it gives UNDEF_FLOAT (or a non-finite value) and the chain
// stops there. The point argument is the cell's point in the step's coordinate systems, undefined when it
// is not known. Steps are reference-counted (shared::Ptr) and not thread-safe for writes; concurrent
// transforms through a step whose settings do not change are safe.
//
// Archive record of the base part (after the kind's own version): int32 version 0, the name (CString),
// the colour (Color), the active flag (one byte).
#include "celloria/Export.h"
#include "host/base/Storable.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex3.h"
#include "host/util/Color.h"
#include "host/util/UniqueTag.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CString.h"

#include <cstdint>

class PillarGrid2;

class CELLORIA_API DataTransformation : public Storable {
    CELLORIA_IDENTITY(DataTransformation, Storable)
public:
    // The coordinate system in which a step wants a cell's point; xy and z are chosen separately.
    // FROM_TOP: z only, mean elevation of the zone-top horizon at the column corners minus the point's z.
    // FROM_BASE: z only, the point's z minus the mean elevation of the zone-base horizon.
    // Stored as uint32; a value outside 0..3 gives the undefined point.
    enum CooSystem : uint32_t { WORLD = 0, SIMBOX = 1, FROM_TOP = 2, FROM_BASE = 3 };
    // Mode of isEqualTo: every setting, or only what changes the transformed values.
    enum Comparison : int32_t { COMPARE_ALL = 0, COMPARE_TRANSFORM = 1 };

    // A new step of factory index 0..8 (see getNoTransforms); null for any other index.
    static shared::Ptr<DataTransformation> create(int index);
    // A new step of the kind whose ID is `classId`, compared by pointer (pass X::ID); null otherwise.
    static shared::Ptr<DataTransformation> create(const char* classId);
    static int getNoTransforms() { return 9; }
    static shared::Ptr<DataTransformation> duplicate(const Shared* object);
    using Storable::duplicate;

    const CString& getName() const { return base_.name; }
    CString& getName() { return base_.name; }
    bool setName(const CString& name);
    const Color& getColor() const { return base_.color; }
    Color& getColor() { return base_.color; }
    bool setColor(const Color& color);
    bool isActive() const { return base_.active; }
    bool isActive(bool active);

    // Equal settings (by mode); steps of different kinds are never equal.
    virtual bool isEqualTo(const DataTransformation& other, Comparison mode) const;
    // The host object the step depends on; the undefined tag for most kinds.
    virtual const UniqueTag& getDataUniqueTag() const { return UniqueTag::undef(); }
    virtual CooSystem getCooSystemXY() const { return WORLD; }
    virtual CooSystem getCooSystemZ() const { return WORLD; }
    // The settings allow the step to run.
    virtual bool isOk() const { return true; }
    // The step uses the point argument.
    virtual bool needsPoint() const { return true; }
    virtual float transform(float value, const Vertex3& point, const Index3& cell) const = 0;
    virtual float backTransform(float value, const Vertex3& point, const Index3& cell) const = 0;
    // Carries a spread from the step's output space back to its input space at the output-space value.
    virtual float backTransformDeltaAt(float delta, float value) const;

    void Serialize(CArchive& ar) override;

    // The point of `cell` in the systems asked for: the mean of its eight corners, or its z relative to
    // the zone horizons (`horizonLayers`: ascending node layers of the zone's horizons). The undefined
    // point for a null grid, a cell outside the grid, a cell without volume, a missing pillar or regular
    // grid, a cell outside the horizon list, an undefined horizon elevation or a system outside 0..3.
    // `flag` is passed to PillarGrid2::hasCellVolume.
    static Vertex3 findCellCenter(const PillarGrid2* grid, CooSystem xy, CooSystem z, const Index3& cell,
                                  const IntVector& horizonLayers, bool flag);
    // The same for a given point in the cell (a log sample), with the same failures (no volume test).
    static Vertex3 findLogPoint(const PillarGrid2* grid, CooSystem xy, CooSystem z, const Index3& cell,
                                const IntVector& horizonLayers, const Vertex3& point);

protected:
    DataTransformation();
    DataTransformation(const DataTransformation& other);
    ~DataTransformation() override = default;
    DataTransformation& operator=(const DataTransformation& other);

    // Copies the name, colour and active flag.
    virtual void copyFrom(const DataTransformation& other);
    // The base comparison: active flags and names, and with COMPARE_ALL the colours.
    bool isBaseEqualTo(const DataTransformation& other, Comparison mode) const;

private:
    // The settings every step has, in the archive's order.
    struct BaseSettings {
        CString name;
        Color color;
        bool active = true;
        bool operator==(const BaseSettings&) const = default;
    };
    BaseSettings base_;
};

// Declares the factory statics, the copy operations and the identity of a concrete step kind.
#define CELLORIA_DT_KIND(cls, base)                                                                      \
    DECLARE_SERIAL(cls)                                                                                  \
    CELLORIA_IDENTITY(cls, base)                                                                         \
public:                                                                                                  \
    static shared::Ptr<cls> create() { return shared::Ptr<cls>(new cls()); }                             \
    static shared::Ptr<cls> duplicate(const Shared* object) { return shared::duplicateAs<cls>(object); } \
    Shared* duplicate() const override { return new cls(*this); }                                        \
    cls& operator=(const cls& other) {                                                                   \
        copyFrom(other);                                                                                 \
        return *this;                                                                                    \
    }                                                                                                    \
                                                                                                         \
private:
