#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace gba {

// The console's sprites (objects) as the hardware sees them: character memory,
// the twelve sizes and the attribute halfwords. The converters of sprites.h
// and the sprite editor both describe sprites with these.

// Sprite (object) character memory: 32 KiB counted in 32-byte units. A
// sprite's tile index (attribute 2 bits 0-9) counts these units in both
// mappings, so a 256-colour tile takes two.
constexpr int ObjUnitBytes = 32;
constexpr int ObjUnits = 1024;
constexpr int ObjMemoryBytes = ObjUnits * ObjUnitBytes;
// In the two-dimensional mapping the memory is a grid of 32 x 32 units.
constexpr int ObjGridSide = 32;

// The shapes as attribute 0 bits 14-15 hold them. (The sprite editor's
// project file numbers tall and wide the other way round.)
constexpr int ObjSquare = 0;
constexpr int ObjWide = 1;
constexpr int ObjTall = 2;

// One of the console's twelve sprite sizes: a shape (ObjSquare, ObjWide,
// ObjTall) and size 0-3 (attribute 1 bits 14-15).
struct ObjSize {
    int shape = ObjSquare;
    int size = 0;
    bool operator==(const ObjSize &) const = default;
};

namespace detail {
// Width and height in pixels by [shape][size].
inline constexpr std::pair<int, int> ObjDimensionTable[3][4] = {
    {{8, 8}, {16, 16}, {32, 32}, {64, 64}},
    {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
    {{8, 16}, {8, 32}, {16, 32}, {32, 64}},
};
} // namespace detail

// The twelve sizes in the console's order: square, wide, tall, each from the
// smallest.
inline constexpr std::array<ObjSize, 12> ObjSizes = {{
    {ObjSquare, 0},
    {ObjSquare, 1},
    {ObjSquare, 2},
    {ObjSquare, 3},
    {ObjWide, 0},
    {ObjWide, 1},
    {ObjWide, 2},
    {ObjWide, 3},
    {ObjTall, 0},
    {ObjTall, 1},
    {ObjTall, 2},
    {ObjTall, 3},
}};

// True for the twelve sizes: shape 0-2 and size 0-3.
constexpr bool isObjSize(ObjSize size)
{
    return size.shape >= 0 && size.shape <= 2 && size.size >= 0 && size.size <= 3;
}

// Width and height in pixels. The size must be one of the twelve (anything
// else is read as the nearest shape and size, never outside the table).
constexpr std::pair<int, int> objDimensions(ObjSize size)
{
    const int shape = size.shape < 0 ? 0 : size.shape > 2 ? 2 : size.shape;
    const int index = size.size < 0 ? 0 : size.size > 3 ? 3 : size.size;
    return detail::ObjDimensionTable[shape][index];
}

// The size of a width x height sprite, or nothing when the console has none.
constexpr std::optional<ObjSize> objSizeOf(int width, int height)
{
    for (const ObjSize size : ObjSizes) {
        if (objDimensions(size) == std::pair{width, height})
            return size;
    }
    return std::nullopt;
}

// The 32-byte units of character memory that a sprite's tiles take: one a
// tile, two for a 256-colour tile.
constexpr int objUnits(ObjSize size, bool colours256)
{
    const auto [width, height] = objDimensions(size);
    return width / 8 * (height / 8) * (colours256 ? 2 : 1);
}

// "16x8"; empty for anything but the twelve sizes.
std::string objSizeName(ObjSize size);
// "8x8, 16x16, ..., 32x64": the twelve in the console's order, for messages.
std::string objSizeNames();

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
// sprite whose first tile is `tileIndex`: y, colour mode (bit 13) and shape
// in attribute 0, x and size in attribute 1, tile index and palette bank in
// attribute 2. The sprite waits off screen (y 160, x 240) until the game
// places it, as in the sprite editor's C export.
constexpr std::array<std::uint16_t, 4> objAttributes(const ObjSprite &sprite, int tileIndex)
{
    const auto attribute0
        = static_cast<std::uint16_t>(160 | (sprite.colours256 ? 1 << 13 : 0) | ((sprite.size.shape & 3) << 14));
    const auto attribute1 = static_cast<std::uint16_t>(240 | ((sprite.size.size & 3) << 14));
    const auto attribute2 = static_cast<std::uint16_t>((tileIndex & 0x3FF) | ((sprite.paletteBank & 15) << 12));
    return {attribute0, attribute1, attribute2, 0};
}

} // namespace gba
