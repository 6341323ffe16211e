#pragma once
// Readers of the command-line host's input files: well logs in LAS 2.0, deviation surveys and the
// project file (JSON). Each reads text from outside and checks it whole: on failure it returns false and
// sets `error` to one line naming the source and, where the fault has one, the line:
// "<source>, line <n>: <what is wrong>". Outputs are complete only on success. Nothing is thrown. The
// readers hold no state; concurrent calls on different outputs are safe.
#include "host/util/GlobalInterpType.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostinput {

// The largest facies code, from the logs to the models: the library models facies one code at a time only
// for codes 0..254 (its per-facies code lists hold one byte).
inline constexpr int kMaxFaciesCode = 254;

// Every reader takes its text as the project file is taken: a UTF-8 byte-order mark at the start is skipped.

// ---- LAS 2.0 ----
// Sections ~V (VERS 2.0, WRAP NO), ~W (NULL, WELL), ~C (curves, the first the depth index) and ~A (the
// data, one row per depth, as many numbers as curves, and the last section: nothing may follow it); ~P
// and ~O are skipped. The depth curve's unit is M or F/FT (feet are turned into metres); others are
// refused. A value whose float is the NULL value's float reads as undefined (3.4028235e38); a defined
// value beyond the float range, or whose float is +-3.4028235e38, is refused. Depths must increase
// strictly; rows whose depth is the NULL value are refused.
struct LasCurve {
    std::string mnemonic;  // upper case
    std::string unit;
    std::vector<float> values;  // one per depth; undefined: 3.4028235e38
    int line = 0;               // the curve's line in ~CURVE
};
struct LasData {
    std::string wellName;
    double nullValue = -999.25;
    std::vector<double> depths;    // the index curve (measured depth, in metres)
    std::vector<int> rowLines;     // the line of each depth's row
    std::vector<LasCurve> curves;  // every curve after the index
    // The curve of a mnemonic (case-insensitive); null when there is none.
    const LasCurve* find(std::string_view mnemonic) const;
};
bool parseLas(std::string_view text, const std::string& source, LasData& out, std::string& error);
// Checks the unit and values of a curve a run uses: facies codes (discrete) are whole numbers 0..kMaxFaciesCode; a
// porosity curve (mnemonic PHI... or POR...) is a fraction: under no spelling of percent (%, PU, P.U., PCT,
// PERCENT, any case) nor a permeability unit (MD, D), not negative and not above 1 (the message adds that the
// values look like percent when all of them lie in 0..100 and at least half above 1); a permeability curve (isPermeabilityCurve) is in MD
// (millidarcy), D (darcy) or has no unit (read as millidarcy), is not negative and not above 10^9 mD. A refused
// value far from any rock's (at least 999 either side, or a permeability above 10^9 mD) may be a null value the
// file does not declare, and the message says so. Values are quoted as the shortest text of their float. False
// with "<source>, line <n>: <what is wrong>" in `error`.
bool checkLogValues(const LasData& las, const LasCurve& curve, bool discrete, const std::string& source,
                    std::string& error);
// Whether a curve holds permeability: mnemonic PERM..., or unit MD or D.
bool isPermeabilityCurve(const LasCurve& curve);
// The factor that turns a curve's values into the unit the run models in, as depths in feet are turned into
// metres: 1000 for a permeability in darcy (unit D, into millidarcy), 1 for every other curve and for codes.
double logValueFactor(const LasCurve& curve, bool discrete);

// ---- deviation survey ----
// Whitespace-separated rows "MD X Y TVD"; '#' starts a comment; an optional first row of column names
// (MD X Y TVD, any case). At least two stations, MD strictly increasing, every number finite. TVD is a
// depth (down positive). The path must be possible: the straight distance between two stations is at
// most their measured-depth step (within rounding of the written numbers).
struct SurveyStation {
    double md = 0, x = 0, y = 0, tvd = 0;
};
bool parseSurvey(std::string_view text, const std::string& source, std::vector<SurveyStation>& out, std::string& error);

// ---- project file ----
// The steps of a run and their settings; see examples/demo/README.md for the keys.
struct VariogramSpec {
    int type = 1;  // 0 exponential, 1 spherical, 2 Gaussian
    double rangeMajor = 1000, rangeMinor = 1000, rangeVertical = 10;
    double nugget = 0, azimuth = 0;
};
// A facies of a facies method's zone (indicator simulation 10, indicator kriging 17): its global proportion
// in percent (default: its share of the zone's upscaled cells) and its own variogram (default: the zone's).
struct FaciesRecordSpec {
    std::optional<double> proportion;
    std::optional<VariogramSpec> variogram;
};
// Methods that simulate or estimate facies codes from per-facies records.
inline bool isFaciesMethod(int method) {
    return method == geoEnums::INTERP_SISIM || method == geoEnums::INTERP_INDICATOR_KRIGING;
}

// Collocated cokriging on an earlier continuous model (its result is the secondary variable at every cell).
// Without a correlation, the run takes the correlation of the normal scores of the two upscaled properties in
// the upscaled cells of the zone (and facies) being modelled.
struct CollocatedSpec {
    std::string property;  // an earlier model's output
    std::optional<double> correlation;
};
struct MethodSpec {
    int method = 7;
    bool horizontal = false;                 // false: interpolate following the layers
    std::optional<double> minimum, maximum;  // absolute output limits
    int seed = 1;
    std::optional<VariogramSpec> variogram;
    std::vector<std::string> transformations;       // "logarithmic", "normal_score"
    std::map<int, MethodSpec> facies;               // settings per facies code
    std::map<int, FaciesRecordSpec> faciesRecords;  // facies methods: the facies the project names
    bool verticalProportions = false;               // indicator simulation: follow the vertical proportion curves
    std::optional<CollocatedSpec> collocated;
};
struct ZoneSpec {
    std::string name;
    int firstLayer = 0, lastLayer = 0;  // 0-based, inclusive
};
struct WellSpec {
    std::string name, survey, logs;  // file names relative to the project folder
};
struct UpscaleSpec {
    std::string log;        // LAS mnemonic
    std::string property;   // name of the upscaled property
    bool discrete = false;  // facies codes
    int average = 0;        // mathEnums::AverageMethod
    int scaleUp = 0;        // ScaleUpLogStyle::ScaleUpMethod
    std::map<int, double> faciesWeights;
    std::string biasTo;  // an earlier discrete upscaled property: each cell averages only its code's samples
    std::map<int, std::string> faciesNames;  // discrete: the name of each code
};
struct ModelSpec {
    std::string output;                       // result property
    std::string keyword;                      // its keyword in the results files (default: output in upper case)
    std::string data;                         // an upscaled property
    std::string faciesOf;                     // a facies result to model per facies ("" none)
    std::map<std::string, MethodSpec> zones;  // by zone name
};
// What the report takes from the project: which results are porosity (pore volume) and permeability
// (statistics of its logarithm, geometric means), and the tolerances of its WARNING lines.
struct ReportSpec {
    std::string porosity, permeability;  // model outputs ("" none)
    double faciesPoints = 5;             // a facies share of a zone against the upscaled cells, in points
    double meanPercent = 10;             // a mean per facies against the upscaled cells, in percent
};
struct ProjectSpec {
    std::string grid;
    std::vector<ZoneSpec> zones;
    std::vector<WellSpec> wells;
    std::vector<UpscaleSpec> upscaling;
    std::vector<ModelSpec> models;
    ReportSpec report;
};
// Reads and checks the project file: JSON text without a NUL byte, no key twice in one object, names refer to existing
// zones and properties, layer ranges are ordered and do not overlap, every model's keyword (given, or its output's
// name in upper case) is a grid keyword of its own (1 to 8 characters, starting with a letter, none of the grid
// file's own, no other model's), a facies code (0..kMaxFaciesCode) is given by one key only, a well's name and a
// facies name follow the name rule (printableNameOf in the source: printable UTF-8 text without control
// characters, characters that turn the text around or print as nothing, blank names or white space at either end;
// two wells never of one name, joiners U+200C and U+200D aside), given facies proportions sum to at most 100 %,
// `minimum` is not above `maximum` and neither lies beyond every value the model's data can hold (facies codes,
// a porosity 0..1, a permeability not negative), a variogram's nugget lies in 0..1 (a share of the sill), a model
// of continuous data takes no method that makes facies codes (9, 10, 11, 14, 17; in a zone or as a facies' method
// under 12), and no model takes the user's own program (15), whose folder and files a project cannot name. Whether
// other method numbers exist is checked by the run (which methods exist is the library's). Every refusal, a fault
// of the JSON text among them, is one line "<source>, line <n>: ..." or "<source>: <key path>: ...".
bool parseProject(std::string_view text, const std::string& source, ProjectSpec& out, std::string& error);

}  // namespace hostinput
