#pragma once

#include "common/error.h"
#include "map_editor/core/mapfile.h"

#include <string>
#include <string_view>

namespace tilemason {

// The map name without a final ".map" (compared ignoring case): the C array
// name, the default export file name and the bitmap export's file name.
std::string exportBaseName(std::string_view mapName);

// The file name an export takes from the map name: only the last component of
// exportBaseName (after the last '/' or '\\'), so that a name read from a map
// file never chooses the directory. Empty when nothing usable is left (an empty
// name, ".", ".." or a name ending in a separator).
std::string exportFileBaseName(std::string_view mapName);

// One array entry: upper-case hexadecimal of the tile number, negative numbers
// in 16-bit two's complement, with "0x0" before values under 16 and "0x"
// before the rest (0 -> 0x00, 300 -> 0x12C, -1 -> 0x0FFFF).
std::string cEntry(Integer tile);

// The C text of the whole map, its array named after the map: the declaration
// line, one line per map row (every cell of the grid, at any tile size), an
// empty line and "};", each line ended by CR LF.
std::string formatCExport(const MapDocument &map);

// Writes formatCExport to path through a temporary file.
bool saveCExport(const std::string &path, const MapDocument &map, mason::Error *error);

} // namespace tilemason
