#include "host/util/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace str {
namespace {

// Wide enough for the fixed text of the largest double (309 digits) with 30 decimals.
constexpr int bufferSize = 400;
constexpr int maxFixedDecimals = 30;

template <class... Format>
void appendChars(std::string& out, double value, Format... format) {
    char buffer[bufferSize];
    const auto result = std::to_chars(buffer, buffer + bufferSize, value, format...);
    out.append(buffer, result.ptr);
}

// Skips a leading '+', which from_chars does not take; a sign after it ("+-1") stays an error.
std::string_view withoutPlus(std::string_view word) {
    if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+') word.remove_prefix(1);
    return word;
}

// Whether the decimal number text[0, length) that from_chars found out of range lies below 1 in magnitude (an
// underflow) rather than above it. Its decimal order is the place of the first non-zero digit plus the exponent,
// both counted without overflow; a number out of range for long double lies thousands of orders from 0.
bool belowOne(std::string_view text) {
    constexpr long long bound = 1000000000;
    size_t at = text.empty() || text[0] != '-' ? 0 : 1;
    long long order = 0;  // of the first non-zero digit, before the exponent
    bool seenNonZero = false;
    bool afterPoint = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (!seenNonZero && c != '0') {
            seenNonZero = true;
            if (afterPoint) --order;
        } else if (seenNonZero && !afterPoint) {
            order = std::min(order + 1, bound);
        } else if (!seenNonZero && afterPoint) {
            order = std::max(order - 1, -bound);
        }
    }
    long long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            exponent = std::min(exponent * 10 + (text[at] - '0'), bound);
        if (negative) exponent = -exponent;
    }
    return order + exponent < 0;
}

// The longest number at the start of `text` as from_chars reads it; the characters read, 0 when none (value
// unchanged) or when it lies beyond T's range. A number too small for T reads as 0 or a tiny value, signed.
template <class T>
size_t readFloating(std::string_view text, T& value) {
    if (text.empty()) return 0;
    const char* first = text.data();
    const char* last = first + text.size();
    T read{};
    const auto result = std::from_chars(first, last, read, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range may mean too small for T: read it wider and keep the (signed) zero or tiny value.
        long double wide = 0;
        const auto again = std::from_chars(first, result.ptr, wide, std::chars_format::general);
        if (again.ec == std::errc::result_out_of_range && again.ptr == result.ptr) {
            // Beyond long double's range too: a number below one is a zero with its sign.
            if (!belowOne(std::string_view(first, static_cast<size_t>(result.ptr - first)))) return 0;
            wide = *first == '-' ? -0.0L : 0.0L;
        } else if (again.ec != std::errc() || again.ptr != result.ptr) {
            return 0;
        }
        if (std::fabs(wide) > static_cast<long double>(std::numeric_limits<T>::max())) return 0;
        read = static_cast<T>(wide);
    } else if (result.ec != std::errc()) {
        return 0;
    }
    value = read;
    return static_cast<size_t>(result.ptr - first);
}

template <class T>
bool parseFloating(std::string_view word, T& value) {
    word = withoutPlus(word);
    T read{};
    if (word.empty() || readFloating(word, read) != word.size()) return false;
    value = read;
    return true;
}

}  // namespace

void appendFixed(std::string& out, double value, int decimals) {
    appendChars(out, value, std::chars_format::fixed, std::clamp(decimals, 0, maxFixedDecimals));
}

void appendScientific(std::string& out, double value) {
    const size_t start = out.size();
    appendChars(out, value, std::chars_format::scientific, 6);
    // to_chars writes "e", "inf" and "nan"; printf's "%E" writes them in capitals.
    std::transform(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                   out.begin() + static_cast<std::ptrdiff_t>(start),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
}

void appendInt(std::string& out, long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

template <class T>
void appendShortestOf(std::string& out, T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    if (!std::isfinite(value)) return;
    for (const char* c = buffer; c != result.ptr; ++c)
        if (*c == '.' || *c == 'e') return;
    out += ".0";
}

void appendShortest(std::string& out, double value) { appendShortestOf(out, value); }

void appendShortest(std::string& out, float value) { appendShortestOf(out, value); }

std::string formatFixed(double value, int decimals) {
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

std::string formatScientific(double value) {
    std::string text;
    appendScientific(text, value);
    return text;
}

std::string formatInt(long long value) {
    std::string text;
    appendInt(text, value);
    return text;
}

bool parseNumber(std::string_view word, double& value) { return parseFloating(word, value); }

size_t readNumber(std::string_view text, double& value) { return readFloating(text, value); }

bool parseNumber(std::string_view word, float& value) { return parseFloating(word, value); }

bool parseNumber(std::string_view word, int& value) {
    word = withoutPlus(word);
    if (word.empty()) return false;
    int read = 0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), read);
    if (result.ec != std::errc() || result.ptr != word.data() + word.size()) return false;
    value = read;
    return true;
}

}  // namespace str
