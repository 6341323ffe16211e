/*
 * Holds the run state, the collection of conditioning records and the process-wide engine switch
 * of the property-modelling base. Setters store host-owned pointers and mark the records dirty
 * when the grid, zone, conditioning property or well data change; the accessors then rebuild
 * upscaled_ and upscaledIndices_ lazily from const members through mutable fields. Secondary
 * records (body, azimuth, intra) are rebuilt on every request, and masks of record cells can be
 * made from any of the record sets. canUseGeostatDll checks once for a marker file and keeps the
 * answer in an atomic.
 */
#include "celloria/modelling/BasePropModAlg.h"

#include "celloria/properties/CellValues.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/Property.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/grid2d/ValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Polygons3.h"
#include "host/util/Messages.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/Files.h"

#include <atomic>
#include <climits>

CELLORIA_IDENTITY_ID(BasePropModAlg, "BasePropModAlg")

namespace {

// The kept answer of canUseGeostatDll: -1 until asked, then 0 or 1.
std::atomic<int> canUseGeostatDll_{-1};

}  // namespace

// The collected range starts undefined and stays so until records are collected and found to have
// a limit.
BasePropModAlg::BasePropModAlg() : upscaledMin_(UNDEF_FLOAT), upscaledMax_(UNDEF_FLOAT) {}

BasePropModAlg::BasePropModAlg(const BasePropModAlg& other) = default;

BasePropModAlg& BasePropModAlg::operator=(const BasePropModAlg& other) = default;

BasePropModAlg::~BasePropModAlg() = default;

shared::Ptr<BasePropModAlg> BasePropModAlg::duplicate(const Shared* object) {
    return shared::duplicateAs<BasePropModAlg>(object);
}

// ---- run state ----

void BasePropModAlg::setPillarGrid(const PillarGrid2* grid, const DefGrid3* mask) {
    // A new grid changes which cells are inside, so the records are marked for rebuild; the filter
    // takes the mask, else the grid's volume grid, else null.
    grid_ = grid;
    upscaledDirty_ = true;
    filter_.setFilterGrid(mask ? mask : (grid ? grid->getVolumeGrid() : nullptr));
}

void BasePropModAlg::setNewProperty(Property* property) {
    newProperty_ = property;
    // Cached so that collectRecords can choose between findAllCells for a discrete output and
    // findUniqueCells otherwise.
    newIsDiscrete_ = property && property->isDiscrete();
}

void BasePropModAlg::setOldProperty(const Property* property) {
    oldProperty_ = property;
    upscaledDirty_ = true;
}

void BasePropModAlg::setLogsInCells(const LogsInCells* logsInCells) {
    logsInCells_ = logsInCells;
    upscaledDirty_ = true;
}

// Nothing is marked dirty here because secondary records are rebuilt on every request.
void BasePropModAlg::setSecondaryOldProperties(const Property* body, const Property* azimuth, const Property* intra) {
    bodyProperty_ = body;
    azimuthProperty_ = azimuth;
    intraProperty_ = intra;
}

void BasePropModAlg::setSecondaryLogsInCells(const LogsInCells* body, const LogsInCells* azimuth,
                                             const LogsInCells* intra) {
    bodyLogsInCells_ = body;
    azimuthLogsInCells_ = azimuth;
    intraLogsInCells_ = intra;
}

// Dropping the two cell-centre grids makes their next use build them for the new layers; the
// boundary pointer is left as it is.
void BasePropModAlg::setZone(int kTop, int kBase, bool allLayers) {
    filter_.setInsideZone(kTop, kBase);
    upscaledDirty_ = true;
    cellCenters_ = nullptr;
    closestCellCenters_ = nullptr;
    upscaledInAllLayers_ = allLayers;
}

// Answers whether the name changed; the same name again answers false and changes nothing.
bool BasePropModAlg::setZoneName(const CString& name) {
    if (zoneName_ == name) return false;
    zoneName_ = name;
    return true;
}

bool BasePropModAlg::setExtZoneName(const CString& name) {
    if (extZoneName_ == name) return false;
    extZoneName_ = name;
    return true;
}

void BasePropModAlg::findCellIndexLimit(int* first, int* last, int* count) const {
    if (newProperty_) filter_.findCellIndexLimit(newProperty_, first, last, count);
}

void BasePropModAlg::findCellLimit(int* ni, int* nj, int* kFirst, int* kLast, int* count) const {
    if (newProperty_) filter_.findCellLimit(newProperty_, ni, nj, kFirst, kLast, count);
}

// A self-copy does nothing. Records are not taken: the dirty flag makes this object collect its
// own on next use, while the source's min/max are copied and stay until then.
void BasePropModAlg::copy(const BasePropModAlg& source) {
    if (&source == this) return;
    upscaledDirty_ = true;
    horizonIndices_ = source.horizonIndices_;
    zoneName_ = source.zoneName_;
    extZoneName_ = source.extZoneName_;
    logsInCells_ = source.logsInCells_;
    bodyLogsInCells_ = source.bodyLogsInCells_;
    azimuthLogsInCells_ = source.azimuthLogsInCells_;
    intraLogsInCells_ = source.intraLogsInCells_;
    grid_ = source.grid_;
    newProperty_ = source.newProperty_;
    oldProperty_ = source.oldProperty_;
    bodyProperty_ = source.bodyProperty_;
    azimuthProperty_ = source.azimuthProperty_;
    intraProperty_ = source.intraProperty_;
    newIsDiscrete_ = source.newIsDiscrete_;
    filter_ = source.filter_;
    cellCenters_ = source.cellCenters_;
    closestCellCenters_ = source.closestCellCenters_;
    boundary_ = source.boundary_;
    upscaledInAllLayers_ = source.upscaledInAllLayers_;
    upscaledMin_ = source.upscaledMin_;
    upscaledMax_ = source.upscaledMax_;
}

// ---- conditioning records ----

void BasePropModAlg::collectRecords(const Property* property, const LogsInCells* logsInCells, Cell3InfoArray& records,
                                    Index3Vector* cells) const {
    // Any missing input leaves records and cells as they were; makeUpscaled and
    // makeSecondaryUpscaled clear them first.
    if (!grid_ || !property || !logsInCells) return;
    // A local copy, so widening to all layers never changes the run filter's zone.
    PropertyFilter filter(filter_);
    if (upscaledInAllLayers_) filter.setInsideZone(INT_MAX, INT_MAX);

    Index3Vector found;
    IntVector wells;
    if (newIsDiscrete_)
        logsInCells->findAllCells(found, filter, property, &wells);
    else
        logsInCells->findUniqueCells(found, filter, property, &wells);

    const FloatProperty* floats = FloatProperty::narrow(property);
    // A float property gives float values and an int property int values; a property of neither
    // kind gets no setValue call.
    const IntProperty* ints = floats ? nullptr : IntProperty::narrow(property);
    for (size_t n = 0; n < found.size(); ++n) {
        const Index3& cell = found[n];
        // Cells outside the grid or the property (a well above or below the grid, a property of
        // another size) have no value to condition on.
        if (!grid_->isCellInside3(cell) || !property->isCellInside(cell)) continue;
        const Vertex3 center = grid_->getCellCenter(cell);
        // A cell is skipped when no coordinate of its centre is defined or the property leaves it
        // undefined.
        if (!isAnyDef(center) || !property->isCellDefAt(cell)) continue;
        Cell3Info record;
        record.setCell(cell);
        record.setCenter(center);
        // wells runs in step with found; a missing entry falls back to well index 0.
        record.setWellIndex(n < wells.size() ? wells[n] : 0);
        if (floats)
            record.setValue(floats->getFloatAt(cell));
        else if (ints)
            record.setValue(ints->getIntAt(cell));
        records.push_back(record);
        // Pushing the cell beside its record keeps cells index-aligned with records, given both
        // started empty.
        if (cells) cells->push_back(cell);
    }
}

void BasePropModAlg::makeUpscaled() const {
    upscaled_.clear();
    upscaledIndices_.clear();
    collectRecords(oldProperty_, logsInCells_, upscaled_, &upscaledIndices_);
    // The range is reset first, so an empty record set leaves both undefined. The dirty flag is
    // cleared even when nothing was collected, so missing inputs are not retried until a setter
    // marks it again.
    upscaledMin_ = UNDEF_FLOAT;
    upscaledMax_ = UNDEF_FLOAT;
    upscaledDirty_ = false;
    Window1 limit;
    if (upscaled_.findLimit(limit)) {
        upscaledMin_ = static_cast<float>(limit.lo);
        upscaledMax_ = static_cast<float>(limit.hi);
    }
}

void BasePropModAlg::ensureUpscaled() const {
    if (upscaledDirty_) makeUpscaled();
}

void BasePropModAlg::makeSecondaryUpscaled(const Property* property, const LogsInCells* logsInCells,
                                           Cell3InfoArray& records) const {
    records.clear();
    collectRecords(property, logsInCells, records, nullptr);
}

// The non-const accessor also rebuilds first; a caller's edits to the records last until a setter
// marks them dirty.
Cell3InfoArray& BasePropModAlg::getUpscaled() {
    ensureUpscaled();
    return upscaled_;
}

const Cell3InfoArray& BasePropModAlg::getUpscaled() const {
    ensureUpscaled();
    return upscaled_;
}

const Index3Vector& BasePropModAlg::getUpscaledIndices() const {
    ensureUpscaled();
    return upscaledIndices_;
}

void BasePropModAlg::findUpscaledCells(Index3Vector& cells) const {
    ensureUpscaled();
    cells.clear();
    cells.reserve(upscaled_.size());
    for (const Cell3Info& record : upscaled_) cells.push_back(record.getCell());
}

const Cell3InfoArray& BasePropModAlg::getBodyUpscaled() const {
    // Each call refills the same member, so a reference from an earlier call sees the new
    // contents.
    makeSecondaryUpscaled(bodyProperty_, bodyLogsInCells_, bodyUpscaled_);
    return bodyUpscaled_;
}

const Cell3InfoArray& BasePropModAlg::getAzimuthUpscaled() const {
    makeSecondaryUpscaled(azimuthProperty_, azimuthLogsInCells_, azimuthUpscaled_);
    return azimuthUpscaled_;
}

const Cell3InfoArray& BasePropModAlg::getIntraUpscaled() const {
    makeSecondaryUpscaled(intraProperty_, intraLogsInCells_, intraUpscaled_);
    return intraUpscaled_;
}

// The mask takes the output property's cell counts, starts with every cell undefined and defines
// each record cell inside them; duplicate cells are simply set again.
shared::Ptr<DefGrid3> BasePropModAlg::createGridOf(const Cell3InfoArray& records) const {
    if (!newProperty_) return {};
    shared::Ptr<DefGrid3> mask = DefGrid3::create(newProperty_->getCell3Size());
    if (!mask) return {};
    mask->setAllCellDefs(false);
    for (const Cell3Info& record : records)
        if (newProperty_->isCellInside(record.getCell())) mask->setCellDefAt(record.getCell(), true);
    return mask;
}

shared::Ptr<DefGrid3> BasePropModAlg::createUpscaledGrid() const { return createGridOf(getUpscaled()); }

shared::Ptr<DefGrid3> BasePropModAlg::createBodyUpscaledGrid() const { return createGridOf(getBodyUpscaled()); }

shared::Ptr<DefGrid3> BasePropModAlg::createAzimuthUpscaledGrid() const { return createGridOf(getAzimuthUpscaled()); }

shared::Ptr<DefGrid3> BasePropModAlg::createIntraUpscaledGrid() const { return createGridOf(getIntraUpscaled()); }

// ---- process-wide switches ----

bool BasePropModAlg::canUseGeostatDll() {
    int answer = canUseGeostatDll_.load();
    // A non-negative value means an earlier call already answered.
    if (answer >= 0) return answer == 1;
    CString marker = sys::getAppFolder();
    // A separator is added only to a non-empty folder not ending in '/'; an empty folder gives the
    // bare marker name.
    if (!marker.IsEmpty() && marker[marker.GetLength() - 1] != '/') marker += '/';
    marker += "use_geostat_dll.lock";
    answer = sys::exists(marker) ? 1 : 0;
    // The first answer stays, also when two threads asked at once.
    int unset = -1;
    canUseGeostatDll_.compare_exchange_strong(unset, answer);
    // Reading back the stored value makes a thread that lost the exchange return the winner's
    // answer.
    return canUseGeostatDll_.load() == 1;
}

// Only the atomic is reset, so the next canUseGeostatDll checks the folder again.
void BasePropModAlg::resetGeostatDllAnswerForTesting() { canUseGeostatDll_.store(-1); }

bool BasePropModAlg::engineFailed(const CString& text) {
    if (ms::isCancelRequested()) return false;
    return ms::error(text);
}
