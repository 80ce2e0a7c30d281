#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace gba {

// A colour as the console stores it: bits 0-4 red, 5-9 green, 10-14 blue.
using Colour = std::uint16_t;

// A pixel of a cut tile: a 15-bit colour, or Transparent (bit 15 set), which
// no 15-bit colour can equal.
constexpr std::uint16_t Transparent = 0x8000;

// The 64 pixels of an 8 x 8 tile, rows top to bottom.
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

// The 15-bit colour of a 24-bit one: each channel keeps its top five bits.
constexpr Colour toColour(std::uint32_t rgb)
{
    return static_cast<Colour>(((rgb >> 19) & 0x1F) | (((rgb >> 11) & 0x1F) << 5) | (((rgb >> 3) & 0x1F) << 10));
}

// Which pixels are transparent besides those with alpha 0 and, in an indexed
// picture, those of palette index 0: the pixels whose 15-bit colour equals
// `colour`, when set.
struct Transparency {
    std::optional<Colour> colour;
};

// Cuts a picture into tiles. With `wholeTilesOnly` a side that is not a
// multiple of 8 is an error naming the size; without it the partial tiles at
// the right and bottom edges are left out (a tile sheet, numbered by whole
// tiles only).
std::optional<TiledPicture> cutTiles(const QImage &image, const Transparency &transparency, bool wholeTilesOnly,
                                     QString *error);

// A map's tiles taken from a tile sheet: cell (x, y) of the `columns` x `rows`
// grid holds `cells[y * columns + x]`, a tile of the sheet numbered row by row,
// or -1 for an empty cell, which becomes a fully transparent tile. A number
// outside the sheet is an error naming the cell.
std::optional<TiledPicture> assembleFromSheet(const TiledPicture &sheet, const std::vector<int> &cells, int columns,
                                              int rows, QString *error);

// The distinct opaque colours of a tile, in ascending order.
std::vector<Colour> tileColours(const TilePixels &tile);

} // namespace gba
