#pragma once
// Splitting and number reading of texts from outside (key=value files, lists of numbers).
#include "platform/mfc/CString.h"

#include <vector>

namespace str {

// The pieces of text between the separators; with dropEmpty, empty pieces are left out.
std::vector<CString> split(const CString& text, bool dropEmpty, char separator);
// The number the whole trimmed text gives; 3.4028235e38 unless the whole text is a number (getFloat also
// when the number lies beyond the float range).
float getFloat(const CString& text);
double getDouble(const CString& text);
// The characters from position first to position last, both included (clipped to the text).
CString getSubString(const CString& text, int first, int last);

}  // namespace str
