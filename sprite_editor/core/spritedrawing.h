#pragma once

#include "sprite_editor/core/spriteproject.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <optional>

namespace spritemason {

// Pictures of the sprite editor drawn without widgets: the sprites at one
// pixel per pixel, the current sprite view, the palette grids and the
// swatches, and the hit rules that go with them. Every picture is a
// QImage::Format_RGB32 image; lines follow the platform's line rule (the end
// point is not drawn).

// The display colours of all 256 palette entries.
using DisplayPalette = std::array<QRgb, PaletteSize>;
DisplayPalette displayColours(const SpriteProject::Palette &palette);

// Plain pixel drawing into an RGB32 image, clipped to the image.
void fillRect(QImage &image, int x, int y, int width, int height, QRgb colour);
// A line from (x0, y) to (x1, y) without its end point, either direction.
void horizontalLine(QImage &image, int x0, int x1, int y, QRgb colour);
void verticalLine(QImage &image, int x, int y0, int y1, QRgb colour);
// The outline of the rectangle from (left, top) to (right, bottom), both
// corners included: the closed path down, across, up and back.
void Outline(QImage &image, int left, int top, int right, int bottom, QRgb colour);

// Draws a defined sprite at one pixel per pixel with its top-left corner at
// `at`; nibble 0 of a 16-colour sprite shows palette entry 0. An entry whose
// blocks are not inside the grid draws nothing.
void drawSprite(QImage &image, const SpriteProject &project, const DisplayPalette &colours, int sprite, QPoint at);

// One 8 x 8 tile of pixel memory: a 16-colour block in a bank, or the 64 bytes
// of a 256-colour block pair starting at `block`.
void drawTile16(QImage &image, const SpriteProject &project, const DisplayPalette &colours, int block, int bank,
                QPoint at);
void drawTile256(QImage &image, const SpriteProject &project, const DisplayPalette &colours, int block, QPoint at);

// The current sprite view: 64 x 64 black with the selected sprite centred.
constexpr int CurrentSpriteSide = 64;
QImage currentSpriteImage(const SpriteProject &project);

// The edit view's zoom: cell size e and the sprite's top-left corner in the
// 289 x 289 area.
struct EditZoom {
    int cell = 0;
    int x0 = 0;
    int y0 = 0;
};
EditZoom editZoomFor(int width, int height);
// The sprite pixel under an area point in edit mode, or nothing when the
// point lies outside the zoomed sprite (rounding towards minus infinity).
std::optional<QPoint> editPixelAt(const SpriteInfo &info, QPoint point);

// Palette grids: 16 x 16 cells of 7 x 4 pixels; the drawing covers 115 x 67.
constexpr int PaletteGridWidth = 115;
constexpr int PaletteGridHeight = 67;
// The entry under a point: min(x / 7, 15) + 16 x min(y / 4, 15); negative
// coordinates count as beyond the last cell.
int paletteEntryAt(int x, int y);
// The working grid (active: frame and button markers) or the start-up grid.
QImage paletteGridImage(const SpriteProject &project, bool active);

// The marker colours of the three mouse buttons (left, middle, right).
constexpr std::array<QRgb, 3> ButtonMarkColours
    = {qRgb(0x00, 0xFF, 0x00), qRgb(0x00, 0x00, 0xFF), qRgb(0xA0, 0xA0, 0xFF)};
// A swatch shows a button's colour inside a one-pixel border: the button's
// mark colour, or white for the button that colour picks set.
struct SwatchLook {
    QRgb border = 0;
    QRgb fill = 0;
};
SwatchLook swatchLookFor(const SpriteProject &project, int button);
void drawSwatch(QImage &image, const SwatchLook &look);

// The red, green and blue trackbars edit the selected entry except the
// transparent first entry of a bank in 16-colour work.
bool trackbarsEnabled(const SpriteProject &project);

} // namespace spritemason
