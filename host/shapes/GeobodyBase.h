#pragma once
// A geobody: a closed body in space that tells whether a segment (e.g. the vertical centre line of a cell)
// lies in it. The stand-in's body is an axis-aligned box or the ellipsoid inscribed in that box; the segment
// counts as inside when its mid-point lies in the closed body, and the test then gives the body's number as
// its code (0 outside). An open body (one the host could not close) holds segments only when the caller
// allows open objects. Not thread-safe for writes; concurrent tests are safe.
#include "host/geometry/Window3.h"
#include "host/shapes/Shape.h"

class GeobodyBase : public Shape {
    DECLARE_DYNAMIC(GeobodyBase)
    CELLORIA_IDENTITY(GeobodyBase, Shape)
public:
    enum Kind { BOX = 0, ELLIPSOID = 1 };

    static shared::Ptr<GeobodyBase> create(Kind kind, const Window3& box, unsigned number, bool open = false);
    Shared* duplicate() const override { return new GeobodyBase(*this); }

    // True (code = the body's number) when the segment's mid-point lies in the closed body and the body is
    // closed or openAllowed is set; false (code 0) otherwise and for an undefined end point.
    virtual bool isSegmentInside(const Vertex3& p1, const Vertex3& p2, bool openAllowed, unsigned& code) const;

    Window3 getLimit() const override { return box_; }

protected:
    GeobodyBase(Kind kind, const Window3& box, unsigned number, bool open)
        : kind_(kind), box_(box), number_(number), open_(open) {}
    GeobodyBase(const GeobodyBase& other) = default;
    ~GeobodyBase() override = default;

private:
    Kind kind_;
    Window3 box_;
    unsigned number_;
    bool open_;
};
