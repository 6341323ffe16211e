/*
 * Tests a segment against an axis-aligned box or the ellipsoid inscribed in it by placing only the
 * segment's mid-point in the closed body, and reports the body's number as the code on a hit.
 */
#include "host/shapes/GeobodyBase.h"

IMPLEMENT_DYNAMIC(GeobodyBase, Shape)
CELLORIA_IDENTITY_ID(GeobodyBase, "GeobodyBase")

shared::Ptr<GeobodyBase> GeobodyBase::create(Kind kind, const Window3& box, unsigned number, bool open) {
    return shared::Ptr<GeobodyBase>(new GeobodyBase(kind, box, number, open));
}

bool GeobodyBase::isSegmentInside(const Vertex3& p1, const Vertex3& p2, bool openAllowed, unsigned& code) const {
    code = 0;
    if (!allDef(p1) || !allDef(p2) || (open_ && !openAllowed)) return false;
    const Vertex3 m = (p1 + p2) * 0.5;
    bool inside = false;
    if (kind_ == BOX) {
        inside = m.x >= box_.lo.x && m.x <= box_.hi.x && m.y >= box_.lo.y && m.y <= box_.hi.y && m.z >= box_.lo.z &&
                 m.z <= box_.hi.z;
    } else {
        const Vertex3 c = (box_.lo + box_.hi) * 0.5, h = (box_.hi - box_.lo) * 0.5;
        // A flat axis (any half-width zero) makes the ellipsoid hold nothing and keeps the
        // division below off zero; e.g. box 0..4 in x gives c 2, h 2, and m.x 3 scales to 0.5.
        if (h.x > 0.0 && h.y > 0.0 && h.z > 0.0) {
            const Vertex3 d((m.x - c.x) / h.x, (m.y - c.y) / h.y, (m.z - c.z) / h.z);
            inside = dot(d, d) <= 1.0;
        }
    }
    if (inside) code = number_;
    return inside;
}
