/*
 * Holds a sprite project: a sprite table, a block map giving the entry that covers each grid
 * block, a tile byte store, the working palette, and the selected sprite, colour and three button
 * colours. Sprite pixel access goes through place, which turns sprite coordinates into a tile byte
 * offset and nibble from the entry's tile base, depth and bank; SetAreaPixel instead addresses the
 * grid directly by creation depth. The block map must stay in step with the table: CreateSprite
 * and DeleteSprite update it, and replaceContents rebuilds it. Optional callbacks report pixel,
 * selection, colour and full-table events.
 */
#include "sprite_editor/core/spriteproject.h"

namespace spritemason {

namespace {

// For example, -1 with modulus 256 gives 255, so SelectColour(-1) wraps to the last entry.
int positiveModulo(int value, int modulus)
{
    const int rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

} // namespace

SpriteProject::SpriteProject()
{
    ResetProject();
}

void SpriteProject::ResetProject()
{
    m_creationDepth256 = false;
    m_buttonColour = {0, 1, 2};
    m_activeButton = 0;
    m_selectedSprite = -1;
    m_selectedColour = 7;
    m_table.fill(SpriteEntry{});
    m_blockMap.fill(-1);
    m_tiles.fill(0);
    m_palette = startupColours();
    m_startupPalette = m_palette;
}

SpriteInfo SpriteProject::GetSpriteInfo(int sprite) const
{
    if (sprite < 0 || sprite >= SpriteCount)
        return {};
    return entryInfo(m_table[static_cast<std::size_t>(sprite)]);
}

// Returns nothing for a coordinate outside the sprite or a footprint not lying in the grid, so
// callers can use a missing place as their bounds check.
std::optional<SpriteProject::PixelPlace> SpriteProject::place(int sprite, int x, int y) const
{
    const SpriteInfo info = GetSpriteInfo(sprite);
    if (!info.valid || x < 0 || y < 0 || x >= info.width || y >= info.height)
        return std::nullopt;
    const auto footprint = entryFootprint(m_table[static_cast<std::size_t>(sprite)]);
    if (!footprint || !footprintInGrid(*footprint))
        return std::nullopt;
    PixelPlace place;
    place.is256 = info.is256;
    place.bank = info.paletteBank & 15;
    // Each block row takes 1024 bytes, and a tile row takes 4 bytes in 16 colours or 8 in 256.
    // With tile base 0 in 16 colours, x 9 and y 3 give 3 × 4 + 1 × 32 + 0 = 44, in the high nibble
    // because x is odd.
    const std::size_t base = static_cast<std::size_t>(info.tileBase) * BlockBytes
        + static_cast<std::size_t>(y / 8) * 1024 + static_cast<std::size_t>(y % 8) * (info.is256 ? 8 : 4);
    if (info.is256) {
        place.offset = base + static_cast<std::size_t>(x / 8) * 64 + static_cast<std::size_t>(x % 8);
    } else {
        place.offset = base + static_cast<std::size_t>(x / 8) * 32 + static_cast<std::size_t>(x % 8) / 2;
        place.highNibble = (x % 2) != 0;
    }
    // The final offset is checked against the tile store as well.
    if (place.offset >= m_tiles.size())
        return std::nullopt;
    return place;
}

int SpriteProject::spritePixelIndex(int sprite, int x, int y) const
{
    const auto where = place(sprite, x, y);
    if (!where)
        return -1;
    const std::uint8_t byte = m_tiles[where->offset];
    if (where->is256)
        return byte;
    return where->highNibble ? byte >> 4 : byte & 15;
}

int SpriteProject::GetSpritePixel(int sprite, int x, int y) const
{
    const auto where = place(sprite, x, y);
    if (!where)
        return -1;
    const int index = spritePixelIndex(sprite, x, y);
    // Nibble 0 is transparent and always shows entry 0, whatever the bank.
    const int entry = where->is256 || index == 0 ? index : where->bank * 16 + index;
    return m_palette[static_cast<std::size_t>(entry)];
}

// Only the addressed nibble changes. In 16 colours colourIndex is masked to 4 bits; in 256 colours
// it is truncated to a byte.
void SpriteProject::SetSpritePixel(int sprite, int x, int y, int colourIndex)
{
    const auto where = place(sprite, x, y);
    if (!where)
        return;
    std::uint8_t &byte = m_tiles[where->offset];
    if (where->is256)
        byte = static_cast<std::uint8_t>(colourIndex);
    else if (where->highNibble)
        byte = static_cast<std::uint8_t>((byte & 0x0F) | ((colourIndex & 15) << 4));
    else
        byte = static_cast<std::uint8_t>((byte & 0xF0) | (colourIndex & 15));
    if (m_pixelChanged)
        m_pixelChanged(sprite);
}

// Unlike SetSpritePixel, this raises no pixel callback, and coordinates outside the grid are
// silently ignored.
void SpriteProject::SetAreaPixel(int x, int y, int colourIndex)
{
    // 16 colours: 8 pixels a block across; 256 colours: 4 pixels a block, an
    // 8-pixel tile spanning two blocks.
    const int width = m_creationDepth256 ? GridSide * 4 : GridSide * 8;
    if (x < 0 || y < 0 || x >= width || y >= GridSide * 8)
        return;
    const std::size_t row = static_cast<std::size_t>(y / 8) * 1024;
    if (m_creationDepth256) {
        // In 256 colours, x 5 and y 10 give 1024 + 0 + 2 × 8 + 5 = 1045.
        const std::size_t offset = row + static_cast<std::size_t>(x / 8) * 64 + static_cast<std::size_t>(y % 8) * 8
            + static_cast<std::size_t>(x % 8);
        m_tiles[offset] = static_cast<std::uint8_t>(colourIndex);
        return;
    }
    const std::size_t offset = row + static_cast<std::size_t>(x / 8) * 32 + static_cast<std::size_t>(y % 8) * 4
        + static_cast<std::size_t>(x % 8) / 2;
    std::uint8_t &byte = m_tiles[offset];
    if (x % 2)
        byte = static_cast<std::uint8_t>((byte & 0x0F) | ((colourIndex & 15) << 4));
    else
        byte = static_cast<std::uint8_t>((byte & 0xF0) | (colourIndex & 15));
}

// In 16 colours the button colour's high nibble picks the bank: colour 0x34 sets bank 3 and stores
// nibble 4. A bank switch recolours the whole sprite and re-raises the colour change. Returns true
// only when the bank changed, and is always false in 256 colours.
bool SpriteProject::paintSpritePixel(int sprite, int x, int y, int button)
{
    if (button < 0 || button > 2 || !place(sprite, x, y))
        return false;
    const int colour = m_buttonColour[static_cast<std::size_t>(button)];
    SpriteEntry &target = m_table[static_cast<std::size_t>(sprite)];
    if (target.is256) {
        SetSpritePixel(sprite, x, y, colour);
        return false;
    }
    const int bank = colour / 16;
    const bool bankChanged = bank != target.paletteBank;
    if (bankChanged)
        target.paletteBank = bank;
    SetSpritePixel(sprite, x, y, colour & 15);
    if (bankChanged)
        SelectColour(m_selectedColour);
    return bankChanged;
}

void SpriteProject::SelectSprite(int sprite)
{
    // Non-negative values wrap modulo SpriteCount, but the callback receives the argument as
    // given.
    m_selectedSprite = sprite < 0 ? -1 : sprite % SpriteCount;
    if (m_selectionChanged)
        m_selectionChanged(sprite);
}

// In 16 colours, with buttons 0, 1 and 2 and button 1 active, selecting 0x25 gives 0x20, 0x25 and
// 0x22. The colour callback is raised even when nothing changed.
void SpriteProject::SelectColour(int index)
{
    const int colour = positiveModulo(index, PaletteSize);
    m_selectedColour = colour;
    if (!m_creationDepth256) {
        // In 16-colour work the three button colours always share one bank.
        for (int &button : m_buttonColour)
            button = (colour & 0xF0) | (button & 0x0F);
    }
    m_buttonColour[static_cast<std::size_t>(m_activeButton)] = colour;
    raiseColourChanged();
}

// The component is 5 bits at the given shift (red 0, green 5, blue 10), and the value is masked,
// so 32 becomes 0. The callback fires only on an actual change.
void SpriteProject::setComponent(int shift, int value)
{
    std::uint16_t &entry = m_palette[static_cast<std::size_t>(m_selectedColour)];
    const auto changed = static_cast<std::uint16_t>((entry & ~(31 << shift)) | ((value & 31) << shift));
    if (changed == entry)
        return;
    entry = changed;
    raiseColourChanged();
}

void SpriteProject::SetSelectedRed(int value)
{
    setComponent(0, value);
}
void SpriteProject::SetSelectedGreen(int value)
{
    setComponent(5, value);
}
void SpriteProject::SetSelectedBlue(int value)
{
    setComponent(10, value);
}

void SpriteProject::raiseColourChanged()
{
    if (m_colourChanged)
        m_colourChanged();
}

// Takes the lowest free entry. A full table is reported through its callback before the rectangle
// is even checked.
SpriteProject::CreateResult SpriteProject::CreateSprite(int first, int last)
{
    int number = -1;
    for (int i = 0; i < SpriteCount; ++i) {
        if (!m_table[static_cast<std::size_t>(i)].defined()) {
            number = i;
            break;
        }
    }
    if (number < 0) {
        if (m_tableFull)
            m_tableFull();
        return CreateResult::TableFull;
    }

    if (first < 0 || last < first || last >= BlockCount)
        return CreateResult::Invalid;
    const auto shapeSize = FootprintToShape(last - first, m_creationDepth256);
    if (!shapeSize)
        return CreateResult::Invalid;
    SpriteEntry created;
    created.shape = shapeSize->shape;
    created.size = shapeSize->size;
    created.tileBase = first;
    created.is256 = m_creationDepth256 ? 1 : 0;
    // A 16-colour sprite takes the bank of the selected colour.
    created.paletteBank = m_creationDepth256 ? 0 : m_selectedColour / 16;
    // The difference alone would accept a rectangle that wraps past column 31.
    const auto footprint = entryFootprint(created);
    if (!footprint || !footprintInGrid(*footprint) || footprint->lastRow() != last / GridSide
        || footprint->lastColumn() != last % GridSide)
        return CreateResult::Invalid;
    // The whole rectangle is checked for owners before anything is marked, so an overlap leaves
    // the map unchanged.
    for (int r = footprint->row; r <= footprint->lastRow(); ++r)
        for (int c = footprint->column; c <= footprint->lastColumn(); ++c)
            if (m_blockMap[static_cast<std::size_t>(r * GridSide + c)] >= 0)
                return CreateResult::Invalid;

    for (int r = footprint->row; r <= footprint->lastRow(); ++r)
        for (int c = footprint->column; c <= footprint->lastColumn(); ++c)
            m_blockMap[static_cast<std::size_t>(r * GridSide + c)] = number;
    m_table[static_cast<std::size_t>(number)] = created;
    SelectSprite(number);
    return CreateResult::Created;
}

void SpriteProject::DeleteSprite()
{
    const int deleted = m_selectedSprite;
    if (deleted < 0)
        return;
    // Setting the shape to -1 undefines the entry and its blocks are freed, while its tiles and
    // palette are left untouched.
    m_table[static_cast<std::size_t>(deleted)].shape = -1;
    for (int &cell : m_blockMap)
        if (cell == deleted)
            cell = -1;

    // The new selection is the nearest defined entry below the deleted one, else the nearest
    // above, else none.
    int next = -1;
    for (int i = deleted - 1; i >= 0 && next < 0; --i)
        if (m_table[static_cast<std::size_t>(i)].defined())
            next = i;
    for (int i = deleted + 1; i < SpriteCount && next < 0; ++i)
        if (m_table[static_cast<std::size_t>(i)].defined())
            next = i;
    SelectSprite(next);
}

// After the rebuild, the lowest entry whose footprint lies in the grid is selected, or none.
void SpriteProject::RebuildBlockMap()
{
    rebuildBlocks();
    int lowest = -1;
    for (int i = 0; i < SpriteCount && lowest < 0; ++i) {
        const auto footprint = entryFootprint(m_table[static_cast<std::size_t>(i)]);
        if (footprint && footprintInGrid(*footprint))
            lowest = i;
    }
    SelectSprite(lowest);
}

void SpriteProject::rebuildBlocks()
{
    m_blockMap.fill(-1);
    for (int i = 0; i < SpriteCount; ++i) {
        const auto footprint = entryFootprint(m_table[static_cast<std::size_t>(i)]);
        // A footprint reaching past the grid is never marked (loaded files
        // with such entries are refused before they get here).
        if (!footprint || !footprintInGrid(*footprint))
            continue;
        for (int r = footprint->row; r <= footprint->lastRow(); ++r)
            for (int c = footprint->column; c <= footprint->lastColumn(); ++c)
                m_blockMap[static_cast<std::size_t>(r * GridSide + c)] = i;
    }
}

void SpriteProject::replaceContents(const TileStore &tiles, const Palette &palette, const SpriteTable &table)
{
    m_tiles = tiles;
    // Each colour is masked to 15 bits before it is stored.
    for (std::size_t i = 0; i < m_palette.size(); ++i)
        m_palette[i] = static_cast<std::uint16_t>(palette[i] & 0x7FFF);
    m_table = table;
    RebuildBlockMap();
}

int SpriteProject::ownerOfBlock(int block) const
{
    // Returns -1 both for a block outside the grid and for a free block.
    if (block < 0 || block >= BlockCount)
        return -1;
    return m_blockMap[static_cast<std::size_t>(block)];
}

// Raises no callback; writeImport calls SelectColour after its writes so displays follow.
void SpriteProject::setPaletteEntry(int index, std::uint16_t colour)
{
    if (index < 0 || index >= PaletteSize)
        return;
    m_palette[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(colour & 0x7FFF);
}

void SpriteProject::setPaletteBank(int sprite, int bank)
{
    if (sprite < 0 || sprite >= SpriteCount)
        return;
    SpriteEntry &target = m_table[static_cast<std::size_t>(sprite)];
    // Undefined and 256-colour entries are left alone, and the bank is masked to 0..15.
    if (target.defined() && !target.is256)
        target.paletteBank = bank & 15;
}

void SpriteProject::setTileByte(std::size_t offset, std::uint8_t value)
{
    if (offset < m_tiles.size())
        m_tiles[offset] = value;
}

// The block map is left as it was; RebuildBlockMap brings it back in step.
void SpriteProject::setEntry(int sprite, const SpriteEntry &entry)
{
    if (sprite >= 0 && sprite < SpriteCount)
        m_table[static_cast<std::size_t>(sprite)] = entry;
}

void SpriteProject::setActiveButton(int button)
{
    if (button >= 0 && button <= 2)
        m_activeButton = button;
}

// Replaces both handlers at once.
void SpriteProject::subscribe(ColourHandler colourChanged, SelectionHandler selectionChanged)
{
    m_colourChanged = std::move(colourChanged);
    m_selectionChanged = std::move(selectionChanged);
}

} // namespace spritemason
