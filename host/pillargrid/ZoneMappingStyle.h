#pragma once
// ZoneMappingStyle: how the layers of a target pillar grid map onto the layers of a source grid. Either
// an explicit mapping (entry i of the mapped tops and bases gives target layer i the source layers
// tops[i] up to, not including, bases[i]) or a rule of two integer settings (a mapping mode and a layer
// ratio) that the host applies. The library only keeps, copies, compares and archives these settings.
//
// Archive, version 0: int32 version; the Style part; explicit-mapping flag (one byte); mapping mode and
// layer ratio (int32 each); tops and bases, each an int32 count and that many int32. Loading fills a copy
// and keeps it only when the record is complete: a short record, a negative count or one larger than the
// bytes left throws CArchiveException* and leaves the object as it was; a newer version throws
// sys::NewerVersionException*. Not thread-safe for writes.
#include "host/base/Style.h"
#include "host/util/Vectors.h"

class ZoneMappingStyle : public Style {
    DECLARE_SERIAL(ZoneMappingStyle)
    CELLORIA_IDENTITY(ZoneMappingStyle, Style)
public:
    static shared::Ptr<ZoneMappingStyle> create();
    // A copy of `object` when it is a ZoneMappingStyle, else empty.
    static shared::Ptr<ZoneMappingStyle> duplicate(const Shared* object);
    Shared* duplicate() const override;
    ZoneMappingStyle(const ZoneMappingStyle& other);
    void copyFrom(const ZoneMappingStyle& other);

    void Serialize(CArchive& ar) override;
    // No explicit mapping, mode 0, ratio 1, empty lists.
    void reset() override;

    bool useExplicitMapping() const { return fields_.explicitMapping; }
    bool useExplicitMapping(bool use);
    const IntVector& getMappedTops() const { return fields_.tops; }
    const IntVector& getMappedBases() const { return fields_.bases; }
    // Both lists at once; false when they equal the stored ones.
    bool setMapping(const IntVector& tops, const IntVector& bases);
    int getMappingMode() const { return fields_.mappingMode; }
    bool setMappingMode(int mode);
    int getLayerRatio() const { return fields_.layerRatio; }
    bool setLayerRatio(int ratio);

protected:
    ZoneMappingStyle() = default;
    ~ZoneMappingStyle() override = default;

private:
    struct Fields {
        bool explicitMapping = false;
        int mappingMode = 0;
        int layerRatio = 1;
        IntVector tops;
        IntVector bases;
        bool operator==(const Fields&) const = default;
    };
    Fields fields_;
};
