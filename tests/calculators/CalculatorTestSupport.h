#pragma once
// Shared pieces of the calculator tests: a private application folder for the marker files, the test peer
// that reaches a per-cell calculator's private operations, and small property helpers.
#include <fstream>
#include <string>
#include <vector>

#include "celloria/calculators/MakePropertyAlg.h"
#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/ApplicationFolder.h"
#include "tests/fixtures/WorkFolder.h"

// Reaches the private operations of a per-cell calculator.
class MakePropertyAlgValueTestPeer {
public:
    static bool initValue(MakePropertyAlgValue& alg, const MakePropertyStyle* settings) {
        return alg.InitValue(settings);
    }
    static float findValue(const MakePropertyAlgValue& alg, const Property* property, const Index3& cell) {
        return alg.FindValue(property, cell);
    }
    static std::string lockFileName(const MakePropertyAlgValue& alg) { return alg.getLockFileName(); }
};

namespace calctest {

// The application folder of a test, where marker files are put; restored to the default at the end.
class MarkerFolder {
public:
    MarkerFolder() { sys::setApplicationFolder(CString(folder_.path().string().c_str())); }
    ~MarkerFolder() { sys::setApplicationFolder(CString()); }
    void add(const std::string& name) const { std::ofstream(folder_.file(name)) << "x"; }
    void remove(const std::string& name) const { std::remove(folder_.file(name).c_str()); }

private:
    WorkFolder folder_;
};

// Runs a calculator through the public entry point of its base, as the host does.
inline bool run(MakePropertyAlg& alg, const MakePropertyStyle* settings, Property* property) {
    return alg.execute(settings, property);
}

inline shared::Ptr<FloatProperty> floatProperty(const PillarGrid2& grid, float fill = 0.0f) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(grid.getCell3Size());
    for (int n = 0; n < p->getNoCells(); ++n) p->setFloatAt(n, fill);
    return p;
}

inline shared::Ptr<IntProperty> intProperty(const PillarGrid2& grid, int fill = 0) {
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(grid.getCell3Size());
    for (int n = 0; n < p->getNoCells(); ++n) p->setIntAt(n, fill);
    return p;
}

inline std::vector<float> valuesOf(const Property& p) {
    std::vector<float> values(static_cast<size_t>(p.getSize()));
    for (int n = 0; n < p.getSize(); ++n) values[static_cast<size_t>(n)] = p.getVirtualAt(n);
    return values;
}

}  // namespace calctest
