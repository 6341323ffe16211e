#pragma once
// Stamp operations of object modelling. A body is drawn into the stamp (a cell-definition grid of the output
// size) around the stamp's middle column, its top in layer 0, by its FaciesObject; the limit is the smallest
// box of the drawn cells. The stamp is then shifted onto an anchor cell of the zone and tested and written
// (FaciesObjectAlg::insertBody). The channel routes reuse the integer-property forms.
//
// BodyAttr: a body's azimuth (degrees), width, width relation (length = width x relation) and thickness
// (absolute, or relative to the width when the style says so).
//
// Failures answer false (an empty stamp and an undefined limit for makeBody); nothing reports a message.
// Draws use the host's process-wide generator. Not thread-safe.
#include "celloria/Export.h"
#include "host/geometry/Angle.h"
#include "host/geometry/Index2.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/geometry/Windex3.h"

class DefGrid3;
class FaciesBodyStyle;
class FaciesHelper;
class FaciesObject;
class IntProperty;

struct BodyAttr {
    double azimuth = 0.0;
    double width = 0.0;
    double widthRelation = 0.0;
    double thickness = 0.0;
};

class CELLORIA_API bodyKit {
public:
    bodyKit() = delete;

    // The body of the attributes (angle: azimuth degrees plus the grid rotation) in the helper's stamp, which
    // ends up exactly as if it had been cleared whole first.
    static bool makeBody(const FaciesHelper& helper, const FaciesBodyStyle* style, const FaciesObject* object,
                         const BodyAttr& attr, Windex3* limit);
    // size: width, length, thickness.
    static bool makeBody(DefGrid3* stamp, Windex3* limit, const FaciesObject* object, const Angle& angle,
                         const Vertex3& size, const Vertex3& cellSize);
    // Clears the stamp and the limit, then draws the body: false for a body thinner than half a layer, an
    // empty or missing stamp or no cell drawn.
    static bool makeBody(DefGrid3* stamp, Windex3* limit, const FaciesObject* object, const Angle& angle,
                         const Vertex2& halfSize, double thickness, const Vertex3& cellSize);

    // A random column of the box (i drawn first) at its top layer.
    static Index3 getInsertionCell(const Windex3& box);
    // The length of the first run of defined cells in the cell's column within the box's layers; its first
    // layer goes to cell->k (0: cell unchanged).
    static int getThicknessAtPosition(const IntProperty* property, const Windex3& box, Index3* cell);
    static int getThicknessAtPosition(const DefGrid3* grid, const Windex3& box, Index3* cell);
    // The smallest box of the cells holding code1 or, when defined, code2; undefined when there is none.
    static Windex3 getLimitOf(const IntProperty* property, int code1, int code2);
    // Whether every (defined, or every with includeUndefined) code of the body box, shifted by the offset,
    // may be set where it lands inside the target and its limit.
    static bool canInsertBody(const IntProperty* target, const Windex3& targetLimit, const IntProperty* body,
                              const Windex3& bodyBox, const Index3& offset, const FaciesHelper& helper,
                              bool includeUndefined);
    // Writes the defined codes of the body box, shifted, through the helper's setCodeAt.
    static void insertBody(const IntProperty* target, const Windex3& targetLimit, const IntProperty* body,
                           const Windex3& bodyBox, const Index3& offset, const FaciesHelper& helper);

private:
    // Draws the body into a stamp whose defined cells the caller has cleared.
    static bool drawBodyInto(DefGrid3* stamp, Windex3* limit, const FaciesObject* object, const Angle& angle,
                             const Vertex2& halfSize, double thickness, const Vertex3& cellSize);
};

// Draws azimuth (the flow-direction node at the column when the helper has one), width, width relation and
// thickness, in this order; false as soon as one is undefined.
CELLORIA_API bool drawBodyAttributes(const FaciesHelper& helper, const Vertex2& position, BodyAttr* attr,
                                     const FaciesBodyStyle* style, const Index2& column);
// Whether attributes drawn elsewhere suit this position within the relative tolerance.
CELLORIA_API bool isBodyAttrAlmostEqual(const FaciesHelper& helper, const Index2& column, double tolerance,
                                        const FaciesBodyStyle* style, const BodyAttr& attr, const Vertex2& position);
// The thickness in layers (times the width when thickness is relative).
CELLORIA_API double getThicknessInCells(const BodyAttr& attr, const FaciesHelper& helper);
// The margins (in cells of the helper's x size) that keep a body of the style's middle width, width relation
// and direction, turned against the grid, away from the zone's edges: a along i, b along j.
CELLORIA_API void getBodyEdgeMargins(const FaciesBodyStyle* style, const FaciesHelper& helper, double* a, double* b);
// x' = x cos a - y sin a, y' = x sin a + y cos a.
CELLORIA_API void rotateVector(const Angle& angle, double& x, double& y);
