#pragma once

#include "gba/tiles.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gba {

// Sprite (object) character memory: 32 KiB counted in 32-byte units. A sprite's
// tile index (attribute 2 bits 0-9) counts these units in both mappings, so a
// 256-colour tile takes two.
constexpr int ObjUnitBytes = 32;
constexpr int ObjUnits = 1024;
constexpr int ObjMemoryBytes = ObjUnits * ObjUnitBytes;
// In the two-dimensional mapping the memory is a grid of 32 x 32 units.
constexpr int ObjGridSide = 32;

// One of the console's twelve sprite sizes: shape 0 square, 1 wide, 2 tall
// (attribute 0 bits 14-15) and size 0-3 (attribute 1 bits 14-15).
struct ObjSize {
    int shape = 0;
    int size = 0;
    bool operator==(const ObjSize &) const = default;
};

// The size of a width x height sprite, or nothing when the console has none.
std::optional<ObjSize> objSizeOf(int width, int height);
// Width and height in pixels; the size must be one of the twelve.
std::pair<int, int> objDimensions(ObjSize size);
// "8x8, 16x16, ..." for messages.
QString objSizeNames();

// How the tiles of a sprite lie in character memory (DISPCNT bit 6).
enum class ObjMapping {
    OneD, // each sprite's tiles one after another, rows of tiles left to right
    TwoD, // a grid of 32 units a row; a sprite's rows of tiles are 32 units apart
};

// A sprite of a project: its size, colour mode and bank, and the unit of its
// top-left tile in the project's memory, which is laid out in two dimensions.
struct ObjSprite {
    int entry = 0; // its number in the project, for messages
    ObjSize size;
    bool colours256 = false;
    int paletteBank = 0;
    int tileBase = 0;
};

// The three attribute halfwords and the zero fourth (the affine slot) of a
// sprite whose first tile is `tileIndex`: shape and colour mode in attribute
// 0, size in attribute 1, tile index and palette bank in attribute 2. The
// sprite waits off screen (y 160, x 240) until the game places it, as in the
// sprite editor's C export.
std::array<std::uint16_t, 4> objAttributes(const ObjSprite &sprite, int tileIndex);

// The tiles of a project's sprites and their attributes in the sprites' order.
struct ObjSet {
    std::vector<std::uint8_t> tiles;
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
std::optional<ObjSet> layoutSprites(std::span<const std::uint8_t> memory, const std::vector<ObjSprite> &sprites,
                                    ObjMapping mapping, std::string *error);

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
    QByteArray tiles;
    QByteArray palette;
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
std::optional<FrameSet> convertFrames(const QImage &image, const Transparency &transparency, const QString &name,
                                      const FrameOptions &options, QString *error);

} // namespace gba
