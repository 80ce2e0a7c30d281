#include "tilepicker.h"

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
    : pickerImage(Width, Height, QImage::Format_RGB32),
      previewImage(PreviewSide, PreviewSide, QImage::Format_RGB32),
      d(state),
      m_dialogs(dialogs)
{
    pickerImage.fill(Background);
    previewImage.fill(Background);
    Outline = QRect(0, 0, d.TileSize, d.TileSize);
}

void TilePicker::Load()
{
    d.SelectedTile = -1;
    LastSelectedTile = 1000;
    d.CurrentTile = 0;
    BlockSwitch(false);
    RedrawTile();
}

void TilePicker::RedrawTile()
{
    if (d.SheetWidth == 0)
        return;
    pickerImage.fill(Background);
    {
        // Every square of the visible window of the sheet, copied whole; the
        // sheet's own edge and the picker's edge clip.
        QPainter painter(&pickerImage);
        painter.drawImage(QPoint(-offX(), -offY()), d.TileBitmap);
    }
    PickerDirty = true;
    updateblit(Qt::LeftButton, Qt::NoModifier, LastPickX, LastPickY);
    BlockCornersChanged = true;
}

void TilePicker::updateblit(Qt::MouseButtons button, Qt::KeyboardModifiers, double x, double y)
{
    if (button != Qt::LeftButton)
        return;
    const int size = d.TileSize;
    const int sx = SnapDown(x, size);
    const int sy = SnapDown(y, size);
    previewImage.fill(Background);
    {
        QPainter painter(&previewImage);
        painter.drawImage(previewImage.rect(), pickerImage, QRect(sx, sy, size, size));
    }
    d.SelSrcX = checked(double(offX()) + sx);
    d.SelSrcY = checked(double(offY()) + sy);
    Outline.moveTo(sx, sy);
    d.CurrentTile = checked(double(d.SelSrcY / 8) * TilesPerRow(d.SheetWidth, 8) + d.SelSrcX / 8);
    pickedTileText = QString::number(d.CurrentTile);
    d.SelectedTile = d.CurrentTile;
    LastPickX = static_cast<float>(x);
    LastPickY = static_cast<float>(y);
    PickerDirty = true;
}

void TilePicker::MouseDown(Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y)
{
    if (d.SheetWidth == 0) {
        m_dialogs.message(QStringLiteral("Load a Tile Bitmap First"), QStringLiteral("Tilemason"), MessageIcon::None,
                          MessageButtons::Ok);
        return;
    }
    Outline.setSize(QSize(d.TileSize, d.TileSize));
    updateblit(button, shift, x, y);
    if (d.BlockMode && button == Qt::LeftButton) {
        d.BlockTopLeft = d.SelectedTile;
        d.BlockLowRight = d.SelectedTile;
        BlockCornersChanged = true;
        LastSelectedTile = d.SelectedTile;
    }
}

TilePicker::Stretch TilePicker::stretchBlock(double x, double y)
{
    const int size = d.TileSize;
    const double px = x + offX();
    const double py = y + offY();
    const double x0 = std::min<double>(px, d.SelSrcX), x1 = std::max<double>(px, d.SelSrcX);
    const double y0 = std::min<double>(py, d.SelSrcY), y1 = std::max<double>(py, d.SelSrcY);
    const int left = SnapDown(x0, size), right = SnapDown(x1, size);
    const int top = SnapDown(y0, size), bottom = SnapDown(y1, size);
    Outline = QRect(left - offX(), top - offY(), right + size - left, bottom + size - top);
    const Stretch s{divide(x0, size), divide(x1, size), divide(y0, size), divide(y1, size)};
    const int perRow = TilesPerRow(d.SheetWidth, size);
    d.BlockTopLeft = checked(s.x0 + double(s.y0) * perRow);
    d.BlockLowRight = checked(s.x1 + double(s.y1) * perRow);
    BlockCornersChanged = true;
    return s;
}

void TilePicker::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x, double y)
{
    if (d.SheetWidth == 0)
        return;
    if (!d.BlockMode)
        updateblit(buttons, shift, x, y);
    else if (buttons == Qt::LeftButton)
        stretchBlock(x, y);
}

void TilePicker::MouseUp(Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y)
{
    if (d.SheetWidth == 0)
        return;
    if (!d.BlockMode) {
        updateblit(button, shift, x, y);
    } else if (button == Qt::LeftButton) {
        const Stretch s = stretchBlock(x, y);
        d.BlockWidth = checked(std::abs(s.x1 - s.x0) + 1);
        d.BlockHeight = checked(std::abs(s.y1 - s.y0) + 1);
        BlockCornersChanged = true;
    }
}

void TilePicker::BlockSwitch(bool on)
{
    if (d.SelectedTile == -1)
        on = false;
    d.BlockMode = on;
    const int size = d.TileSize;
    if (on && d.BlockLowRight != 0 && d.SheetWidth != 0) {
        const int first = size * d.BlockTopLeft;
        const int tx = first % d.SheetWidth;
        const int ty = (first / d.SheetWidth) * size;
        updateblit(Qt::LeftButton, Qt::NoModifier, tx - offX(), ty - offY());
        LastSelectedTile = d.SelectedTile;
        Outline.setSize(QSize(d.BlockWidth * size, d.BlockHeight * size));
    } else {
        Outline.setSize(QSize(size, size));
    }
}

void TilePicker::CornerTextEdited()
{
    topLeftText = QString::number(d.BlockTopLeft);
    lowRightText = QString::number(d.BlockLowRight);
}

void TilePicker::ResizeOutline()
{
    Outline.setSize(QSize(d.TileSize, d.TileSize));
}

void TilePicker::ResetScrollRanges()
{
    const double step = double(d.Zoom) * d.TileSize;
    horizontalScroll.Value = 0;
    verticalScroll.Value = 0;
    horizontalScroll.Max = int(std::floor(d.TileBitmap.width() / step)) - 15;
    verticalScroll.Max = int(std::floor(d.TileBitmap.height() / step)) - 15;
}

void TilePicker::ClampScrollRanges()
{
    horizontalScroll.Max = std::max(horizontalScroll.Max, 0);
    verticalScroll.Max = std::max(verticalScroll.Max, 0);
}

void TilePicker::ScrollBarChanged(Qt::Orientation orientation, int value)
{
    (orientation == Qt::Horizontal ? horizontalScroll : verticalScroll).setValue(value);
    RedrawTile();
}

} // namespace tilemason
