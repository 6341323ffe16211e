#include "host/util/Color.h"

#include <atomic>

const Color Color::undef;

namespace {

constexpr Color palette[] = {
    Color(31, 119, 180),  Color(255, 127, 14), Color(44, 160, 44),   Color(214, 39, 40),
    Color(148, 103, 189), Color(140, 86, 75),  Color(227, 119, 194), Color(127, 127, 127),
    Color(188, 189, 34),  Color(23, 190, 207), Color(0, 0, 128),     Color(128, 0, 0),
    Color(0, 128, 0),     Color(128, 128, 0),  Color(0, 128, 128),   Color(128, 0, 128),
};
constexpr int paletteSize = static_cast<int>(sizeof(palette) / sizeof(palette[0]));

std::atomic<unsigned> nextIndex{0};

constexpr uint32_t undefValue = 0xFFFFFFFFu;

}  // namespace

Color Color::getNext() { return palette[nextIndex.fetch_add(1, std::memory_order_relaxed) % paletteSize]; }

void Color::setNextIndex(int index) {
    nextIndex.store(static_cast<unsigned>(((index % paletteSize) + paletteSize) % paletteSize),
                    std::memory_order_relaxed);
}

int Color::getPaletteSize() { return paletteSize; }

Color Color::getPaletteAt(int index) { return palette[((index % paletteSize) + paletteSize) % paletteSize]; }

CArchive& operator<<(CArchive& ar, const Color& color) {
    const uint32_t value =
        color.isDef() ? (uint32_t(color.getRed()) | uint32_t(color.getGreen()) << 8 | uint32_t(color.getBlue()) << 16)
                      : undefValue;
    return ar << value;
}

CArchive& operator>>(CArchive& ar, Color& color) {
    uint32_t value = 0;
    ar >> value;
    if ((value >> 24) != 0)
        color = Color::undef;
    else
        color = Color(uint8_t(value & 0xFF), uint8_t((value >> 8) & 0xFF), uint8_t((value >> 16) & 0xFF));
    return ar;
}
