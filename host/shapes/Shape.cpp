/*
 * Writes or reads version 0 before the memory-saver part; the base info and histogram hooks add
 * nothing.
 */
#include "host/shapes/Shape.h"

IMPLEMENT_DYNAMIC(Shape, MemorySaver)
CELLORIA_IDENTITY_ID(Shape, "Shape")

void Shape::Serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    MemorySaver::Serialize(ar);
}

void Shape::findInfo(StringVector&, bool) const {}

bool Shape::findHistogram(HistogramDesc&) const { return false; }
