#pragma once
// fluvial::ChannelCenter: one position on the centre line of a fluvial channel with the channel parameters
// that hold there. It draws its parameters from a body style, steps one cell length along a sinuous path
// around its main flow direction (bending towards the helper's target when one is set), and stamps the
// channel or levee cross-section centred on itself through the run's FaciesHelper.
//
// Units: the position is a float cell (i, j, k as doubles, k the top of the channel); the integer cell is its
// rounding. Direction and azimuth are compass degrees; amplitude, wave length and width are world lengths,
// converted to cells with the helper's cell size. Thickness is a world length or, with the helper's
// thicknessRelative, a factor of the width; levee width likewise with leveeWidthRelative; levee thickness is
// a factor of the channel thickness.
//
// initialize fails (false) on an undefined parameter and on a wave length ≤ 0, which has no meander.
// Value type; the helper's mutable state (centres, counters) changes through the const members.
#include "celloria/Export.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Index2.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/math/Undef.h"

class FaciesBodyStyle;
class FaciesHelper;

namespace fluvial {

class CELLORIA_API ChannelCenter {
public:
    ChannelCenter() = default;
    ChannelCenter(const ChannelCenter& other) = default;
    ChannelCenter& operator=(const ChannelCenter& other) = default;

    const Vertex3& getFloatCell3() const { return floatCell3; }
    Index2 getCell2() const { return floatCell3.getRounded2(); }
    Index3 getCell3() const { return floatCell3.getRounded3(); }

    // Draws direction (the flow grid's node of `cell`, else `direction`), width (at least the mean cell size),
    // thickness, amplitude, wave length and, with levees, levee width and thickness at `position`, and the
    // phase. False at the first undefined one.
    bool initialize(const FaciesBodyStyle* style, const FaciesHelper& helper, const Vertex2& position,
                    const Index2& cell, double direction);
    // Whether this centre's parameters suit the style at another position within the relative tolerance.
    bool isAlmostEqual(const FaciesBodyStyle* style, const FaciesHelper& helper, const Vertex2& position,
                       const Index2& cell, double tolerance) const;
    // One step of one cell length; true when the target is within half a cell (no step is taken).
    bool makeNextPosition(const FaciesHelper& helper);
    // The channel thickness in layers.
    double getDk(const FaciesHelper& helper) const;
    // The cell extent of the largest cross-section the style's drifts allow, with levees.
    Index3 getMaxProfileBodySize(const Vertex3& cellSize, const FaciesBodyStyle* style) const;

    bool canInsertChannel(const FaciesHelper& helper) const { return insertChannelProfile(helper, true); }
    bool canInsertLevee(const FaciesHelper& helper) const { return insertLeveeProfile(helper, true); }
    void insertChannel(const FaciesHelper& helper) const { insertChannelProfile(helper, false); }
    void insertLevee(const FaciesHelper& helper) const { insertLeveeProfile(helper, false); }

    double direction = 0.0;
    double amplitude = 0.0;
    double waveLength = 0.0;
    double width = 0.0;
    double thickness = 0.0;
    double leveeWidth = 0.0;
    double leveeThickness = 0.0;
    double phase = static_cast<double>(UNDEF_FLOAT);
    Vertex3 floatCell3 = Vertex3::null();
    bool forward = false;
    double previousPhase = 0.0;
    double previousPhaseAngle = 0.0;
    Angle azimuth = Angle::undef();
    int age = 0;

private:
    bool insertChannelProfile(const FaciesHelper& helper, bool testOnly) const;
    bool insertLeveeProfile(const FaciesHelper& helper, bool testOnly) const;
    // Half size in cells; false (nothing done) for a half thickness of 0.5 layer or less, and in test-only
    // mode at the first cell that may not take the code.
    bool insertProfile(const FaciesHelper& helper, const Vertex3& halfSize, int code, bool testOnly) const;
};

}  // namespace fluvial
