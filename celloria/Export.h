#pragma once
// Marks the classes and functions that libcelloria.so exports to its host.
#if defined(CELLORIA_BUILDING)
#define CELLORIA_API __attribute__((visibility("default")))
#else
#define CELLORIA_API __attribute__((visibility("default")))
#endif
