#pragma once
// The point-search settings of the trend steps (DTSurface, DTProperty, DTAlongVector), kept for the host
// and not used by the transforms: filter N (default off), filter random (default on), max points (default
// 10000).
//
// PointSearchValues is the value part a step keeps in its settings; PointSearchSettings<Settings> gives a
// step (holding `Settings settings_` with a member `search`) its accessors. Setters tell whether the
// setting changed. Archive part: filter N, filter random (one byte each), max points (int32). Not
// thread-safe for writes.
#include "celloria/Export.h"
#include "host/util/AssignChanged.h"

class CArchive;

struct CELLORIA_API PointSearchValues {
    bool filterN = false;
    bool filterRandom = true;
    int maxPoints = 10000;

    bool operator==(const PointSearchValues&) const = default;
    void serialize(CArchive& ar);
};

template <class Settings>
class PointSearchSettings {
public:
    bool filterN() const { return settings_.search.filterN; }
    bool filterRandom() const { return settings_.search.filterRandom; }
    bool filterN(bool use) { return assignChanged(settings_.search.filterN, use); }
    bool filterRandom(bool use) { return assignChanged(settings_.search.filterRandom, use); }
    int getMaxPoints() const { return settings_.search.maxPoints; }
    bool setMaxPoints(int count) { return assignChanged(settings_.search.maxPoints, count); }

protected:
    PointSearchSettings() = default;
    PointSearchSettings(const PointSearchSettings& other) = default;
    PointSearchSettings& operator=(const PointSearchSettings& other) = default;
    ~PointSearchSettings() = default;

    // The step's whole settings, the point search included.
    Settings settings_;
};
