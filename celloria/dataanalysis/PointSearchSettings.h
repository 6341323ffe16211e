#pragma once
// The point-search settings of the trend steps (DTSurface, DTProperty, DTAlongVector), kept for the host
// and not used by the transforms: filter N (default off), filter random (default on), max points (default
// 10000). Setters tell whether the setting changed. Archive part: filter N, filter random (one byte each),
// max points (int32). Not thread-safe for writes.
#include "celloria/Export.h"

class CArchive;

class CELLORIA_API PointSearchSettings {
public:
    bool filterN() const { return filterN_; }
    bool filterRandom() const { return filterRandom_; }
    bool filterN(bool use);
    bool filterRandom(bool use);
    int getMaxPoints() const { return maxPoints_; }
    bool setMaxPoints(int count);

protected:
    PointSearchSettings() = default;
    PointSearchSettings(const PointSearchSettings& other) = default;
    PointSearchSettings& operator=(const PointSearchSettings& other) = default;
    ~PointSearchSettings() = default;

    bool isPointSearchEqualTo(const PointSearchSettings& other) const;
    void serializePointSearch(CArchive& ar);

private:
    bool filterN_ = false;
    bool filterRandom_ = true;
    int maxPoints_ = 10000;
};
