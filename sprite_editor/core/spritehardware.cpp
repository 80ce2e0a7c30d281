/*
 * Translates between the editor's sprite entries and the console's object model in gba/objects.h.
 * Shape and size queries pass through consoleSize and editorShapeSize, whose two small tables
 * convert the editor's shape codes to the console's and back. The entry helpers each start from
 * that conversion and give an empty or zero result when it fails. FootprintToShape works the other
 * way, recognising a selection by the block distance between its corners, and startupColours
 * builds the initial 15-bit palette.
 */
#include "sprite_editor/core/spritehardware.h"

namespace spritemason {

namespace {

// The console's attribute 0 codes of the editor's square, tall and wide,
// and the editor's codes of the console's square, wide and tall.
constexpr int kConsoleShape[3] = {gba::ObjSquare, gba::ObjTall, gba::ObjWide};
// Indexed by the console's code; used only after gba::isObjSize has accepted the size.
constexpr int kEditorShape[3] = {SquareShape, WideShape, TallShape};

// The distance from the top-left to the bottom-right block of a width x
// height sprite: its rows are 32 blocks apart, and a 256-colour tile takes
// two blocks.
int footprintDifference(int width, int height, bool depth256)
{
    // 32 x 64 at 256 colours covers 8 block columns and 8 rows: (8 - 1) x 32 + 8 - 1 = 231; 16 x
    // 16 at 16 colours gives 33.
    const int columns = width / 8 * (depth256 ? 2 : 1);
    return (height / 8 - 1) * GridSide + columns - 1;
}

} // namespace

std::optional<gba::ObjSize> consoleSize(int shape, int size)
{
    // Keeps the table lookup inside kConsoleShape; an unused shape (-1) gives nothing.
    if (shape < 0 || shape > 2 || size < 0 || size > 3)
        return std::nullopt;
    return gba::ObjSize{kConsoleShape[shape], size};
}

std::optional<ShapeSize> editorShapeSize(gba::ObjSize size)
{
    if (!gba::isObjSize(size))
        return std::nullopt;
    return ShapeSize{kEditorShape[size.shape], size.size};
}

std::optional<std::pair<int, int>> spriteDimensions(int shape, int size)
{
    const auto console = consoleSize(shape, size);
    if (!console)
        return std::nullopt;
    return gba::objDimensions(*console);
}

std::string sizeName(int shape, int size)
{
    const auto console = consoleSize(shape, size);
    if (!console)
        return {};
    return gba::objSizeName(*console);
}

std::optional<ShapeSize> FootprintToShape(int difference, bool depth256)
{
    // Each of the twelve sizes has its own difference in either depth.
    for (const gba::ObjSize console : gba::ObjSizes) {
        const auto [width, height] = gba::objDimensions(console);
        if (footprintDifference(width, height, depth256) == difference)
            return editorShapeSize(console);
    }
    return std::nullopt;
}

std::string footprintName(int first, int last, bool depth256)
{
    // first is checked before last, so last does not matter for a cleared selection.
    if (first < 0)
        return "No selection";
    // First block 10 and last block 43 at 16 colours are 33 apart, the 16 x 16 size, giving its
    // size name plus " 16 colour".
    const auto shapeSize = FootprintToShape(last - first, depth256);
    if (!shapeSize)
        return {};
    return sizeName(shapeSize->shape, shapeSize->size) + (depth256 ? " 256 colour" : " 16 colour");
}

SpriteInfo entryInfo(const SpriteEntry &entry)
{
    SpriteInfo info;
    const auto dimensions = spriteDimensions(entry.shape, entry.size);
    // An entry without a legal shape and size yields info with valid false and every other field
    // zero.
    if (!dimensions)
        return info;
    info.valid = true;
    info.tileBase = entry.tileBase;
    info.width = dimensions->first;
    info.height = dimensions->second;
    info.is256 = entry.is256 != 0;
    info.paletteBank = entry.paletteBank;
    return info;
}

std::optional<Footprint> entryFootprint(const SpriteEntry &entry)
{
    const SpriteInfo info = entryInfo(entry);
    // A tileBase outside the store yields nothing even for a legal size; one inside it may still
    // give a footprint past the right or bottom edge.
    if (!info.valid || info.tileBase < 0 || info.tileBase >= BlockCount)
        return std::nullopt;
    Footprint footprint;
    footprint.row = info.tileBase / GridSide;
    footprint.column = info.tileBase % GridSide;
    footprint.rows = info.height / 8;
    // A 256-colour sprite takes two blocks per 8 pixels: 32 pixels wide is 8 columns.
    footprint.columns = info.is256 ? info.width / 4 : info.width / 8;
    return footprint;
}

bool footprintInGrid(const Footprint &footprint)
{
    return footprint.row >= 0 && footprint.column >= 0 && footprint.lastRow() < GridSide
        && footprint.lastColumn() < GridSide;
}

int BlocksUsed(const SpriteEntry &entry)
{
    const auto console = consoleSize(entry.shape, entry.size);
    return console ? gba::objUnits(*console, entry.is256 != 0) : 0;
}

std::optional<gba::ObjSprite> objSpriteOf(const SpriteEntry &entry, int number)
{
    const auto size = consoleSize(entry.shape, entry.size);
    if (!size)
        return std::nullopt;
    // The tile base passes unchanged as the console's tile number, per the 2D mapping.
    return gba::ObjSprite{number, *size, entry.is256 != 0, entry.paletteBank, entry.tileBase};
}

std::array<std::uint16_t, 4> OamAttributes(const SpriteEntry &entry)
{
    const auto sprite = objSpriteOf(entry);
    if (!sprite)
        return {0, 0, 0, 0};
    return gba::objAttributes(*sprite, entry.tileBase);
}

std::array<std::uint16_t, PaletteSize> startupColours()
{
    std::array<std::uint16_t, PaletteSize> colours{};
    // Entry i lies in ramp i / 32 at step d = i % 32, with red in bits 0 to 4, green in bits 5 to
    // 9 and blue in bits 10 to 14: entry 70 is ramp 2, step 6, green only, 6 << 5 = 0xC0.
    for (int i = 0; i < PaletteSize; ++i) {
        const int d = i % 32;
        const int red = d, green = d << 5, blue = d << 10;
        int value = 0;
        switch (i / 32) {
        case 0: value = red | green | blue; break;
        case 1: value = red; break;
        case 2: value = green; break;
        case 3: value = blue; break;
        case 4: value = red | green; break;
        case 5: value = red | blue; break;
        case 6: value = green | blue; break;
        default: value = d * 1025 + 0x200; break; // red and blue, green fixed at 16
        }
        colours[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(value);
    }
    static constexpr std::uint16_t kFirstSixteen[16] = {
        0x0000, 0x0010, 0x0200, 0x0210, 0x4000, 0x4010, 0x4200, 0x6318,
        0x4210, 0x001F, 0x03E0, 0x03FF, 0x7C00, 0x7C1F, 0x7FE0, 0x7FFF,
    };
    // These overwrite the first 16 steps of the grey ramp, leaving only its upper half.
    for (std::size_t i = 0; i < 16; ++i)
        colours[i] = kFirstSixteen[i];
    return colours;
}

} // namespace spritemason
