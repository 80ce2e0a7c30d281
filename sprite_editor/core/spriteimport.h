#pragma once

#include "sprite_editor/core/colourreduction.h"
#include "sprite_editor/core/importchoice.h"

#include "common/image.h"

#include <cstdint>
#include <optional>
#include <string>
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

// A width and height in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelSize &) const = default;
};

// The largest area an import fills: the whole grid of 16-colour blocks.
constexpr int MaxImportSide = 32 * 8;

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
    PixelSize size() const { return {width(), height()}; }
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

// Whether an import can read the picture: not null, no side past
// MaxPictureSide, and all its pixels there.
bool usablePicture(const mason::Image &picture);

// The opaque colour a picture pixel shows drawn over black: its colour
// channels weighted by its alpha, rounded as Qt premultiplies a pixel, so
// that transparent parts show the black they are drawn on.
mason::Argb overBlack(mason::Argb pixel);

// The picture drawn into an opaque black width x height Argb32 surface
// (empty for an area outside 1..MaxImportSide a side). Each axis on its own
// in crop mode: a picture side longer than the area is cut 1:1 at the offset
// (X from the left, Y up from the bottom, so the window's top row is PH - Y -
// H), an equal side is copied, a shorter side is stretched over the area.
// Scale mode stretches the whole picture over the area, or with keepAspect
// into floor(PW x H / PH) x H (or W x floor(PH x W / PW) when that is too
// wide), leaving the rest black. Stretching takes the nearest pixel: an
// integer factor f gives each picture pixel an f x f block. Every pixel
// drawn shows overBlack of the picture's.
mason::Image placePicture(const mason::Image &picture, PixelSize area, const ImportSettings &settings);

// Counts the 15-bit colour (the top five bits of each component) of every
// pixel of a placed picture that is not pure black (0, 0, 0).
ColourHistogram histogramOf(const mason::Image &placed);

// One rendering of the preview: what Import writes.
struct ImportRendering {
    PixelSize area;    // W x H
    PixelSize picture; // the picture's own size in pixels
    // W x H values, row by row: the slot of each pixel or TransparentSlot.
    std::vector<std::uint8_t> pixels;
    ColourReduction reduction; // distinct colours D, chosen colours, map
    // W x H, opaque: each pixel in its slot's display colour, transparent
    // ones black.
    mason::Image preview;
};

// Places the picture, counts its colours and reduces them to `colours`
// slots (clamped into 1..255).
ImportRendering renderImport(const mason::Image &picture, PixelSize area, const ImportSettings &settings, int colours);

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
std::optional<ImportOutcome> importPicture(SpriteProject &project, const ImportRequest &request,
                                           const mason::Image &picture, const ImportSettings &settings);

// "area 64x32, picture 100x50, 20 colours, palette entries 81-95".
std::string importSummary(const ImportOutcome &outcome);

// Reading the picture file.
enum class PictureFault {
    None,
    File,   // the file could not be opened or read
    Format, // not a BMP, JPEG, GIF or PNG picture, too large, or undecodable
};

struct PictureRead {
    mason::Image picture; // as decoded, when fault is None
    PictureFault fault = PictureFault::None;
    std::string reason; // why, for command-line use
};

// A picture may have at most this many pixels a side and in all; a header
// declaring more is refused before anything is decoded.
constexpr int MaxPictureSide = 16384;
constexpr std::int64_t MaxPicturePixels = std::int64_t(1) << 25;

// Reads and decodes a BMP, JPEG, GIF or PNG file.
PictureRead loadImportPicture(const std::string &path);

} // namespace spritemason
