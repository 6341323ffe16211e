#pragma once
// The stand-alone kriging and simulation programs: one parameter-file parser, GeoEAS data reading and the
// result writer over the engine in host/geostat. Each program's main only names its kind.
#include "host/geostat/GsLibParams.h"

#include <string>
#include <vector>

namespace gslib {

enum class Program { Kt3d, Ik3d, SgSim, SgSimPartner, SiSim, SiSimPartner };

const char* programName(Program program);

// A file named on a parameter line: read by the run (an input) or written by it (an output). Line 0 is a file
// named elsewhere (the parameter file itself, the default debug file); `what` then describes it whole.
struct NamedFile {
    int line = 0;
    std::string what;
    std::string path;
    bool output = false;
};

// What a parameter file holds beyond the block: the data columns (1-based, 0 none), owned text storage
// for the title, and the files it names.
struct ParsedParams {
    Qmk::Geostat::GsLibParams params;
    std::string title;
    int colX = 0, colY = 0, colZ = 0, colValue = 0, colWeight = 0, colSecondary = 0;
    int secondaryColumn = 1;  // column of the gridded secondary file
    int ktypeLine = 0;        // parameter line of an indicator program's ktype, for the run's check of it
    std::string softFile;     // soft indicator input (ik3d, sisim): used where it exists, so the run refuses it
    int softLine = 0;         // its parameter line
    // The files of its lines in line order, as far as the file was read: every input it names (no-file names
    // included, the check skips them) and the outputs the run writes (the transform table only where it is
    // written).
    std::vector<NamedFile> files;
};

// The whole parameter file as text; false with `error` when it can not be opened (a folder, say).
bool readParameterFile(const std::string& path, std::string& text, std::string& error);

// Reads a parameter file: lines before the one starting "STAR" skipped, then exactly the lines of the
// program's layout. False with `error` naming the line (1-based after the "STAR" line, which is line 1) when
// a line is missing or unreadable. `dbgfl` is set as soon as its line has been read, so a failure can still
// be reported in the debug file.
bool parseParameterFile(Program program, const std::string& path, ParsedParams& out, std::string& error);
bool parseParameterText(Program program, const std::string& text, ParsedParams& out, std::string& error);

// A GeoEAS file: title, variable names and records (CRLF accepted). The records lie one after the other in
// `values`, names.size() values each; words after the last variable of a record line are ignored.
struct GeoEasTable {
    std::string title;
    std::vector<std::string> names;
    std::vector<double> values;

    size_t recordCount() const { return names.empty() ? 0 : values.size() / names.size(); }
    // Value `column` (0-based) of record `record`.
    double at(size_t record, size_t column) const { return values[record * names.size() + column]; }
};
// False with `error` naming the file (and the line of a bad record) when it can not be read.
bool readGeoEas(const std::string& path, GeoEasTable& table, std::string& error);

// True for the data file names that mean "no such input".
bool isNoFile(const std::string& name);

// The pairs of `files` that are one file where one of them is written: an output named like an input or like
// another output would destroy it. One file: the same device and inode where both exist, else the same name once
// made absolute and normal (links followed as far as the path exists, a final link even when it dangles), or the
// same name in one folder where that folder's file system ignores case. Only a regular file or a name not made yet
// can clash, whatever name reaches it (/dev/stdout on a log file, /dev/shm/x): devices, FIFOs, sockets and folders
// lose nothing (/dev/null twice, /dev/stdout and /dev/stderr to one terminal or pipe). What a name is, is found by
// following its links.
// An input named by a no-file name is no file.
// In line order; `first` and `second` index `files`, `message` is the ERROR line naming both.
struct FileClash {
    size_t first = 0, second = 0;
    std::string message;
};
std::vector<FileClash> findFileClashes(const std::vector<NamedFile>& files);

// The whole run of one program as its main calls it; returns the process exit status.
int runProgram(Program program, int argc, char** argv);

}  // namespace gslib
