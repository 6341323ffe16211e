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

// The locator of the host's project that holds an object (e.g. the grid a calculator works on). The stand-in
// keeps one project: every object answers the locator installed last with setProjectDataLocator (null until
// then, and after installing null). The locator is not owned. Install it before the calls that read it.
const DataLocator* getProjectDataLocator(const Shared* object);
void setProjectDataLocator(const DataLocator* locator);
