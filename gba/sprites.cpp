/*
 * Turns sprite pixels into the console's sprite tiles in two ways. layoutSprites reads a sprite
 * memory of ObjMemoryBytes, seen as a 32 x 32 grid of units. In the two-dimensional mapping it
 * keeps that memory whole; in the one-dimensional mapping it copies each sprite's rows of units
 * one after another. For each sprite it also emits attributes naming the unit where its tiles
 * start. convertFrames cuts a picture into equal frames, gathers each frame's colours and builds
 * or checks a palette. It then encodes each frame's tiles with its bank's lookup, optionally
 * shares identical encodings, and records each frame's first unit and bank in a table.
 */
#include "gba/sprites.h"

#include "common/text.h"
#include "gba/bankedpalette.h"
#include "gba/outputs.h"

#include <algorithm>
#include <map>

namespace gba {

using mason::concat;

namespace {

// Reports through mason::fail and returns std::nullopt, which converts to an empty optional of any
// type, so a function returning either ObjSet or FrameSet can end with `return failure(...)`.
std::nullopt_t failure(mason::Error *error, std::string message)
{
    mason::fail(error, std::move(message));
    return std::nullopt;
}

} // namespace

std::optional<ObjSet> layoutSprites(mason::ByteView memory, const std::vector<ObjSprite> &sprites, ObjMapping mapping,
                                    mason::Error *error)
{
    // Every later grid offset assumes exactly this size, so the copies below can index the memory
    // without further bounds checks.
    if (memory.size() != static_cast<std::size_t>(ObjMemoryBytes))
        return failure(error, concat("the sprite memory is ", memory.size(), " bytes, not 32768"));
    ObjSet set;
    // In the two-dimensional mapping the output is the whole memory as given, so all ObjUnits
    // units count as used even when no sprite covers them.
    if (mapping == ObjMapping::TwoD) {
        set.tiles.assign(memory.begin(), memory.end());
        set.units = ObjUnits;
    }
    for (const ObjSprite &sprite : sprites) {
        const std::string name = concat("sprite ", sprite.entry);
        if (!isObjSize(sprite.size))
            return failure(error, name + ": no sprite size of the console");
        const auto [width, height] = objDimensions(sprite.size);
        // A 256-colour tile is 64 bytes, two 32-byte units, so it takes two grid columns; a 16 x
        // 16 sprite is 2 units wide at 4bpp and 4 at 8bpp.
        const int unitsPerTile = sprite.colours256 ? 2 : 1;
        const int columns = width / 8 * unitsPerTile; // units across in the grid
        const int rows = height / 8;
        // The sprite's block of columns x rows units must lie inside the grid without wrapping to
        // the next row. For example, tileBase 30 with 2 columns ends at column 32 and passes,
        // while tileBase 31 would need column 33 and fails.
        if (sprite.tileBase < 0 || sprite.tileBase >= ObjUnits || sprite.tileBase % ObjGridSide + columns > ObjGridSide
            || sprite.tileBase / ObjGridSide + rows > ObjGridSide)
            return failure(error, name + ": its tiles reach past the 32 x 32 grid of sprite memory");
        // Two dimensions: tiles stay where they are, so the attribute's tile index is the grid
        // position itself and nothing is copied.
        if (mapping == ObjMapping::TwoD) {
            const auto attributes = objAttributes(sprite, sprite.tileBase);
            set.attributes.insert(set.attributes.end(), attributes.begin(), attributes.end());
            continue;
        }
        // Checked before copying: at most 1024 units plus one sprite's 128.
        const int units = objUnits(sprite.size, sprite.colours256);
        // Fails before any bytes of this sprite are appended, so `set` never holds more than
        // ObjUnits units' worth of tiles.
        if (set.units + units > ObjUnits)
            return failure(error,
                           concat(name, ": the sprites' tiles take ", (set.units + units) * ObjUnitBytes,
                                  " bytes in the one-dimensional mapping, more than the 32768 of sprite "
                                  "memory"));
        // The sprite's tiles start where the previous sprites' tiles end, so its tile index is the
        // running unit count before this sprite is added.
        const auto attributes = objAttributes(sprite, set.units);
        set.attributes.insert(set.attributes.end(), attributes.begin(), attributes.end());
        const std::size_t tileBytes = static_cast<std::size_t>(unitsPerTile) * ObjUnitBytes;
        for (int row = 0; row < rows; ++row) {
            // A row of the sprite's tiles is contiguous in the grid.
            const std::size_t from
                = (static_cast<std::size_t>(sprite.tileBase) + static_cast<std::size_t>(row) * 32) * ObjUnitBytes;
            // Equals columns * ObjUnitBytes, the width of one row of the sprite in the grid, for
            // either colour depth.
            const std::size_t bytes = tileBytes * static_cast<std::size_t>(width / 8);
            set.tiles.insert(set.tiles.end(), memory.begin() + static_cast<std::ptrdiff_t>(from),
                             memory.begin() + static_cast<std::ptrdiff_t>(from + bytes));
        }
        // Advanced only after the copy, so the next sprite's attribute index points just past
        // these tiles.
        set.units += units;
    }
    return set;
}

namespace {

// The tiles of one frame in the one-dimensional order, with its colours.
struct CutFrame {
    int x = 0; // top-left pixel in the picture
    int y = 0;
    // Pointers into the local TiledPicture made in convertFrames; they stay valid only while that
    // picture lives, which is until the function returns.
    std::vector<const TilePixels *> tiles;
    // Each distinct non-transparent colour of the frame once, sorted ascending before use.
    ColourSet colours;
};

} // namespace

std::optional<FrameSet> convertFrames(const mason::Image &image, const Transparency &transparency,
                                      const std::string &name, const FrameOptions &options, mason::Error *error)
{
    const std::optional<ObjSize> size = objSizeOf(options.width, options.height);
    if (!size)
        return failure(error,
                       concat(name, ": ", options.width, 'x', options.height, " is no sprite size of the console (",
                              objSizeNames(), ')'));
    if (options.bpp != 4 && options.bpp != 8)
        return failure(error, "the depth must be 4 or 8 bits a pixel");
    if (image.isNull() || image.width % options.width != 0 || image.height % options.height != 0)
        return failure(error,
                       concat(name, " is ", image.width, 'x', image.height, " pixels, not a whole number of ",
                              options.width, 'x', options.height, " frames"));
    mason::Error reason;
    // `reason` collects the helper's message here and is reused for the palette steps below, so
    // each failure is reported prefixed by `name`.
    const std::optional<TiledPicture> picture = cutTiles(image, transparency, true, &reason);
    if (!picture)
        return failure(error, concat(name, ": ", reason));

    // Frames in row order; colours ranked by first appearance, frame by frame.
    const int across = image.width / options.width;
    const int down = image.height / options.height;
    const int tileColumns = options.width / 8;
    const int tileRows = options.height / 8;
    std::vector<CutFrame> frames;
    frames.reserve(static_cast<std::size_t>(across) * static_cast<std::size_t>(down));
    ColourRanking ranking;
    std::vector<ColourSet> sets;
    for (int fy = 0; fy < down; ++fy) {
        for (int fx = 0; fx < across; ++fx) {
            CutFrame frame;
            frame.x = fx * options.width;
            frame.y = fy * options.height;
            // One flag for each 15-bit colour value (0x8000 of them). It is reset for every frame,
            // so each colour is added to the ranking and to the frame's list at most once per
            // frame.
            std::vector<bool> seen(0x8000, false);
            for (int ty = 0; ty < tileRows; ++ty) {
                for (int tx = 0; tx < tileColumns; ++tx) {
                    // picture->columns is the picture's width in tiles. Frame (fx, fy) starts at
                    // tile column fx * tileColumns and tile row fy * tileRows. For 16 x 16 frames,
                    // tile (1, 1) of frame (1, 0) is cell columns + 3.
                    const std::size_t cell
                        = static_cast<std::size_t>(fy * tileRows + ty) * static_cast<std::size_t>(picture->columns)
                        + static_cast<std::size_t>(fx * tileColumns + tx);
                    const TilePixels &tile = picture->tiles[cell];
                    frame.tiles.push_back(&tile);
                    for (const std::uint16_t pixel : tile) {
                        // Transparent pixels take no palette slot, so they never count toward the
                        // 15-colour limit.
                        if (pixel == Transparent || seen[pixel])
                            continue;
                        seen[pixel] = true;
                        // Colours reach the ranking in order of first appearance, frame after
                        // frame, which sets their order in a built palette.
                        ranking.add(pixel);
                        frame.colours.push_back(pixel);
                    }
                }
            }
            std::sort(frame.colours.begin(), frame.colours.end());
            // At 4bpp a frame must fit one bank, and this check happens before any palette work.
            // At 8bpp the limit is left to the palette step.
            if (options.bpp == 4 && frame.colours.size() > 15)
                return failure(error,
                               concat(name, ": the frame at (", frame.x, ", ", frame.y, ") has ", frame.colours.size(),
                                      " colours, more than the 15 of a 4bpp palette bank"));
            // `sets[f]` belongs to `frames[f]`, so the indexes that the palette functions return
            // (bankOfSet, the unheld frame) can be used directly on `frames`.
            sets.push_back(frame.colours);
            frames.push_back(std::move(frame));
        }
    }

    std::optional<BankedPalette> palette;
    if (options.palette) {
        palette = fixedPalette(*options.palette, options.bpp, options.firstBank, &reason);
        if (!palette)
            return failure(error, concat(name, ": ", reason));
        // Every colour must be somewhere in the fixed palette before the banks are assigned; a
        // missing colour is reported with the frame that uses it.
        for (const CutFrame &frame : frames) {
            for (const Colour colour : frame.colours) {
                if (!paletteHolds(*palette, colour))
                    return failure(error,
                                   concat(name, ": the frame at (", frame.x, ", ", frame.y, ") has the colour ",
                                          colourText(colour), " (BGR555), which is not in the palette"));
            }
        }
        // Set before bank assignment, so the reported colour count comes from the ranking even
        // when the palette is fixed.
        palette->colours = ranking.count;
        // A returned index names the first frame for which no single bank holds all of its
        // colours.
        if (const std::optional<std::size_t> unheld = assignFixedBanks(*palette, sets))
            return failure(error,
                           concat(name, ": no bank of the palette holds all the colours of the frame at (",
                                  frames[*unheld].x, ", ", frames[*unheld].y, ')'));
    } else {
        palette = buildPalette(sets, ranking, options.bpp, options.banks, "frames", &reason);
        if (!palette)
            return failure(error, concat(name, ": ", reason));
    }

    FrameSet result;
    result.size = *size;
    result.frames = static_cast<int>(frames.size());
    result.palette = palette->bytes;
    result.colours = palette->colours;
    // At 8bpp the whole palette is one 256-colour bank, so the count is 1 whatever the lookups
    // hold.
    result.banksUsed = options.bpp == 4 ? static_cast<int>(palette->lookups.size()) : 1;
    // Every frame of the same size and depth takes the same number of units, so frame positions
    // advance in fixed steps.
    const int unitsPerFrame = objUnits(*size, options.bpp == 8);
    // Frames already stored, by their bytes.
    std::map<mason::Bytes, int> stored;
    int units = 0;
    // Encodes frames in the same row order in which they were cut, so frameTable[f] describes
    // frame f of the picture.
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const int bank = palette->bankOfSet[f];
        std::vector<IndexedTile> tiles;
        tiles.reserve(frames[f].tiles.size());
        for (const TilePixels *tile : frames[f].tiles)
            tiles.push_back(indexTile(*tile, palette->lookups[static_cast<std::size_t>(bank)]));
        mason::Bytes bytes = encodeTiles(tiles, options.bpp);
        int first = units;
        // Without dedup the map is never searched or filled, so every frame takes new units.
        auto known = options.dedup ? stored.find(bytes) : stored.end();
        if (known != stored.end()) {
            first = known->second;
        } else {
            // Only frames that add new tiles are checked; a reused frame costs no memory. The
            // product is widened for the message so it cannot overflow.
            if (units + unitsPerFrame > ObjUnits)
                return failure(error,
                               concat(name, ": the frames take more than the 32768 bytes of sprite memory (",
                                      static_cast<std::int64_t>(units + unitsPerFrame) * ObjUnitBytes,
                                      " bytes by frame ", f, ')'));
            mason::append(result.tiles, bytes);
            // Stores the unit where this encoding begins, so a later frame with the same bytes
            // reuses these tiles.
            if (options.dedup)
                stored.emplace(std::move(bytes), units);
            units += unitsPerFrame;
            ++result.stored;
        }
        const int hardwareBank = options.bpp == 4 ? options.firstBank + bank : 0;
        // A shared frame keeps its own bank here even though it points at another frame's tiles.
        // For example, a frame at unit 8 using bank 1 with firstBank 2 gives 0x3008; at 8bpp the
        // entry is just the unit.
        result.frameTable.push_back(static_cast<std::uint16_t>((first & 0x3FF) | ((hardwareBank & 15) << 12)));
    }
    return result;
}

} // namespace gba
