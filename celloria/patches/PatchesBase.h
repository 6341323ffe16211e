#pragma once
// An ordered collection of patches shown, filtered and analysed as one shape. Every patch has one row of
// typed attribute columns; columns 0 to 2 are the row flags histogram-filtered, stereonet-filtered and hidden
// (a patch with any of them set is filtered), column 3 the set id. Attribute numbers of 0 and up address
// columns; negative numbers are built-in attributes computed from the patch (-1 azimuth, -2 dip, -3 size,
// -4/-5/-6 index ranges, -7/-8 internal azimuth and dip, angles in degrees); UNDEF_INT means none.
// Row and column numbers outside the collection or table, and null entries, read as absent (null patch,
// false flags, undefined or empty values); writes to them do nothing. Not thread-safe while changed.
#include "celloria/Export.h"
#include "celloria/patches/PatchBase.h"
#include "host/base/SharedPtr.h"
#include "host/base/UserDataContainer.h"
#include "host/geometry/Window1.h"
#include "host/geometry/Window2.h"
#include "host/geometry/Window3.h"
#include "host/math/Undef.h"
#include "host/shapes/Shape.h"
#include "host/util/BaseVector.h"
#include "host/util/KidTag.h"
#include "host/util/Ranges.h"
#include "host/util/Time.h"
#include "host/util/TypeVectors.h"
#include "host/util/Vectors.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class HistogramDesc;
class Plane3;
class StatDesc;
class Polygons3;

class CELLORIA_API PatchesBase : public Shape, public UserDataContainer {
    CELLORIA_IDENTITY(PatchesBase, Shape)
public:
    static constexpr int NO_ATTRIBUTE = UNDEF_INT;
    enum CoordSysType { COORD_INDEX = 0, COORD_WORLD = 1 };

    // Sort order of rows by one attribute (see sortByAttribute).
    class CELLORIA_API SortByAttributeFunc {
    public:
        SortByAttributeFunc(const PatchesBase* patches, int attribute) : patches_(patches), attribute_(attribute) {}
        bool operator()(int a, int b) const;

    private:
        const PatchesBase* patches_;
        int attribute_;
    };

    static shared::Ptr<PatchesBase> duplicate(const Shared* object);
    using Shared::duplicate;

    // Patches.
    int getSize() const { return static_cast<int>(patches_.size()); }
    PatchBase* getAt(int i) const { return inRange(i) ? patches_[static_cast<size_t>(i)].get() : nullptr; }
    void setAt(int i, const shared::Ptr<PatchBase>& patch);
    // Appends the patch with a row of default values; false for null or a patch the collection already holds.
    virtual bool addPatch(PatchBase* patch);
    bool addHiddenPatch(PatchBase* patch);
    void copyPatchesFromAt(int dst, const PatchesBase* src, int srcIndex);
    void clear();
    // Removes the patches of the ranges (inclusive intervals, clipped to 0 .. size - 1) with their rows;
    // false when none lies inside the collection. Marks the collection changed when ranges are given.
    bool removeRanges(const Ranges& ranges);
    int deleteSelected();
    bool removeByKidTagFilterAt(int attribute, const KidTag& tag);
    bool rebuild() override;
    bool saveMemory() override;
    // Archive: int32 version 2, the shape part, the patch list, the property and angle filters, the path
    // name, a byte telling whether the table follows, the table, the attribute filter and the set-id column.
    // Loading reads versions 0 to 2; other objects in a patch list load as null entries, a patch met twice
    // in the lists as a copy of its own. A table that does not fit the collection is mended once on loading:
    // at least the three flag columns, a set-id column inside the table (a new integer column when the stored
    // number lies outside) and one row per patch.
    void Serialize(CArchive& ar) override;

    // Attribute table.
    const TypeVectors* getAttributes() const { return table_.get(); }
    TypeVectors* getAttributes(bool create);
    int addAttribute(str::Type type);
    bool removeAttribute(int column);
    bool removeAllAttributes();
    int getNoAttr() const { return table_ ? table_->getNoColumns() : 0; }
    str::Type getAttrTypeAt(int attribute) const;
    static bool isRangeAttributeType(int attribute) { return attribute >= -6 && attribute <= -4; }

    double getAt(int attribute, int patch) const;
    double getDoubleAt(int attribute, int patch) const { return getAt(attribute, patch); }
    float getFloatAt(int attribute, int patch) const;
    int getIntAt(int attribute, int patch) const;
    bool getBoolAt(int attribute, int patch) const;
    CString getStringAt(int attribute, int patch) const;
    KidTag getKidTagAt(int attribute, int patch) const;
    TimeSpec getTimeAt(int attribute, int patch) const;
    // Display text of a value (TypeVector's getLabelAt with the format, str::get's second argument, and
    // the choice of text for an undefined value); a built-in attribute: TypeVector::getLabel of its value.
    CString getLabelAt(int attribute, int patch, int format, bool emptyForUndef) const;
    void setAt(int attribute, int patch, double value);
    void setDoubleAt(int attribute, int patch, double value) { setAt(attribute, patch, value); }
    void setFloatAt(int attribute, int patch, float value);
    void setIntAt(int attribute, int patch, int value);
    void setBoolAt(int attribute, int patch, bool value);
    void setStringAt(int attribute, int patch, const CString& value);
    void setKidTagAt(int attribute, int patch, const KidTag& value);
    void setTimeAt(int attribute, int patch, const TimeSpec& value);
    bool getAttributeValuesAt(int column, BaseVector<double>& out) const;
    Window1 getAttributeRange(int patch, int attribute) const;

    // Row flags and selection.
    bool isHistogramFilteredAt(int i) const { return flagAt(0, i); }
    bool isPolarPlotFilteredAt(int i) const { return flagAt(1, i); }
    bool isHiddenAt(int i) const { return flagAt(2, i); }
    bool setHistogramFilteredAt(int i, bool b) { return setFlagAt(0, i, b); }
    bool setPolarPlotFilteredAt(int i, bool b) { return setFlagAt(1, i, b); }
    bool setHiddenAt(int i, bool b) { return setFlagAt(2, i, b); }
    bool isFilteredAt(int i) const { return isHistogramFilteredAt(i) || isPolarPlotFilteredAt(i) || isHiddenAt(i); }
    bool isSelectedAt(int i) const;
    bool setSelectedAt(int i, bool b);
    bool unhidePatch(int i);
    bool showHidden();
    bool hideSelected();
    void toggleSelection(int n, bool keepOthers, bool absolute);

    int getNumVisiblePatches() const;
    int getNumSelected() const;
    int getNumHidden() const;
    int getNumPolarPlotFiltered() const;
    int getNumHistogramFiltered() const;

    // Info rows after the shape's: four labels or the four counts (visible, histogram-, stereonet-filtered,
    // hidden).
    void findInfo(StringVector& list, bool labels) const override;
    const CString& getPatchPathName() const { return pathName_; }
    CString& getPatchPathNameRef() { return pathName_; }
    virtual CoordSysType getCoordSys() const { return COORD_WORLD; }
    int getSetIDAttrIndex() const { return setIdColumn_; }

    // Filters.
    int getAttrFilter() const { return attrFilter_; }
    virtual void setAttrFilter(int attribute) { attrFilter_ = attribute; }
    Window1 getAttrFilterLimit() const;
    const std::map<int, BaseVector<Window1>>& getPropertyFilter() const { return propertyFilter_; }
    std::map<int, BaseVector<Window1>>& getPropertyFilterRef() { return propertyFilter_; }
    void setPropertyFilter(int attribute, const BaseVector<Window1>& windows);
    virtual void setFilterRanges(int attribute, const BaseVector<Window1>& windows);
    const BaseVector<Window1>* getFilterRanges(int attribute) const;
    const BaseVector<Window2>& getAngleFilter() const { return angleFilter_; }
    BaseVector<Window2>& getAngleFilterRef() { return angleFilter_; }
    void setAngleFilter(const BaseVector<Window2>& windows);
    // -1 null entry, 0 histogram-filtered, 1 stereonet-filtered, 2 visible.
    int isVisiblePatch(int i) const;
    void updateVisible();

    // Value counts and statistics.
    int getNoPointsByValueFilterAt(int attribute, double value) const;
    int getNoPointsByFilterAt(int attribute, const KidTag& tag) const;
    bool findMax(int attribute, double& max, int* index) const;
    bool findMin(int attribute, double& min, int* index) const;
    // An empty mask counts every patch; a mask of another length than the collection gives false.
    bool findLimitAt(int attribute, Window1& limit, const std::vector<bool>& mask) const;
    // Needs a numeric attribute (type 1 to 4) and a mask of one entry per patch; desc is not reset.
    bool findStatDescAt(int attribute, const std::vector<bool>& mask, StatDesc& desc) const;
    // Histogram of a numeric attribute (type 1 to 4; booleans and integers discrete) over the masked patches
    // (one mask entry per patch). A record whose limits are missing (needMinOrMax) takes them from the values
    // ([0, 1] for booleans) and is initialised here. False, with no value added, for another type or mask
    // length, when the limits cannot be found or the initialisation fails.
    bool findHistogramAt(int attribute, HistogramDesc& desc, const std::vector<bool>& mask) const;
    // Adds the patch's value of the attribute filter (a range attribute: one value per bin step it covers).
    void addPatchToHistogram(int patch, HistogramDesc& desc) const;
    // Every patch's value of the attribute filter into a record the caller has initialised; false when empty.
    bool findHistogram(HistogramDesc& desc) const override;
    Window3 getLimitByValueFilterAt(int attribute, double value) const;
    Window3 getLimitByFilterAt(int attribute, const KidTag& tag) const;

    // Sorts `order` (patch numbers) stably by the attribute; the patch list keeps its order.
    void sortByAttribute(int attribute, bool ascending, IntVector* order);

    // Geometry over the visible patches.
    // The polylines where the plane meets the visible patches (findHiddenIntersection: the hidden ones) whose
    // box it meets, appended to `polygons` (emptied first with clear). False when none met it, or for null.
    bool findIntersection(const Plane3& plane, Polygons3* polygons, bool clear) const;
    bool findHiddenIntersection(const Plane3& plane, Polygons3* polygons, bool clear) const;
    // The vertices of the visible (and, when asked, selected) patches; null at a null visible entry.
    shared::Ptr<Shape> createPoints(bool selectedOnly) const;
    virtual bool cut(double upper, double lower, const Surface* upperSurface, const Surface* lowerSurface);

    virtual void initializeFromPatches(const PatchesBase* source);
    virtual PatchBase* addFromPatch(int index, const PatchesBase* source);

protected:
    // The stored property filter (attribute, then its windows) and angle filter, counts checked.
    static std::map<int, BaseVector<Window1>> loadPropertyFilter(CArchive& ar);
    static BaseVector<Window2> loadAngleFilter(CArchive& ar);
    PatchesBase();
    PatchesBase(const PatchesBase& other);
    ~PatchesBase() override;

    // Whether the patch list holds this very patch.
    bool holds(const PatchBase* patch) const;
    virtual double getVirtualAt(int attribute, int patch) const;
    virtual void setVirtualAt(int attribute, int patch, double value);
    // The box around the patches' limits (those with an undefined corner left out).
    Window3 getLimit3ByCalculation() const override;

private:
    bool inRange(int i) const { return i >= 0 && i < getSize(); }
    void fitLoadedTable();
    bool flagAt(int column, int i) const;
    bool setFlagAt(int column, int i, bool b);
    const TypeVector* columnAt(int attribute) const;
    TypeVector* columnAt(int attribute);
    void eraseRows(const Ranges& ranges);
    bool findIntersectionOf(const Plane3& plane, Polygons3* polygons, bool clear, bool hidden) const;
    bool widenedLimit(int attribute, const std::function<bool(int)>& match, Window3& out) const;

    std::vector<shared::Ptr<PatchBase>> patches_;
    std::unique_ptr<TypeVectors> table_;
    std::map<int, BaseVector<Window1>> propertyFilter_;
    BaseVector<Window2> angleFilter_;
    CString pathName_;
    int attrFilter_ = NO_ATTRIBUTE;
    int setIdColumn_ = 3;
};
