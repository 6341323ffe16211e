#include "host/base/MemorySaver.h"

IMPLEMENT_DYNAMIC(MemorySaver, Storable)
CELLORIA_IDENTITY_ID(MemorySaver, "MemorySaver")

// The memory-saver part carries only its version: the data locator is a run-time setting.
void MemorySaver::Serialize(CArchive& ar) { Storable::serializeVersion(ar, 0); }
