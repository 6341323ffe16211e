/*
 * Writes a grid adapter's cells to a text file and gives default geometry and values for adapters
 * that do not override them. save writes the comment, the attribute count and one name per
 * attribute, then one line per cell with that cell's attribute values separated by spaces.
 * Undefined values are written as getStringUndefValue().
 */
#include "host/geostat/IGridData.h"

#include "host/math/Undef.h"
#include "host/util/Str.h"

#include <cstdio>
#include <memory>

namespace Qmk::Geostat {

double IGridData::getCellDepth(int, int, int) const { return UNDEF_DOUBLE; }

void IGridData::getCellCenter(int, int, int, double* x, double* y, double* z) const {
    if (x) *x = UNDEF_DOUBLE;
    if (y) *y = UNDEF_DOUBLE;
    if (z) *z = UNDEF_DOUBLE;
}

int IGridData::getIntValueAt(int, int, int, int) const { return 0; }
float IGridData::getFloatValueAt(int, int, int, int) const { return UNDEF_FLOAT; }
void IGridData::setIntValueAt(int, int, int, int, int) {}
void IGridData::setFloatValueAt(int, int, int, int, float) {}

bool IGridData::save(const char* file) const {
    if (!file) return false;
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // The unique_ptr closes the file on every early return, including after a failed write.
    std::unique_ptr<std::FILE, Closer> out(std::fopen(file, "wb"));
    if (!out) return false;
    std::FILE* f = out.get();
    const int noAttr = getNoAttr();
    std::fprintf(f, "%s\n%d\n", getComment().c_str(), noAttr);
    for (int a = 0; a < noAttr; ++a) {
        const std::string& name = getAttrName(a);
        // An unnamed attribute is written as attr1, attr2 and so on, counting from 1.
        if (name.empty())
            std::fprintf(f, "attr%d\n", a + 1);
        else
            std::fprintf(f, "%s\n", name.c_str());
    }
    const bool asInt = isIntData();
    const int ni = getNoCellsI(), nj = getNoCellsJ();
    std::string line;
    // Layers go from getMaxK() down to getMinK(), then rows, then columns; if the max is below the
    // min, no cell lines are written.
    for (int k = getMaxK(); k >= getMinK(); --k) {
        for (int j = 0; j < nj; ++j) {
            for (int i = 0; i < ni; ++i) {
                line.clear();
                for (int a = 0; a < noAttr; ++a) {
                    if (a > 0) line += ' ';
                    if (asInt) {
                        const int v = getIntValueAt(i, j, k, a);
                        line += isIntDef(v) ? std::to_string(v) : std::string(getStringUndefValue());
                    } else {
                        const float v = getFloatValueAt(i, j, k, a);
                        line += isDef(v) ? std::string(str::get(v, str::GOOD_WITH_ZEROS).GetString())
                                         : std::string(getStringUndefValue());
                    }
                }
                line += '\n';
                if (std::fputs(line.c_str(), f) < 0) return false;
            }
        }
    }
    // Releasing before closing lets fclose's result, which also reports a failed final flush,
    // become the return value.
    std::FILE* raw = out.release();
    return std::fclose(raw) == 0;
}

}  // namespace Qmk::Geostat
