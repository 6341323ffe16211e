#pragma once
// A display colour of the host: red, green and blue components of 0..255, or the undefined colour
// `Color::undef`. Colours of new objects come from a fixed palette that `getNext` walks round robin.
// Archive form: one uint32 0x00BBGGRR, 0xFFFFFFFF for the undefined colour; a stored value with a high
// byte other than 0 and 0xFF reads as undefined. Value type; `getNext` is thread-safe.
#include "platform/mfc/CArchive.h"

#include <cstdint>

class Color {
public:
    constexpr Color() = default;  // undefined
    constexpr Color(uint8_t red, uint8_t green, uint8_t blue) : r_(red), g_(green), b_(blue), def_(true) {}

    static const Color undef;

    // The next colour of the palette (16 colours, then round again).
    static Color getNext();
    // Test hook: the palette entry that the next getNext() gives (taken modulo the palette size).
    static void setNextIndex(int index);
    static int getPaletteSize();
    static Color getPaletteAt(int index);

    constexpr bool isDef() const { return def_; }
    constexpr uint8_t getRed() const { return r_; }
    constexpr uint8_t getGreen() const { return g_; }
    constexpr uint8_t getBlue() const { return b_; }

    // All three components equal and both defined, or both undefined.
    friend constexpr bool operator==(const Color& a, const Color& b) {
        return a.def_ == b.def_ && (!a.def_ || (a.r_ == b.r_ && a.g_ == b.g_ && a.b_ == b.b_));
    }
    friend constexpr bool operator!=(const Color& a, const Color& b) { return !(a == b); }

private:
    uint8_t r_ = 0;
    uint8_t g_ = 0;
    uint8_t b_ = 0;
    bool def_ = false;
};

CArchive& operator<<(CArchive& ar, const Color& color);
// Throws CArchiveException* (endOfFile) on a truncated archive; the colour is unchanged then.
CArchive& operator>>(CArchive& ar, Color& color);
