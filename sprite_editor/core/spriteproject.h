#pragma once

#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace spritemason {

class Dialogs;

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

// The sprite editor's one model: sprite table, block map, pixel memory, the
// working and start-up palettes and the editor state that the windows share.
// Notifications are plain synchronous calls made before an operation returns.
class SpriteProject {
public:
    using TileStore = std::array<std::uint8_t, TileStoreBytes>;
    using Palette = std::array<std::uint16_t, PaletteSize>;
    using SpriteTable = std::array<SpriteEntry, SpriteCount>;
    using BlockMap = std::array<int, BlockCount>;

    enum class CreateResult {
        Created,   // the new sprite is selected
        TableFull, // all 128 entries defined; the refusal message was shown
        Invalid,   // not a legal size, not inside the grid, or a block is owned
    };

    SpriteProject();

    // Start-up state: every entry unused, every block free, pixels zero,
    // start-up palette, no selection, button colours 0, 1, 2, 16 colours.
    void ResetProject();

    SpriteInfo GetSpriteInfo(int sprite) const;
    // 15-bit colour shown at the sprite's pixel, -1 for an undefined sprite
    // or a point outside it.
    int GetSpritePixel(int sprite, int x, int y) const;
    // The stored index of the pixel (nibble or byte), -1 as above.
    int spritePixelIndex(int sprite, int x, int y) const;
    // Stores a byte (256 colours) or the low nibble (16 colours).
    void SetSpritePixel(int sprite, int x, int y, int colourIndex);
    // Stores an index at a pixel of the whole grid laid out for the creation
    // depth: 256 x 256 pixels for 16 colours, 128 x 256 for 256 colours.
    void SetAreaPixel(int x, int y, int colourIndex);
    // Edit-mode painting with a mouse button's colour: a 16-colour sprite
    // first moves to that colour's bank (and the colour selection follows).
    // Returns true when the bank changed.
    bool paintSpritePixel(int sprite, int x, int y, int button);

    void SelectSprite(int sprite);
    void SelectColour(int index);
    void SetSelectedRed(int value);
    void SetSelectedGreen(int value);
    void SetSelectedBlue(int value);

    // first and last are the top-left and bottom-right blocks of a free rectangle.
    CreateResult CreateSprite(int first, int last);
    void DeleteSprite();
    void RebuildBlockMap();

    // Replaces pixels, palette and table as a whole (a loaded project) and
    // rebuilds the block map. Entries must already be checked (ProjectFile).
    void replaceContents(const TileStore &tiles, const Palette &palette, const SpriteTable &table);

    // Model data.
    const SpriteTable &spriteTable() const { return m_table; }
    const SpriteEntry &entry(int sprite) const { return m_table.at(static_cast<std::size_t>(sprite)); }
    const BlockMap &blockMap() const { return m_blockMap; }
    // Sprite owning the block, -1 when free or outside the grid.
    int ownerOfBlock(int block) const;
    const TileStore &tileStore() const { return m_tiles; }
    const Palette &palette() const { return m_palette; }
    const Palette &startupPalette() const { return m_startupPalette; }
    // Writes a palette entry (bit 15 is kept clear); raises nothing.
    void setPaletteEntry(int index, std::uint16_t colour);
    // Moves a defined 16-colour sprite to another bank; raises nothing.
    void setPaletteBank(int sprite, int bank);

    // Editor state.
    int selectedSprite() const { return m_selectedSprite; }
    int selectedColour() const { return m_selectedColour; }
    int buttonColour(int button) const { return m_buttonColour.at(static_cast<std::size_t>(button)); }
    std::uint16_t buttonColourValue(int button) const
    {
        return m_palette[static_cast<std::size_t>(buttonColour(button))];
    }
    std::uint16_t selectedColourValue() const { return m_palette[static_cast<std::size_t>(m_selectedColour)]; }
    int activeButton() const { return m_activeButton; }
    void setActiveButton(int button);
    bool creationDepth256() const { return m_creationDepth256; }
    void setCreationDepth256(bool depth256) { m_creationDepth256 = depth256; }

    // Notifications: one handler each; a later call replaces the earlier
    // handler; an empty handler skips the notification.
    using ColourHandler = std::function<void()>;
    using SelectionHandler = std::function<void(int sprite)>;
    using PixelHandler = std::function<void(int sprite)>;
    void subscribe(ColourHandler colourChanged, SelectionHandler selectionChanged);
    // Called after SetSpritePixel stored a pixel, so the 1:1 view repaints.
    void setPixelChangedHandler(PixelHandler handler) { m_pixelChanged = std::move(handler); }
    // Where CreateSprite's refusal is shown; may be null (the refusal is then
    // only returned).
    void setDialogs(Dialogs *dialogs) { m_dialogs = dialogs; }

private:
    // Byte offset of a sprite pixel and whether it is a high nibble; nothing
    // for an undefined sprite or a point outside it or outside the store.
    struct PixelPlace {
        std::size_t offset = 0;
        bool is256 = false;
        bool highNibble = false;
        int bank = 0;
    };
    std::optional<PixelPlace> place(int sprite, int x, int y) const;
    void setComponent(int shift, int value);
    void raiseColourChanged();

    SpriteTable m_table{};
    BlockMap m_blockMap{};
    TileStore m_tiles{};
    Palette m_palette{};
    Palette m_startupPalette{};

    int m_selectedSprite = -1;
    int m_selectedColour = 7;
    std::array<int, 3> m_buttonColour{0, 1, 2};
    int m_activeButton = 0;
    bool m_creationDepth256 = false;

    ColourHandler m_colourChanged;
    SelectionHandler m_selectionChanged;
    PixelHandler m_pixelChanged;
    Dialogs *m_dialogs = nullptr;
};

} // namespace spritemason
