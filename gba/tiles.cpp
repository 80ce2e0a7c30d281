/*
 * Converts a picture into 8 x 8 tiles of 15-bit colours, where Transparent marks clear pixels, and
 * works on those tiles afterwards. cutTiles checks the picture with holdsItsPixels and then maps
 * every pixel into the tile grid, through a 256-entry table when the picture is indexed.
 * assembleFromSheet copies tiles by number out of a TiledPicture that cutTiles made. tileColours
 * keeps one bit set per thread, and it leaves every bit at zero after each call so that later
 * calls on that thread start clean.
 */
#include "gba/tiles.h"

#include "common/text.h"

#include <algorithm>
#include <array>

namespace gba {

using mason::concat;
using mason::fail;

bool holdsItsPixels(const mason::Image &image)
{
    // Negative sides are refused first: cast to size_t they would wrap to huge values in the
    // product below.
    if (image.width < 0 || image.height < 0)
        return false;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // Only the buffer of the picture's own format is checked. A 16 x 8 indexed picture needs
    // exactly 128 indices, so 127 or 129 fail.
    return image.indexed() ? image.indices.size() == count : image.pixels.size() == count;
}

std::optional<TiledPicture> cutTiles(const mason::Image &image, const Transparency &transparency, bool wholeTilesOnly,
                                     mason::Error *error)
{
    if (image.isNull()) {
        fail(error, "the picture is empty");
        return std::nullopt;
    }
    if (!holdsItsPixels(image)) {
        fail(error, "the picture's pixels do not match its size");
        return std::nullopt;
    }
    if (wholeTilesOnly && (image.width % 8 != 0 || image.height % 8 != 0)) {
        fail(error,
             concat("the picture is ", image.width, 'x', image.height, " pixels; both sides must be multiples of 8"));
        return std::nullopt;
    }
    // An indexed picture keeps its indices so that index 0 can be
    // transparent. Everything else is unpremultiplied ARGB, whose colour
    // channels survive any alpha.
    const bool indexed = image.indexed();
    // The table is left unfilled for a picture that is not indexed, and it is read only on the
    // indexed path.
    std::array<std::uint16_t, 256> table;
    if (indexed) {
        // Indices past the colour table (a malformed file) are transparent
        // rather than read outside it.
        table.fill(Transparent);
        // Index 0 keeps the Transparent that fill gave it because the loop starts at 1. With a
        // 16-colour table, entries 16 to 255 stay transparent as well.
        for (std::size_t i = 1; i < std::min<std::size_t>(image.colours.size(), 256); ++i) {
            const mason::Argb rgb = image.colours[i];
            const Colour colour = toColour(rgb);
            // The key is compared with the converted 15-bit value. Several ARGB colours that
            // convert to the same value all become clear.
            const bool clear = mason::alphaOf(rgb) == 0 || (transparency.colour && *transparency.colour == colour);
            table[i] = clear ? Transparent : colour;
        }
    }

    TiledPicture picture;
    // Integer division drops partial edge tiles. A 20 x 12 picture gives 2 columns and 1 row, and
    // pixels x 16..19 and y 8..11 are never read.
    picture.columns = image.width / 8;
    picture.rows = image.height / 8;
    picture.tiles.resize(static_cast<std::size_t>(picture.columns) * static_cast<std::size_t>(picture.rows));
    // Row by row, eight pixels at a time into each tile of the row: the
    // picture is read in order and no pixel needs a division.
    const auto columns = static_cast<std::size_t>(picture.columns);
    for (int y = 0; y < picture.rows * 8; ++y) {
        // The row start uses the picture's full width, so the skipped right-edge pixels are
        // stepped over.
        const std::size_t line = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
        // For example, y = 13 lands in tile row 1, and inTile = 5 * 8 = 40 is the first pixel of
        // that tile's sixth line.
        TilePixels *tiles = picture.tiles.data() + static_cast<std::size_t>(y / 8) * columns;
        const std::size_t inTile = static_cast<std::size_t>(y % 8) * 8;
        if (indexed) {
            const std::uint8_t *from = image.indices.data() + line;
            for (std::size_t t = 0; t < columns; ++t, from += 8) {
                std::uint16_t *to = tiles[t].data() + inTile;
                for (int x = 0; x < 8; ++x)
                    to[x] = table[from[x]];
            }
        } else {
            const mason::Argb *from = image.pixels.data() + line;
            for (std::size_t t = 0; t < columns; ++t, from += 8) {
                std::uint16_t *to = tiles[t].data() + inTile;
                for (int x = 0; x < 8; ++x) {
                    const mason::Argb rgb = from[x];
                    const Colour value = toColour(rgb);
                    // This is the same clear rule as the indexed table, applied pixel by pixel
                    // because there is no palette here.
                    to[x] = mason::alphaOf(rgb) == 0 || (transparency.colour && *transparency.colour == value)
                        ? Transparent
                        : value;
                }
            }
        }
    }
    return picture;
}

std::optional<TiledPicture> assembleFromSheet(const TiledPicture &sheet, const std::vector<int> &cells, int columns,
                                              int rows, mason::Error *error)
{
    // The product is taken in 64 bits so that a huge grid cannot overflow. A non-positive side is
    // refused even when cells is empty.
    if (columns <= 0 || rows <= 0
        || static_cast<std::int64_t>(columns) * rows != static_cast<std::int64_t>(cells.size())) {
        fail(error, "the map's cells do not match its size");
        return std::nullopt;
    }
    const std::int64_t sheetTiles = static_cast<std::int64_t>(sheet.columns) * sheet.rows;
    TilePixels empty;
    empty.fill(Transparent);
    TiledPicture picture;
    picture.columns = columns;
    picture.rows = rows;
    picture.tiles.reserve(cells.size());
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const int tile
                = cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)];
            // -1 is the only negative that means an empty cell. Any other negative falls into the
            // range error below.
            if (tile == -1) {
                picture.tiles.push_back(empty);
                continue;
            }
            // For a 4 x 2 sheet (8 tiles), tile 8 fails here, and no partial picture is returned.
            if (tile < 0 || tile >= sheetTiles) {
                fail(error,
                     concat("cell (", x, ", ", y, ") holds tile ", tile, ", outside the ", sheetTiles,
                            " tiles of the sheet"));
                return std::nullopt;
            }
            // Tiles are copied unflipped, and flips stays empty.
            picture.tiles.push_back(sheet.tiles[static_cast<std::size_t>(tile)]);
        }
    }
    return picture;
}

TilePixels flippedPixels(const TilePixels &tile, std::uint8_t flips)
{
    TilePixels out;
    for (std::size_t y = 0; y < 8; ++y) {
        // Each output pixel reads its mirrored source, so with FlipH x = 0 reads column 7. Both
        // flags together turn the tile half round. Other bits of flips are ignored.
        const std::size_t fromY = (flips & FlipV) ? 7 - y : y;
        for (std::size_t x = 0; x < 8; ++x) {
            const std::size_t fromX = (flips & FlipH) ? 7 - x : x;
            out[y * 8 + x] = tile[fromY * 8 + fromX];
        }
    }
    return out;
}

std::vector<Colour> tileColours(const TilePixels &tile)
{
    // A bit for every 15-bit colour marks those already taken; the few bits
    // set are cleared again before returning. Sorting the 64 pixels instead
    // costs several times more on a large picture.
    thread_local std::array<std::uint64_t, 0x8000 / 64> seen{};
    std::vector<Colour> colours;
    colours.reserve(16);
    for (const std::uint16_t pixel : tile) {
        if (pixel == Transparent)
            continue;
        std::uint64_t &word = seen[pixel >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (pixel & 63);
        if (!(word & bit)) {
            word |= bit;
            colours.push_back(pixel);
        }
    }
    // Zeroing whole words is enough: every word was zero on entry, and the only bits set since are
    // those of the colours found.
    for (const Colour colour : colours)
        seen[colour >> 6] = 0;
    // Colours are gathered in order of first appearance, so they are sorted only at the end.
    std::sort(colours.begin(), colours.end());
    return colours;
}

} // namespace gba
