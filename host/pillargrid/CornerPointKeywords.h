#pragma once
// The keywords the corner-point grid text format (CornerPointFile.h) gives a meaning of its own.
#include <string_view>

// True when the name (any case) is one of the format's own keywords (SPECGRID, COORD, ZCORN, ACTNUM, GRID,
// ECHO, MAPAXES, ...), which no cell keyword of the writer may take.
bool isCornerPointOwnKeyword(std::string_view name);
