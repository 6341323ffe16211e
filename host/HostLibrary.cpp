// The host stand-in libraries build into one shared library; each folder adds its sources.
extern "C" __attribute__((visibility("default"))) const char* celloriaHostVersion() { return "stand-in 1"; }
