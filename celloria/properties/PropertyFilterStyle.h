#pragma once
// PropertyFilterStyle: the user's choice of which cells of a grid a display or an operation sees: index
// windows in I, J and K (a min-to-max range, or a start, width and skip pattern), value, view, local-grid,
// definition and null filters, a well filter with the wells it uses, an invert switch and the active
// sub-item. The library keeps, copies and archives these settings; the host turns them into a cell mask.
//
// Setters return whether the value changed; Index3 setters compare all three components and store all
// three. The previous well filter is transient: neither copied nor archived.
//
// Archive, version 7 (bools one byte, Index3 three int32): int32 version; the Style part; use I, J, K (from
// version 1); use index, value and view filter; well filter (uint32 from version 5, before that one byte
// read as 1 when non-zero); use definition filter (from 3); use null filter (from 5); use local-grid filter
// (from 6); invert; start, width, skip; use and J, use and K, use width and skip, use min, use max, min, max
// (from 4); the active KidTag; the unique well tags with MFC's compact count (from 2); use toggle filters
// (from 7). A field that an older version lacks keeps the value it had before loading.
//
// Failures: a newer version throws sys::NewerVersionException*, a short or malformed record
// CArchiveException*; the object is unchanged then. Not thread-safe for writes.
#include "celloria/Export.h"
#include "host/base/Style.h"
#include "host/geometry/Index3.h"
#include "host/util/Tags.h"

class DefGrid3;

class CELLORIA_API PropertyFilterStyle : public Style {
    DECLARE_SERIAL(PropertyFilterStyle)
    CELLORIA_IDENTITY(PropertyFilterStyle, Style)
public:
    // How wells restrict the cells. 0 is off; the other values are the host's (the default is 2).
    enum WellFilter : int32_t {};

    static shared::Ptr<PropertyFilterStyle> create();
    // A copy of `object` when it is a PropertyFilterStyle, else empty.
    static shared::Ptr<PropertyFilterStyle> duplicate(const Shared* object);
    Shared* duplicate() const override;

    PropertyFilterStyle(const PropertyFilterStyle& other);
    // Every field but the previous well filter.
    void copyFrom(const PropertyFilterStyle& other);

    void Serialize(CArchive& ar) override;
    // Style::reset, then the defaults of every field (also the previous well filter); the unique well tags
    // emptied.
    void reset() override;
    // Min (0, 0, 0), max (-1, -1, -1), use index filter, use min and use max off; nothing else changes.
    void resetMinMaxIndexFilter();
    // Whether any filter is on: index, value or definition filter, or a well filter other than 0.
    bool useFilter() const;
    // Applies the index filter to a cell mask: every cell outside the min/max ranges of the axes in use, or
    // outside their repeating width-and-skip pattern (period width + skip; an axis whose period is not
    // positive keeps start <= index < start + width), is set undefined. J combines with I by and when useAndJ
    // (or without useI), else by or; K likewise with useAndK. True when a cell failed (already undefined ones
    // included); false, mask unchanged, for a null mask or without useIndexFilter.
    bool filterCells(DefGrid3* mask) const;
    // Rewrites the unique well tags; always false.
    bool applyUniqueTagMap(const UniqueTagMap& map) override;

    UniqueTagVector& getUniqueWellTags() { return fields_.uniqueWellTags; }
    const UniqueTagVector& getUniqueWellTags() const { return fields_.uniqueWellTags; }

    bool useI() const { return fields_.useI; }
    bool useI(bool use);
    bool useJ() const { return fields_.useJ; }
    bool useJ(bool use);
    bool useK() const { return fields_.useK; }
    bool useK(bool use);
    bool useAndJ() const { return fields_.useAndJ; }
    bool useAndJ(bool use);
    bool useAndK() const { return fields_.useAndK; }
    bool useAndK(bool use);
    bool useIndexFilter() const { return fields_.useIndexFilter; }
    bool useIndexFilter(bool use);
    bool useValueFilter() const { return fields_.useValueFilter; }
    bool useValueFilter(bool use);
    bool useViewFilter() const { return fields_.useViewFilter; }
    bool useViewFilter(bool use);
    bool useLocalGridFilter() const { return fields_.useLocalGridFilter; }
    bool useLocalGridFilter(bool use);
    WellFilter getWellFilter() const { return fields_.wellFilter; }
    bool setWellFilter(WellFilter filter);
    bool useDefFilter() const { return fields_.useDefFilter; }
    bool useDefFilter(bool use);
    bool useNullFilter() const { return fields_.useNullFilter; }
    bool useNullFilter(bool use);
    bool useWidthSkip() const { return fields_.useWidthSkip; }
    bool useWidthSkip(bool use);
    bool useMin() const { return fields_.useMin; }
    bool useMin(bool use);
    bool useMax() const { return fields_.useMax; }
    bool useMax(bool use);
    bool invertFilter() const { return fields_.invertFilter; }
    bool invertFilter(bool invert);

    Index3& getMin() { return fields_.min; }
    const Index3& getMin() const { return fields_.min; }
    bool setMin(const Index3& min);
    Index3& getMax() { return fields_.max; }
    const Index3& getMax() const { return fields_.max; }
    bool setMax(const Index3& max);
    Index3& getStart() { return fields_.start; }
    const Index3& getStart() const { return fields_.start; }
    bool setStart(const Index3& start);
    Index3& getWidth() { return fields_.width; }
    const Index3& getWidth() const { return fields_.width; }
    bool setWidth(const Index3& width);
    Index3& getSkip() { return fields_.skip; }
    const Index3& getSkip() const { return fields_.skip; }
    bool setSkip(const Index3& skip);

    KidTag& getActiveKidTag() { return fields_.activeTag; }
    const KidTag& getActiveKidTag() const { return fields_.activeTag; }
    bool setActiveKidTag(const KidTag& tag);

    WellFilter getPreviousWellFilter() const { return previousWellFilter_; }
    bool setPreviousWellFilter(WellFilter filter);

    bool useToggleFilters() const { return fields_.useToggleFilters; }
    bool useToggleFilters(bool use);

protected:
    PropertyFilterStyle() = default;
    ~PropertyFilterStyle() override = default;

private:
    // The copied and archived settings, with their defaults.
    struct Fields {
        UniqueTagVector uniqueWellTags;
        bool useI = true;
        bool useJ = true;
        bool useK = false;
        bool useAndJ = false;
        bool useAndK = false;
        bool useIndexFilter = false;
        bool useValueFilter = false;
        bool useViewFilter = true;
        bool useLocalGridFilter = true;
        WellFilter wellFilter = WellFilter(2);
        bool useDefFilter = true;
        bool useNullFilter = true;
        bool useWidthSkip = true;
        bool useMin = false;
        bool useMax = false;
        bool invertFilter = false;
        Index3 min{0, 0, 0};
        Index3 max{-1, -1, -1};
        Index3 start{0, 0, 1};
        Index3 width{1, 1, 1};
        Index3 skip{10, 10, 5};
        KidTag activeTag = KidTag::undef();
        bool useToggleFilters = true;

        bool operator==(const Fields&) const = default;
    };

    Fields fields_;
    WellFilter previousWellFilter_ = WellFilter(0);
};
