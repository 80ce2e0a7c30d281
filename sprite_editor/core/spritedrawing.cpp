/*
 * Renders the sprite editor's pictures straight into RGB32 images and maps area points back to
 * sprite pixels and palette entries. Rectangles are clipped in fillRect and tiles pixel by pixel
 * in drawTile, so callers may pass shapes partly or wholly off the image. Sprites are drawn tile
 * by tile from the project's tile store through drawTile16 or drawTile256, using colours converted
 * by displayColours. editPixelAt inverts the zoom that editZoomFor computes, and paletteEntryAt
 * uses the same 7 x 4 cells that paletteGridImage lays out.
 */
#include "sprite_editor/core/spritedrawing.h"

#include "gba/colour.h"

#include <algorithm>

namespace spritemason {

namespace {

constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb White = qRgb(0xFF, 0xFF, 0xFF);

// Rounds towards minus infinity, as pixel arithmetic left of the origin needs.
int floorDivide(int value, int divisor)
{
    // Example: -1 divided by 9 gives 0 with remainder -1 in C++, and the signs differ, so the
    // result becomes -1.
    const int quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

QRgb *row(QImage &image, int y)
{
    // Format_RGB32 stores each pixel as one 32-bit QRgb, so a scan line can be addressed as an
    // array of them; y must be a valid row.
    return reinterpret_cast<QRgb *>(image.scanLine(y));
}

} // namespace

DisplayPalette displayColours(const SpriteProject::Palette &palette)
{
    DisplayPalette colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = gba::toArgb(palette[i]);
    return colours;
}

void fillRect(QImage &image, int x, int y, int width, int height, QRgb colour)
{
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, image.width()), bottom = std::min(y + height, image.height());
    for (int j = top; j < bottom; ++j)
        std::fill(row(image, j) + left, row(image, j) + std::max(left, right), colour);
}

void horizontalLine(QImage &image, int x0, int x1, int y, QRgb colour)
{
    // The end point is left out whichever way the line runs.
    if (x1 >= x0)
        fillRect(image, x0, y, x1 - x0, 1, colour);
    else
        fillRect(image, x1 + 1, y, x0 - x1, 1, colour);
}

void verticalLine(QImage &image, int x, int y0, int y1, QRgb colour)
{
    if (y1 >= y0)
        fillRect(image, x, y0, 1, y1 - y0, colour);
    else
        fillRect(image, x, y1 + 1, 1, y0 - y1, colour);
}

void Outline(QImage &image, int left, int top, int right, int bottom, QRgb colour)
{
    // Each side leaves out its end point, which is the next side's start point, so every corner
    // pixel is drawn exactly once and the four sides close the outline.
    verticalLine(image, left, top, bottom, colour);
    horizontalLine(image, left, right, bottom, colour);
    verticalLine(image, right, bottom, top, colour);
    horizontalLine(image, right, left, top, colour);
}

// Writes an 8 x 8 tile at `at` whose pixel (x, y) shows palette entry
// entryAt(x, y), clipped to the image.
template <typename EntryAt> void drawTile(QImage &image, QPoint at, const DisplayPalette &colours, EntryAt entryAt)
{
    // Rows and pixels outside the image are skipped one by one, so a tile may hang over any edge.
    for (int y = 0; y < 8; ++y) {
        const int py = at.y() + y;
        if (py < 0 || py >= image.height())
            continue;
        QRgb *line = row(image, py);
        for (int x = 0; x < 8; ++x) {
            const int px = at.x() + x;
            if (px >= 0 && px < image.width())
                line[px] = colours[static_cast<std::size_t>(entryAt(x, y))];
        }
    }
}

void drawTile16(QImage &image, const SpriteProject &project, const DisplayPalette &colours, int block, int bank,
                QPoint at)
{
    if (block < 0 || block >= BlockCount)
        return;
    const std::uint8_t *bytes = project.tileStore().data() + static_cast<std::size_t>(block) * BlockBytes;
    const int firstEntry = (bank & 15) * 16;
    drawTile(image, at, colours, [bytes, firstEntry](int x, int y) {
        // Four bytes hold a row of eight nibbles, the low nibble being the left pixel of each
        // pair; bank 3 with nibble 5 shows entry 53, and only the low four bits of the bank count.
        const std::uint8_t byte = bytes[y * 4 + x / 2];
        const int nibble = (x & 1) ? byte >> 4 : byte & 15;
        // Nibble 0 is transparent and shows entry 0 in every bank.
        return nibble == 0 ? 0 : firstEntry + nibble;
    });
}

void drawTile256(QImage &image, const SpriteProject &project, const DisplayPalette &colours, int block, QPoint at)
{
    // A 256-colour tile reads 64 bytes, spanning `block` and the block after it, so both must lie
    // in the store.
    if (block < 0 || block + 1 >= BlockCount)
        return;
    const std::uint8_t *bytes = project.tileStore().data() + static_cast<std::size_t>(block) * BlockBytes;
    // One byte per pixel, eight bytes a row.
    drawTile(image, at, colours, [bytes](int x, int y) { return bytes[y * 8 + x]; });
}

void drawSprite(QImage &image, const SpriteProject &project, const DisplayPalette &colours, int sprite, QPoint at)
{
    if (sprite < 0 || sprite >= SpriteCount)
        return;
    const SpriteEntry &entry = project.entry(sprite);
    const auto footprint = entryFootprint(entry);
    // Entries without one of the twelve sizes, or whose footprint leaves the grid, are skipped.
    if (!footprint || !footprintInGrid(*footprint))
        return;
    const SpriteInfo info = entryInfo(entry);
    // Tile rows lie GridSide blocks apart and a 256-colour tile column steps two blocks: a 16 x 16
    // 256-colour sprite at block 10 draws from blocks 10, 12, 42 and 44.
    for (int u = 0; u < info.height / 8; ++u) {
        for (int t = 0; t < info.width / 8; ++t) {
            const QPoint corner = at + QPoint(8 * t, 8 * u);
            if (info.is256)
                drawTile256(image, project, colours, info.tileBase + 2 * t + GridSide * u, corner);
            else
                drawTile16(image, project, colours, info.tileBase + t + GridSide * u, info.paletteBank, corner);
        }
    }
}

QImage currentSpriteImage(const SpriteProject &project)
{
    QImage image(CurrentSpriteSide, CurrentSpriteSide, QImage::Format_RGB32);
    image.fill(Black);
    const SpriteInfo info = project.GetSpriteInfo(project.selectedSprite());
    if (info.valid) {
        // A 64 x 32 sprite starts at (0, 16); a 64 x 64 sprite fills the view from (0, 0).
        const QPoint at((CurrentSpriteSide - info.width) / 2, (CurrentSpriteSide - info.height) / 2);
        drawSprite(image, project, displayColours(project.palette()), project.selectedSprite(), at);
    }
    return image;
}

EditZoom editZoomFor(int width, int height)
{
    // Cell 0 for an empty size, which editPixelAt treats as no hit.
    if (width <= 0 || height <= 0)
        return {};
    EditZoom zoom;
    // The largest whole cell that fits 288 pixels both ways: 64 x 32 gives min(9, 4) = 4, x0 =
    // (288 - 256) / 2 = 16, y0 = (288 - 128) / 2 = 80.
    zoom.cell = std::min(288 / height, 288 / width);
    zoom.x0 = (288 - width * zoom.cell) / 2;
    zoom.y0 = (288 - height * zoom.cell) / 2;
    return zoom;
}

std::optional<QPoint> editPixelAt(const SpriteInfo &info, QPoint point)
{
    if (!info.valid)
        return std::nullopt;
    const EditZoom zoom = editZoomFor(info.width, info.height);
    if (zoom.cell <= 0)
        return std::nullopt;
    // Flooring turns a point a few pixels left of or above the sprite into -1 instead of 0, so it
    // is rejected.
    const int column = floorDivide(point.x() - zoom.x0, zoom.cell);
    const int line = floorDivide(point.y() - zoom.y0, zoom.cell);
    if (column < 0 || column >= info.width || line < 0 || line >= info.height)
        return std::nullopt;
    return QPoint(column, line);
}

int paletteEntryAt(int x, int y)
{
    // Negative coordinates lie beyond the last cell.
    const int column = x < 0 ? 15 : std::min(x / 7, 15);
    const int line = y < 0 ? 15 : std::min(y / 4, 15);
    return column + 16 * line;
}

QImage paletteGridImage(const SpriteProject &project, bool active)
{
    QImage image(PaletteGridWidth, PaletteGridHeight, QImage::Format_RGB32);
    const auto cellX = [](int entry) { return 7 * (entry % 16); };
    const auto cellY = [](int entry) { return 4 * (entry / 16); };
    if (active) {
        // Filling with the left button's colour and then blacking out everything but a one-pixel
        // rim leaves a frame around the grid.
        image.fill(ButtonMarkColours[0]);
        fillRect(image, 1, 1, 113, 65, Black);
        // The marks lie under the cells; only their rims stay visible.
        for (int button = 2; button >= 0; --button) {
            // Painting right, middle, then left lets a lower-numbered button's mark cover a higher
            // one where they share an entry.
            const int entry = project.buttonColour(button);
            fillRect(image, cellX(entry) + 1, cellY(entry) + 1, 8, 5,
                     ButtonMarkColours[static_cast<std::size_t>(button)]);
        }
        const int selected = project.selectedColour();
        // The selected entry's mark is white and goes over the button marks.
        fillRect(image, cellX(selected) + 1, cellY(selected) + 1, 8, 5, White);
        const int right = project.buttonColour(2), middle = project.buttonColour(1), left = project.buttonColour(0);
        // Each button then adds its own shape over that: a vertical bar for the right button, a
        // horizontal bar for the middle and a cross for the left.
        fillRect(image, cellX(right) + 2, cellY(right) + 1, 5, 5, ButtonMarkColours[2]);
        fillRect(image, cellX(middle) + 1, cellY(middle) + 2, 8, 3, ButtonMarkColours[1]);
        fillRect(image, cellX(left) + 3, cellY(left) + 1, 3, 5, ButtonMarkColours[0]);
        fillRect(image, cellX(left) + 1, cellY(left) + 3, 8, 1, ButtonMarkColours[0]);
    } else {
        image.fill(Black);
    }
    // The inactive grid shows the start-up palette on plain black, with no frame or marks.
    const auto &palette = active ? project.palette() : project.startupPalette();
    for (int entry = 0; entry < PaletteSize; ++entry)
        fillRect(image, 2 + cellX(entry), 2 + cellY(entry), 6, 3,
                 gba::toArgb(palette[static_cast<std::size_t>(entry)]));
    return image;
}

SwatchLook swatchLookFor(const SpriteProject &project, int button)
{
    SwatchLook look;
    // A button outside 0..2 gets both colours zero.
    if (button < 0 || button > 2)
        return look;
    look.border = button == project.activeButton() ? White : ButtonMarkColours[static_cast<std::size_t>(button)];
    look.fill = gba::toArgb(project.buttonColourValue(button));
    return look;
}

void drawSwatch(QImage &image, const SwatchLook &look)
{
    image.fill(look.border);
    fillRect(image, 1, 1, image.width() - 2, image.height() - 2, look.fill);
}

bool trackbarsEnabled(const SpriteProject &project)
{
    // In 256-colour work every entry is editable; in 16-colour work entries 0, 16, 32 and so on
    // are the banks' transparent entries, so selecting 32 disables the trackbars.
    return project.creationDepth256() || project.selectedColour() % 16 != 0;
}

} // namespace spritemason
