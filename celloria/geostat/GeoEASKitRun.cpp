// Working folder, program runs and debug files of GeoEASKit.
// Placeholder bodies: the run side of the kit is built separately and replaces this file.
#include "celloria/geostat/GeoEASKit.h"

#include "host/util/ApplicationFolder.h"
#include "host/util/Files.h"

CString GeoEASKit::temp_dir_;

GeoEASKit::~GeoEASKit() { setDefaultDirectory(); }

void GeoEASKit::setTempDir(const CString& folder) { temp_dir_ = folder; }

void GeoEASKit::setDefaultDirectory() { sys::setCurrentDirectory(sys::getAppFolder()); }

bool GeoEASKit::setWorkingDirectory(const CString& folder) {
    workingDirectory_ = folder;
    return !folder.IsEmpty() && sys::setCurrentDirectory(folder);
}

bool GeoEASKit::setTmpDirectory() { return false; }

bool GeoEASKit::runUserProcess(const CString&, const CString&, bool) { return false; }

bool GeoEASKit::runGsLib(const CString&, const CString&, bool) { return false; }

bool GeoEASKit::loadDbg(const CString&, CString& text, int, int* errors, int* warnings) {
    text = "";
    if (errors) *errors = 0;
    if (warnings) *warnings = 0;
    return false;
}

bool GeoEASKit::checkDbgFile(const CString&, CString, CString, bool*, bool*) { return true; }

void GeoEASKit::checkDbgFileBT(const CString&, CString) {}
