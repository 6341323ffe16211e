#include "programs/celloria-host/HostInput.h"

#include "host/geometry/Interpolator2.h"
#include "host/grid2d/InterpolateStyle.h"
#include "host/math/Undef.h"
#include "host/pillargrid/CornerPointFile.h"
#include "host/util/MessageText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace hostinput {

namespace {

// A reader's failure: the message without the source, and the line (0: none).
struct InputFault {
    int line;
    std::string what;
};

std::string placeOf(const std::string& source, int line) {
    return line > 0 ? source + ", line " + std::to_string(line) : source;
}

// A reader's message: the place and what is wrong, with whatever it quotes from the file made visible.
std::string faultMessage(const std::string& source, const InputFault& fault) {
    return str::visibleText(placeOf(source, fault.line) + ": " + fault.what);
}

std::string upperOf(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Splits text into lines (LF or CRLF), numbered from 1.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> tokensOf(std::string_view line) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
        const size_t start = pos;
        while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
        if (pos > start) out.push_back(line.substr(start, pos - start));
    }
    return out;
}

// A finite number written whole (no trailing characters), or nothing.
std::optional<double> numberOf(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// ---- LAS ----

// One header line "MNEM.UNIT DATA : DESCRIPTION".
struct LasHeaderLine {
    std::string mnemonic, unit, data;
};

LasHeaderLine headerLineOf(std::string_view line, int number) {
    const std::string_view body = trimmed(line);
    const size_t dot = body.find('.');
    if (dot == std::string_view::npos) throw InputFault{number, "header line without '.' after the mnemonic"};
    LasHeaderLine out;
    out.mnemonic = upperOf(trimmed(body.substr(0, dot)));
    if (out.mnemonic.empty()) throw InputFault{number, "header line without a mnemonic"};
    std::string_view rest = body.substr(dot + 1);
    size_t unitEnd = 0;
    while (unitEnd < rest.size() && !std::isspace(static_cast<unsigned char>(rest[unitEnd])) && rest[unitEnd] != ':')
        ++unitEnd;
    out.unit = std::string(rest.substr(0, unitEnd));
    rest.remove_prefix(unitEnd);
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) throw InputFault{number, "header line without ':' before the description"};
    out.data = std::string(trimmed(rest.substr(0, colon)));
    return out;
}

// The factor that turns a depth curve's unit into metres; refused when the unit is not known.
double lasDepthFactor(const LasCurve& depth) {
    const std::string unit = upperOf(depth.unit);
    if (unit == "M") return 1.0;
    if (unit == "F" || unit == "FT") return 0.3048;
    const std::string given = depth.unit.empty() ? " has no unit" : " is in \"" + depth.unit + "\"";
    throw InputFault{depth.line, "the depth curve " + depth.mnemonic + given + "; depths are read in M or F (FT)"};
}

// A value narrowed to float, or nothing when it has no float other than the undefined marker's magnitude.
std::optional<float> lasFloatOf(double value) {
    if (!(std::fabs(value) <= double(UNDEF_FLOAT))) return std::nullopt;
    const float narrowed = float(value);
    if (std::fabs(narrowed) == UNDEF_FLOAT) return std::nullopt;
    return narrowed;
}

void readLas(std::string_view text, LasData& out) {
    const std::vector<std::string_view> lines = linesOf(text);
    char section = 0;
    bool sawVersion = false, sawWrap = false, sawCurves = false, sawData = false;
    std::optional<double> nullValue;
    std::vector<LasCurve> curves;
    std::vector<double> depths;
    std::vector<int> rowLines;
    int lastLine = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        const int number = int(n) + 1;
        const std::string_view line = trimmed(lines[n]);
        if (line.empty() || line.front() == '#') continue;
        lastLine = number;
        if (line.front() == '~') {
            if (sawData)
                throw InputFault{
                    number, "section \"" + std::string(line) + "\" after ~ASCII (the data section must be the last)"};
            section = line.size() > 1 ? char(std::toupper(static_cast<unsigned char>(line[1]))) : 0;
            if (section != 'V' && section != 'W' && section != 'C' && section != 'A' && section != 'P' &&
                section != 'O')
                throw InputFault{number, "unknown section \"" + std::string(line) + "\""};
            if (section == 'A') {
                if (!sawVersion) throw InputFault{number, "~ASCII section before the VERS keyword of ~VERSION"};
                if (curves.size() < 2) throw InputFault{number, "~ASCII section before a ~CURVE section of two curves"};
                sawData = true;
            }
            continue;
        }
        switch (section) {
        case 0: throw InputFault{number, "text before the first section"};
        case 'V': {
            const LasHeaderLine h = headerLineOf(line, number);
            if (h.mnemonic == "VERS") {
                const std::optional<double> version = numberOf(h.data);
                if (!version || *version != 2.0)
                    throw InputFault{number, "VERS is \"" + h.data + "\"; only LAS 2.0 is read"};
                sawVersion = true;
            } else if (h.mnemonic == "WRAP") {
                if (upperOf(h.data) != "NO") throw InputFault{number, "wrapped LAS (WRAP " + h.data + ") is not read"};
                sawWrap = true;
            }
            break;
        }
        case 'W': {
            const LasHeaderLine h = headerLineOf(line, number);
            if (h.mnemonic == "NULL") {
                nullValue = numberOf(h.data);
                if (!nullValue) throw InputFault{number, "NULL is not a number: \"" + h.data + "\""};
            } else if (h.mnemonic == "WELL") {
                out.wellName = h.data;
            }
            break;
        }
        case 'C': {
            const LasHeaderLine h = headerLineOf(line, number);
            for (const LasCurve& c : curves)
                if (c.mnemonic == h.mnemonic) throw InputFault{number, "curve " + h.mnemonic + " given twice"};
            curves.push_back(LasCurve{h.mnemonic, h.unit, {}, number});
            sawCurves = true;
            break;
        }
        case 'A': {
            const std::vector<std::string_view> tokens = tokensOf(line);
            if (tokens.size() != curves.size())
                throw InputFault{number, "expected " + std::to_string(curves.size()) + " values, found " +
                                             std::to_string(tokens.size())};
            const double null = nullValue.value_or(-999.25);
            // Values are kept as floats: one whose float is the NULL value's float is the NULL value.
            const std::optional<float> nullFloat = lasFloatOf(null);
            for (size_t c = 0; c < tokens.size(); ++c) {
                const std::optional<double> value = numberOf(tokens[c]);
                if (!value) throw InputFault{number, "not a number: \"" + std::string(tokens[c]) + "\""};
                if (c == 0) {
                    if (*value == null) throw InputFault{number, "the depth is the NULL value"};
                    if (!depths.empty() && *value <= depths.back())
                        throw InputFault{number, "depth " + std::string(tokens[c]) + " does not increase"};
                    depths.push_back(*value);
                    rowLines.push_back(number);
                    continue;
                }
                const std::optional<float> narrowed = lasFloatOf(*value);
                if (*value == null || (narrowed && nullFloat && *narrowed == *nullFloat)) {
                    curves[c].values.push_back(UNDEF_FLOAT);
                } else {
                    if (!narrowed)
                        throw InputFault{number, "value " + std::string(tokens[c]) + " of curve " + curves[c].mnemonic +
                                                     " is beyond the range of log values"};
                    curves[c].values.push_back(*narrowed);
                }
            }
            break;
        }
        default:  // ~P and ~O: not used
            break;
        }
    }
    if (!sawVersion) throw InputFault{0, "no VERS keyword in a ~VERSION section"};
    if (!sawWrap) throw InputFault{0, "no WRAP keyword in the ~VERSION section"};
    if (!sawCurves) throw InputFault{0, "no ~CURVE section"};
    if (!sawData) throw InputFault{0, "no ~ASCII section"};
    if (depths.empty()) throw InputFault{lastLine, "the ~ASCII section holds no data row"};
    for (size_t c = 1; c < curves.size(); ++c)
        if (curves[c].values.size() != depths.size())
            throw InputFault{curves[c].line, "curve " + curves[c].mnemonic + " does not hold one value per depth"};
    const double factor = lasDepthFactor(curves.front());
    for (size_t n = 0; n < depths.size(); ++n) {
        depths[n] *= factor;
        if (n > 0 && depths[n] <= depths[n - 1])
            throw InputFault{rowLines[n], "the depth does not increase once in metres"};
    }
    out.nullValue = nullValue.value_or(-999.25);
    out.depths = std::move(depths);
    out.rowLines = std::move(rowLines);
    curves.erase(curves.begin());
    out.curves = std::move(curves);
}

// ---- log values ----

// The spellings of percent as a unit (in upper case): a porosity under any of them is refused, as porosity is
// read as a fraction.
constexpr std::string_view kPercentUnits[] = {"%", "PU", "P.U.", "PCT", "PERCENT"};

// The permeability units read (in upper case) and their factor into millidarcy, the unit the run models in.
struct PermeabilityUnit {
    std::string_view name;
    double toMillidarcy;
};
constexpr PermeabilityUnit kPermeabilityUnits[] = {{"MD", 1.0}, {"D", 1000.0}};

// No rock is more permeable (in mD); a larger value is a marker or a fault of the file.
constexpr double kMaxPermeability = 1e9;
// A log value this far from zero (either side) is more likely a null marker than a measurement.
constexpr double kNullLike = 999;

const PermeabilityUnit* permeabilityUnitOf(std::string_view unit) {
    const std::string upper = upperOf(unit);
    for (const PermeabilityUnit& known : kPermeabilityUnits)
        if (known.name == upper) return &known;
    return nullptr;
}

// Mnemonics (in upper case) that name a porosity log and a permeability log.
bool isPorosityMnemonic(std::string_view mnemonic) {
    return mnemonic.rfind("PHI", 0) == 0 || mnemonic.rfind("POR", 0) == 0;
}
bool isPermeabilityMnemonic(std::string_view mnemonic) { return mnemonic.rfind("PERM", 0) == 0; }

bool isPorosityCurve(const LasCurve& curve) { return isPorosityMnemonic(curve.mnemonic); }

// A value for a message: the shortest text that reads back as the same float, which is the text as written
// wherever the file's text was no longer than a float holds.
std::string valueText(double value) {
    char text[40];
    const auto end = std::isfinite(value) && std::fabs(value) <= double(UNDEF_FLOAT)
                         ? std::to_chars(text, text + sizeof text, float(value)).ptr
                         : std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Whether a porosity curve's values read as percent: every defined value within 0..100 and at least half of
// them above 1.
bool looksLikePercent(const LasCurve& curve) {
    size_t defined = 0, above = 0;
    for (const float value : curve.values) {
        if (!isDef(value)) continue;
        if (value < 0 || value > 100) return false;
        ++defined;
        above += value > 1 ? 1 : 0;
    }
    return defined > 0 && 2 * above >= defined;
}

// Refuses a curve whose unit or values the run cannot take; see checkLogValues.
void checkLogCurve(const LasData& las, const LasCurve& curve, bool discrete) {
    const std::string unit = upperOf(curve.unit);
    const bool porosity = !discrete && isPorosityCurve(curve);
    const bool permeability = !discrete && isPermeabilityCurve(curve);
    const std::string& name = curve.mnemonic;
    if (porosity && std::find(std::begin(kPercentUnits), std::end(kPercentUnits), unit) != std::end(kPercentUnits))
        throw InputFault{curve.line, "the porosity curve " + name + " is in percent (unit " + curve.unit +
                                         "); porosity is read as a fraction (V/V)"};
    // Its unit would make it a permeability too, and the factor of darcy would multiply it.
    if (porosity && permeabilityUnitOf(unit))
        throw InputFault{curve.line, "the porosity curve " + name + " is in \"" + curve.unit +
                                         "\", a permeability unit; porosity is read as a fraction (V/V)"};
    if (permeability && !unit.empty() && !permeabilityUnitOf(unit))
        throw InputFault{curve.line, "the permeability curve " + name + " is in \"" + curve.unit +
                                         "\"; permeability is read in MD (millidarcy) or D (darcy)"};
    const double factor = logValueFactor(curve, discrete);
    const std::string unitText = factor == 1.0 ? " mD" : " " + curve.unit;
    const std::string nullHint =
        "; it may be a null value that the file does not declare (its NULL is " + valueText(las.nullValue) + ")";
    for (size_t n = 0; n < curve.values.size() && n < las.rowLines.size(); ++n) {
        const float value = curve.values[n];
        if (!isDef(value)) continue;
        const double v = value;
        const std::string shown = valueText(v);
        const bool tooPermeable = permeability && v * factor > kMaxPermeability;
        std::string what;
        if (discrete && v != std::floor(v))
            what = "facies code " + shown + " of curve " + name + " is not a whole number";
        else if (discrete && (v < 0 || v > kMaxFaciesCode))
            what = "facies code " + shown + " of curve " + name + " is outside 0.." + std::to_string(kMaxFaciesCode);
        else if (porosity && v < 0)
            what = "negative porosity " + shown + " in curve " + name;
        else if (porosity && v > 1)
            // A porosity above 1 that could be a percentage says so: the unit may name percent in a way not known
            // here.
            what = "porosity " + shown + " in curve " + name + " is above 1: porosity is read as a fraction (V/V)" +
                   (looksLikePercent(curve) ? ", and the values look like percent (" +
                                                  (curve.unit.empty() ? "no unit" : "unit " + curve.unit) + ")"
                                            : "");
        else if (permeability && v < 0)
            what = "negative permeability " + shown + " in curve " + name;
        else if (tooPermeable)
            what =
                "permeability " + shown + unitText + " in curve " + name + " is above 10^9 mD, more than any rock has";
        else
            continue;
        throw InputFault{las.rowLines[n], what + (tooPermeable || std::fabs(v) >= kNullLike ? nullHint : "")};
    }
}

// ---- survey ----

void readSurvey(std::string_view text, std::vector<SurveyStation>& out) {
    const std::vector<std::string_view> lines = linesOf(text);
    bool first = true;
    for (size_t n = 0; n < lines.size(); ++n) {
        const int number = int(n) + 1;
        std::string_view line = lines[n];
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> tokens = tokensOf(line);
        if (tokens.empty()) continue;
        if (first && !numberOf(tokens[0])) {
            first = false;
            std::string names;
            for (std::string_view t : tokens) names += (names.empty() ? "" : " ") + upperOf(t);
            if (names != "MD X Y TVD") throw InputFault{number, "the column names are not \"MD X Y TVD\""};
            continue;
        }
        first = false;
        if (tokens.size() != 4)
            throw InputFault{number, "expected 4 values (MD X Y TVD), found " + std::to_string(tokens.size())};
        double v[4];
        for (int c = 0; c < 4; ++c) {
            const std::optional<double> value = numberOf(tokens[size_t(c)]);
            if (!value) throw InputFault{number, "not a number: \"" + std::string(tokens[size_t(c)]) + "\""};
            v[c] = *value;
        }
        if (!out.empty() && v[0] <= out.back().md)
            throw InputFault{number, "MD " + std::string(tokens[0]) + " does not increase"};
        if (!out.empty()) {
            // A path between two stations is at least as long as the straight line between them; the
            // tolerance covers numbers written to a centimetre.
            const SurveyStation& last = out.back();
            const double step = v[0] - last.md;
            const double straight = std::hypot(v[1] - last.x, v[2] - last.y, v[3] - last.tvd);
            if (straight > step * (1 + 1e-4) + 0.05) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "an impossible path: the station is %.2f m from the one before, over %.2f m of MD",
                              straight, step);
                throw InputFault{number, text};
            }
        }
        out.push_back(SurveyStation{v[0], v[1], v[2], v[3]});
    }
    if (out.size() < 2) throw InputFault{0, "a survey needs at least two stations"};
}

// ---- project file ----

using Json = nlohmann::json;

// A key path for messages: "zones[1].layers".
struct JsonPlace {
    std::string path;
    JsonPlace at(const std::string& key) const { return {path.empty() ? key : path + "." + key}; }
    JsonPlace at(size_t index) const { return {path + "[" + std::to_string(index) + "]"}; }
};

[[noreturn]] void badValue(const JsonPlace& place, const std::string& what) {
    throw InputFault{0, place.path + ": " + what};
}

const Json& member(const Json& object, const JsonPlace& place, const std::string& key) {
    const auto found = object.find(key);
    if (found == object.end()) badValue(place, "missing key \"" + key + "\"");
    return *found;
}

void expectObject(const Json& value, const JsonPlace& place) {
    if (!value.is_object()) badValue(place, "expected an object");
}

void expectKeys(const Json& object, const JsonPlace& place, std::initializer_list<const char*> known) {
    for (const auto& item : object.items())
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return item.key() == k; }))
            badValue(place, "unknown key \"" + item.key() + "\"");
}

std::string stringOf(const Json& value, const JsonPlace& place) {
    if (!value.is_string()) badValue(place, "expected a text");
    const std::string text = value.get<std::string>();
    if (text.empty()) badValue(place, "empty text");
    return text;
}

double doubleOf(const Json& value, const JsonPlace& place) {
    if (!value.is_number()) badValue(place, "expected a number");
    const double v = value.get<double>();
    if (!std::isfinite(v)) badValue(place, "expected a finite number");
    return v;
}

// A number for a message, as short as it reads.
std::string numberText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

int intOf(const Json& value, const JsonPlace& place) {
    if (!value.is_number_integer()) badValue(place, "expected a whole number");
    const int64_t v = value.get<int64_t>();
    if (v < INT32_MIN + 1 || v > INT32_MAX - 1) badValue(place, "number out of range");
    return int(v);
}

bool boolOf(const Json& value, const JsonPlace& place) {
    if (!value.is_boolean()) badValue(place, "expected true or false");
    return value.get<bool>();
}

// A file name inside the project folder: relative, without "..".
std::string fileNameOf(const Json& value, const JsonPlace& place) {
    const std::string name = stringOf(value, place);
    if (name.front() == '/' || name.find("..") != std::string::npos || name.find('\0') != std::string::npos)
        badValue(place, "\"" + name + "\" is not a file name inside the project folder");
    return name;
}

// A property or zone name: letters, digits and '_' (they become keyword and file names).
std::string nameOf(const Json& value, const JsonPlace& place) {
    const std::string name = stringOf(value, place);
    if (name.size() > 32 ||
        !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
        badValue(place, "\"" + name + "\" is not a name of up to 32 letters, digits and '_'");
    return name;
}

// The code point of the UTF-8 sequence at text[at] and its length; nullopt for bytes that are not well-formed UTF-8
// (a stray continuation byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF).
std::optional<std::pair<char32_t, size_t>> codePointAt(std::string_view text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return std::pair<char32_t, size_t>{lead, 1};
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return std::nullopt;
    char32_t c = lead & (0x7F >> length);
    for (size_t n = 1; n < length; ++n) {
        const unsigned char next = static_cast<unsigned char>(text[at + n]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return std::pair<char32_t, size_t>{c, length};
}

// The joiners that some scripts need inside a word (U+200C, U+200D): a name may hold them, but they print as
// nothing, so two names that differ only by them are one name.
bool isJoiner(char32_t c) { return c == 0x200C || c == 0x200D; }

// White space as Unicode counts it, the controls among it aside (a name refuses those anyway).
bool isWhiteSpace(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Why a name may not hold a character that shows nothing of itself; null when it may.
const char* hiddenCharacterReason(char32_t c) {
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return "turns the text after it around";
    if (c == 0x200B || c == 0x2060 || c == 0xFEFF || c == 0xAD) return "prints as nothing";
    return nullptr;
}

// The name as names are compared: without the joiners.
std::string nameKey(std::string_view name) {
    std::string key;
    for (size_t at = 0; at < name.size();) {
        const auto decoded = codePointAt(name, at);
        const size_t length = decoded ? decoded->second : 1;
        if (!decoded || !isJoiner(decoded->first)) key.append(name.substr(at, length));
        at += length;
    }
    return key;
}

// A name that a user reads in the report and the messages (a well's, a facies code's): any text of printable
// characters in UTF-8, in any script, with spaces and punctuation inside. Refused, quoting the name with what it
// hides written out: a control character (C0, DEL, C1 U+0080 to U+009F) or a line or paragraph separator (U+2028,
// U+2029), which would break the line it is shown in; a character that turns the rest of a line around
// (embeddings, overrides and isolates, U+202A to U+202E and U+2066 to U+2069); one that prints as nothing where a
// name cannot need it (the zero-width space U+200B, the word joiner U+2060, the byte-order mark U+FEFF, the soft
// hyphen U+00AD); a blank name, and white space at its start or end (joiners aside). Where such a name becomes
// part of a file name or a keyword, a safe form is derived there.
std::string printableNameOf(const Json& value, const JsonPlace& place) {
    const std::string name = stringOf(value, place);
    const std::string quoted = ": \"" + name + "\"";
    for (size_t at = 0; at < name.size();) {
        const auto decoded = codePointAt(name, at);
        if (!decoded) badValue(place, "a name is not valid UTF-8 text" + quoted);
        const char32_t c = decoded->first;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
            badValue(place, "a name holds a line break or another control character" + quoted);
        if (const char* reason = hiddenCharacterReason(c)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            badValue(place, "a name holds " + std::string(code) + ", which " + reason + quoted);
        }
        at += decoded->second;
    }
    // The edges as they print: joiners show nothing.
    const std::string key = nameKey(name);
    const auto whiteAt = [&](size_t at) { return isWhiteSpace(codePointAt(key, at)->first); };
    bool blank = true;
    for (size_t at = 0; at < key.size() && blank; at += codePointAt(key, at)->second) blank = whiteAt(at);
    if (blank) badValue(place, "a name is blank" + quoted);
    size_t last = key.size() - 1;  // the start of the last character
    while (last > 0 && (static_cast<unsigned char>(key[last]) & 0xC0) == 0x80) --last;
    if (whiteAt(0)) badValue(place, "a name starts with white space" + quoted);
    if (whiteAt(last)) badValue(place, "a name ends with white space" + quoted);
    return name;
}

// Whether a name is a keyword of the grid files that simulators read: upper case, at most 8 characters, a cell
// keyword name (none of the format's own, such as ACTNUM or ZCORN).
bool isGridKeyword(const std::string& keyword) {
    return keyword == upperOf(keyword) && keyword.size() <= 8 && CornerPointFile::isCellKeywordName(keyword);
}

constexpr const char* kGridKeywordRule =
    "is not a grid keyword: 1 to 8 upper-case letters, digits or '_', starting with a letter, and none of the grid "
    "file's own (ACTNUM, COORD, ZCORN, ...)";

std::string gridKeywordOf(const Json& value, const JsonPlace& place) {
    const std::string keyword = stringOf(value, place);
    if (!isGridKeyword(keyword)) badValue(place, "\"" + keyword + "\" " + kGridKeywordRule);
    return keyword;
}

int codeOf(const std::string& key, const JsonPlace& place) {
    const std::optional<double> v = numberOf(key);
    if (!v || *v != std::floor(*v) || *v < 0 || *v > kMaxFaciesCode)
        badValue(place, "\"" + key + "\" is not a facies code 0.." + std::to_string(kMaxFaciesCode));
    return int(*v);
}

// The facies code of an object's key; `keys` holds the key of each code met so far in that object, so that
// two keys of one code ("1" and "1.0") are refused instead of the later replacing the earlier.
int codeOfKey(const std::string& key, const JsonPlace& place, std::map<int, std::string>& keys) {
    const int code = codeOf(key, place);
    const auto [found, inserted] = keys.emplace(code, key);
    if (!inserted)
        badValue(place,
                 "the keys \"" + found->second + "\" and \"" + key + "\" name one facies code " + std::to_string(code));
    return code;
}

VariogramSpec variogramOf(const Json& value, const JsonPlace& place) {
    expectObject(value, place);
    expectKeys(value, place, {"type", "range", "nugget", "azimuth"});
    VariogramSpec out;
    if (value.contains("type")) {
        out.type = intOf(value["type"], place.at("type"));
        if (out.type < 0 || out.type > 2) badValue(place.at("type"), "expected 0, 1 or 2");
    }
    const JsonPlace rangePlace = place.at("range");
    const Json& range = member(value, place, "range");
    if (!range.is_array() || range.size() != 3) badValue(rangePlace, "expected [major, minor, vertical]");
    out.rangeMajor = doubleOf(range[0], rangePlace.at(0));
    out.rangeMinor = doubleOf(range[1], rangePlace.at(1));
    out.rangeVertical = doubleOf(range[2], rangePlace.at(2));
    if (out.rangeMajor <= 0 || out.rangeMinor <= 0 || out.rangeVertical < 0)
        badValue(rangePlace, "ranges must be positive");
    if (value.contains("nugget")) {
        out.nugget = doubleOf(value["nugget"], place.at("nugget"));
        if (out.nugget < 0 || out.nugget > 1) badValue(place.at("nugget"), "expected 0..1 (a share of the sill)");
    }
    if (value.contains("azimuth")) out.azimuth = doubleOf(value["azimuth"], place.at("azimuth"));
    return out;
}

FaciesRecordSpec faciesRecordOf(const Json& value, const JsonPlace& place) {
    expectObject(value, place);
    expectKeys(value, place, {"proportion", "variogram"});
    FaciesRecordSpec out;
    if (value.contains("proportion")) {
        out.proportion = doubleOf(value["proportion"], place.at("proportion"));
        if (*out.proportion < 0 || *out.proportion > 100) badValue(place.at("proportion"), "expected 0..100 (percent)");
    }
    if (value.contains("variogram")) out.variogram = variogramOf(value["variogram"], place.at("variogram"));
    return out;
}

MethodSpec methodOf(const Json& value, const JsonPlace& place, bool allowFacies) {
    expectObject(value, place);
    expectKeys(value, place,
               {"method", "horizontal", "minimum", "maximum", "seed", "variogram", "transformations", "facies",
                "vertical_proportions", "collocated"});
    MethodSpec out;
    out.method = intOf(member(value, place, "method"), place.at("method"));
    // The user's own program takes its folder, files and command from settings that a project file does not hold.
    if (out.method == geoEnums::INTERP_USER)
        badValue(place.at("method"),
                 "method 15 (the user's own program) is not offered by this host: it needs a "
                 "folder, files and a program of its own, which project.json does not name");
    // Assignment writes a constant, a surface, a property or a function that a project file cannot name: it would
    // fill every cell with its default constant 0.
    if (out.method == geoEnums::INTERP_ASSIGN)
        badValue(place.at("method"),
                 "method 13 (assignment) is not offered by this host: it assigns a value, a surface or a property "
                 "that project.json does not name, and would give every cell 0");
    if (value.contains("horizontal")) out.horizontal = boolOf(value["horizontal"], place.at("horizontal"));
    if (value.contains("minimum")) out.minimum = doubleOf(value["minimum"], place.at("minimum"));
    if (value.contains("maximum")) out.maximum = doubleOf(value["maximum"], place.at("maximum"));
    // The limits are held against the cells' values, which are floats: a minimum above every float, or a maximum
    // below every float, would hold each modelled cell at an infinity.
    const double largest = double(std::numeric_limits<float>::max());
    if (out.minimum && *out.minimum > largest)
        badValue(place.at("minimum"), "the minimum " + numberText(*out.minimum) +
                                          " is above every value a cell can hold (a float, at most 3.4e+38)");
    if (out.maximum && *out.maximum < -largest)
        badValue(place.at("maximum"), "the maximum " + numberText(*out.maximum) +
                                          " is below every value a cell can hold (a float, at least -3.4e+38)");
    if (out.minimum && out.maximum && *out.minimum > *out.maximum)
        badValue(place.at("minimum"),
                 "the minimum " + numberText(*out.minimum) + " is above the maximum " + numberText(*out.maximum));
    if (value.contains("seed")) out.seed = intOf(value["seed"], place.at("seed"));
    if (value.contains("variogram")) out.variogram = variogramOf(value["variogram"], place.at("variogram"));
    if (value.contains("transformations")) {
        const JsonPlace p = place.at("transformations");
        const Json& list = value["transformations"];
        if (!list.is_array()) badValue(p, "expected a list");
        for (size_t n = 0; n < list.size(); ++n) {
            const std::string step = stringOf(list[n], p.at(n));
            if (step != "logarithmic" && step != "normal_score")
                badValue(p.at(n), "unknown transformation \"" + step + "\" (logarithmic, normal_score)");
            out.transformations.push_back(step);
        }
    }
    if (value.contains("vertical_proportions")) {
        out.verticalProportions = boolOf(value["vertical_proportions"], place.at("vertical_proportions"));
        if (out.method != geoEnums::INTERP_SISIM)
            badValue(place.at("vertical_proportions"), "only indicator simulation (method 10) reads them");
    }
    if (value.contains("collocated")) {
        const JsonPlace p = place.at("collocated");
        const Json& item = value["collocated"];
        expectObject(item, p);
        expectKeys(item, p, {"property", "correlation"});
        CollocatedSpec collocated;
        collocated.property = nameOf(member(item, p, "property"), p.at("property"));
        if (item.contains("correlation")) {
            collocated.correlation = doubleOf(item["correlation"], p.at("correlation"));
            if (*collocated.correlation < -1 || *collocated.correlation > 1)
                badValue(p.at("correlation"), "expected -1..1");
        }
        out.collocated = collocated;
    }
    if (value.contains("facies")) {
        const JsonPlace p = place.at("facies");
        if (!allowFacies) badValue(p, "facies settings inside facies settings");
        expectObject(value["facies"], p);
        std::map<int, std::string> keys;
        double proportions = 0;
        for (const auto& item : value["facies"].items()) {
            const int code = codeOfKey(item.key(), p, keys);
            if (isFaciesMethod(out.method)) {
                const FaciesRecordSpec& record = out.faciesRecords[code] =
                    faciesRecordOf(item.value(), p.at(item.key()));
                proportions += record.proportion.value_or(0.0);
            } else {
                out.facies[code] = methodOf(item.value(), p.at(item.key()), false);
            }
        }
        // The proportions are in percent; the tolerance allows for shares written rounded.
        if (proportions > 100 + 1e-6)
            badValue(p, "the facies proportions sum to " + numberText(proportions) + " %, above 100 %");
    }
    return out;
}

// What a method that models facies codes makes, for messages; null for a method that does not.
const char* faciesModelOf(int method) {
    switch (method) {
    case geoEnums::INTERP_TGSIM: return "a facies model (truncated Gaussian simulation)";
    case geoEnums::INTERP_SISIM: return "a facies model (indicator simulation)";
    case geoEnums::INTERP_TGTSIM: return "a facies model (truncated Gaussian simulation, second method)";
    case geoEnums::INTERP_OBJECT: return "a facies model (object modelling)";
    case geoEnums::INTERP_INDICATOR_KRIGING: return "a facies model (indicator kriging)";
    default: return nullptr;
    }
}

// Calls `check` (settings, their place in the project file, their name in messages: "zone Base", "zone Top, facies
// 0", and whether they are a facies' own) with each settings object of a model: each zone's, and each facies' own
// under it.
template <typename Check>
void forEachSettings(const ModelSpec& model, const JsonPlace& zones, const Check& check) {
    for (const auto& [zone, method] : model.zones) {
        check(method, zones.at(zone), "zone " + zone, false);
        for (const auto& [code, own] : method.facies)
            check(own, zones.at(zone).at("facies").at(std::to_string(code)),
                  "zone " + zone + ", facies " + std::to_string(code), true);
    }
}

// A model of continuous data (its upscaled property is not discrete) takes no method that makes facies codes, in a
// zone or as a facies' method under method 12: the library would fail while modelling, without a reason.
void refuseFaciesMethods(const ModelSpec& model, const JsonPlace& zones) {
    forEachSettings(model, zones, [&](const MethodSpec& settings, const JsonPlace& place, const std::string&, bool) {
        if (const char* makes = faciesModelOf(settings.method))
            badValue(place.at("method"), "method " + std::to_string(settings.method) + " makes " + makes + ", and " +
                                             model.data + ", the data of model " + model.output +
                                             ", is continuous (not a discrete upscaled property)");
    });
}

// Whether the horizontal interpolation can give a result with a method's interpolator. It feeds every cell the points
// near its height one by one, which an interpolator that solves one system for all the points at once (the kriging
// of method 6) cannot take: the library ends such a run with no result and no reason.
bool interpolatesHorizontally(int method) {
    const shared::Ptr<InterpolateStyle> style = InterpolateStyle::create();
    style->setMethod(geoEnums::GlobalInterpType(method));
    const std::unique_ptr<Interpolator2> interpolator(style->createInterpolator(false));
    return interpolator && !interpolator->isOneSystem();
}

// `horizontal` with a method whose horizontal road gives no result, in a zone or as a facies' method under 12: the
// stand-alone route would fail without a reason, the in-process one ignore the setting.
void refuseHorizontalWithoutResult(const ModelSpec& model, const JsonPlace& zones) {
    forEachSettings(
        model, zones, [&](const MethodSpec& settings, const JsonPlace& place, const std::string& where, bool) {
            if (settings.horizontal && !interpolatesHorizontally(settings.method))
                badValue(place.at("horizontal"),
                         "model " + model.output + ", " + where + ": method " + std::to_string(settings.method) +
                             " cannot interpolate horizontally (it solves one system for all the points of a layer); "
                             "it follows the layers: leave \"horizontal\" false");
        });
}

// Method 12 as a facies' own method: the run models a facies by its own settings and never again facies by facies,
// so every facies run of it would fail, without a reason.
void refuseFaciesByFaciesInAFacies(const ModelSpec& model, const JsonPlace& zones) {
    forEachSettings(model, zones,
                    [&](const MethodSpec& settings, const JsonPlace& place, const std::string& where, bool own) {
                        if (own && settings.method == geoEnums::INTERP_FACIES)
                            badValue(place.at("method"),
                                     "model " + model.output + ", " + where +
                                         ": method 12 models a zone facies by facies and cannot be a facies' own "
                                         "method; give the facies a method that models it (7, say)");
                    });
}

// Gaussian simulation (8, 28) through a transformation chain draws normal scores and carries them back through the
// chain: it takes the chain's last values as normal scores. A chain that ends in another step (a logarithm) would be
// simulated on the wrong footing, with values far outside the data.
void refuseSimulationChainsWithoutNormalScore(const ModelSpec& model, const JsonPlace& zones) {
    forEachSettings(
        model, zones, [&](const MethodSpec& settings, const JsonPlace& place, const std::string& where, bool) {
            const bool simulation =
                settings.method == geoEnums::INTERP_SGSIM || settings.method == geoEnums::INTERP_GRF_SIM;
            if (!simulation || settings.transformations.empty() || settings.transformations.back() == "normal_score")
                return;
            badValue(place.at("transformations"),
                     "model " + model.output + ", " + where + ": Gaussian simulation (method " +
                         std::to_string(settings.method) +
                         ") takes the last values of the chain as normal scores, and this chain ends in \"" +
                         settings.transformations.back() + "\": end it with \"normal_score\", or give none");
        });
}

// Limits that no value of a model can meet: below or above every value its data can hold (facies codes 0..254, a
// porosity 0..1, a permeability not negative). The library would fail while modelling, without a reason.
void refuseLimitsNoValueMeets(const ModelSpec& model, const UpscaleSpec& data, const JsonPlace& zones) {
    double lo = 0, hi = 0;
    std::string values;
    if (data.discrete) {
        hi = kMaxFaciesCode;
        values = "facies codes 0.." + std::to_string(kMaxFaciesCode);
    } else if (isPorosityMnemonic(data.log)) {
        hi = 1;
        values = "porosity (log " + data.log + "), a fraction 0..1";
    } else if (isPermeabilityMnemonic(data.log)) {
        hi = HUGE_VAL;
        values = "permeability (log " + data.log + "), never negative";
    } else {
        return;
    }
    forEachSettings(model, zones, [&](const MethodSpec& settings, const JsonPlace& place, const std::string&, bool) {
        const auto say = [&](const char* key, double limit) {
            badValue(place.at(key), "no value of model " + model.output + " can meet the " + key + " " +
                                        numberText(limit) + ": its data " + data.property + " are " + values);
        };
        if (settings.maximum && *settings.maximum < lo) say("maximum", *settings.maximum);
        if (settings.minimum && *settings.minimum > hi) say("minimum", *settings.minimum);
    });
}

int averageOf(const Json& value, const JsonPlace& place) {
    static const std::map<std::string, int> names = {{"arithmetic", 0}, {"harmonic", 1}, {"geometric", 2},
                                                     {"sum", 3},        {"most_of", 6},  {"mid_interval", 16}};
    if (value.is_number_integer()) {
        const int number = intOf(value, place);
        if (std::none_of(names.begin(), names.end(), [&](const auto& entry) { return entry.second == number; }))
            badValue(place, "unknown averaging " + std::to_string(number) +
                                " (0 arithmetic, 1 harmonic, 2 geometric, 3 sum, 6 most_of, 16 mid_interval)");
        return number;
    }
    const std::string name = stringOf(value, place);
    const auto found = names.find(name);
    if (found == names.end()) badValue(place, "unknown averaging \"" + name + "\"");
    return found->second;
}

// The report's settings; the properties they name are earlier models' outputs.
void readReport(const Json& value, const JsonPlace& place, ProjectSpec& out) {
    expectObject(value, place);
    expectKeys(value, place, {"porosity", "permeability", "tolerance"});
    const auto modelNamed = [&](const char* key) {
        const std::string name = nameOf(value[key], place.at(key));
        if (std::none_of(out.models.begin(), out.models.end(), [&](const ModelSpec& m) { return m.output == name; }))
            badValue(place.at(key), "no model \"" + name + "\"");
        return name;
    };
    if (value.contains("porosity")) out.report.porosity = modelNamed("porosity");
    if (value.contains("permeability")) out.report.permeability = modelNamed("permeability");
    if (value.contains("tolerance")) {
        const JsonPlace p = place.at("tolerance");
        const Json& tolerance = value["tolerance"];
        expectObject(tolerance, p);
        expectKeys(tolerance, p, {"facies_points", "mean_percent"});
        for (const auto& [key, target] : {std::pair<const char*, double*>{"facies_points", &out.report.faciesPoints},
                                          {"mean_percent", &out.report.meanPercent}}) {
            if (!tolerance.contains(key)) continue;
            *target = doubleOf(tolerance[key], p.at(key));
            if (*target < 0) badValue(p.at(key), "a tolerance is not negative");
        }
    }
}

void readProject(const Json& root, ProjectSpec& out) {
    const JsonPlace top;
    expectObject(root, {"(top)"});
    expectKeys(root, {"(top)"}, {"grid", "zones", "wells", "upscaling", "models", "report"});
    out.grid = fileNameOf(member(root, {"(top)"}, "grid"), top.at("grid"));

    const Json& zones = member(root, {"(top)"}, "zones");
    if (!zones.is_array() || zones.empty()) badValue(top.at("zones"), "expected a list of zones");
    for (size_t n = 0; n < zones.size(); ++n) {
        const JsonPlace p = top.at("zones").at(n);
        expectObject(zones[n], p);
        expectKeys(zones[n], p, {"name", "layers"});
        ZoneSpec zone;
        zone.name = nameOf(member(zones[n], p, "name"), p.at("name"));
        const Json& layers = member(zones[n], p, "layers");
        if (!layers.is_array() || layers.size() != 2) badValue(p.at("layers"), "expected [first, last] (from 1)");
        zone.firstLayer = intOf(layers[0], p.at("layers").at(0)) - 1;
        zone.lastLayer = intOf(layers[1], p.at("layers").at(1)) - 1;
        if (zone.firstLayer < 0 || zone.lastLayer < zone.firstLayer)
            badValue(p.at("layers"), "expected 1 <= first <= last");
        for (const ZoneSpec& other : out.zones) {
            if (other.name == zone.name) badValue(p.at("name"), "zone \"" + zone.name + "\" given twice");
            if (zone.firstLayer <= other.lastLayer && other.firstLayer <= zone.lastLayer)
                badValue(p.at("layers"), "layers overlap zone \"" + other.name + "\"");
        }
        out.zones.push_back(zone);
    }

    const Json& wells = member(root, {"(top)"}, "wells");
    if (!wells.is_array() || wells.empty()) badValue(top.at("wells"), "expected a list of wells");
    for (size_t n = 0; n < wells.size(); ++n) {
        const JsonPlace p = top.at("wells").at(n);
        expectObject(wells[n], p);
        expectKeys(wells[n], p, {"name", "survey", "logs"});
        WellSpec well{printableNameOf(member(wells[n], p, "name"), p.at("name")),
                      fileNameOf(member(wells[n], p, "survey"), p.at("survey")),
                      fileNameOf(member(wells[n], p, "logs"), p.at("logs"))};
        for (const WellSpec& other : out.wells) {
            if (other.name == well.name) badValue(p.at("name"), "well \"" + well.name + "\" given twice");
            if (nameKey(other.name) == nameKey(well.name))
                badValue(p.at("name"), "well \"" + well.name + "\" is well \"" + other.name +
                                           "\" again: names that differ only by the joiners U+200C and U+200D are "
                                           "one name");
        }
        out.wells.push_back(well);
    }

    std::set<std::string> properties;
    const Json& upscaling = member(root, {"(top)"}, "upscaling");
    if (!upscaling.is_array() || upscaling.empty()) badValue(top.at("upscaling"), "expected a list of logs to upscale");
    for (size_t n = 0; n < upscaling.size(); ++n) {
        const JsonPlace p = top.at("upscaling").at(n);
        const Json& item = upscaling[n];
        expectObject(item, p);
        expectKeys(item, p,
                   {"log", "property", "discrete", "average", "scale_up", "facies_weights", "bias_to", "facies_names"});
        UpscaleSpec spec;
        spec.log = upperOf(stringOf(member(item, p, "log"), p.at("log")));
        spec.property = nameOf(member(item, p, "property"), p.at("property"));
        if (item.contains("discrete")) spec.discrete = boolOf(item["discrete"], p.at("discrete"));
        spec.average = spec.discrete ? 6 : 0;
        if (item.contains("average")) spec.average = averageOf(item["average"], p.at("average"));
        if (item.contains("scale_up")) {
            spec.scaleUp = intOf(item["scale_up"], p.at("scale_up"));
            if (spec.scaleUp < 0 || spec.scaleUp > 2) badValue(p.at("scale_up"), "expected 0, 1 or 2");
        }
        if (item.contains("facies_weights")) {
            const JsonPlace w = p.at("facies_weights");
            expectObject(item["facies_weights"], w);
            std::map<int, std::string> keys;
            for (const auto& entry : item["facies_weights"].items()) {
                const double weight = doubleOf(entry.value(), w.at(entry.key()));
                if (weight < 0) badValue(w.at(entry.key()), "a weight is not negative");
                spec.faciesWeights[codeOfKey(entry.key(), w, keys)] = weight;
            }
        }
        if (item.contains("facies_names")) {
            const JsonPlace w = p.at("facies_names");
            if (!spec.discrete) badValue(w, "names of codes need a discrete log");
            expectObject(item["facies_names"], w);
            std::map<int, std::string> keys;
            for (const auto& entry : item["facies_names"].items()) {
                spec.faciesNames[codeOfKey(entry.key(), w, keys)] = printableNameOf(entry.value(), w.at(entry.key()));
            }
        }
        if (item.contains("bias_to")) {
            spec.biasTo = nameOf(item["bias_to"], p.at("bias_to"));
            const bool earlier = std::any_of(out.upscaling.begin(), out.upscaling.end(), [&](const UpscaleSpec& u) {
                return u.property == spec.biasTo && u.discrete;
            });
            if (!earlier) badValue(p.at("bias_to"), "no earlier discrete upscaled property \"" + spec.biasTo + "\"");
        }
        if (!properties.insert(spec.property).second)
            badValue(p.at("property"), "property \"" + spec.property + "\" given twice");
        out.upscaling.push_back(spec);
    }

    const Json& models = member(root, {"(top)"}, "models");
    if (!models.is_array()) badValue(top.at("models"), "expected a list of models");
    for (size_t n = 0; n < models.size(); ++n) {
        const JsonPlace p = top.at("models").at(n);
        const Json& item = models[n];
        expectObject(item, p);
        expectKeys(item, p, {"output", "keyword", "data", "per_facies_of", "zones"});
        ModelSpec spec;
        spec.output = nameOf(member(item, p, "output"), p.at("output"));
        spec.keyword = upperOf(spec.output);
        if (item.contains("keyword"))
            spec.keyword = gridKeywordOf(item["keyword"], p.at("keyword"));
        else if (!isGridKeyword(spec.keyword))
            // Without a keyword of its own, the output's name in upper case is its keyword in the results file.
            badValue(p.at("output"), "model " + spec.output + ": its keyword \"" + spec.keyword +
                                         "\" (the output's name in upper case; no \"keyword\" given) " +
                                         kGridKeywordRule);
        // Keywords are compared as the results file holds them, in upper case.
        for (size_t m = 0; m < out.models.size(); ++m)
            if (out.models[m].keyword == spec.keyword)
                badValue(p.at(item.contains("keyword") ? "keyword" : "output"),
                         "keyword \"" + spec.keyword + "\" is that of model \"" + out.models[m].output + "\" (models[" +
                             std::to_string(m) + "]) too");
        spec.data = nameOf(member(item, p, "data"), p.at("data"));
        if (!properties.count(spec.data)) badValue(p.at("data"), "no upscaled property \"" + spec.data + "\"");
        if (item.contains("per_facies_of")) {
            spec.faciesOf = nameOf(item["per_facies_of"], p.at("per_facies_of"));
            const bool earlier = std::any_of(out.models.begin(), out.models.end(),
                                             [&](const ModelSpec& m) { return m.output == spec.faciesOf; });
            if (!earlier) badValue(p.at("per_facies_of"), "no earlier model \"" + spec.faciesOf + "\"");
        }
        const JsonPlace zp = p.at("zones");
        const Json& zoneSettings = member(item, p, "zones");
        expectObject(zoneSettings, zp);
        for (const auto& entry : zoneSettings.items()) {
            const bool known = std::any_of(out.zones.begin(), out.zones.end(),
                                           [&](const ZoneSpec& z) { return z.name == entry.key(); });
            if (!known) badValue(zp, "no zone \"" + entry.key() + "\"");
            spec.zones[entry.key()] = methodOf(entry.value(), zp.at(entry.key()), true);
        }
        const auto data = std::find_if(out.upscaling.begin(), out.upscaling.end(),
                                       [&](const UpscaleSpec& u) { return u.property == spec.data; });
        if (data != out.upscaling.end() && !data->discrete) refuseFaciesMethods(spec, zp);
        if (data != out.upscaling.end()) refuseLimitsNoValueMeets(spec, *data, zp);
        refuseFaciesByFaciesInAFacies(spec, zp);
        refuseHorizontalWithoutResult(spec, zp);
        refuseSimulationChainsWithoutNormalScore(spec, zp);
        if (!properties.insert(spec.output).second)
            badValue(p.at("output"), "property \"" + spec.output + "\" given twice");
        out.models.push_back(spec);
    }
    if (root.contains("report")) readReport(root["report"], top.at("report"), out);
}

// The line of a byte offset (from 1).
int lineAt(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

// The library's text of a failure without its prefixes ("[json.exception.parse_error.101] parse error at line 1,
// column 3: "): the reason, with the place left to the caller.
std::string jsonReason(std::string what) {
    if (const size_t syntax = what.find("syntax error"); syntax != std::string::npos) return what.substr(syntax);
    if (what.rfind("[json.exception.", 0) == 0)
        if (const size_t end = what.find("] "); end != std::string::npos) what = what.substr(end + 2);
    return what;
}

// Reads JSON text without keeping it, to learn where it first fails and why: the parser that builds the values
// names no place for some failures (a number beyond the range of a double).
class JsonFaultFinder final : public nlohmann::json_sax<Json> {
public:
    explicit JsonFaultFinder(std::string_view text) : text_(text) {}
    std::optional<InputFault> fault;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) override {
        // The position counts the characters read, the failing one among them.
        const size_t at = std::min(position > 0 ? position - 1 : 0, text_.size());
        std::string what = jsonReason(e.what());
        if (dynamic_cast<const Json::out_of_range*>(&e))
            what = "the number " + token + " is beyond the range of a double";
        // The parser names the '/' it cannot read; a user who wrote a comment needs the rule instead.
        const std::string_view rest = text_.substr(at);
        if (rest.rfind("//", 0) == 0 || rest.rfind("/*", 0) == 0)
            what = "a comment (\"" + std::string(rest.substr(0, 2)) + "\"): JSON allows no comments";
        fault = InputFault{lineAt(text_, at), what};
        return false;
    }

private:
    std::string_view text_;
};

// Refuses a key given twice in one object of JSON text that parsed (the parser would keep the later).
// Keys are compared as the parser reads them, escapes resolved.
void refuseRepeatedJsonKeys(std::string_view text) {
    struct Level {
        bool object;
        std::set<std::string> keys;
    };
    std::vector<Level> levels;
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '{' || c == '[') {
            levels.push_back({c == '{', {}});
            ++pos;
            continue;
        }
        if (c == '}' || c == ']') {
            if (!levels.empty()) levels.pop_back();
            ++pos;
            continue;
        }
        if (c != '"') {
            ++pos;
            continue;
        }
        const size_t start = pos;
        size_t end = pos + 1;
        while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
        pos = std::min(end + 1, text.size());
        if (levels.empty() || !levels.back().object) continue;
        size_t next = pos;
        while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next]))) ++next;
        if (next >= text.size() || text[next] != ':') continue;  // a value, not a key
        const std::string_view token = text.substr(start, pos - start);
        const std::string key = Json::parse(token.begin(), token.end()).get<std::string>();
        if (!levels.back().keys.insert(key).second)
            throw InputFault{lineAt(text, start), "key \"" + key + "\" given twice in one object"};
    }
}

}  // namespace

const LasCurve* LasData::find(std::string_view mnemonic) const {
    const std::string wanted = upperOf(mnemonic);
    for (const LasCurve& curve : curves)
        if (curve.mnemonic == wanted) return &curve;
    return nullptr;
}

bool parseLas(std::string_view text, const std::string& source, LasData& out, std::string& error) {
    try {
        LasData data;
        readLas(str::withoutByteOrderMark(text), data);
        out = std::move(data);
        return true;
    } catch (const InputFault& fault) {
        error = faultMessage(source, fault);
        return false;
    }
}

bool isPermeabilityCurve(const LasCurve& curve) {
    return isPermeabilityMnemonic(curve.mnemonic) || permeabilityUnitOf(curve.unit) != nullptr;
}

double logValueFactor(const LasCurve& curve, bool discrete) {
    if (discrete || !isPermeabilityCurve(curve)) return 1.0;
    const PermeabilityUnit* unit = permeabilityUnitOf(curve.unit);
    return unit ? unit->toMillidarcy : 1.0;
}

bool checkLogValues(const LasData& las, const LasCurve& curve, bool discrete, const std::string& source,
                    std::string& error) {
    try {
        checkLogCurve(las, curve, discrete);
        return true;
    } catch (const InputFault& fault) {
        error = faultMessage(source, fault);
        return false;
    }
}

bool parseSurvey(std::string_view text, const std::string& source, std::vector<SurveyStation>& out,
                 std::string& error) {
    try {
        std::vector<SurveyStation> stations;
        readSurvey(str::withoutByteOrderMark(text), stations);
        out = std::move(stations);
        return true;
    } catch (const InputFault& fault) {
        error = faultMessage(source, fault);
        return false;
    }
}

bool parseProject(std::string_view text, const std::string& source, ProjectSpec& out, std::string& error) {
    text = str::withoutByteOrderMark(text);
    try {
        // The parser takes a NUL for the end of the text and would ignore whatever follows it.
        if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
            throw InputFault{lineAt(text, nul), "a NUL byte: a project file is JSON text, which holds none"};
        JsonFaultFinder finder(text);
        Json::sax_parse(text.begin(), text.end(), &finder);
        if (finder.fault) throw *finder.fault;
        const Json root = Json::parse(text.begin(), text.end());
        refuseRepeatedJsonKeys(text);
        ProjectSpec spec;
        readProject(root, spec);
        out = std::move(spec);
        return true;
    } catch (const InputFault& fault) {
        error = faultMessage(source, fault);
        return false;
    } catch (const Json::exception& e) {
        // Not met once the text has passed the finder; said in the readers' words if it ever is.
        error = faultMessage(source, {0, "cannot be read as JSON (" + jsonReason(e.what()) + ")"});
        return false;
    }
}

}  // namespace hostinput
