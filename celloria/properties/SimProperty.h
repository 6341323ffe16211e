#pragma once
// The root of the property family: the host's indexed value set (Numbers) joined with the
// simulation-grid query and edit interfaces, so that every property, stored or computed, can be handed to
// the simulation-grid framework. simGetNumPropValues is getSize; the value queries and edits are left to
// each concrete class. Not instantiable; thread-safety is that of the concrete class.
#include "celloria/Export.h"
#include "host/base/Numbers.h"
#include "host/base/SharedPtr.h"
#include "host/math/Undef.h"
#include "host/simgrid/ISimPropQuery.h"

class CELLORIA_API SimProperty : public Numbers,
                                 public Qmk::Trov::SimGrid::ISimFloatPropEdit,
                                 public Qmk::Trov::SimGrid::ISimIntPropEdit {
    CELLORIA_IDENTITY(SimProperty, Numbers)
public:
    // A new empty SimFloatProperty.
    static shared::Ptr<SimProperty> create();
    // A deep copy of an object that is a SimProperty; empty otherwise or when the copy fails.
    static shared::Ptr<SimProperty> duplicate(const Shared* object);
    using Shared::duplicate;

    int simGetNumPropValues() const override { return getSize(); }

protected:
    SimProperty() = default;
    SimProperty(const SimProperty& other) : Numbers(other) {}
    ~SimProperty() override = default;

    // A value truncated toward zero; UNDEF_INT (undefined) for an undefined value and for one outside the
    // int range, so no conversion overflows and nothing undefined turns into a number.
    static int truncateToInt(double value);
};
