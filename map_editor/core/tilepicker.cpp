/*
 * Drives the tool window's tile picker: a 120 x 96 view of the tile sheet that scrolls in whole
 * tiles, a 32 x 32 preview of the picked tile, and an outline over the pick or block. updateblit
 * is the single pick path. It writes SelSrcX/SelSrcY, CurrentTile and SelectedTile into the shared
 * state, and RedrawTile, blockSwitch and the mouse handlers all replay picks through it. In block
 * mode a left drag stretches a block from the picked tile to the pointer, updating
 * BlockTopLeft/BlockLowRight as it goes and the block size on release. Changes raise pickerDirty
 * and BlockCornersChanged for the window.
 */
#include "map_editor/core/tilepicker.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tilemason {

namespace {

Integer checked(double value)
{
    return ScaleBy(value, 1);
}

// Integer division truncating toward zero after rounding a fractional operand.
int divide(double value, int step)
{
    return SnapDown(value, step) / step;
}

} // namespace

TilePicker::TilePicker(MapDefines &state, Dialogs &dialogs)
    : pickerImage(Width, Height, QImage::Format_RGB32), previewImage(PreviewSide, PreviewSide, QImage::Format_RGB32),
      m_state(state), m_dialogs(dialogs)
{
    pickerImage.fill(Background);
    previewImage.fill(Background);
    // The outline starts as one tile at the picker's origin.
    Outline = QRect(0, 0, m_state.TileSize, m_state.TileSize);
}

void TilePicker::load()
{
    m_state.SelectedTile = -1;
    LastSelectedTile = 1000;
    m_state.CurrentTile = 0;
    // Switching block mode off also resets the outline to one tile.
    blockSwitch(false);
    RedrawTile();
}

void TilePicker::RedrawTile()
{
    // With no sheet loaded (width 0) the picker keeps its background.
    if (m_state.SheetWidth == 0)
        return;
    pickerImage.fill(Background);
    {
        // Every square of the visible window of the sheet, copied whole; the
        // sheet's own edge and the picker's edge clip.
        QPainter painter(&pickerImage);
        // Drawing the whole sheet shifted by the scroll offset shows only the part under the
        // picker; at horizontal value 3 and tile size 16, the sheet starts 48 pixels left of the
        // picker.
        painter.drawImage(QPoint(-offX(), -offY()), m_state.tileSheet);
    }
    pickerDirty = true;
    // Replaying the saved pick point refreshes the preview and the tile number, so after a scroll
    // the same picker spot picks a different sheet tile.
    updateblit(Qt::LeftButton, Qt::NoModifier, LastPickX, LastPickY);
    BlockCornersChanged = true;
}

void TilePicker::updateblit(Qt::MouseButtons button, Qt::KeyboardModifiers, double x, double y)
{
    if (button != Qt::LeftButton)
        return;
    const int size = m_state.TileSize;
    const int sx = SnapDown(x, size);
    const int sy = SnapDown(y, size);
    previewImage.fill(Background);
    {
        QPainter painter(&previewImage);
        painter.drawImage(previewImage.rect(), pickerImage, QRect(sx, sy, size, size));
    }
    // Adding the scroll offset turns picker coordinates into sheet coordinates.
    m_state.SelSrcX = checked(double(offX()) + sx);
    m_state.SelSrcY = checked(double(offY()) + sy);
    Outline.moveTo(sx, sy);
    // The tile number counts 8-pixel squares row by row across the sheet, whatever TileSize is.
    // Example: SelSrcX 24 and SelSrcY 16 on a row of 10 squares give 2 * 10 + 3 = 23.
    m_state.CurrentTile
        = checked(double(m_state.SelSrcY / 8) * tilesPerRow(m_state.SheetWidth, 8) + m_state.SelSrcX / 8);
    pickedTileText = QString::number(m_state.CurrentTile);
    m_state.SelectedTile = m_state.CurrentTile;
    // The pick point is kept so that RedrawTile can replay it after a scroll.
    LastPickX = static_cast<float>(x);
    LastPickY = static_cast<float>(y);
    pickerDirty = true;
}

void TilePicker::mouseDown(Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y)
{
    if (m_state.SheetWidth == 0) {
        m_dialogs.inform(QStringLiteral("Load a Tile Bitmap First"), QStringLiteral("Tilemason"), MessageIcon::None);
        return;
    }
    // The outline goes back to one tile before each new pick, which also ends any block outline.
    Outline.setSize(QSize(m_state.TileSize, m_state.TileSize));
    updateblit(button, shift, x, y);
    // A left click in block mode starts a new one-tile block at the picked tile.
    if (m_state.BlockMode && button == Qt::LeftButton) {
        m_state.BlockTopLeft = m_state.SelectedTile;
        m_state.BlockLowRight = m_state.SelectedTile;
        BlockCornersChanged = true;
        LastSelectedTile = m_state.SelectedTile;
    }
}

TilePicker::Stretch TilePicker::stretchBlock(double x, double y)
{
    const int size = m_state.TileSize;
    const double px = x + offX();
    const double py = y + offY();
    // The block spans from the anchor tile at SelSrcX/SelSrcY to the pointer in either direction,
    // so dragging up or left works as well.
    const double x0 = std::min<double>(px, m_state.SelSrcX), x1 = std::max<double>(px, m_state.SelSrcX);
    const double y0 = std::min<double>(py, m_state.SelSrcY), y1 = std::max<double>(py, m_state.SelSrcY);
    const int left = SnapDown(x0, size), right = SnapDown(x1, size);
    const int top = SnapDown(y0, size), bottom = SnapDown(y1, size);
    // The outline is in picker coordinates and covers whole tiles; adding size to right and bottom
    // includes both end tiles.
    Outline = QRect(left - offX(), top - offY(), right + size - left, bottom + size - top);
    const Stretch s{divide(x0, size), divide(x1, size), divide(y0, size), divide(y1, size)};
    const int perRow = tilesPerRow(m_state.SheetWidth, size);
    // Example: with 8 tiles per row, a block from column 1, row 0 to column 2, row 3 has corners 1
    // and 26.
    m_state.BlockTopLeft = checked(s.x0 + double(s.y0) * perRow);
    m_state.BlockLowRight = checked(s.x1 + double(s.y1) * perRow);
    BlockCornersChanged = true;
    return s;
}

void TilePicker::mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x, double y)
{
    if (m_state.SheetWidth == 0)
        return;
    // Outside block mode, moves replay the pick so the preview follows the pointer; updateblit
    // ignores anything other than the left button alone.
    if (!m_state.BlockMode)
        updateblit(buttons, shift, x, y);
    else if (buttons == Qt::LeftButton)
        stretchBlock(x, y);
}

void TilePicker::mouseUp(Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y)
{
    if (m_state.SheetWidth == 0)
        return;
    if (!m_state.BlockMode) {
        updateblit(button, shift, x, y);
    } else if (button == Qt::LeftButton) {
        const Stretch s = stretchBlock(x, y);
        // Width and height count tiles inclusively, so corner columns 1 and 2 make a width of 2.
        m_state.BlockWidth = checked(std::abs(s.x1 - s.x0) + 1);
        m_state.BlockHeight = checked(std::abs(s.y1 - s.y0) + 1);
        BlockCornersChanged = true;
    }
}

void TilePicker::blockSwitch(bool on)
{
    // Block mode cannot start while nothing is picked.
    if (m_state.SelectedTile == -1)
        on = false;
    m_state.BlockMode = on;
    const int size = m_state.TileSize;
    // Switching on while a block exists (BlockLowRight not 0) re-picks its top-left tile and sizes
    // the outline to the whole block.
    if (on && m_state.BlockLowRight != 0 && m_state.SheetWidth != 0) {
        // Example: tile size 16, top-left 5 and sheet width 64 give first = 80, so tx = 80 % 64 =
        // 16 and ty = (80 / 64) * 16 = 16.
        const int first = size * m_state.BlockTopLeft;
        const int tx = first % m_state.SheetWidth;
        const int ty = (first / m_state.SheetWidth) * size;
        // Subtracting the offsets turns sheet pixels back into picker coordinates for updateblit.
        updateblit(Qt::LeftButton, Qt::NoModifier, tx - offX(), ty - offY());
        LastSelectedTile = m_state.SelectedTile;
        Outline.setSize(QSize(m_state.BlockWidth * size, m_state.BlockHeight * size));
    } else {
        Outline.setSize(QSize(size, size));
    }
}

void TilePicker::cornerTextEdited()
{
    // Rewriting both texts from the state throws away whatever was typed.
    topLeftText = QString::number(m_state.BlockTopLeft);
    lowRightText = QString::number(m_state.BlockLowRight);
}

void TilePicker::resizeOutline()
{
    Outline.setSize(QSize(m_state.TileSize, m_state.TileSize));
}

void TilePicker::resetScrollRanges()
{
    const double step = double(m_state.Zoom) * m_state.TileSize;
    horizontalScroll.Value = 0;
    verticalScroll.Value = 0;
    // Maxima are counted in tiles of Zoom times TileSize. Example: a 512-pixel sheet at Zoom 1 and
    // size 16 gives 32 - 15 = 17. A small sheet goes negative until clampScrollRanges raises it to
    // 0.
    horizontalScroll.Max = int(std::floor(m_state.tileSheet.width() / step)) - 15;
    verticalScroll.Max = int(std::floor(m_state.tileSheet.height() / step)) - 15;
}

void TilePicker::clampScrollRanges()
{
    horizontalScroll.Max = std::max(horizontalScroll.Max, 0);
    verticalScroll.Max = std::max(verticalScroll.Max, 0);
}

void TilePicker::scrollBarChanged(Qt::Orientation orientation, int value)
{
    (orientation == Qt::Horizontal ? horizontalScroll : verticalScroll).setValue(value);
    RedrawTile();
}

} // namespace tilemason
