#pragma once
// A well path: stations (x, y, z) with their measured depth (md, along the hole, in the grid's length unit),
// md strictly increasing; between two stations the position is linear in md. One depth domain: every
// wellEnums::DepthType gives the same positions.
//
// Undefined results are UNDEF_DOUBLE and the undefined Vertex3 (a station index outside the trace, an md
// outside the stations' range, a point farther from the path than the tolerance). Not thread-safe for
// writes; concurrent reads are safe.
#include "host/geometry/Vertex3.h"
#include "host/shapes/Polygon3.h"
#include "host/shapes/Shape.h"
#include "host/wells/WellEnums.h"

#include <vector>

class WellTrace3 : public Shape {
public:
    // The host's project object that a trace belongs to; its first virtual operation tells whether the
    // user shows the well.
    class HostObject {
    public:
        virtual bool isVisible() const = 0;
        virtual ~HostObject() = default;
    };

    DECLARE_DYNAMIC(WellTrace3)
    CELLORIA_IDENTITY(WellTrace3, Shape)
public:
    static shared::Ptr<WellTrace3> create();
    Shared* duplicate() const override { return new WellTrace3(*this); }
    using Shape::duplicate;

    // Appends a station. False (nothing added) for an undefined coordinate or md, or an md not greater
    // than the last station's.
    bool addStation(const Vertex3& point, double md);
    int getSize() const { return static_cast<int>(points_.size()); }
    Vertex3 getAt(int i) const;

    // A new polyline through the stations. With withMd, the stations' md is added as an attribute whose
    // index goes to *attribute; without, *attribute receives UNDEF_INT. Null for a trace without stations.
    shared::Ptr<Polygon3> createPolygon(const wellEnums::DepthType& type, bool withMd, int* attribute) const;

    // The position at an md inside the stations' range (ends included). The flag is the host's
    // interpolation switch; this stand-in always interpolates linearly.
    Vertex3 getAtMd(double md, const wellEnums::DepthType& type, bool interpolate) const;
    // The md of station i; depthBase is the host's depth-reference code and does not change the result.
    double getMdAt(int i, int depthBase) const;
    // The md of p on the segment that ends at station i (stations i - 1 .. i), when p lies within
    // tolerance of it; else as the form below.
    double getMdAtDomain(int i, const Vertex3& p, const wellEnums::DepthType& type, double tolerance) const;
    // The md of the path point nearest to p (the first of equally near ones) when it lies within tolerance.
    double getMdAtDomain(const Vertex3& p, const wellEnums::DepthType& type, double tolerance) const;

    Window3 getLimit() const override;

    // The attached host object (not owned; null when the trace is not part of a project). Copies share it.
    const HostObject* getHostObject() const { return hostObject_; }
    void setHostObject(const HostObject* object) { hostObject_ = object; }

protected:
    WellTrace3() = default;
    WellTrace3(const WellTrace3& other) = default;
    ~WellTrace3() override = default;

private:
    // Squared distance from p to segment (n, n + 1) and the md of its nearest point there.
    double segmentMd(int n, const Vertex3& p, double& md) const;

    std::vector<Vertex3> points_;
    std::vector<double> mds_;
    const HostObject* hostObject_ = nullptr;
};
