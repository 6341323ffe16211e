#pragma once
// The host's project index: resolves a UniqueTag to the project object that carries it. Implemented by the
// host; the library only asks. `find` answers null for an unknown or undefined tag and never throws.
#include "host/util/UniqueTag.h"

class Shared;

class DataLocator {
public:
    virtual ~DataLocator() = default;
    virtual Shared* find(const UniqueTag& tag) const = 0;
};
