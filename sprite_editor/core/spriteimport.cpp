/*
 * Turns a decoded picture into pixels and palette entries for a rectangle of sprite blocks.
 * loadImportPicture decodes a file under size limits. importPicture clamps the palette use and
 * calls renderImport. renderImport places the picture on a black surface with placePicture, which
 * uses drawStretched and reads pixels through OverBlackRows. It then counts the non-black 15-bit
 * colours with histogramOf, reduces them, and maps each pixel to a slot. writeImport checks the
 * rendering against the request and the project's depth, then rebanks the owning 16-colour
 * sprites, stores the pixels and sets the palette entries. Pure black stands for transparency
 * throughout, so a picture pixel that weighs down to black becomes transparent.
 */
#include "sprite_editor/core/spriteimport.h"

#include "sprite_editor/core/spriteproject.h"

#include "common/picturereader.h"
#include "common/text.h"
#include "gba/colour.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace spritemason {

namespace {

// A decoded picture's file may hold at most this much; a BMP of the largest
// accepted picture (24 bits a pixel) fits well within it.
constexpr std::int64_t MaxPictureFileBytes = std::int64_t(256) << 20;
// The most a decode may allocate, in MiB: the largest accepted picture at 32
// bits a pixel, with room for a converted copy.
constexpr int DecodeAllocationLimitMiB = 320;

// Black is both the surface background and the transparency marker. isPureBlack ignores alpha, so
// any pixel whose colour channels all come out zero is left transparent.
constexpr mason::Argb Black = mason::argb(0, 0, 0);

// isEmpty makes drawStretched return early for a zero or negative side, which also keeps its
// divisions by to.width and to.height from dividing by zero.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// The picture's pixels over black, one row at a time: an indexed picture's
// colour table is weighted once, its indices then read through it (an index
// past the table counts as transparent).
class OverBlackRows {
public:
    // Only indexed pictures use the table. At most 256 colours are weighed, and entries past
    // colours.size() keep the black fill.
    explicit OverBlackRows(const mason::Image &picture) : m_picture(picture)
    {
        if (!picture.indexed())
            return;
        // The fill must come before the copy so that entries the picture does not define read as
        // black.
        m_table.fill(Black);
        for (std::size_t i = 0; i < std::min<std::size_t>(picture.colours.size(), m_table.size()); ++i)
            m_table[i] = overBlack(picture.colours[i]);
    }

    // Row-major offset into indices or pixels. Callers stay inside the picture: drawStretched's
    // maps stay below from.x + from.width and from.y + from.height, and placePicture's source
    // rectangles lie within the picture.
    mason::Argb at(int x, int y) const
    {
        const std::size_t at
            = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_picture.width) + static_cast<std::size_t>(x);
        return m_picture.indexed() ? m_table[m_picture.indices[at]] : overBlack(m_picture.pixels[at]);
    }

private:
    // Held by reference, so an OverBlackRows must not outlive its picture; drawStretched keeps it
    // only for the duration of the call.
    const mason::Image &m_picture;
    std::array<mason::Argb, 256> m_table{};
};

// A source rectangle of the picture drawn with nearest-pixel stretching into
// a destination rectangle of the surface.
void drawStretched(const mason::Image &source, const Rect &from, mason::Image &surface, const Rect &to)
{
    if (from.isEmpty() || to.isEmpty())
        return;
    const OverBlackRows rows(source);
    std::vector<int> columns(static_cast<std::size_t>(to.width));
    // Destination column x maps to from.x + floor(x × from.width / to.width), computed once for
    // all rows. For example, a 3-wide source into 6 columns gives 0,0,1,1,2,2, so each source
    // pixel becomes a 2-wide run.
    for (int x = 0; x < to.width; ++x)
        columns[static_cast<std::size_t>(x)] = from.x + static_cast<int>(std::int64_t(x) * from.width / to.width);
    for (int y = 0; y < to.height; ++y) {
        // Rows use the same mapping, computed once per destination row.
        const int sourceRow = from.y + static_cast<int>(std::int64_t(y) * from.height / to.height);
        // Writes assume `to` lies inside the surface, which holds for the whole area and for the
        // keepAspect rectangle anchored at 0,0.
        mason::Argb *out = surface.pixels.data()
            + static_cast<std::size_t>(to.y + y) * static_cast<std::size_t>(surface.width)
            + static_cast<std::size_t>(to.x);
        for (int x = 0; x < to.width; ++x)
            out[x] = rows.at(columns[static_cast<std::size_t>(x)], sourceRow);
    }
}

// Alpha is ignored; after overBlack every drawn pixel is opaque anyway.
bool isPureBlack(mason::Argb pixel)
{
    return (pixel & 0x00FFFFFFu) == 0;
}

// The returned PictureRead carries a default-constructed picture along with the fault kind and the
// decoder's text.
PictureRead fault(PictureFault kind, const std::string &reason)
{
    PictureRead read;
    read.fault = kind;
    read.reason = reason;
    return read;
}

} // namespace

// Also refuses a buffer whose size differs from width × height, so the row-major reads in
// OverBlackRows stay inside it.
bool usablePicture(const mason::Image &picture)
{
    if (picture.isNull() || picture.width > MaxPictureSide || picture.height > MaxPictureSide)
        return false;
    const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    return picture.indexed() ? picture.indices.size() == count : picture.pixels.size() == count;
}

// Blocks are numbered row × 32 + column. Rows or columns below 1 reject a last block above or left
// of first; for example, first 5 and last 34 give columns 2 - 5 + 1 = -2.
std::optional<ImportRequest> makeImportRequest(int first, int last, bool depth256)
{
    if (first < 0 || first >= BlockCount || last < 0 || last >= BlockCount)
        return std::nullopt;
    const ImportRequest request{first, last, depth256};
    if (request.rows() < 1 || request.columns() < 1)
        return std::nullopt;
    // In 256 colours an 8-pixel tile spans two blocks, so the rectangle must cover whole pairs.
    // First 2 and last 35 pass (columns 2..3), while first 3 is refused.
    if (depth256 && (request.firstColumn() % 2 != 0 || (last % 32) % 2 != 1))
        return std::nullopt;
    return request;
}

int paletteReach(bool depth256)
{
    return depth256 ? 256 : 16;
}

// The range starts at 1 because index 0 is stored for transparent pixels, so no slot may land on
// it.
SpinRange startIndexRange(bool depth256)
{
    return {1, paletteReach(depth256) - 1};
}

SpinRange colourCountRange(bool depth256, int start)
{
    // Start 5 in 16 colours gives 1..11, so start + count - 1 never passes 15. A start of 20 first
    // clamps to 15, leaving 1..1.
    return {1, paletteReach(depth256) - startIndexRange(depth256).clamp(start)};
}

SpinRange offsetRange(int pictureSide, int areaSide)
{
    // A picture side of 100 with an area side of 64 gives 0..36; a picture no longer than the area
    // gives 0..0.
    return {0, std::max(0, pictureSide - areaSide)};
}

PaletteUse clampPaletteUse(bool depth256, int start, int colours)
{
    PaletteUse use;
    // The start is clamped first because the count's range depends on it.
    use.start = startIndexRange(depth256).clamp(start);
    use.count = colourCountRange(depth256, use.start).clamp(colours);
    return use;
}

mason::Argb overBlack(mason::Argb pixel)
{
    // The top byte is alpha; the result's alpha is forced to 0xFF, so every output is opaque.
    const std::uint32_t alpha = pixel >> 24;
    // Each channel times alpha / 255, rounded to nearest the way Qt's
    // premultiplication does it, so that a picture imports as it did when
    // Qt converted it.
    const auto weigh = [alpha](std::uint32_t channel) {
        const std::uint32_t product = channel * alpha;
        // Channel 255 at alpha 128 gives product 32640, then (32640 + 127 + 128) >> 8 = 128. Alpha
        // 0 gives 0 in all channels, so a fully transparent pixel becomes pure black and therefore
        // transparent.
        return (product + (product >> 8) + 0x80) >> 8;
    };
    return 0xFF000000u | (weigh((pixel >> 16) & 0xFF) << 16) | (weigh((pixel >> 8) & 0xFF) << 8) | weigh(pixel & 0xFF);
}

mason::Image placePicture(const mason::Image &picture, PixelSize area, const ImportSettings &settings)
{
    // An area outside 1..MaxImportSide gives an empty image, while an unusable picture still gets
    // the all-black, all-transparent surface.
    if (area.isEmpty() || area.width > MaxImportSide || area.height > MaxImportSide)
        return {};
    mason::Image surface = mason::Image::argb32(area.width, area.height, Black);
    if (!usablePicture(picture))
        return surface;
    const int pictureWidth = picture.width, pictureHeight = picture.height;
    const int width = area.width, height = area.height;
    const Rect whole{0, 0, width, height};

    if (settings.mode == PlacementMode::Crop) {
        Rect from{0, 0, pictureWidth, pictureHeight};
        // Each axis is handled alone: a side at least as long as the area is cut 1:1, and a
        // shorter side keeps its full length for drawStretched to stretch.
        if (pictureWidth >= width) {
            from.x = offsetRange(pictureWidth, width).clamp(settings.offsetX);
            from.width = width;
        }
        if (pictureHeight >= height) {
            // Y counts upwards from the bottom edge.
            from.y = pictureHeight - offsetRange(pictureHeight, height).clamp(settings.offsetY) - height;
            from.height = height;
        }
        drawStretched(picture, from, surface, whole);
        return surface;
    }
    Rect to = whole;
    if (settings.keepAspect) {
        // A 100x50 picture into 64x32 gives w = 100 × 32 / 50 = 64, which fits. A 100x20 picture
        // gives w = 160, too wide, so the result is 64 × (20 × 64 / 100 = 12), placed top-left. A
        // very wide picture can reach h = 0, and then nothing is drawn.
        std::int64_t w = std::int64_t(pictureWidth) * height / pictureHeight;
        std::int64_t h = height;
        if (w > width) {
            w = width;
            h = std::int64_t(pictureHeight) * width / pictureWidth;
        }
        to = Rect{0, 0, static_cast<int>(w), static_cast<int>(h)};
    }
    drawStretched(picture, Rect{0, 0, pictureWidth, pictureHeight}, surface, to);
    return surface;
}

// Pure black pixels are skipped so they never claim a slot. A near-black pixel whose top five bits
// are all zero is still counted, under colour 0.
ColourHistogram histogramOf(const mason::Image &placed)
{
    ColourHistogram histogram{};
    if (placed.isNull())
        return histogram;
    for (int y = 0; y < placed.height; ++y) {
        for (int x = 0; x < placed.width; ++x) {
            const mason::Argb pixel = placed.pixel(x, y);
            if (!isPureBlack(pixel))
                ++histogram[gba::toColour(pixel)];
        }
    }
    return histogram;
}

ImportRendering renderImport(const mason::Image &picture, PixelSize area, const ImportSettings &settings, int colours)
{
    ImportRendering rendering;
    rendering.area = area;
    rendering.picture = {picture.width, picture.height};
    rendering.preview = placePicture(picture, area, settings);
    // The reduction is taken from the placed preview, not from the picture, so only colours that
    // are actually drawn compete for slots.
    rendering.reduction = reduceColours(histogramOf(rendering.preview), colours);

    const ColourReduction &reduction = rendering.reduction;
    mason::Image &preview = rendering.preview;
    // Every value starts as TransparentSlot, so the black pixels the loop skips stay transparent.
    rendering.pixels.assign(preview.pixels.size(), TransparentSlot);
    for (std::size_t at = 0; at < preview.pixels.size(); ++at) {
        // The preview is rewritten in place to each slot's 15-bit display colour, so the dialog
        // shows the reduced result.
        mason::Argb &pixel = preview.pixels[at];
        if (isPureBlack(pixel))
            continue;
        // A visible pixel means at least one slot was filled, and every map
        // entry names a filled slot.
        const std::uint8_t slot = reduction.map[gba::toColour(pixel)];
        rendering.pixels[at] = slot;
        pixel = gba::toArgb(reduction.colours[slot]);
    }
    return rendering;
}

std::optional<ImportWritten> writeImport(SpriteProject &project, const ImportRequest &request,
                                         const ImportRendering &rendering, PaletteUse use)
{
    const bool depth256 = request.depth256;
    // The rendering must match the request exactly; an area of the right size but a differing
    // pixel count is also refused.
    if (depth256 != project.creationDepth256() || rendering.area != request.size()
        || rendering.pixels.size() != static_cast<std::size_t>(request.width() * request.height()))
        return std::nullopt;
    // Re-clamped here so that a raw PaletteUse cannot push start + slot past the palette or the
    // bank.
    use = clampPaletteUse(depth256, use.start, use.count);
    const std::vector<std::uint16_t> &colours = rendering.reduction.colours;
    // Both failures return before any write, so a refused import leaves the project untouched.
    if (static_cast<int>(colours.size()) > use.count)
        return std::nullopt;

    ImportWritten written;
    written.use = use;
    // For example, selected colour 0x57 gives bankBase 0x50, which is bank 5.
    written.bankBase = project.selectedColour() & 0xF0;

    if (!depth256) {
        for (int row = request.firstRow(); row < request.firstRow() + request.rows(); ++row) {
            for (int column = request.firstColumn(); column < request.firstColumn() + request.columns(); ++column) {
                const int owner = project.ownerOfBlock(row * GridSide + column);
                // A sprite owns several blocks of the area, so the rebanked list both records each
                // owner and keeps it from being rebanked twice. setPaletteBank itself ignores
                // 256-colour sprites.
                if (owner < 0
                    || std::find(written.rebanked.begin(), written.rebanked.end(), owner) != written.rebanked.end())
                    continue;
                project.setPaletteBank(owner, written.bankBase / 16);
                written.rebanked.push_back(owner);
            }
        }
    }

    // The pixel origin uses 8 pixels a block column in 16 colours and 4 in 256, matching the
    // widths SetAreaPixel uses.
    const int left = request.firstColumn() * (depth256 ? 4 : 8);
    const int top = request.firstRow() * 8;
    std::size_t at = 0;
    for (int i = 0; i < request.height(); ++i) {
        for (int j = 0; j < request.width(); ++j, ++at) {
            const std::uint8_t slot = rendering.pixels[at];
            // With start 1, slot 0 stores index 1. In 16 colours only the low nibble is stored,
            // and the bank comes from the owner's paletteBank set above.
            project.SetAreaPixel(left + j, top + i, slot == TransparentSlot ? 0 : slot + use.start);
        }
    }

    for (std::size_t k = 0; k < colours.size(); ++k) {
        int index = use.start + static_cast<int>(k);
        // With bank 0x50, start 1 and k = 2, the entry is 0x53.
        if (!depth256)
            index |= written.bankBase;
        project.setPaletteEntry(index, colours[k]);
        written.entries.push_back(index);
    }
    // Re-selecting the current colour re-syncs the button colours and raises the colour-changed
    // callback, since setPaletteEntry raises nothing.
    project.SelectColour(project.selectedColour());
    return written;
}

std::optional<ImportOutcome> importPicture(SpriteProject &project, const ImportRequest &request,
                                           const mason::Image &picture, const ImportSettings &settings)
{
    if (request.depth256 != project.creationDepth256() || !usablePicture(picture))
        return std::nullopt;
    // The same clamped count is given to renderImport, so the reduction's slots normally fit
    // writeImport's count check.
    const PaletteUse use = clampPaletteUse(request.depth256, settings.startIndex, settings.colours);
    ImportOutcome outcome;
    outcome.rendering = renderImport(picture, request.size(), settings, use.count);
    auto written = writeImport(project, request, outcome.rendering, use);
    if (!written)
        return std::nullopt;
    outcome.written = std::move(*written);
    return outcome;
}

std::string importSummary(const ImportOutcome &outcome)
{
    const ImportRendering &r = outcome.rendering;
    const std::vector<int> &entries = outcome.written.entries;
    std::string written = "none";
    // A range is shown as first-last because entries are consecutive in slot order. Bank 0x50 with
    // start 1 and 15 colours gives "81-95", one entry gives just "81", and none gives "none".
    if (entries.size() == 1)
        written = mason::concat(entries.front());
    else if (!entries.empty())
        written = mason::concat(entries.front(), '-', entries.back());
    return mason::concat("area ", r.area.width, 'x', r.area.height, ", picture ", r.picture.width, 'x',
                         r.picture.height, ", ", r.reduction.distinct, " colours, palette entries ", written);
}

PictureRead loadImportPicture(const std::string &path)
{
    mason::PictureLimits limits;
    limits.maxSide = MaxPictureSide;
    limits.maxPixels = MaxPicturePixels;
    limits.maxFileBytes = MaxPictureFileBytes;
    limits.allocationLimitMiB = DecodeAllocationLimitMiB;
    mason::Picture decoded = mason::loadPicture(path, limits);
    // A File fault keeps its kind and every other decoder fault becomes Format; reason carries the
    // decoder's error text.
    if (decoded.fault != mason::PictureFault::None)
        return fault(decoded.fault == mason::PictureFault::File ? PictureFault::File : PictureFault::Format,
                     decoded.error);
    PictureRead read;
    read.picture = std::move(decoded.image);
    return read;
}

} // namespace spritemason
