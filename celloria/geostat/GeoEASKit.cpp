#include "celloria/geostat/GeoEASKit.h"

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
bool GeoEASKit::openForLoad(CStdioFile&, const CString&, bool) { return false; }
bool GeoEASKit::openForSave(CStdioFile&, const CString&, bool) { return false; }
bool GeoEASKit::loadError(const CString&, int, bool) { return false; }
