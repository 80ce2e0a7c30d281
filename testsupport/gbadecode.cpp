/*
 * Test helpers for tiled backgrounds. decodeGbaBackground rebuilds a picture from tile, palette
 * and map bytes, reducedTo15Bits brings any picture down to the colours that decoding can yield,
 * and pixelDifferences lists where two pictures disagree. Decoding reads each cell's map entry
 * (one byte for affine maps, a little-endian 16-bit word otherwise), subtracts the tile and
 * palette bases and writes an 8 x 8 block of ARGB pixels. Both the decoder and the reducer turn
 * colour index 0 and alpha-0 pixels into transparent black and keep five bits per channel, so a
 * decoded picture compares pixel for pixel with a reduced one.
 */
#include "testsupport/gbadecode.h"

#include "common/text.h"

#include <algorithm>
#include <cstdio>

namespace testsupport {

using mason::concat;

std::optional<mason::Image> decodeGbaBackground(mason::ByteView tiles, mason::ByteView palette, mason::ByteView map,
                                                const GbaScreen &screen, mason::Error *error)
{
    auto failed = [error](std::string reason) -> std::optional<mason::Image> {
        mason::fail(error, std::move(reason));
        return std::nullopt;
    };
    // Non-positive sizes fail before cells is computed, because a negative int would wrap when
    // cast to size_t.
    if (screen.columns <= 0 || screen.rows <= 0)
        return failed(concat("the map is ", screen.columns, " x ", screen.rows, " cells"));
    const std::size_t cells = static_cast<std::size_t>(screen.columns) * static_cast<std::size_t>(screen.rows);
    // Affine maps hold one byte per cell and text maps two; for example, 32 x 32 cells need 1024
    // or 2048 bytes.
    if (map.size() != cells * (screen.affine ? 1 : 2))
        return failed(concat("the map has ", map.size(), " bytes for ", cells, " cells"));
    // An 8 x 8 tile takes 32 bytes at 4 bits per pixel and 64 otherwise, so every bpp other than 4
    // is read as 8.
    const std::size_t tileBytes = screen.bpp == 4 ? 32 : 64;
    if (tiles.size() % tileBytes != 0)
        return failed("the tile data is not whole tiles");
    const auto tileCount = static_cast<std::int64_t>(tiles.size() / tileBytes);
    mason::Image image = mason::Image::argb32(screen.columns * 8, screen.rows * 8);
    for (int ty = 0; ty < screen.rows; ++ty) {
        for (int tx = 0; tx < screen.columns; ++tx) {
            std::int64_t tile = 0;
            bool hflip = false;
            bool vflip = false;
            int bank = 0;
            if (screen.affine) {
                tile = map[static_cast<std::size_t>(ty) * static_cast<std::size_t>(screen.columns)
                           + static_cast<std::size_t>(tx)];
            } else {
                std::size_t at = static_cast<std::size_t>(ty) * static_cast<std::size_t>(screen.columns)
                    + static_cast<std::size_t>(tx);
                // In screenblock order the map is stored as 32 x 32 blocks of 1024 entries, block
                // row after block row. On a 64-column map, cell (40, 5) falls in block 0*2+1 = 1
                // at entry 5*32+8 = 168, so at = 1192.
                if (screen.screenblocks)
                    at = static_cast<std::size_t>((ty / 32) * (screen.columns / 32) + tx / 32) * 1024
                        + static_cast<std::size_t>((ty % 32) * 32 + tx % 32);
                // The size check counts cells, but block order can put an entry beyond them; with
                // 40 columns, cell (35, 0) maps to entry 1027 of 40.
                if (at * 2 + 1 >= map.size())
                    return failed(concat("cell (", tx, ", ", ty, ") lies outside the map's screenblocks"));
                // Bits 0-9 hold the tile, bit 10 the horizontal flip, bit 11 the vertical flip and
                // bits 12-15 the palette bank, which is used only at 4 bpp.
                const int entry = map[at * 2] | (map[at * 2 + 1] << 8);
                tile = entry & 0x3FF;
                hflip = (entry >> 10) & 1;
                vflip = (entry >> 11) & 1;
                bank = screen.bpp == 4 ? entry >> 12 : 0;
            }
            // Map numbers count from tileBase; any result outside the tiles given fails the
            // decode.
            tile -= screen.tileBase;
            if (tile < 0 || tile >= tileCount)
                return failed(concat("cell (", tx, ", ", ty, ") names tile ", tile, " of ", tileCount));
            const std::size_t base = static_cast<std::size_t>(tile) * tileBytes;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // Flips read the mirrored source pixel inside the tile, so with hflip x = 0
                    // reads column 7.
                    const int sx = hflip ? 7 - x : x;
                    const int sy = vflip ? 7 - y : y;
                    int index;
                    if (screen.bpp == 4) {
                        // At 4 bpp each tile row is 4 bytes holding two pixels each, with the even
                        // (left) pixel in the low nibble.
                        const int pair = tiles[base + static_cast<std::size_t>(sy * 4 + sx / 2)];
                        index = sx % 2 == 0 ? pair & 0x0F : pair >> 4;
                    } else {
                        index = tiles[base + static_cast<std::size_t>(sy * 8 + sx)];
                    }
                    mason::Argb rgb = mason::argb(0, 0, 0, 0);
                    // Index 0 stays transparent black in every bank, and its palette entry is
                    // never read.
                    if (index != 0) {
                        // The palette entry is bank*16 + index - paletteBase, two bytes each; bank
                        // 2, index 3 and base 0 give entry 35 at bytes 70 and 71.
                        const std::int64_t entryAt = (std::int64_t(bank) * 16 + index - screen.paletteBase) * 2;
                        if (entryAt < 0 || entryAt + 1 >= static_cast<std::int64_t>(palette.size()))
                            return failed(concat("cell (", tx, ", ", ty, ") uses palette entry ", entryAt / 2, " of ",
                                                 palette.size() / 2));
                        const auto at = static_cast<std::size_t>(entryAt);
                        const int colour = palette[at] | (palette[at + 1] << 8);
                        // Red sits in the lowest 5 bits; each channel is shifted left 3, so 31
                        // becomes 248 and the low three bits are always zero.
                        rgb = mason::argb((colour & 31) << 3, ((colour >> 5) & 31) << 3, ((colour >> 10) & 31) << 3);
                    }
                    image.pixels[static_cast<std::size_t>(ty * 8 + y) * static_cast<std::size_t>(image.width)
                                 + static_cast<std::size_t>(tx * 8 + x)]
                        = rgb;
                }
            }
        }
    }
    return image;
}

mason::Image reducedTo15Bits(const mason::Image &picture)
{
    mason::Image out = mason::Image::argb32(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t at
                = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x);
            bool clear = false;
            mason::Argb rgb = 0;
            // An indexed picture treats index 0, and any index past its colour table, as clear.
            if (picture.indexed()) {
                const std::uint8_t index = picture.indices[at];
                clear = index == 0 || index >= picture.colours.size();
                rgb = clear ? 0 : picture.colours[index];
            } else {
                rgb = picture.pixels[at];
            }
            clear = clear || mason::alphaOf(rgb) == 0;
            // Masking with 0xF8 keeps the top five bits, the same values the decoder's shift
            // produces; 0xFF becomes 0xF8.
            out.pixels[at] = clear
                ? mason::argb(0, 0, 0, 0)
                : mason::argb(mason::redOf(rgb) & 0xF8, mason::greenOf(rgb) & 0xF8, mason::blueOf(rgb) & 0xF8);
        }
    }
    return out;
}

std::string pixelDifferences(const mason::Image &shown, const mason::Image &expected, int most)
{
    // A size mismatch is reported on its own, as one line with no trailing newline.
    if (shown.width != expected.width || shown.height != expected.height)
        return concat("the picture is ", shown.width, 'x', shown.height, ", not ", expected.width, 'x',
                      expected.height);
    const mason::Image left = shown.toArgb32();
    const mason::Image right = expected.toArgb32();
    // Negative sizes count as zero, and pixel buffers that don't match that count are reported
    // rather than read.
    const std::size_t count = static_cast<std::size_t>(std::max(shown.width, 0)) * std::max(shown.height, 0);
    if (left.pixels.size() != count || right.pixels.size() != count)
        return "the pixels do not match the picture's size";
    std::string differences;
    int found = 0;
    // Stops after most differences, each line ending in a newline; an empty result means the
    // pictures match, or that most is 0 or less.
    for (int y = 0; y < shown.height && found < most; ++y) {
        for (int x = 0; x < shown.width && found < most; ++x) {
            const mason::Argb a = left.pixel(x, y);
            const mason::Argb b = right.pixel(x, y);
            if (a == b)
                continue;
            char text[64];
            std::snprintf(text, sizeof text, "pixel (%d, %d) is %08x, not %08x\n", x, y, a, b);
            differences += text;
            ++found;
        }
    }
    return differences;
}

} // namespace testsupport
