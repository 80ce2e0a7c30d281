/*
 * Cuts a sheet of tiles larger than 8 x 8, laid out with a margin and spacing, into 8 x 8 parts,
 * and builds a map of 8 x 8 tiles from cells that each pick a tile on one of several such sheets.
 * cutTileSheet copies every whole tile into a packed picture without margin or spacing, makes the
 * key colour clear, and hands the result to cutTiles. The TileSheet it returns records how the
 * parts are laid out. assembleFromTileSheets uses that layout to find part (i, j) of tile k, and
 * it accepts only sheets whose part counts equal the map's.
 */
#include "gba/tilesheets.h"

#include "common/text.h"

#include <cstring>
#include <limits>

namespace gba {

using mason::concat;
using mason::fail;

std::optional<TileSheet> cutTileSheet(const mason::Image &image, const SheetGeometry &geometry,
                                      const Transparency &transparency, std::optional<std::uint32_t> key,
                                      mason::Error *error)
{
    const SheetGeometry &g = geometry;
    if (g.tileWidth <= 0 || g.tileHeight <= 0 || g.tileWidth % 8 != 0 || g.tileHeight % 8 != 0) {
        fail(error,
             concat("the tiles are ", g.tileWidth, " x ", g.tileHeight, " pixels; both sides must be multiples of 8"));
        return std::nullopt;
    }
    // A negative margin or spacing is reported with the same message as a null picture.
    if (g.margin < 0 || g.spacing < 0 || image.isNull()) {
        fail(error, "the sheet is empty");
        return std::nullopt;
    }
    if (!holdsItsPixels(image)) {
        fail(error, "the picture's pixels do not match its size");
        return std::nullopt;
    }
    // As many tiles a row as fit whole: the last one's right edge inside
    // the picture.
    const std::int64_t strideX = std::int64_t(g.tileWidth) + g.spacing;
    const std::int64_t strideY = std::int64_t(g.tileHeight) + g.spacing;
    // n tiles fit when margin + n * tile + (n - 1) * spacing <= width, which is the division here.
    // For example, width 100, margin 2, spacing 1 and 16-pixel tiles give 99 / 17 = 5; the fifth
    // tile ends at 86, and a sixth would end at 103. A width below the margin gives 0 or less and
    // is refused.
    const std::int64_t across = (std::int64_t(image.width) - g.margin + g.spacing) / strideX;
    const std::int64_t down = (std::int64_t(image.height) - g.margin + g.spacing) / strideY;
    if (across <= 0 || down <= 0) {
        fail(error,
             concat("the ", image.width, " x ", image.height, " picture holds no whole tile of ", g.tileWidth, " x ",
                    g.tileHeight));
        return std::nullopt;
    }
    // tileCount and the packed sides are ints, so the tile count must fit in one.
    if (across * down > std::numeric_limits<int>::max()) {
        fail(error, "the sheet holds too many tiles");
        return std::nullopt;
    }
    // The tiles packed without margins into a picture of the same layout
    // (both sides at most the sheet's), the key colour made clear: in an
    // indexed picture its colour table entries, so that the indices stay.
    mason::Image packed;
    packed.width = static_cast<int>(across * g.tileWidth);
    packed.height = static_cast<int>(down * g.tileHeight);
    packed.format = image.format;
    const bool indexed = image.indexed();
    if (indexed) {
        // Key entries only lose their alpha, which cutTiles then treats as transparent. The
        // indices are copied byte for byte.
        packed.colours = image.colours;
        if (key) {
            for (mason::Argb &rgb : packed.colours) {
                // The mask drops alpha before the compare, so a key with any bit above 0xFFFFFF
                // never matches.
                if ((rgb & 0xFFFFFFu) == *key)
                    rgb &= 0xFFFFFFu;
            }
        }
        packed.indices.resize(static_cast<std::size_t>(packed.width) * static_cast<std::size_t>(packed.height));
    } else {
        packed.pixels.resize(static_cast<std::size_t>(packed.width) * static_cast<std::size_t>(packed.height));
    }
    // An indexed pixel is one byte, so memcpy copies count bytes. Direct pixels go one by one
    // because key pixels get their alpha cleared.
    const auto copyRow = [&](std::size_t from, std::size_t to, std::size_t count) {
        if (indexed) {
            std::memcpy(packed.indices.data() + to, image.indices.data() + from, count);
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const mason::Argb rgb = image.pixels[from + i];
            packed.pixels[to + i] = key && (rgb & 0xFFFFFFu) == *key ? rgb & 0xFFFFFFu : rgb;
        }
    };
    for (std::int64_t row = 0; row < down; ++row) {
        for (std::int64_t column = 0; column < across; ++column) {
            // The source corner of tile (column, row). In the example above, column 4 starts at x
            // = 2 + 4 * 17 = 70.
            const std::int64_t fromX = g.margin + column * strideX;
            const std::int64_t fromY = g.margin + row * strideY;
            for (int y = 0; y < g.tileHeight; ++y) {
                // The offsets are computed in 64 bits before the cast. The packed picture is at
                // most the sheet's size, so the destination always fits.
                const auto from = static_cast<std::size_t>((fromY + y) * image.width + fromX);
                const auto to
                    = static_cast<std::size_t>((row * g.tileHeight + y) * packed.width + column * g.tileWidth);
                copyRow(from, to, static_cast<std::size_t>(g.tileWidth));
            }
        }
    }
    // Both packed sides are multiples of 8 because the tile sides are, so cutting into whole tiles
    // loses nothing.
    std::optional<TiledPicture> parts = cutTiles(packed, transparency, true, error);
    if (!parts)
        return std::nullopt;
    TileSheet sheet;
    sheet.parts = std::move(*parts);
    // tilesAcross lets tile k be found at tile column k % tilesAcross and tile row k /
    // tilesAcross.
    sheet.tilesAcross = static_cast<int>(across);
    sheet.tileCount = static_cast<int>(across * down);
    sheet.partsAcross = g.tileWidth / 8;
    sheet.partsDown = g.tileHeight / 8;
    return sheet;
}

std::optional<TiledPicture> assembleFromTileSheets(const std::vector<TileSheet> &sheets,
                                                   const std::vector<SheetCell> &cells, int columns, int rows,
                                                   int partsAcross, int partsDown, mason::Error *error)
{
    // The products are taken in 64 bits before validation, so the checks below can bound the
    // picture to int sizes.
    const std::int64_t across = std::int64_t(columns) * partsAcross;
    const std::int64_t down = std::int64_t(rows) * partsDown;
    if (columns <= 0 || rows <= 0 || partsAcross <= 0 || partsDown <= 0
        || std::int64_t(columns) * rows != static_cast<std::int64_t>(cells.size())
        || across > std::numeric_limits<int>::max() || down > std::numeric_limits<int>::max()
        || across * down > std::numeric_limits<int>::max()) {
        fail(error, "the map's cells do not match its size");
        return std::nullopt;
    }
    // Every sheet is checked, including sheets that no cell uses.
    for (const TileSheet &sheet : sheets) {
        if (sheet.partsAcross != partsAcross || sheet.partsDown != partsDown) {
            fail(error,
                 concat("a sheet's tiles are ", sheet.partsAcross * 8, " x ", sheet.partsDown * 8,
                        " pixels, the map's ", partsAcross * 8, " x ", partsDown * 8));
            return std::nullopt;
        }
    }
    TilePixels empty;
    empty.fill(Transparent);
    TiledPicture picture;
    picture.columns = static_cast<int>(across);
    picture.rows = static_cast<int>(down);
    // Tiles start out transparent and flips start at zero, so skipped empty cells need no writes.
    picture.tiles.assign(static_cast<std::size_t>(across * down), empty);
    picture.flips.assign(picture.tiles.size(), 0);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const SheetCell &cell
                = cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)];
            // Any negative sheet number makes an empty cell.
            if (cell.sheet < 0)
                continue;
            if (static_cast<std::size_t>(cell.sheet) >= sheets.size() || cell.tile < 0
                || cell.tile >= sheets[static_cast<std::size_t>(cell.sheet)].tileCount) {
                fail(error, concat("cell (", x, ", ", y, ") holds tile ", cell.tile, ", outside its sheet"));
                return std::nullopt;
            }
            const TileSheet &sheet = sheets[static_cast<std::size_t>(cell.sheet)];
            // For example, with tilesAcross 5 and 2 x 2 parts, tile 7 is tile column 2 and tile
            // row 1, so firstColumn 4 and firstRow 2. Part (1, 0) then comes from parts row 2,
            // column 5.
            const std::int64_t firstColumn = std::int64_t(cell.tile % sheet.tilesAcross) * partsAcross;
            const std::int64_t firstRow = std::int64_t(cell.tile / sheet.tilesAcross) * partsDown;
            for (int j = 0; j < partsDown; ++j) {
                for (int i = 0; i < partsAcross; ++i) {
                    const std::int64_t from = (firstRow + j) * sheet.parts.columns + firstColumn + i;
                    // A flipped cell mirrors the order of its parts within the block. The pixels
                    // of each part stay as stored, and the recorded flips say how to mirror them.
                    const int toX = x * partsAcross + ((cell.flips & FlipH) ? partsAcross - 1 - i : i);
                    const int toY = y * partsDown + ((cell.flips & FlipV) ? partsDown - 1 - j : j);
                    const std::size_t to = static_cast<std::size_t>(toY) * static_cast<std::size_t>(across)
                        + static_cast<std::size_t>(toX);
                    picture.tiles[to] = sheet.parts.tiles[static_cast<std::size_t>(from)];
                    picture.flips[to] = cell.flips;
                }
            }
        }
    }
    return picture;
}

} // namespace gba
