#pragma once

#include "sprite_editor/core/spritehardware.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace spritemason {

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
        TableFull, // all 128 entries defined; the table-full handler ran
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
    // The block map from the table, without touching the selection.
    void rebuildBlocks();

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
    // For undo and redo, which put back what a step changed: one byte of
    // pixel memory and one whole sprite entry (the block map is rebuilt
    // afterwards); they raise nothing.
    void setTileByte(std::size_t offset, std::uint8_t value);
    void setEntry(int sprite, const SpriteEntry &entry);
    // Raises ColourChanged, so that every view shows a changed palette.
    void notifyColourChanged() { raiseColourChanged(); }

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
    // Called when CreateSprite finds all 128 entries defined, so that the
    // window can say so; empty: the refusal is only returned.
    using RefusalHandler = std::function<void()>;
    void setTableFullHandler(RefusalHandler handler) { m_tableFull = std::move(handler); }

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
    RefusalHandler m_tableFull;
};

} // namespace spritemason
