#include "celloria/Export.h"

// Version text of the library, for the host's about box and the example host.
extern "C" CELLORIA_API const char* celloriaVersion() { return "0.1.0"; }
