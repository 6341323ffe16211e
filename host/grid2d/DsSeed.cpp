/*
 * Archives the seed settings: the version, the seed record, then each switch as one byte, in
 * switches_ order.
 */
#include "host/grid2d/DsSeed.h"

void DsSeed::serialize(CArchive& ar) {
    Storable::serializeVersion(ar, 0);
    seed_.serialize(ar, true);
    for (bool& on : switches_) {
        if (ar.IsStoring()) {
            ar << static_cast<uint8_t>(on ? 1 : 0);
        } else {
            uint8_t stored = 0;
            ar >> stored;
            on = stored != 0;
        }
    }
}
