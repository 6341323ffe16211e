/*
 * Marks each grid cell by whether a geobody holds the segment between two centre points that
 * getCellCenter gives for the cell. execute resolves the geobody and the inside and outside
 * assignments from the settings once. It then walks every cell in i, j, k order and lets
 * writeObjectValue turn each answer into a cell value. Progress and cancel are checked only every
 * OBJECT_PROGRESS_STEP cells.
 */
#include "celloria/calculators/MakePropertyAlg_ValueObject.h"

#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/Property.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/GeobodyBase.h"
#include "host/util/Messages.h"

namespace {

constexpr int OBJECT_PROGRESS_STEP = 1000;
// The type that writes the geobody's own code.
constexpr int ASSIGN_OBJECT_CODE = 3;

// ASSIGN_NOTHING leaves whatever the cell already held, so an outside type of nothing keeps
// earlier values outside the body. A type not listed writes 0.
void writeObjectValue(Property& property, const Index3& cell, int type, double value, unsigned code) {
    switch (type) {
    case MakePropertyStyle::ASSIGN_NOTHING: return;
    case MakePropertyStyle::ASSIGN_VALUE: property.setAtCell(cell, static_cast<float>(value)); return;
    case MakePropertyStyle::ASSIGN_UNDEFINED: property.setAtCell(cell, UNDEF_FLOAT); return;
    case ASSIGN_OBJECT_CODE: property.setAtCell(cell, static_cast<float>(code)); return;
    default: property.setAtCell(cell, 0.0f); return;
    }
}

}  // namespace

MakePropertyAlg_ValueObject::~MakePropertyAlg_ValueObject() = default;

bool MakePropertyAlg_ValueObject::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const GeobodyBase* body = GeobodyBase::narrow(settings->getObject());
    if (!body) return false;
    const int insideType = settings->getObjectInsideType(), outsideType = settings->getObjectOutsideType();
    // The values are read only for ASSIGN_VALUE; the other types never use the value passed to
    // writeObjectValue.
    const double insideValue = insideType == MakePropertyStyle::ASSIGN_VALUE ? settings->insideValue.get() : 0.0;
    const double outsideValue = outsideType == MakePropertyStyle::ASSIGN_VALUE ? settings->outsideValue.get() : 0.0;
    const bool openAllowed = settings->isOpenObjectAllowed();

    ms::CursorScope cursor(ms::WAIT);
    ms::ProgressScope progressScope;
    ms::CancelScope cancelScope;
    const PillarGrid2& grid = getGrid();
    const Index3 size = grid.getCell3Size();
    const int total = size.i * size.j * size.k;
    int counter = 0;
    for (int i = 0; i < size.i; ++i)
        for (int j = 0; j < size.j; ++j)
            for (int k = 0; k < size.k; ++k) {
                // Because of the pre-increment, the first check comes at cell 1000, then 2000 and
                // so on. A false from progress or a cancel stops the walk with the cells before it
                // already written.
                if (++counter % OBJECT_PROGRESS_STEP == 0 && (!ms::progress(counter, total) || ms::isCancelRequested()))
                    return false;
                const Index2 column(i, j);
                const Vertex3 top = grid.getCellCenter(column, k, UNDEF_INT);
                const Vertex3 base = grid.getCellCenter(column, UNDEF_INT, k);
                unsigned code = 0;
                // isSegmentInside fills code, and only type 3 writes it; the other types ignore
                // it.
                const bool inside = body->isSegmentInside(top, base, openAllowed, code);
                writeObjectValue(*property, Index3(i, j, k), inside ? insideType : outsideType,
                                 inside ? insideValue : outsideValue, code);
            }
    return true;
}
