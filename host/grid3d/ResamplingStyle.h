#pragma once
// How a seismic volume is resampled into grid cells: the method and its sampling window (the host's two
// 32-bit members). Archive form: two int32, method then window. Value type; thread-safe.
#include "platform/mfc/CArchive.h"

#include <cstdint>

class ResamplingStyle {
public:
    enum Method : int32_t { CELL_CENTRE = 0, CELL_AVERAGE = 1 };

    ResamplingStyle() = default;
    void reset() { *this = ResamplingStyle(); }
    int32_t getMethod() const { return method_; }
    void setMethod(int32_t method) { method_ = method; }
    int32_t getWindow() const { return window_; }
    void setWindow(int32_t window) { window_ = window; }
    friend bool operator==(const ResamplingStyle&, const ResamplingStyle&) = default;

private:
    int32_t method_ = CELL_CENTRE;
    int32_t window_ = 1;
};

inline CArchive& operator<<(CArchive& ar, const ResamplingStyle& s) { return ar << s.getMethod() << s.getWindow(); }
inline CArchive& operator>>(CArchive& ar, ResamplingStyle& s) {
    int32_t method = 0;
    int32_t window = 0;
    ar >> method >> window;
    s.setMethod(method);
    s.setWindow(window);
    return ar;
}
