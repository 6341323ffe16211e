#pragma once
// ScaleUpMultiPropStyle: a scale-up run over several properties: the per-property settings in run order
// (shared, not copied: a copy holds the same ScaleUpPropStyle objects), the output properties, a boundary
// object, the input grid, the zone mapping between the grids (always present, shared by copies) and
// whether cells outside the filter become undefined when an existing property is overwritten.
//
// Archive, version 2: int32 version; the Style part; from 1: int32 n and n object records of the styles
// (class name and schema on the first, back-references after; an object of another class loads as a null
// entry), int32 m and m UniqueTags of the outputs, boundary, input grid, the zone mapping's own record; from
// 2: UndefOutsideFilterOnOverwrite (one byte). A short or malformed record throws CArchiveException*, a newer
// version sys::NewerVersionException*. Not thread-safe for writes.
#include "celloria/Export.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "host/base/PtrVector.h"
#include "host/pillargrid/ZoneMappingStyle.h"

class CELLORIA_API ScaleUpMultiPropStyle : public Style {
    DECLARE_SERIAL(ScaleUpMultiPropStyle)
    CELLORIA_IDENTITY(ScaleUpMultiPropStyle, Style)
public:
    static shared::Ptr<ScaleUpMultiPropStyle> create();
    static shared::Ptr<ScaleUpMultiPropStyle> duplicate(const Shared* object);
    Shared* duplicate() const override;

    // Shares the styles and the zone mapping; copies the rest.
    void copyFrom(const ScaleUpMultiPropStyle& other);
    void Serialize(CArchive& ar) override;
    // Empty lists, undefined tags, a new zone mapping, UndefOutsideFilterOnOverwrite on.
    void reset() override;

    const PtrVector<ScaleUpPropStyle>& getStyles() const { return styles_; }
    // False when the list holds the same objects in the same order.
    bool setStyles(const PtrVector<ScaleUpPropStyle>& styles);
    const UniqueTagVector& getOutputProps() const { return outputProps_; }
    bool setOutputProps(const UniqueTagVector& tags);
    const UniqueTag& getBoundary() const { return boundary_; }
    bool setBoundary(const UniqueTag& tag);
    const UniqueTag& getInputGrid() const { return inputGrid_; }
    bool setInputGrid(const UniqueTag& tag);
    const shared::Ptr<ZoneMappingStyle>& getZoneMappingStyle() const { return zoneMapping_; }
    // False for the object already held and for null (the mapping is always present).
    bool setZoneMappingStyle(const shared::Ptr<ZoneMappingStyle>& mapping);
    bool UndefOutsideFilterOnOverwrite() const { return undefOutsideFilterOnOverwrite_; }
    bool UndefOutsideFilterOnOverwrite(bool value);

protected:
    ScaleUpMultiPropStyle();
    ScaleUpMultiPropStyle(const ScaleUpMultiPropStyle& other);
    ~ScaleUpMultiPropStyle() override = default;

private:
    PtrVector<ScaleUpPropStyle> styles_;
    UniqueTagVector outputProps_;
    UniqueTag boundary_;
    UniqueTag inputGrid_;
    shared::Ptr<ZoneMappingStyle> zoneMapping_;
    bool undefOutsideFilterOnOverwrite_ = true;
};
