/*
 * Converts numbers to display or file text and parses lists of integer codes. get sends integers
 * to integer and floating values to exact (for GOOD_WITH_ZEROS) or floating, and these helpers
 * return undef() for an undefined value only in the display form. Widths and decimal counts are
 * clamped before they reach Format, so an out-of-range argument cannot ask for an oversized text.
 * The remaining functions compare texts, turn a text into a variable name and print.
 */
#include "host/util/Str.h"

#include "host/math/Undef.h"
#include "host/util/Messages.h"
#include "host/util/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace str {
namespace {

constexpr int maxWidth = 256;
constexpr int maxDecimals = 30;

CString integer(long long value, bool defined, int width) {
    // Only the display form turns an undefined integer into undef(); other widths print the raw
    // value. Any negative width, GOOD_WITH_ZEROS included, clamps to 0 and gives no padding.
    if (width == GOOD_NO_ZEROS && !defined) return undef();
    CString text;
    text.Format("%*lld", std::clamp(width, 0, maxWidth), value);
    return text;
}

// Shortest round-trip text; whole numbers keep a decimal point so that readers take them as floating.
template <class T>
CString exact(T value) {
    std::string text;
    appendShortest(text, value);
    return CString(std::move(text));
}

CString floating(double value, bool defined, int decimals, int displayDigits) {
    // Fixed decimals print even undefined values as numbers; only the negative formats reach the
    // defined check below.
    if (decimals >= 0) {
        CString text;
        text.Format("%.*f", std::min(decimals, maxDecimals), value);
        return text;
    }
    if (!defined) return undef();
    CString text;
    // Adding 0.0 turns -0.0 into +0.0, so "-0" is never printed; %g drops trailing zeros, so 2.5
    // with 7 digits gives "2.5".
    text.Format("%.*g", displayDigits, value + 0.0);
    return text;
}

}  // namespace

CString get(int value, int width) { return integer(value, isIntDef(value), width); }

// For unsigned values, only the bit pattern of UNDEF_INT counts as undefined.
CString get(unsigned value, int width) { return integer(value, value != static_cast<unsigned>(UNDEF_INT), width); }

CString get(float value, int decimals, int) {
    if (decimals == GOOD_WITH_ZEROS) return exact(value);
    return floating(value, isDef(value), decimals, 7);
}

CString get(double value, int decimals, int) {
    if (decimals == GOOD_WITH_ZEROS) return exact(value);
    return floating(value, isDef(value), decimals, 15);
}

CString getNice(double value, int digits) {
    if (!isDef(value)) return undef();
    CString text;
    text.Format("%.*g", std::clamp(digits, 1, 17), value + 0.0);
    return text;
}

const CString& null() {
    static const CString text;
    return text;
}

const CString& undef() {
    static const CString text("Undefined");
    return text;
}

void print(const CString& text) { ms::print(text); }

bool isEqual(const CString& a, const CString& b, bool ignoreCase) {
    if (a.GetLength() != b.GetLength()) return false;
    const char* x = a;
    const char* y = b;
    for (int i = 0; i < a.GetLength(); ++i) {
        char cx = x[i];
        char cy = y[i];
        if (ignoreCase) {
            if (cx >= 'A' && cx <= 'Z') cx = static_cast<char>(cx - 'A' + 'a');
            if (cy >= 'A' && cy <= 'Z') cy = static_cast<char>(cy - 'A' + 'a');
        }
        if (cx != cy) return false;
    }
    return true;
}

CString convertToVariable(const CString& text) {
    std::string name = text.str();
    for (char& c : name) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!keep) c = '_';
    }
    return CString(std::move(name));
}

std::vector<int> findFaciesCodes(const CString& text) {
    std::vector<int> codes;
    const char* p = text.GetString();
    const char* end = p + text.GetLength();
    auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == '\n'; };
    while (p < end) {
        while (p < end && isSeparator(*p)) ++p;
        const char* start = p;
        while (p < end && !isSeparator(*p)) ++p;
        // An empty token can only come after trailing separators, so the text is used up.
        if (start == p) break;
        const char* digits = (*start == '+' || *start == '-') ? start + 1 : start;
        // A bare "+" or "-" leaves no digits and is skipped, as is any token with a non-digit
        // after the sign.
        if (digits == p || !std::all_of(digits, p, [](char c) { return c >= '0' && c <= '9'; })) continue;
        int value = 0;
        // The '+' is stripped before from_chars, which takes a leading '-' but not a '+'. Example:
        // "+12,-3;x 99999999999" gives 12 and -3; "x" fails the digit check and the long token
        // fails with result_out_of_range.
        const char* from = *start == '+' ? start + 1 : start;
        const auto result = std::from_chars(from, p, value);
        if (result.ec == std::errc() && result.ptr == p) codes.push_back(value);
    }
    return codes;
}

}  // namespace str
