#pragma once
// DataWindow1: an interval of data values (Window1) that may be flagged logarithmic, i.e. read on a
// logarithmic axis. Its Transformation maps values linearly from one window onto another: a logarithmic
// window is linear in the logarithm of its values, where a value (or an end) that is not positive counts as
// 0.0001, as the data's log step takes it. A value type; thread-safe for concurrent reads.
#include "host/geometry/Window1.h"

class DataWindow1 : public Window1 {
public:
    constexpr DataWindow1() = default;
    constexpr DataWindow1(double low, double high, bool logarithmic = false)
        : Window1(low, high), logarithmic_(logarithmic) {}
    constexpr explicit DataWindow1(const Window1& window, bool logarithmic = false)
        : Window1(window), logarithmic_(logarithmic) {}

    bool isLogarithmic() const { return logarithmic_; }
    void setLogarithmic(bool logarithmic) { logarithmic_ = logarithmic; }
    // Both ends defined.
    bool isDefined() const;

    // The linear map from a source window onto a target window: the end lo of the source goes to the lo of
    // the target and hi to hi, each side read on its own axis (logarithmic or plain). A source without
    // extent on its axis (lo equal to hi) maps by a shift, lo to lo with the scale 1.
    class Transformation {
    public:
        // Sets up the map. The log base type (0 natural, 1 base 10) names the logarithm of logarithmic
        // windows; a linear map in logarithms gives the same values in every base, so it is checked and
        // kept, nothing more. False, and the map left unset (transform gives UNDEF_DOUBLE), for a window
        // with an undefined end or another base type.
        bool init(const DataWindow1& from, const DataWindow1& to, int logBaseType);
        bool isInitialized() const { return initialized_; }
        int getLogBaseType() const { return logBaseType_; }

        // A source value to the target's axis; UNDEF_DOUBLE for an undefined value or an unset map.
        double transform(double value) const;

    private:
        Window1 from_;
        Window1 to_;
        bool fromLog_ = false;
        bool toLog_ = false;
        int logBaseType_ = 0;
        bool initialized_ = false;
    };

private:
    bool logarithmic_ = false;
};
