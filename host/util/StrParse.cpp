#include "host/util/StrParse.h"

#include "host/math/Undef.h"
#include "host/util/NumberText.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace str {

std::vector<CString> split(const CString& text, bool dropEmpty, char separator) {
    std::vector<CString> parts;
    const std::string all(text.GetString());
    size_t start = 0;
    while (true) {
        const size_t end = all.find(separator, start);
        std::string piece = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dropEmpty || !piece.empty()) parts.emplace_back(std::move(piece));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

double getDouble(const CString& text) {
    CString trimmed(text);
    trimmed.Trim();
    // Files from outside always write '.', whatever locale the host process runs in.
    double v = 0;
    if (!parseNumber(std::string_view(trimmed.GetString()), v) || !std::isfinite(v)) return UNDEF_DOUBLE;
    return v;
}

float getFloat(const CString& text) {
    CString trimmed(text);
    trimmed.Trim();
    // Read as a float at once: rounding to double first and then to float can miss the nearest float.
    float v = 0;
    if (!parseNumber(std::string_view(trimmed.GetString()), v) || !std::isfinite(v)) return UNDEF_FLOAT;
    return v;
}

CString getSubString(const CString& text, int first, int last) {
    const std::string all(text.GetString());
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(all.size()) - 1);
    if (first > last) return CString();
    return CString(all.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)));
}

}  // namespace str
