#pragma once

#include "gba/objects.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace spritemason {

// The console's sprite hardware as the editor models it: its sprite entries
// and their codes, the footprints a selection may take, and the start-up
// colours. The sizes and the attribute halfwords are the console's own
// (gba/objects.h), reached through the shape mapping below; colours are the
// console's 15-bit ones (gba/colour.h).

// Sprite pixel memory is a grid of 32 x 32 blocks of 32 bytes; the block
// index r x 32 + c is also the console's tile number in 2D mapping.
constexpr int SpriteCount = 128;
constexpr int GridSide = gba::ObjGridSide;
constexpr int BlockCount = gba::ObjUnits;
constexpr int BlockBytes = gba::ObjUnitBytes;
constexpr int TileStoreBytes = gba::ObjMemoryBytes;
constexpr int PaletteSize = 256;

// The editor's shape codes, which its project file stores. The console's
// attribute 0 numbers wide 1 and tall 2: consoleSize() and editorShapeSize()
// map between the two, and nothing else knows the console's codes.
constexpr int UnusedShape = -1;
constexpr int SquareShape = 0;
constexpr int TallShape = 1;
constexpr int WideShape = 2;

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

// A shape and size in the editor's codes.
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

// The console's size of an editor shape and size; nothing for an unused
// shape or a pair outside the twelve.
std::optional<gba::ObjSize> consoleSize(int shape, int size);
// The editor's codes of one of the console's sizes; nothing for anything
// but the twelve.
std::optional<ShapeSize> editorShapeSize(gba::ObjSize size);

// Width and height in pixels of one of the twelve legal shape/size pairs.
std::optional<std::pair<int, int>> spriteDimensions(int shape, int size);
// "8x8" ... "64x32"; empty for an impossible pair.
std::string sizeName(int shape, int size);
// Shape and size of the sprite whose top-left and bottom-right blocks are
// `difference` block indices apart, or nothing for no legal size.
std::optional<ShapeSize> FootprintToShape(int difference, bool depth256);
// "32x64 256 colour"; "No selection" when first < 0; empty for no legal size.
std::string footprintName(int first, int last, bool depth256);
// What GetSpriteInfo reports for one entry.
SpriteInfo entryInfo(const SpriteEntry &entry);
// Blocks of the entry's footprint, or nothing when it is not valid. The
// rectangle may reach past the grid for an entry read from a file; callers
// check with footprintInGrid.
std::optional<Footprint> entryFootprint(const SpriteEntry &entry);
bool footprintInGrid(const Footprint &footprint);
// Blocks a valid entry occupies (doubled for 256 colours); 0 when not valid.
int BlocksUsed(const SpriteEntry &entry);
// The entry as the console's object, numbered `number` for messages; nothing
// for an entry without one of the console's sizes (an unused one included).
std::optional<gba::ObjSprite> objSpriteOf(const SpriteEntry &entry, int number = 0);
// The three attribute halfwords and the zero affine slot the export writes
// (the console's, with the tile index of the 2D mapping); four zeros for an
// unused entry.
std::array<std::uint16_t, 4> OamAttributes(const SpriteEntry &entry);

// The start-up palette: eight ramps of 32, with the first 16 entries replaced
// by black, the half-intensity colours, greys and the full colours.
std::array<std::uint16_t, PaletteSize> startupColours();

} // namespace spritemason
