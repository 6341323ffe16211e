#pragma once
// Reader of patch text files: elements of key=value lines separated by empty lines; a header element
// ("Version", optional "Survey" of five world points) and one element per fault patch. The file comes from
// outside: any bytes give patches or messages, never a crash. Host choices: split drops empty pieces (so
// "Key=" is an invalid line and a present "Version" is never empty); numbers must fill the whole trimmed
// text; the five "Survey" points are the world points of index (0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)
// and (1, 1, 1), the last unused.
#include "celloria/Export.h"
#include "celloria/patches/FaultPatch.h"
#include "host/geometry/Span3.h"
#include "platform/mfc/CStdioMemFile.h"
#include "platform/mfc/CString.h"

#include <vector>

// The file's entry points are FaultPatch::createFromFile and FaultPatch::createFromSgeElement.
namespace patchfile {

// Stores one pair; keys beginning with "ZZCoord" go under their first eight characters, appended after a
// comma when already present; other keys replace.
CELLORIA_API void addElementEntry(const CString& key, SgeElement& element, const CString& value);
// The next element; false at the end of the file or on a bad line (reported through ms::error).
CELLORIA_API bool readPatchElement(CStdioFile& file, SgeElement& element);
CELLORIA_API bool readElementDoubles(const SgeElement& element, const CString& key, std::vector<double>& values);
CELLORIA_API bool readElementFloats(const SgeElement& element, const CString& key, std::vector<float>& values);
CELLORIA_API bool readElementFloat(const SgeElement& element, const CString& key, float& value);
CELLORIA_API CString getElementString(const SgeElement& element, const CString& key);

// The survey frame of five world points; undefined when they give no invertible frame.
CELLORIA_API Span3 spanFromSurveyPoints(const std::vector<double>& numbers);

}  // namespace patchfile
