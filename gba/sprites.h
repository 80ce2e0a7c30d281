#pragma once

#include "common/bytes.h"
#include "common/error.h"
#include "common/image.h"
#include "gba/objects.h"
#include "gba/tiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The sprite converters: a sprite editor project's memory laid out for either
// mapping, and a picture cut into animation frames. The console's facts
// about sprites (sizes, attributes, memory) are in gba/objects.h.

namespace gba {

// The tiles of a project's sprites and their attributes in the sprites' order.
struct ObjSet {
    mason::Bytes tiles;
    std::vector<std::uint16_t> attributes; // four halfwords a sprite
    int units = 0;                         // tile data in 32-byte units
};

// Lays out the sprites of a project whose memory (ObjMemoryBytes, two
// dimensions) holds their pixels. Two dimensions: the memory as it is. One
// dimension: each sprite's tiles, rows left to right and top to bottom, the
// sprites one after another, so a 256-colour sprite may start on an odd unit
// (the console ignores bit 0 of a 256-colour sprite's tile index only in the
// two-dimensional mapping). Fails with `error` for a sprite reaching outside
// the memory's grid or tiles past its 32 KiB.
std::optional<ObjSet> layoutSprites(mason::ByteView memory, const std::vector<ObjSprite> &sprites, ObjMapping mapping,
                                    mason::Error *error);

// What cutting a picture into animation frames needs besides the picture.
struct FrameOptions {
    int width = 0; // the frame's size, one of the twelve
    int height = 0;
    int bpp = 4;
    int banks = 16;    // the most 4bpp banks to build
    int firstBank = 0; // the hardware bank of the first one
    bool dedup = false;
    // A fixed palette instead of one built from the frames (as in a
    // background conversion).
    std::optional<std::vector<Colour>> palette;
};

// A picture's frames as sprite tiles.
struct FrameSet {
    ObjSize size;
    mason::Bytes tiles;
    mason::Bytes palette;
    // For each frame its attribute 2 without priority: the unit of its first
    // tile (bits 0-9) and, at 4bpp, its palette bank (bits 12-15).
    std::vector<std::uint16_t> frameTable;
    int frames = 0;
    int stored = 0; // frames in `tiles`: fewer than `frames` after deduplication
    int banksUsed = 0;
    int colours = 0;
};

// Cuts the picture into frames in row order, each frame's tiles in the
// one-dimensional order, each frame coloured from one palette bank at 4bpp;
// with `dedup`, a frame whose tiles equal an earlier one's is that frame. Fails
// with a message naming `name` for a frame size the console lacks, a picture
// that is not a whole number of frames, a frame of more than 15 colours at
// 4bpp, palette limits as in a background conversion, or tiles past 32 KiB.
std::optional<FrameSet> convertFrames(const mason::Image &image, const Transparency &transparency,
                                      const std::string &name, const FrameOptions &options, mason::Error *error);

} // namespace gba
