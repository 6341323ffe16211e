/*
 * Serializes the base settings part as its version number alone.
 */
#include "host/base/Style.h"

IMPLEMENT_DYNAMIC(Style, Storable)
CELLORIA_IDENTITY_ID(Style, "Style")

void Style::Serialize(CArchive& ar) { Storable::serializeVersion(ar, 0); }
