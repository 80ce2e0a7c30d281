#pragma once

#include "common/error.h"
#include "common/image.h"
#include "gba/tiles.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace gba {

// A tile sheet whose tiles are larger than the console's: each tile is
// partsAcross x partsDown tiles of 8 x 8. `parts` holds them packed without
// margins: part (i, j) of tile k is at column k % tilesAcross * partsAcross +
// i, row k / tilesAcross * partsDown + j.
struct TileSheet {
    TiledPicture parts;
    int tilesAcross = 0;
    int tileCount = 0;
    int partsAcross = 1;
    int partsDown = 1;
};

// Where the tiles lie on a sheet: their size (multiples of 8), the margin
// before the first one and the spacing between them, in pixels.
struct SheetGeometry {
    int tileWidth = 8;
    int tileHeight = 8;
    int margin = 0;
    int spacing = 0;
};

// Cuts a sheet into its tiles, numbered row by row, as many a row as fit
// whole. Pixels of the colour `key` (0xRRGGBB, exactly) are transparent,
// besides those `transparency` makes so.
std::optional<TileSheet> cutTileSheet(const mason::Image &image, const SheetGeometry &geometry,
                                      const Transparency &transparency, std::optional<std::uint32_t> key,
                                      mason::Error *error);

// One cell of a map drawn from sheets: the sheet (-1 for an empty cell), the
// tile on it and how the cell mirrors it.
struct SheetCell {
    int sheet = -1;
    int tile = 0;
    std::uint8_t flips = 0;
};

// The map's 8 x 8 tiles: each of the `columns` x `rows` cells (row-major)
// becomes partsAcross x partsDown tiles, which every sheet must match. A
// mirrored cell moves its parts as well as mirroring each (the picture's
// flips say how); an empty cell is transparent. A tile past its sheet is an
// error naming the cell.
std::optional<TiledPicture> assembleFromTileSheets(const std::vector<TileSheet> &sheets,
                                                   const std::vector<SheetCell> &cells, int columns, int rows,
                                                   int partsAcross, int partsDown, mason::Error *error);

} // namespace gba
