#pragma once

#include "common/error.h"
#include "common/image.h"
#include "gba/colour.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace gba {

// The 64 pixels of an 8 x 8 tile, rows top to bottom: each a 15-bit colour,
// or Transparent.
using TilePixels = std::array<std::uint16_t, 64>;

// How a cell shows its tile: mirrored left to right and/or top to bottom.
constexpr std::uint8_t FlipH = 1;
constexpr std::uint8_t FlipV = 2;

// A picture cut into 8 x 8 tiles, row by row from the top-left.
struct TiledPicture {
    int columns = 0;
    int rows = 0;
    std::vector<TilePixels> tiles; // columns * rows
    // Empty, or for each tile the flips (FlipH, FlipV) the screen entry
    // shows it with: the pixels above are the tile as stored, and the cell
    // shows them mirrored (a map drawn from a tile sheet with flipped cells).
    std::vector<std::uint8_t> flips;
};

// The tile mirrored as `flips` says.
TilePixels flippedPixels(const TilePixels &tile, std::uint8_t flips);

// Which pixels are transparent besides those with alpha 0 and, in an indexed
// picture, those of palette index 0: the pixels whose 15-bit colour equals
// `colour`, when set.
struct Transparency {
    std::optional<Colour> colour;
};

// True when the picture holds a pixel (an index, for an indexed picture) for
// each of its width x height places and no more: what every reader here
// checks before it looks at one. An index past the colour table is allowed.
bool holdsItsPixels(const mason::Image &image);

// Cuts a picture into tiles. An indexed picture keeps its indices, so that
// index 0 is transparent, and an index past its colour table is transparent
// too; in any picture a pixel (or colour table entry) of alpha 0 is. With
// `wholeTilesOnly` a side that is not a multiple of 8 is an error naming the
// size; without it the partial tiles at the right and bottom edges are left
// out (a tile sheet, numbered by whole tiles only).
std::optional<TiledPicture> cutTiles(const mason::Image &image, const Transparency &transparency, bool wholeTilesOnly,
                                     mason::Error *error);

// A map's tiles taken from a tile sheet: cell (x, y) of the `columns` x `rows`
// grid holds `cells[y * columns + x]`, a tile of the sheet numbered row by row,
// or -1 for an empty cell, which becomes a fully transparent tile. A number
// outside the sheet is an error naming the cell.
std::optional<TiledPicture> assembleFromSheet(const TiledPicture &sheet, const std::vector<int> &cells, int columns,
                                              int rows, mason::Error *error);

// The distinct opaque colours of a tile, in ascending order.
std::vector<Colour> tileColours(const TilePixels &tile);

} // namespace gba
