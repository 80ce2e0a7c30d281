#pragma once

#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace spritemason {

// The console's sprite hardware as the editor models it: the twelve shape and
// size pairs, the footprints a selection may take, the attribute halfwords an
// export writes and the start-up colours.

// Sprite pixel memory is a grid of 32 x 32 blocks of 32 bytes; the block
// index r x 32 + c is also the console's tile number in 2D mapping.
constexpr int SpriteCount = 128;
constexpr int GridSide = 32;
constexpr int BlockCount = GridSide * GridSide;
constexpr int BlockBytes = 32;
constexpr int TileStoreBytes = BlockCount * BlockBytes;
constexpr int PaletteSize = 256;

// One hardware sprite entry, five signed 32-bit fields in file order.
struct SpriteEntry {
    std::int32_t size = 0;        // 0..3 within the shape
    std::int32_t shape = -1;      // -1 unused, 0 square, 1 tall, 2 wide
    std::int32_t tileBase = 0;    // block index of the top-left block
    std::int32_t is256 = 0;       // 1: one byte a pixel; 0: one nibble a pixel
    std::int32_t paletteBank = 0; // bank of a 16-colour sprite, 0 for 256 colours

    bool defined() const { return shape >= 0 && shape <= 2; }
    bool operator==(const SpriteEntry &) const = default;
};

struct SpriteInfo {
    bool valid = false;
    int tileBase = 0;
    int width = 0;
    int height = 0;
    bool is256 = false;
    int paletteBank = 0;
};

struct ShapeSize {
    int shape = 0;
    int size = 0;
    bool operator==(const ShapeSize &) const = default;
};

// The block rectangle a sprite covers.
struct Footprint {
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    int lastRow() const { return row + rows - 1; }
    int lastColumn() const { return column + columns - 1; }
};

// Width and height in pixels of one of the twelve legal shape/size pairs.
std::optional<std::pair<int, int>> spriteDimensions(int shape, int size);
// "8x8" ... "64x32"; empty for an impossible pair.
QString sizeName(int shape, int size);
// Shape and size of the sprite whose top-left and bottom-right blocks are
// `difference` block indices apart, or nothing for no legal size.
std::optional<ShapeSize> FootprintToShape(int difference, bool depth256);
// "32x64 256 colour"; "No selection" when first < 0; empty for no legal size.
QString footprintName(int first, int last, bool depth256);
// What GetSpriteInfo reports for one entry.
SpriteInfo entryInfo(const SpriteEntry &entry);
// Blocks of the entry's footprint, or nothing when it is not valid. The
// rectangle may reach past the grid for an entry read from a file; callers
// check with footprintInGrid.
std::optional<Footprint> entryFootprint(const SpriteEntry &entry);
bool footprintInGrid(const Footprint &footprint);
// Blocks a valid entry occupies (doubled for 256 colours); 0 when not valid.
int BlocksUsed(const SpriteEntry &entry);
// The three attribute halfwords and the zero affine slot the export writes;
// four zeros for an unused entry.
std::array<std::uint16_t, 4> OamAttributes(const SpriteEntry &entry);

// 15-bit colour: red bits 0-4, green 5-9, blue 10-14.
inline int redOf(std::uint16_t colour)
{
    return colour & 31;
}
inline int greenOf(std::uint16_t colour)
{
    return (colour >> 5) & 31;
}
inline int blueOf(std::uint16_t colour)
{
    return (colour >> 10) & 31;
}
// Screen colour: each component times 8.
inline QRgb displayColour(std::uint16_t colour)
{
    return qRgb(redOf(colour) * 8, greenOf(colour) * 8, blueOf(colour) * 8);
}

// The start-up palette: eight ramps of 32, with the first 16 entries replaced
// by black, the half-intensity colours, greys and the full colours.
std::array<std::uint16_t, PaletteSize> startupColours();

} // namespace spritemason
