/*
 * Holds the class identifiers and the reference counting, in which the last unref runs cleanup and
 * then deletes.
 */
#include "host/base/Shared.h"

const char* const Identifyable::ID = "Identifyable";
const char* const Shared::ID = "Shared";

void Shared::ref(const Shared* object) {
    if (object) object->refs_.fetch_add(1, std::memory_order_relaxed);
}

void Shared::unref(const Shared* object) {
    if (!object) return;
    // A prior count of 1 means this call dropped the last reference.
    if (object->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        Shared* owned = const_cast<Shared*>(object);
        owned->cleanup();
        delete owned;
    }
}
