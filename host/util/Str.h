#pragma once
// Number-to-text formatting of the host (namespace `str`), pure and thread-safe.
//
// Formats, chosen by the second argument of get():
//   width >= 0 (integers): decimal, right-aligned in `width` blanks (0: no padding; capped at 256).
//   decimals >= 0 (floating): fixed notation with that many decimals ("%.*f"), decimals capped at 30.
//   GOOD_NO_ZEROS: display form: at most 7 significant digits for float and 15 for double, trailing zeros
//     removed ("2.5", "1e+21"); an undefined value (UNDEF_FLOAT, non-finite, UNDEF_INT) gives undef().
//   GOOD_WITH_ZEROS: exact form for files: the shortest text that reads back as the same float or double,
//     with a decimal point kept on whole numbers ("2.0", "0.33333334", "3.4028235e+38"); undefined values
//     are written as numbers. On integers it means no padding.
// The `flags` argument is kept for the host's signature; callers pass 0 and it changes nothing here.
#include "platform/mfc/CString.h"

#include <vector>

namespace str {

enum Format { GOOD_NO_ZEROS = -1, GOOD_WITH_ZEROS = -2 };

CString get(int value, int width = 0);
CString get(unsigned value, int width = 0);
CString get(float value, int decimals = GOOD_NO_ZEROS, int flags = 0);
CString get(double value, int decimals = GOOD_NO_ZEROS, int flags = 0);

// At most `digits` significant digits (1 .. 17), trailing zeros removed, "-0" written as "0";
// an undefined value gives undef().
CString getNice(double value, int digits);

// Facies codes of a list text: the integer tokens (optional sign, digits only) separated by blanks, tabs,
// commas or semicolons, in order; any other token, or one out of int range, is skipped.
std::vector<int> findFaciesCodes(const CString& text);

// A name usable as a variable and as a plain file name: every byte outside [A-Za-z0-9_] becomes "_"
// ("../Zone A" gives "___Zone_A"), so the result holds no blank, separator or dot; the length is kept.
CString convertToVariable(const CString& text);

// The empty text.
const CString& null();
// Text equality; with ignoreCase, ASCII letters compare without regard to case (other bytes exactly).
bool isEqual(const CString& a, const CString& b, bool ignoreCase);
// The text that stands for an undefined value: "Undefined".
const CString& undef();

// Writes one line to the host's output (ms::print).
void print(const CString& text);

}  // namespace str
