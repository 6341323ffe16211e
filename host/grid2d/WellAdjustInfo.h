#pragma once
// What a set of well tops (Points3) carries for the tie to a horizon, attached to it as user data
// (UserDataContainer::setUserData): the index of the surface the tops belong to. The tops themselves may
// hold an integer attribute named SURFACE_INDEX giving each point's surface. Not thread-safe.
#include "host/base/Shared.h"
#include "host/base/SharedPtr.h"
#include "host/math/Undef.h"

class CString;
class Points3;
class UniqueTag;

class WellAdjustInfo : public Shared {
    CELLORIA_IDENTITY(WellAdjustInfo, Shared)
public:
    // The name of the tops' integer attribute of the surface index.
    static const char* const SURFACE_INDEX;

    static shared::Ptr<WellAdjustInfo> create(int surfaceIndex);
    // Marks the points as a tie's well points under the given name, tag and index. False for null points; the
    // stand-in keeps nothing, the ties read the points themselves.
    static bool initPoints(Points3* points, const CString& name, const UniqueTag& tag, int index, bool flag1,
                           bool flag2);
    Shared* duplicate() const override { return new WellAdjustInfo(*this); }

    // UNDEF_INT when none.
    int getSurfaceIndex() const { return surfaceIndex_; }
    void setSurfaceIndex(int index) { surfaceIndex_ = index; }

protected:
    WellAdjustInfo() = default;
    WellAdjustInfo(const WellAdjustInfo&) = default;
    ~WellAdjustInfo() override = default;

private:
    int surfaceIndex_ = UNDEF_INT;
};
