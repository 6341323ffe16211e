/*
 * Builds the text of an engine parameter file one line at a time and writes it out. valueOnLine_
 * records whether a value already stands on the current line, so consecutive values get exactly
 * one blank between them. raw and end clear it, which lets callers choose their own spacing. The
 * free helpers write the category lines, choose one variogram for each facies position in use, and
 * save the finished text.
 */
#include "celloria/geostat/ParameterFileText.h"

#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/Interpolate3Styles.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"
#include "platform/mfc/CFile.h"

#include <algorithm>

namespace geostat {

// Example: value(3).value(2.5f) gives "3 2.5"; the first value on a line gets no blank before it.
void ParameterFileText::separate() {
    if (valueOnLine_) text_ += ' ';
    valueOnLine_ = true;
}

ParameterFileText& ParameterFileText::value(int v) {
    separate();
    text_ += str::get(v).str();
    return *this;
}

ParameterFileText& ParameterFileText::value(float v) {
    separate();
    text_ += str::get(v, str::GOOD_WITH_ZEROS).str();
    return *this;
}

ParameterFileText& ParameterFileText::value(double v) {
    separate();
    text_ += str::get(v, str::GOOD_WITH_ZEROS).str();
    return *this;
}

ParameterFileText& ParameterFileText::value(const std::string& text) {
    separate();
    text_ += text;
    return *this;
}

// A null text becomes an empty value, which still takes a separating blank.
ParameterFileText& ParameterFileText::value(const char* text) { return value(std::string(text ? text : "")); }

// The next value gets no leading blank, so raw("  ") followed by a value leaves exactly two
// blanks.
ParameterFileText& ParameterFileText::raw(const char* text) {
    text_ += text;
    valueOnLine_ = false;
    return *this;
}

ParameterFileText& ParameterFileText::end(const char* comment) {
    text_ += comment;
    // A newline is added only when the comment did not end with one, so "x\n" is not doubled.
    if (text_.empty() || text_.back() != '\n') text_ += '\n';
    valueOnLine_ = false;
    return *this;
}

void ParameterFileText::variogram(const Qmk::Geostat::GsLibVariogram& v, const char* nuggetComment,
                                  const char* structureComment, const char* rangeComment) {
    value(v.nst).value(v.c0).end(nuggetComment);
    value(v.it[0]).value(v.cc[0]).value(v.ang1[0]).value(v.ang2[0]).value(v.ang3[0]).end(structureComment);
    value(v.a_hmax[0]).value(v.a_hmin[0]).value(v.a_vert[0]).end(rangeComment);
}

// Newlines inside raw text count as well.
int ParameterFileText::lineCount() const { return static_cast<int>(std::count(text_.begin(), text_.end(), '\n')); }

void writeCategoryLines(ParameterFileText& f, const Qmk::Geostat::GsLibParams& p) {
    // A negative ncat writes no entries. Example: ncat 3 with two categories writes 2.
    const size_t count = p.ncat > 0 ? static_cast<size_t>(p.ncat) : 0;
    // The raw blank follows each entry and clears the separator, so "1 2 " is followed by the
    // comment's own blanks.
    for (size_t i = 0; i < count && i < p.categories.size(); ++i) f.value(p.categories[i]).raw(" ");
    f.end("  -thresholds / categories\n");
    for (size_t i = 0; i < count && i < p.globalPdf.size(); ++i) f.value(p.globalPdf[i]).raw(" ");
    f.end("  -global cdf / pdf\n");
}

std::vector<VariogramGroup> findVariogramGroups(const Qmk::Geostat::GsLibParams& p, const Interpolate3Style& settings) {
    std::vector<VariogramGroup> groups;
    const Interpolate3Styles& facies = settings.getFaciesStyles();
    const bool median = settings.useMedianIK();
    for (int i = 0; i < facies.size(); ++i) {
        // Positions whose facies code is not in use get no group.
        if (!settings.isFaciesCodeInUseAt(i)) continue;
        // Under the median approximation every group points at the same zone variogram.
        if (median)
            groups.push_back({i, &p.variogram});
        else if (facies.getAt(i) && static_cast<size_t>(i) < p.variograms.size())
            groups.push_back({i, &p.variograms[static_cast<size_t>(i)]});
    }
    return groups;
}

bool saveParameterFile(const CString& fileName, const CString& zoneText, const std::string& text) {
    CStdioFile file;
    // modeCreate truncates an existing file; on an open failure nothing is written.
    if (!file.Open(fileName, CFile::modeCreate | CFile::modeWrite | CFile::typeText))
        return ms::error("Can not open file " + fileName + " for saving." + zoneText);
    file.WriteString(text.c_str());
    file.Close();
    return true;
}

}  // namespace geostat
