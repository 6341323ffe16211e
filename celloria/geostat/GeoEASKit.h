#pragma once
// GeoEASKit: the GeoEAS text files exchanged with the external geostatistics programs (conditioning data,
// keyout masks, properties, secondary variables, trends, cross plots, distributions, prior probabilities)
// and the readers of their results, plus the working folder, the program runs and the debug-file checks.
//
// One kit serves one run: it knows the zone's grid, its cell filter and its layer range, which fix the order
// of the records (layers from the upper layer down, then j, then i). Every number goes through the
// locale-free formatter and parser (host/util/NumberText.h). Names with a ".." component are refused as open
// failures and files are created without following a link planted under their name. Readers take whole
// lines ("\r\n" read as "\n") and count physical lines for their error messages.
//
// A kit made for a modelling run notes the work files it cannot write (a full temporary folder) in that run
// (BasePropModAlg::noteWorkFileFailure), so that the run's driver knows that its next step would fail the same
// way; another run is not concerned. A failure for want of memory is reported as such and is no work-file
// failure. A write failure names the folder the user can act on: the one the kit made its run folder in.
//
// Not thread-safe: the current directory and the static switches are process-wide, runs must not overlap.
#include "celloria/Export.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CString.h"

#include <initializer_list>
#include <string>
#include <vector>

class BasePropModAlg;
class CException;
class Cell3InfoArray;
class DefGrid2;
class Distribution2;
class DefGrid3;
class FloatProperty;
class Function2;
class PillarGrid2;
class Points2;
class Points3;
class ProbabilityTrend;
class Property;
class RegValGrid2;
class Surface;
class VirtualProperty;

class CELLORIA_API GeoEASKit {
public:
    // One column of a multi-column result and where it goes. onUndefined: 0 the cell becomes undefined,
    // 1 the cell keeps its value, 2 an integer property receives the column's previous value (a float
    // property becomes undefined).
    struct PropertyToRead {
        Property* property = nullptr;
        int column = 0;
        int onUndefined = 0;
    };

    // A zone kit over the layers lowerLayer .. upperLayer; a null filter admits every cell.
    GeoEASKit(const PillarGrid2* grid, const DefGrid3* filter, const CString& zone, int lowerLayer, int upperLayer);
    // The zone kit of a modelling run: its grid, filter, zone name (the external one) and layer range.
    explicit GeoEASKit(BasePropModAlg& run);
    // A kit for a two-dimensional grid (no filter, layers 0 and 0).
    GeoEASKit(RegValGrid2* grid, const CString& zone);
    GeoEASKit(const GeoEASKit&) = default;
    GeoEASKit(GeoEASKit&&) = default;
    GeoEASKit& operator=(const GeoEASKit&) = default;
    // Makes the application folder the current directory again; removes the run folder the kit made, if empty.
    ~GeoEASKit();

    // The value that marks an undefined entry and its record text ("%d\n" for an exactly whole value, else "%f\n").
    // False, reported, for a value that is not finite or whose text does not read back as itself; the kit then
    // keeps its undefined value.
    bool setUndefValue(float value);
    float getUndefValue() const { return undefValue_; }
    const CString& getUndefText() const { return undefText_; }
    const CString& getWorkingDirectory() const { return workingDirectory_; }

    // ---- Writers (false for missing input, a file that cannot be opened, or as noted) ----
    bool saveKeyout(const CString& name, bool* any);
    bool saveKeyout(const std::string& name, bool* any) { return saveKeyout(CString(name.c_str()), any); }
    bool saveKeyout(const CString& name, const DefGrid2* grid, bool* any);
    bool saveKeyout(const std::string& name, const DefGrid2* grid, bool* any) {
        return saveKeyout(CString(name.c_str()), grid, any);
    }
    bool saveWells(const CString& name, const Cell3InfoArray* cells, const Vertex3& inc, bool asInteger, bool asXYZ,
                   const Property* secondary, int* count);
    bool saveWells(const std::string& name, const Cell3InfoArray* cells, const Vertex3& inc, bool asInteger, bool asXYZ,
                   const Property* secondary, int* count) {
        return saveWells(CString(name.c_str()), cells, inc, asInteger, asXYZ, secondary, count);
    }
    // A discrete property (a code file) is refused, reported, with -99 as the undefined value: readers take -99 in
    // a code file as the previous cell's code.
    bool saveProperty(const CString& name, const VirtualProperty* property, bool asAngle);
    bool saveProperty(const std::string& name, const VirtualProperty* property, bool asAngle) {
        return saveProperty(CString(name.c_str()), property, asAngle);
    }
    bool saveSurface(const CString& name, const Surface* surface, bool allLayers);
    bool saveSurface(const std::string& name, const Surface* surface, bool allLayers) {
        return saveSurface(CString(name.c_str()), surface, allLayers);
    }
    bool saveTrendFunction(const CString& name, const Function2* function);
    bool saveTrendFunction(const std::string& name, const Function2* function) {
        return saveTrendFunction(CString(name.c_str()), function);
    }
    bool saveWellsAsCrossPlot(const CString& name, const Cell3InfoArray* cells, const Property* secondary, int& count);
    bool saveWellsAsCrossPlot(const std::string& name, const Cell3InfoArray* cells, const Property* secondary,
                              int& count) {
        return saveWellsAsCrossPlot(CString(name.c_str()), cells, secondary, count);
    }
    bool saveCrossPlotCutValues(const CString& name, const DoubleVector& cuts);
    bool saveCrossPlotCutValues(const std::string& name, const DoubleVector& cuts) {
        return saveCrossPlotCutValues(CString(name.c_str()), cuts);
    }
    bool saveCrossPlot(const CString& name, const Points2* points, bool xIsSecondary, bool logPrimary, int& count);
    bool saveCrossPlot(const std::string& name, const Points2* points, bool xIsSecondary, bool logPrimary, int& count) {
        return saveCrossPlot(CString(name.c_str()), points, xIsSecondary, logPrimary, count);
    }
    bool savePoints2(const CString& name, const Points2* points, bool logX);
    bool savePoints(const CString& name, const Points3* points, const Vertex2& origin);
    // The points as offsets along the grid's I and J axes from its node (0, 0), where the programs' grid lies.
    bool savePoints(const CString& name, const Points3* points, const RegValGrid2& grid);
    bool savePoints(const std::string& name, const Points3* points, const Vertex2& origin) {
        return savePoints(CString(name.c_str()), points, origin);
    }
    bool saveDistribution(const CString& name, const Function2* function, bool logX);
    bool saveDistribution(const std::string& name, const Function2* function, bool logX) {
        return saveDistribution(CString(name.c_str()), function, logX);
    }
    // Prior probabilities of n categories per cell of size (ni, nj) over the layer range: from the
    // functions of a property's value when n equals the number of functions, else from the trends.
    bool savePdf(const CString& name, const std::vector<const Function2*>& functions, const FloatProperty* property,
                 const std::vector<const ProbabilityTrend*>& trends, const bool* use, int n, const Index3& size);
    bool savePdf(const std::string& name, const std::vector<const Function2*>& functions, const FloatProperty* property,
                 const std::vector<const ProbabilityTrend*>& trends, const bool* use, int n, const Index3& size) {
        return savePdf(CString(name.c_str()), functions, property, trends, use, n, size);
    }
    bool saveSecondaryBT(const CString& name, const VirtualProperty* property);
    bool saveSecondaryBT(const std::string& name, const VirtualProperty* property) {
        return saveSecondaryBT(CString(name.c_str()), property);
    }
    // The locally varying mean: its normal scores (normalize), else its values, each through `transform` when
    // one is given (the normal-score transform of the data that the library made itself).
    bool saveSecondaryLVM(const CString& name, const VirtualProperty* property, bool normalize,
                          const Distribution2* transform = nullptr);
    bool saveSecondaryLVM(const std::string& name, const VirtualProperty* property, bool normalize,
                          const Distribution2* transform = nullptr) {
        return saveSecondaryLVM(CString(name.c_str()), property, normalize, transform);
    }
    bool saveSecondaryCOLC(const CString& name, const VirtualProperty* property, bool normalize, bool fill);
    bool saveSecondaryCOLC(const std::string& name, const VirtualProperty* property, bool normalize, bool fill) {
        return saveSecondaryCOLC(CString(name.c_str()), property, normalize, fill);
    }

    // ---- Readers (a file that cannot be opened gives false, with a message only when report is set) ----
    bool loadIndicators(const CString& name, Property* property, const IntVector& codes, const FloatVector& weights,
                        bool report);
    bool loadIndicators(const std::string& name, Property* property, const IntVector& codes, const FloatVector& weights,
                        bool report) {
        return loadIndicators(CString(name.c_str()), property, codes, weights, report);
    }
    bool loadSurface(const CString& name, RegValGrid2* first, RegValGrid2* second, bool report);
    bool loadSurface(const std::string& name, RegValGrid2* first, RegValGrid2* second, bool report) {
        return loadSurface(CString(name.c_str()), first, second, report);
    }
    bool loadProperty(const CString& name, Property* property, bool report);
    bool loadProperty(const std::string& name, Property* property, bool report) {
        return loadProperty(CString(name.c_str()), property, report);
    }
    bool loadProperties(const CString& name, const std::vector<PropertyToRead>& columns, bool report);
    bool loadProperties(const std::string& name, const std::vector<PropertyToRead>& columns, bool report) {
        return loadProperties(CString(name.c_str()), columns, report);
    }

    // ---- Working folder, program runs and debug files (GeoEASKitRun.cpp) ----
    static void setTempDir(const CString& folder);
    static const CString& getTempDir() { return temp_dir_; }
    void setDefaultDirectory();
    bool setWorkingDirectory(const CString& folder);
    bool setTmpDirectory();
    // A fresh private folder (mode 0700) made inside `parent` for this run, logged, made the working folder and
    // removed at the kit's end when still empty; never a folder elsewhere. False, reported, for an empty parent
    // ("... is empty") or one where no folder can be made ("Can not set the directory ...").
    bool setRunDirectory(const CString& parent);
    // With the switch on, every file name must be a plain name inside the working folder: a name holding a
    // separator, or "." or "..", fails as a file that cannot be opened.
    void setPlainNamesOnly(bool value) { plainNamesOnly_ = value; }
    bool runUserProcess(const CString& program, const CString& arguments, bool flag);
    bool runGsLib(const CString& program, const CString& arguments, bool flag);
    bool loadDbg(const CString& name, CString& text, int maxLength, int* errors, int* warnings);
    bool loadDbg(const std::string& name, CString& text, int maxLength, int* errors, int* warnings) {
        return loadDbg(CString(name.c_str()), text, maxLength, errors, warnings);
    }
    bool checkDbgFile(const CString& debugFile, CString title, CString remarks, bool* ignoreWarnings,
                      bool* ignoreErrors);
    bool checkDbgFile(const std::string& debugFile, CString title, CString remarks, bool* ignoreWarnings,
                      bool* ignoreErrors) {
        return checkDbgFile(CString(debugFile.c_str()), title, remarks, ignoreWarnings, ignoreErrors);
    }
    void checkDbgFileBT(const CString& debugFile, CString title);
    void checkDbgFileBT(const std::string& debugFile, CString title) {
        checkDbgFileBT(CString(debugFile.c_str()), title);
    }

private:
    bool useCell(const Index3& cell) const;
    // True when the cell has volume and the filter admits it (a grid without volume grid defines nothing).
    bool isCellOfRun(const DefGrid3* volume, const Index3& cell) const;
    bool writeHeader(CStdioFile& file, const char* title, std::initializer_list<const char*> names);
    bool saveFloatValuesRandomized(CStdioFile& file, const CString& name, const VirtualProperty* property, bool fill,
                                   const Distribution2* transform = nullptr);
    bool saveFloatValuesNormalized(CStdioFile& file, const CString& name, const VirtualProperty* property, bool fill);
    // Append the text of a defined value ("%f", or "%d" for the Int form); false, reported, when that text would
    // read back as the mark of an undefined value (-99, the kit's undefined value), which the programs would take
    // as data. definedClash checks the text appended from `from` and takes it off again on a clash.
    bool appendDefined(std::string& text, double value, const CString& name);
    bool appendDefinedInt(std::string& text, long long value, const CString& name);
    bool definedClash(std::string& text, size_t from, const CString& name);
    // Opens the header of a result file: skips the title, reads the variable count and its name lines.
    // line counts the physical lines read so far; false (after loadError) when the header is unusable.
    bool readHeader(CStdioFile& file, const CString& name, int& line, int& count, bool report);
    // Next record line; false at the end of the file.
    bool readRecord(CStdioFile& file, CString& record, int& line);

    // Opening and load errors (GeoEASKit.cpp: every reader and writer needs them).
    bool isOpenableName(const CString& name) const;
    bool savePointsAlong(const CString& name, const Points3* points, const Vertex2& origin, const Vertex2& axisI,
                         const Vertex2& axisJ);
    bool openForLoad(CStdioFile& file, const CString& name, bool report);
    bool openForSave(CStdioFile& file, const CString& name, bool report);
    bool loadError(const CString& name, int line, bool report);
    // A writer's body on the file opened for saving, a reader's on the file opened for loading: runs `body`,
    // closes the file and turns a failure of the stream into false (streamFailed).
    template <class Body>
    bool saveWith(CStdioFile& file, const CString& name, Body body);
    template <class Body>
    bool loadWith(CStdioFile& file, const CString& name, bool report, Body body);
    template <class Body>
    bool withOpenFile(CStdioFile& file, bool opened, bool saving, bool report, Body body);
    // A failed write is reported with the system's reason and the work folder's place, and noted as a work-file
    // failure; a failed read likewise without the place, and only when `report` is set (else false, silently).
    // Want of memory is reported as such and is no work-file failure. Deletes `e` and aborts the file.
    bool streamFailed(CStdioFile& file, CException* e, bool saving, bool report);
    void noteWorkFileFailure();
    // " The work files of zone <zone> are written in <place>." for the folder the user can act on; empty
    // without a working folder.
    CString workPlaceText() const;

    CString workingDirectory_;
    // The folder that holds the working folder when the kit made it (else the working folder itself), and
    // whether it is the system's temporary folder (TMPDIR).
    CString workParent_;
    bool parentIsTemp_ = false;
    BasePropModAlg* run_ = nullptr;
    const PillarGrid2* grid_ = nullptr;
    RegValGrid2* surfaceGrid_ = nullptr;
    const DefGrid3* filterGrid_ = nullptr;
    CString zone_;
    int upperLayer_ = 0;
    int lowerLayer_ = 0;
    float undefValue_ = -999.0f;
    CString undefText_;
    // The run folder this kit made (removed at its end when empty); empty when it made none. A copy of the kit
    // shares the folder but does not own it, so a copy's end never takes the folder from under the original; a
    // move hands the folder on.
    struct OwnedFolder : CString {
        OwnedFolder() = default;
        OwnedFolder(const OwnedFolder&) : CString() {}
        OwnedFolder(OwnedFolder&& other) noexcept : CString(other) { other.Empty(); }
        OwnedFolder& operator=(const OwnedFolder&) { return *this; }
        OwnedFolder& operator=(const CString& folder) {
            CString::operator=(folder);
            return *this;
        }
    };
    OwnedFolder madeFolder_;
    // Removes the folder the kit made when it is empty; logs where the files are when it stays.
    void releaseMadeFolder();
    // Takes a folder the kit made (inside the temporary folder when inTemp) as its run and working folder.
    bool setMadeFolder(const CString& folder, bool inTemp);
    bool plainNamesOnly_ = false;

    static CString temp_dir_;
};
