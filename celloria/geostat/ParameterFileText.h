#pragma once
// Builder of the engine programs' parameter files: one parameter group a line, values first (separated by
// one blank), then the comment that names them. Integers in decimal, floating values in the exact form of
// str::GOOD_WITH_ZEROS, so the text is the same under every locale. Internal to the engine drivers.
#include "host/geostat/GsLibParams.h"
#include "platform/mfc/CString.h"

#include <string>
#include <vector>

class Interpolate3Style;

namespace geostat {

class ParameterFileText {
public:
    ParameterFileText& value(int v);
    ParameterFileText& value(float v);
    ParameterFileText& value(double v);
    ParameterFileText& value(const std::string& text);
    ParameterFileText& value(const char* text);
    // Text appended as it stands (separators, comments, whole constant lines).
    ParameterFileText& raw(const char* text);
    // The comment closing a line: appended as it stands after the values, then the line ends.
    ParameterFileText& end(const char* comment);

    // The three lines of a variogram's nugget and first structure, each with its own comment.
    void variogram(const Qmk::Geostat::GsLibVariogram& v, const char* nuggetComment, const char* structureComment,
                   const char* rangeComment);

    const std::string& text() const { return text_; }
    int lineCount() const;

private:
    void separate();
    std::string text_;
    bool valueOnLine_ = false;
};

// Lines "categories" and "global cdf / pdf": the first `ncat` entries of each list (no more than the list
// holds), each followed by one blank, then the comment.
void writeCategoryLines(ParameterFileText& f, const Qmk::Geostat::GsLibParams& p);

// The variogram of one facies position in use: the zone variogram under the median approximation, else the
// position's own entry of `variograms`; a position without facies settings (or without an entry) has none.
struct VariogramGroup {
    int position = 0;
    const Qmk::Geostat::GsLibVariogram* variogram = nullptr;
};
std::vector<VariogramGroup> findVariogramGroups(const Qmk::Geostat::GsLibParams& p, const Interpolate3Style& settings);

// Writes the text to the file (created or truncated). When the file cannot be opened, reports
// "Can not open file <name> for saving." + zoneText through ms::error and returns its result, writing
// nothing. A failing write or close throws the file class's CFileException*.
bool saveParameterFile(const CString& fileName, const CString& zoneText, const std::string& text);

}  // namespace geostat
