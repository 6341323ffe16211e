#pragma once
// The set-up of one kriging or simulation run: the engine's parameter block filled from a zone's modelling
// settings and grid, the program and command line, and the names of every file exchanged with an external
// program. The drivers own one per run; the parameter-file writers print its fields and the in-process engines
// receive the block itself (it is the first member, so its address is the object's address).
// One object serves one run on one thread; nothing is shared between objects.
#include "celloria/Export.h"
#include "host/geostat/GsLibParams.h"
#include "host/geometry/Vertex3.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CString.h"

#include <functional>

class GeoEASKit;
class Interpolate3Style;
class PillarGrid2;
class RegValGrid2;

class CELLORIA_API GsLibStrings {
public:
    GsLibStrings();
    GsLibStrings(const GsLibStrings& other);
    GsLibStrings& operator=(const GsLibStrings& other);
    // Removes the run files when autoRemoveTempFiles is set.
    ~GsLibStrings();

    void setAutoRemoveTempFiles(bool value) { autoRemoveTempFiles = value; }
    // A run without conditioning data.
    void clearWellFileName();

    // Grid, seed and trimming of a zone (cell layers topK..baseK) of a pillar grid.
    bool initialize(const Interpolate3Style& style, const PillarGrid2& grid, int topK, int baseK);
    // The same for a two-dimensional grid of nodes with the given vertical increment.
    bool initialize(const Interpolate3Style& style, const RegValGrid2& grid, double zinc);
    // The search settings. False, with an error naming the setting and the zone (`zoneText`), when the counts
    // break a rule of the engines and the programs (a kriging system beyond its maximum, a minimum above the
    // maximum): such a run would stop on a line of its parameter file. The style is left as it is.
    bool initializeExpert(const Interpolate3Style& style);
    void initializeSearchRadius(const Interpolate3Style& style);
    void initializeSearchRadius(const Interpolate3Style& style, const Vertex3& ranges, double azimuth, double dip);
    // False, with an error naming the setting and nothing changed, when a range, the nugget, the azimuth or the
    // dip of the variogram is not finite.
    bool initializeVariogram(const Interpolate3Style& style);
    // The classes of the bivariate transform: the cross plot's cuts, or the distribution's number of classes. False,
    // with an error naming the setting and the zone, when the transform is used and that number lies outside
    // 1..core::MAX_BT_CLASSES; without the transform such a number, which the run does not use, goes into the block
    // as the default 10. The style is left as it is.
    bool initializeBT(const Interpolate3Style& style);
    void initializeTransfTails(const Interpolate3Style& style, double lo, double hi);
    void initializeKriging(const Interpolate3Style& style);
    void initializeSisim(const Interpolate3Style& style);
    // The categories, their pdf and variograms (the zone's under the median approximation, else each facies'
    // in use). False, as initializeVariogram, when one of those variograms holds a non-finite setting.
    bool initializeGlobalPdf(const Interpolate3Style& style, const IntVector& codes, const FloatVector& fractions,
                             bool equal);
    // Program and every file name of the run; false for a method without engine (nothing else changes but
    // zoneText).
    bool makeFileNames(const Interpolate3Style& style, const CString& name, const CString& zone);
    // Deletes the run files that exist (the bivariate secondary file excepted).
    void removeTempFiles();
    // Runs `files` in a fresh temporary folder of the kit, made current, and with `removeFiles` deletes the run
    // files afterwards while that folder is still current: later no file of those names is this run's. False
    // when the folder cannot be made (files not called) or as `files` answers.
    bool runInTmpDirectory(GeoEASKit& kit, bool removeFiles, const std::function<bool()>& files);

    // The engine seed of a style seed s: 2·s + 2003, wrapped in 32 bits, then folded into the range of a
    // parameter file's integers (the remainder of a division by MAX_FILE_INTEGER, sign kept). Both routes, the
    // in-process engines and the external programs, receive this one value.
    static int engineSeed(int s);

    Qmk::Geostat::GsLibParams params;
    bool autoRemoveTempFiles = false;
    CString zoneText;     // "\n(For zone: <zone>)", appended to the drivers' messages
    CString program;      // program file (external route) or engine name
    CString commandLine;  // program + " " + parFile
    CString parFile;
    CString remarks;  // notes collected during set-up (variogram substitutions)

private:
    friend struct GsLibStringsTestAccess;

    // Azimuth in degrees for the variogram and the search.
    double getVariogramAzimuth(const Interpolate3Style& style) const;
    // The check of initializeExpert for a run of `method`.
    bool searchCountsUsable(int method) const;
};
