#pragma once

#include "common/bytes.h"
#include "common/error.h"
#include "common/image.h"

#include <optional>
#include <string>

namespace testsupport {

// What a Game Boy Advance background decoder needs to know besides the bytes.
struct GbaScreen {
    int columns = 0; // map size in tiles
    int rows = 0;
    int bpp = 4;
    bool affine = false;      // one byte an entry, flat, no flips or banks
    bool screenblocks = true; // 32 x 32-entry blocks rather than one flat array
    int tileBase = 0;         // the index of the first tile of `tiles` in character memory
    int paletteBase = 0;      // the palette entry where `palette` is loaded
};

// Draws a background the way the console does, from the hardware's formats
// alone: each screen entry picks a tile (bits 0-9, minus tileBase), flips it
// (bits 10 and 11) and colours it from a palette bank (bits 12-15 at 4bpp).
// Index 0 of a bank is transparent (alpha 0, every channel 0, in the
// picture); every other pixel is opaque, its 5-bit channels widened as
// c << 3. A reference outside the tiles or the palette is an error, never
// read. The picture is Argb32.
std::optional<mason::Image> decodeGbaBackground(mason::ByteView tiles, mason::ByteView palette, mason::ByteView map,
                                                const GbaScreen &screen, mason::Error *error);

// A picture as the console can show it, Argb32: each channel cut to five bits
// and widened again as c << 3; pixels with alpha 0 (or index 0 of an indexed
// picture, or an index past its colour table) transparent, with every
// channel 0.
mason::Image reducedTo15Bits(const mason::Image &picture);

// Where two pictures differ: their sizes, or the first `most` pixels (in row
// order) whose colours differ, with both colours; empty when they are alike.
// For test messages: EXPECT_EQ(pixelDifferences(shown, expected), "").
std::string pixelDifferences(const mason::Image &shown, const mason::Image &expected, int most = 5);

} // namespace testsupport
