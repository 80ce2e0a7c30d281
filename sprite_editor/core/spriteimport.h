#pragma once

#include "sprite_editor/core/colourreduction.h"
#include "sprite_editor/core/dialogs.h"
#include "sprite_editor/core/importchoice.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace spritemason {

class SpriteProject;

// Picture import into a rectangle of blocks: the picture is cut or scaled to
// the rectangle's pixel size, reduced to a chosen number of colours with
// reduceColours, and written into the blocks and into the palette from a
// start index on. The window's import command and mason sprite-import both
// run an ImportJob (importjob.h), which ends in importPicture; the settings
// dialog shows renderImport's preview.

// Result value of a pure black (transparent) pixel; a slot is 0..254.
constexpr std::uint8_t TransparentSlot = 255;

// The rectangle an import fills and the pixels it covers.
struct ImportRequest {
    int first = 0; // top-left block
    int last = 0;  // bottom-right block
    bool depth256 = false;

    int firstRow() const { return first / 32; }
    int firstColumn() const { return first % 32; }
    int rows() const { return last / 32 - first / 32 + 1; }
    int columns() const { return last % 32 - first % 32 + 1; }
    // Block columns x 8 (16 colours) or x 4 (256 colours, whole block pairs).
    int width() const { return columns() * (depth256 ? 4 : 8); }
    int height() const { return rows() * 8; }
    QSize size() const { return {width(), height()}; }
};

// Nothing unless both are blocks of the grid, last lies at or right of and
// below first, and (256 colours) first's column is even and last's odd.
std::optional<ImportRequest> makeImportRequest(int first, int last, bool depth256);

// An inclusive range of a spin control.
struct SpinRange {
    int minimum = 0;
    int maximum = 0;
    int clamp(int value) const { return value < minimum ? minimum : value > maximum ? maximum : value; }
    bool operator==(const SpinRange &) const = default;
};

// 16 or 256: the palette entries one import can reach.
int paletteReach(bool depth256);
// 1..15 or 1..255.
SpinRange startIndexRange(bool depth256);
// 1..(16 - start) or 1..(256 - start), the start first clamped into its range.
SpinRange colourCountRange(bool depth256, int start);
// 0..max(0, picture side - area side): where a crop window can start.
SpinRange offsetRange(int pictureSide, int areaSide);

// The start index and colour count an import uses: each clamped into its
// range, so no slot reaches past the palette or the selected bank.
struct PaletteUse {
    int start = 1;
    int count = 1;
};
PaletteUse clampPaletteUse(bool depth256, int start, int colours);

// Converts a decoded picture to the one form placement reads (32-bit,
// premultiplied, so transparent parts show the black they are drawn on).
QImage preparePicture(const QImage &picture);

// The picture drawn into a black width x height 32-bit surface. Each axis on
// its own in crop mode: a picture side longer than the area is cut 1:1 at the
// offset (X from the left, Y up from the bottom, so the window's top row is
// PH - Y - H), an equal side is copied, a shorter side is stretched over the
// area. Scale mode stretches the whole picture over the area, or with
// keepAspect into floor(PW x H / PH) x H (or W x floor(PH x W / PW) when
// that is too wide), leaving the rest black. Stretching takes the nearest
// pixel: an integer factor f gives each picture pixel an f x f block.
QImage placePicture(const QImage &picture, QSize area, const ImportSettings &settings);

// Counts the 15-bit colour (the top five bits of each component) of every
// pixel that is not pure black (0, 0, 0).
ColourHistogram histogramOf(const QImage &placed);

// One rendering of the preview: what Import writes.
struct ImportRendering {
    QSize area;    // W x H
    QSize picture; // the picture's own size in pixels
    // W x H values, row by row: the slot of each pixel or TransparentSlot.
    std::vector<std::uint8_t> pixels;
    ColourReduction reduction; // distinct colours D, chosen colours, map
    // W x H: each pixel in its slot's display colour, transparent ones black.
    QImage preview;
};

// Places the picture, counts its colours and reduces them to `colours`
// slots (clamped into 1..255).
ImportRendering renderImport(const QImage &picture, QSize area, const ImportSettings &settings, int colours);

// What the write changed.
struct ImportWritten {
    int bankBase = 0; // selected colour with its low four bits cleared
    PaletteUse use;
    std::vector<int> entries;  // palette indices written, in slot order
    std::vector<int> rebanked; // 16-colour sprites moved to the bank
};

// Writes a rendering into the project, as the Import button does after the
// dialog: every sprite owning a block of the area moves to the selected bank
// (16 colours), each pixel is stored with SetAreaPixel (0 for transparent,
// else slot + start), each filled slot k < count sets palette entry start + k
// (or'ed with the bank in 16 colours), entries start + filled .. start +
// count - 1 are left as they are, and SelectColour(selectedColour) lets every
// display follow. Nothing when the request's depth is not the project's
// creation depth, the rendering is not of the request's size, or it holds
// more slots than `use.count`.
std::optional<ImportWritten> writeImport(SpriteProject &project, const ImportRequest &request,
                                         const ImportRendering &rendering, PaletteUse use);

struct ImportOutcome {
    ImportRendering rendering;
    ImportWritten written;
};

// The whole import that the window's confirmation runs once the dialog
// closed with Import: clamps the start index and the count, renders with
// that count and writes. Nothing (and no change) when the request's depth is
// not the project's creation depth or there is no picture.
std::optional<ImportOutcome> importPicture(SpriteProject &project, const ImportRequest &request, const QImage &picture,
                                           const ImportSettings &settings);

// "area 64x32, picture 100x50, 20 colours, palette entries 81-95".
QString importSummary(const ImportOutcome &outcome);

// Reading the picture file.
enum class PictureFault {
    None,
    File,   // the file could not be opened or read
    Format, // not a BMP, JPEG, GIF or PNG picture, too large, or undecodable
};

struct PictureRead {
    QImage picture; // prepared (preparePicture) when fault is None
    PictureFault fault = PictureFault::None;
    QString reason; // why, for command-line use
};

// A picture may have at most this many pixels a side and in all; a header
// declaring more is refused before anything is decoded.
constexpr int MaxPictureSide = 16384;
constexpr qint64 MaxPicturePixels = qint64(1) << 25;

// Reads and decodes a BMP, JPEG, GIF or PNG file.
PictureRead loadImportPicture(const QString &path);

// "Unable to Import from\r\nfile path:" + path, system-modal with the warning
// icon, titled "File Error" or "File Format Error".
Message pictureFaultMessage(PictureFault fault, const QString &path);

// The file dialog of the import: ".bmp" by default, the picture types and
// all files.
FileRequest pictureFileRequest();

struct AreaRectangle;

// The import the window runs when an import rectangle is confirmed: asks for
// a picture file (the dialog starts in the user's home directory), reads and
// decodes it (a fault shows "File Error" or "File Format Error"), asks for
// the settings with the picture, and on Import runs them as an ImportJob
// (importjob.h) that overwrites sprites of the same depth, which the area's
// question accepted. Nothing is written when a dialog is cancelled, the
// picture cannot be read, or the rectangle is not one an import of this
// depth may fill (checkImportRectangle, asked before any dialog).
std::optional<ImportOutcome> importCommand(SpriteProject &project, Dialogs &dialogs, const AreaRectangle &rectangle,
                                           bool depth256);

// The dialog's labels.
QString importAreaSizeLabel(QSize area);               // "Import Area Size: %dx%d"
QString imageSizeText(std::optional<QSize> picture);   // "Image Size: %dx%d" or "... unknown"
QString imageColoursText(std::optional<int> distinct); // "Image colours: %d" or "... unknown"

} // namespace spritemason
