#pragma once
// The command-line host's modelling workflow on a project folder, as the host application runs it: read the
// grid, wells and logs the project file names, upscale the logs into cells (ScaleUpLogAlg), model each
// property zone by zone through the modelling run driver (MainPropModAlg) with the zone's settings and its
// data-analysis chain, and write the results (the grid once, with the result properties, and the facies codes
// as a property file of that grid, in the corner-point text format, each property under the keyword the project
// gives it), a report and the project archive (settings and properties by the library's own serialisation).
// Models that have no zone in common are refused when the project is read (no cell would be active).
//
// Failures go to ms::error naming the file and line, or the zone and step, and the run returns false.
// Every writer reports progress and polls the cancel every 65,536 values, so a cancel ends writing at once.
// Outputs are first written into a fresh folder beside the output folder, which takes the output folder's
// place by one rename only when every step succeeded, so a failed run leaves the files of an earlier run as
// they were and the folder never mixes two runs. An existing output folder is replaced only when it holds
// nothing but the output files; a folder holding anything else is refused (never deleted).
// A run holds its output folder from its start to its end by an exclusive lock on the file <output>.lock beside
// it (removed at the end; the system releases the lock of a process that dies): a second run on the same output
// folder, in this process or another, fails at once naming the folder in use. Holding the lock, a run first removes
// what an earlier run on the output left when it was ended outright, as that run recorded it in the lock file (its
// staging folder, its stand-alone programs' work folder "<output>.work-XXXXXX", which takes the place of the
// temporary folder during a run), and says so in one warning; an earlier output that was moved aside and not
// replaced is put back. A folder beside the output that no record names is the user's: never removed, moved or
// named (OutputFolder.h).
// Not thread-safe: one run at a time. The stand-alone programs' work folder is the library's process-wide temporary
// folder (GeoEASKit::setTempDir) for the run, so runs whose methods use them must not overlap in one process.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hostrun {

struct RunOptions {
    std::filesystem::path project;  // the project folder
    std::filesystem::path output;   // the output folder; empty: <project>/output
    std::string projectFile = "project.json";
};

struct ArchiveItem;
// The wall-clock time of one step of a run, in seconds.
struct StepTime {
    std::string step;
    double seconds = 0;
};

// Runs the project; true when every step succeeded and the outputs are in place. *report (when given)
// receives the report text, *written (when given) what the archive holds, as readArchive gives it back,
// *times (when given) the time of each step (reading, each upscaling, each zone's modelling, writing).
bool runProject(const RunOptions& options, std::string* report, std::vector<ArchiveItem>* written = nullptr,
                std::vector<StepTime>* times = nullptr);

// The names of the files a run writes into the output folder: the grid with the result properties, the facies
// codes (when the project models facies; their keyword only, read after the grid file), the report and the
// project archive.
inline constexpr const char* kResultsFile = "results.grdecl";
inline constexpr const char* kFaciesFile = "facies.grdecl";
inline constexpr const char* kReportFile = "report.txt";
inline constexpr const char* kArchiveFile = "project.arc";

// One object of a project archive as `info` lists it.
struct ArchiveItem {
    std::string label;  // "upscaling PHIT", "settings Porosity/Upper", "property Porosity"
    std::string className;
    bool property = false;
    bool integer = false;
    int32_t cells = 0, defined = 0;
    double min = 0, max = 0;
    std::vector<uint32_t> bits;  // the raw 32-bit values of a property, in cell order
    // The value of a cell (codes as numbers, UNDEF_FLOAT for undefined); the cell must be in range.
    float valueAt(size_t cell) const;
};

// The status of a path the user gave (file_type::not_found when nothing is there). Throws
// std::filesystem::filesystem_error when the system cannot tell (a folder on the way that the user may not
// enter, a name too long for the system, a loop of links); the host reports it by pathError.
std::filesystem::file_status pathStatus(const std::filesystem::path& path, bool followLinks = true);
// The message of a filesystem query that failed on a path: "<path>: cannot be accessed (<the system's reason>)".
std::string pathError(const std::filesystem::path& path, const std::error_code& error);
// The percentiles ps (each 0 to 1) of the defined values (undefined ones, see isDef, are left out), as the report
// gives P10, P50 and P90: linear between the ranks of the sorted values, at rank p * (n - 1). NaN for each when no
// value is defined. Found by selection, not by sorting; the order of `values` changes and the undefined ones are
// removed.
std::vector<double> percentilesOf(std::vector<double>& values, const std::vector<double>& ps);

// Reads a project archive written by a run; false with a message through ms::error (naming the file and
// the record) when it cannot be read whole.
bool readArchive(const std::filesystem::path& file, std::vector<ArchiveItem>& items);
// The listing of `celloria-host info`: one line per object, with a checksum of each property's values.
std::string describeArchive(const std::vector<ArchiveItem>& items);
// FNV-1a over the values' bytes, the checksum `info` shows.
uint64_t checksumOf(const std::vector<uint32_t>& bits);

}  // namespace hostrun
