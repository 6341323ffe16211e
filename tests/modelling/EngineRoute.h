// The route of an engine method in a test: the in-process engines (the marker file in a fresh application
// folder) or the stand-alone programs of the build (the build folder as the application folder). The test
// program defines BUILD_DIR. Puts the application folder back at the end.
#pragma once

#include "celloria/modelling/BasePropModAlg.h"
#include "host/util/ApplicationFolder.h"
#include "tests/fixtures/WorkFolder.h"

#include <fstream>

namespace fixtures {

struct EngineRoute {
    explicit EngineRoute(bool inProcess) {
        if (inProcess) {
            std::ofstream(app.file("use_geostat_dll.lock")) << "";
            sys::setApplicationFolder(CString(app.path().string().c_str()));
        } else {
            sys::setApplicationFolder(CString(BUILD_DIR));
        }
        BasePropModAlg::resetGeostatDllAnswerForTesting();
    }
    ~EngineRoute() {
        sys::setApplicationFolder(CString());
        BasePropModAlg::resetGeostatDllAnswerForTesting();
    }
    EngineRoute(const EngineRoute&) = delete;
    EngineRoute& operator=(const EngineRoute&) = delete;

    WorkFolder app;
};

}  // namespace fixtures
