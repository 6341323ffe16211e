#include "celloria/geostat/GeoEASKit.h"

#include "host/util/Messages.h"

GeoEASKit::GeoEASKit(PillarGrid2* grid, DefGrid3* filter, const CString& zone, int lowerLayer, int upperLayer)
    : grid_(grid), filterGrid_(filter), zone_(zone), upperLayer_(upperLayer), lowerLayer_(lowerLayer) {
    setUndefValue(-999.0f);
}
GeoEASKit::GeoEASKit(RegValGrid2* grid, const CString& zone) : surfaceGrid_(grid), zone_(zone) {
    setUndefValue(-999.0f);
}
void GeoEASKit::setUndefValue(float value) { undefValue_ = value; }
bool GeoEASKit::saveKeyout(const CString&, bool*) { return false; }
bool GeoEASKit::saveKeyout(const CString&, const DefGrid2*, bool*) { return false; }
bool GeoEASKit::saveWells(const CString&, const Cell3InfoArray*, const Vertex3&, bool, bool, const Property*, int*) {
    return false;
}
bool GeoEASKit::saveProperty(const CString&, const VirtualProperty*, bool) { return false; }
bool GeoEASKit::saveSurface(const CString&, const Surface*, bool) { return false; }
bool GeoEASKit::saveTrendFunction(const CString&, const Function2*) { return false; }
bool GeoEASKit::saveWellsAsCrossPlot(const CString&, const Cell3InfoArray*, const Property*, int&) { return false; }
bool GeoEASKit::saveCrossPlotCutValues(const CString&, const DoubleVector&) { return false; }
bool GeoEASKit::saveCrossPlot(const CString&, const Points2*, bool, bool, int&) { return false; }
bool GeoEASKit::savePoints2(const CString&, const Points2*, bool) { return false; }
bool GeoEASKit::savePoints(const CString&, const Points3*, const Vertex2&) { return false; }
bool GeoEASKit::saveDistribution(const CString&, const Function2*, bool) { return false; }
bool GeoEASKit::savePdf(const CString&, const std::vector<const Function2*>&, const FloatProperty*,
                        const std::vector<const ProbabilityTrend*>&, const bool*, int, const Index3&) {
    return false;
}
bool GeoEASKit::saveSecondaryBT(const CString&, const VirtualProperty*) { return false; }
bool GeoEASKit::saveSecondaryLVM(const CString&, const VirtualProperty*, bool) { return false; }
bool GeoEASKit::saveSecondaryCOLC(const CString&, const VirtualProperty*, bool, bool) { return false; }
bool GeoEASKit::loadIndicators(const CString&, Property*, const IntVector&, const FloatVector&, bool) { return false; }
bool GeoEASKit::loadSurface(const CString&, RegValGrid2*, RegValGrid2*, bool) { return false; }
bool GeoEASKit::loadProperty(const CString&, Property*, bool) { return false; }
bool GeoEASKit::loadProperties(const CString&, const std::vector<PropertyToRead>&, bool) { return false; }
namespace {

// A ".." component could lead a run file out of the working folder.
bool hasParentComponent(const CString& name) {
    const std::string& text = name.str();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool GeoEASKit::openForLoad(CStdioFile& file, const CString& name, bool report) {
    if (!hasParentComponent(name) && file.Open(name, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText))
        return true;
    if (!report) return false;
    return ms::error("Can not open file " + name + " for reading " + zone_, false);
}

bool GeoEASKit::openForSave(CStdioFile& file, const CString& name, bool report) {
    // A link planted under a run file's name is refused rather than followed.
    if (!hasParentComponent(name) &&
        file.Open(name, CFile::modeCreate | CFile::modeWrite | CFile::typeText | CFile::modeNoFollow))
        return true;
    if (!report) return false;
    return ms::error("Can not open file " + name + " for saving " + zone_, false);
}

bool GeoEASKit::loadError(const CString& name, int line, bool report) {
    if (!report) return false;
    CString text;
    text.Format("Error in loading the file %s(In line %d) for zone %s", name.GetString(), line, zone_.GetString());
    return ms::error(text, false);
}
