/*
 * Turns one or more tiled pictures into a background's data: one tile set and one palette for all
 * inputs, and one map of entries for each input. Converter::run checks the depth and layout, then
 * collectTiles gathers every cell's tile, colour set and the first-appearance ranking of colours
 * that the palette step reads. The palette is built or matched against a fixed one, and that step
 * fills m_preferred, which the deduplication loop reads. Tiles are then indexed through a bank's
 * lookup and merged in a TileDictionary, the count, byte and tile-base limits are checked, and the
 * maps are written in input order.
 */
#include "gba/convert.h"

#include "common/text.h"
#include "gba/bankedpalette.h"
#include "gba/outputs.h"
#include "gba/palette.h"

#include <algorithm>
#include <array>
#include <limits>

namespace gba {

namespace {

using mason::concat;

// Holds references to the inputs and options and builds up its member state during one run();
// convertBackground makes a new one for each call.
class Converter {
public:
    Converter(const std::vector<BackgroundInput> &inputs, const BackgroundOptions &options, mason::Error *error)
        : m_inputs(inputs), m_options(options), m_error(error)
    {}

    std::optional<Background> run()
    {
        // Affine forces 8 bits, but asking for another depth is still an error. With bpp 4 and the
        // affine layout, the first check passes because m_bpp is 8, and the second check fails.
        const bool affine = m_options.layout == LayoutChoice::Affine;
        m_bpp = affine ? 8 : m_options.bpp;
        if (m_bpp != 4 && m_bpp != 8)
            return fail("the depth must be 4 or 8 bits a pixel");
        if (affine && m_options.bpp != 8)
            return fail("affine backgrounds are 8 bits a pixel");
        if (m_inputs.empty())
            return fail("no input");

        Background result;
        result.affine = affine;
        if (!chooseLayouts(result))
            return std::nullopt;
        collectTiles();
        // Tile counts and positions are later stored as int, so the count must fit in one.
        if (m_tiles.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return fail("too many tiles");
        result.tilesBefore = static_cast<int>(m_tiles.size());
        // Entry 0 of each 4bpp bank is transparent, which leaves 15 colours for a single tile.
        if (m_bpp == 4) {
            for (std::size_t t = 0; t < m_tiles.size(); ++t) {
                if (m_sets[t].size() > 15)
                    return fail(concat(position(t), ": the tile has ", m_sets[t].size(),
                                       " colours, more than the 15 of a 4bpp palette bank"));
            }
        }
        // Either path fills m_preferred with the fallback bank of each tile, which the loop below
        // indexes for every tile.
        std::optional<BankedPalette> palette = m_options.palette ? matchFixedPalette() : builtPalette();
        if (!palette)
            return std::nullopt;
        result.palette = palette->bytes;
        result.colours = palette->colours;
        result.banksUsed = m_bpp == 4 ? static_cast<int>(palette->lookups.size()) : 1;

        // Affine entries have no flip bits, so only exact copies can share a tile.
        DedupMode mode = m_options.dedup;
        if (affine && mode == DedupMode::Flips)
            mode = DedupMode::Exact;
        TileDictionary dictionary(mode);
        // A value-initialised tile is index 0 everywhere, so it becomes tile 0, and any fully
        // transparent cell later matches it unless deduplication is off.
        if (m_options.blankFirst)
            dictionary.add(IndexedTile{});
        std::vector<TileRef> refs(m_tiles.size());
        std::vector<int> banks(m_tiles.size(), 0);
        for (std::size_t t = 0; t < m_tiles.size(); ++t) {
            // A tile whose colours several banks hold takes the first bank in
            // which it is a tile already stored; otherwise its own.
            const int own = m_preferred[t];
            int chosen = own;
            std::optional<TileRef> found;
            // Other banks are tried only when find can answer (deduplication on), the tile has
            // colours, and there is more than one bank.
            if (mode != DedupMode::None && !m_sets[t].empty() && palette->lookups.size() > 1) {
                for (std::size_t b = 0; b < palette->lookups.size() && !found; ++b) {
                    // The tile's own bank is tried first, then the others in ascending order: with
                    // own bank 2 and four banks, b = 0, 1, 2, 3 gives banks 2, 0, 1, 3.
                    const int bank = b == 0 ? own : static_cast<int>(b <= static_cast<std::size_t>(own) ? b - 1 : b);
                    if (!holdsAll(palette->lookups[static_cast<std::size_t>(bank)], m_sets[t]))
                        continue;
                    // Only find is called here, so a bank without a match stores nothing; when no
                    // bank matches, the tile is added once below, indexed through its own bank.
                    found = dictionary.find(indexTile(*m_tiles[t], palette->lookups[static_cast<std::size_t>(bank)]));
                    if (found)
                        chosen = bank;
                }
            }
            refs[t] = found ? *found
                            : dictionary.add(indexTile(*m_tiles[t], palette->lookups[static_cast<std::size_t>(own)]));
            banks[t] = chosen;
        }

        const int count = static_cast<int>(dictionary.tiles().size());
        const int limit = affine ? MaxAffineTiles : MaxRegularTiles;
        const char *kind = affine ? "an affine" : "a regular";
        if (count > limit)
            return fail(concat(count, " distinct tiles, more than the ", limit, " that ", kind, " background can use"));
        const std::int64_t tileBytes = static_cast<std::int64_t>(count) * (m_bpp == 4 ? 32 : 64);
        if (tileBytes > MaxTileBytes)
            return fail(concat(tileBytes, " bytes of tile data, more than the ", MaxTileBytes, " of a background"));
        // Computed in 64 bits so that a large base cannot overflow. For example, 10 tiles from
        // base 1020 reach index 1029, past 1023 for a regular background.
        const std::int64_t lastIndex = static_cast<std::int64_t>(m_options.tileBase) + count - 1;
        if (m_options.tileBase < 0 || lastIndex > limit - 1)
            return fail(concat(count, " tiles from tile base ", m_options.tileBase, " reach index ", lastIndex,
                               ", past the ", limit - 1, " of ", kind, " background"));
        result.tilesAfter = count;
        result.tiles = encodeTiles(dictionary.tiles(), m_bpp);

        // t walks the tiles in the same input and cell order as collectTiles, so refs[t] and
        // banks[t] belong to this cell.
        std::size_t t = 0;
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            const TiledPicture &picture = m_inputs[i].picture;
            if (affine) {
                std::vector<std::uint8_t> entries;
                for (const TilePixels &unused : picture.tiles) {
                    (void)unused;
                    // The 256-tile limit and the base check keep index plus base within one byte.
                    entries.push_back(static_cast<std::uint8_t>(refs[t++].index + m_options.tileBase));
                }
                result.maps.push_back(encodeAffineEntries(entries));
                continue;
            }
            std::vector<std::uint16_t> entries;
            entries.reserve(picture.tiles.size());
            for (std::size_t c = 0; c < picture.tiles.size(); ++c, ++t) {
                const int bank = m_bpp == 4 ? m_options.firstBank + banks[t] : 0;
                // A cell that shows its tile mirrored mirrors the stored one
                // as well as it: the two flips add up.
                const std::uint8_t flips = c < picture.flips.size() ? picture.flips[c] : 0;
                // For example, hflip true from the dictionary and FlipH set on the cell give no
                // horizontal flip.
                entries.push_back(screenEntry(refs[t].index + m_options.tileBase, refs[t].hflip != bool(flips & FlipH),
                                              refs[t].vflip != bool(flips & FlipV), bank));
            }
            // chooseLayouts pushed one entry per regular input in this same order, so index i is
            // this input's layout.
            result.maps.push_back(encodeScreenEntries(entries, picture.columns, picture.rows, result.layouts[i]));
        }
        return result;
    }

private:
    // nullopt_t converts to any optional, so both run and the palette steps can return fail(...)
    // directly.
    std::nullopt_t fail(std::string message)
    {
        mason::fail(m_error, std::move(message));
        return std::nullopt;
    }

    // The affine case pushes no layout, so result.layouts stays empty for an affine background.
    bool chooseLayouts(Background &result)
    {
        for (const BackgroundInput &input : m_inputs) {
            const int width = input.picture.columns * 8;
            const int height = input.picture.rows * 8;
            if (input.picture.tiles.empty()) {
                fail(concat(input.name, " has no tiles"));
                return false;
            }
            switch (m_options.layout) {
            case LayoutChoice::Affine:
                if (!fitsAffine(width, height)) {
                    fail(concat(input.name, " is ", width, 'x', height,
                                " pixels; an affine background is square, 128, 256, 512 or 1024 pixels a side"));
                    return false;
                }
                break;
            case LayoutChoice::Screenblocks:
                if (!fitsScreenblocks(width, height)) {
                    fail(concat(input.name, " is ", width, 'x', height,
                                " pixels; screenblocks take 256 or 512 pixels a side (--layout flat takes any size)"));
                    return false;
                }
                result.layouts.push_back(Layout::Screenblocks);
                break;
            case LayoutChoice::Flat: result.layouts.push_back(Layout::Flat); break;
            case LayoutChoice::Automatic:
                result.layouts.push_back(fitsScreenblocks(width, height) ? Layout::Screenblocks : Layout::Flat);
                break;
            }
        }
        return true;
    }

    void collectTiles()
    {
        // Colours are ranked by first appearance, tile by tile in input order.
        // Affine entries have no flip bits: a flipped cell's tile is stored
        // mirrored. The copies are made first, so that no pointer to them
        // moves.
        if (m_options.layout == LayoutChoice::Affine) {
            for (const BackgroundInput &input : m_inputs) {
                for (std::size_t c = 0; c < input.picture.flips.size() && c < input.picture.tiles.size(); ++c) {
                    if (input.picture.flips[c])
                        m_mirrored.push_back(flippedPixels(input.picture.tiles[c], input.picture.flips[c]));
                }
            }
        }
        std::size_t mirrored = 0;
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            const TiledPicture &picture = m_inputs[i].picture;
            for (std::size_t c = 0; c < picture.tiles.size(); ++c) {
                // This is the same test as the pre-pass, over the same cells in the same order, so
                // the counter mirrored stays in step with m_mirrored.
                const bool flipped
                    = m_options.layout == LayoutChoice::Affine && c < picture.flips.size() && picture.flips[c] != 0;
                const TilePixels &tile = flipped ? m_mirrored[mirrored++] : picture.tiles[c];
                m_tiles.push_back(&tile);
                m_origin.emplace_back(static_cast<int>(i), static_cast<int>(c));
                for (const std::uint16_t pixel : tile) {
                    if (pixel != Transparent)
                        m_ranking.add(pixel);
                }
                m_sets.push_back(tileColours(tile));
            }
        }
    }

    // "castle.png at (16, 8)": the top-left pixel of tile t.
    std::string position(std::size_t t) const
    {
        // For example, cell 6 of a picture 4 tiles wide gives x = 6 % 4 * 8 = 16 and y = 6 / 4 * 8
        // = 8.
        const auto [input, cell] = m_origin[t];
        const TiledPicture &picture = m_inputs[static_cast<std::size_t>(input)].picture;
        return concat(m_inputs[static_cast<std::size_t>(input)].name, " at (", cell % picture.columns * 8, ", ",
                      cell / picture.columns * 8, ')');
    }

    // Builds the palette from the tiles' colour sets and the ranking, using at most
    // m_options.banks banks at 4bpp; on success, each tile's bank comes from bankOfSet.
    std::optional<BankedPalette> builtPalette()
    {
        std::optional<BankedPalette> palette
            = buildPalette(m_sets, m_ranking, m_bpp, m_options.banks, "tiles", m_error);
        if (palette)
            m_preferred = palette->bankOfSet;
        return palette;
    }

    std::optional<BankedPalette> matchFixedPalette()
    {
        std::optional<BankedPalette> palette = fixedPalette(*m_options.palette, m_bpp, m_options.firstBank, m_error);
        if (!palette)
            return std::nullopt;
        // The first pixel, in row order of each input, whose colour the
        // palette lacks.
        for (const BackgroundInput &input : m_inputs) {
            const TiledPicture &picture = input.picture;
            for (int y = 0; y < picture.rows * 8; ++y) {
                for (int x = 0; x < picture.columns * 8; ++x) {
                    // The cell is y / 8 * columns + x / 8 and the pixel within it is y % 8 * 8 + x
                    // % 8: with 4 columns, (10, 3) is pixel 26 of cell 1.
                    const std::uint16_t pixel = picture.tiles[static_cast<std::size_t>(y / 8 * picture.columns + x / 8)]
                                                             [static_cast<std::size_t>(y % 8 * 8 + x % 8)];
                    if (pixel != Transparent && !paletteHolds(*palette, pixel))
                        return fail(concat(input.name, " at (", x, ", ", y, "): the colour ", colourText(pixel),
                                           " (BGR555) is not in the palette"));
                }
            }
        }
        // The reported colour count comes from the ranking of the tiles' opaque colours, not from
        // the fixed palette's entries.
        palette->colours = m_ranking.count;
        // A returned tile index means no single bank holds all of that tile's colours, even though
        // the pixel check above found each colour somewhere in the palette.
        if (const std::optional<std::size_t> unheld = assignFixedBanks(*palette, m_sets))
            return fail(concat(position(*unheld), ": no bank of the palette holds all the tile's colours"));
        m_preferred = palette->bankOfSet;
        return palette;
    }

    const std::vector<BackgroundInput> &m_inputs;
    const BackgroundOptions &m_options;
    mason::Error *m_error;
    int m_bpp = 4;
    std::vector<TilePixels> m_mirrored; // the flipped cells' tiles of an affine background
    // These point into the inputs' pictures or into m_mirrored, so neither may change while the
    // Converter is in use.
    std::vector<const TilePixels *> m_tiles;
    std::vector<std::pair<int, int>> m_origin; // input and cell of each tile
    std::vector<ColourSet> m_sets;
    std::vector<int> m_preferred; // the bank each tile takes unless another lets it match a stored tile
    ColourRanking m_ranking;
};

} // namespace

std::optional<Background> convertBackground(const std::vector<BackgroundInput> &inputs,
                                            const BackgroundOptions &options, mason::Error *error)
{
    return Converter(inputs, options, error).run();
}

} // namespace gba
