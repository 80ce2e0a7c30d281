// The picture reader's PNG decoder: libpng under the house's limits, with
// the pixels and colour tables Qt's reader gave.
#include "common/picturedecoding.h"
#include "common/pngscan.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <new>

namespace mason::decoding {

namespace {

// The layouts a PNG is decoded to, after the Qt image formats they used to
// be: one-bit palette and grey pictures (Mono) and the other palette ones
// and grey ones of fewer than 8 bits keep their indices; 8-bit grey stays
// grey; everything else becomes RGBA (or RGB with a filler byte).
enum class Layout { Mono, Indexed, Grey, Rgba, Rgbx };

int qtBitsOf(Layout layout)
{
    switch (layout) {
    case Layout::Mono: return 1;
    case Layout::Indexed:
    case Layout::Grey: return 8;
    case Layout::Rgba:
    case Layout::Rgbx: break;
    }
    return 32;
}

// Sets up libpng's transformations for the layout the picture gets.
Layout chooseLayout(png_structp png, png_infop info)
{
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (depth == 16)
        png_set_scale_16(png);
    if (depth == 1 && (type == PNG_COLOR_TYPE_PALETTE || (type == PNG_COLOR_TYPE_GRAY && !transparency))) {
        png_set_packing(png);
        return Layout::Mono;
    }
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);
        return Layout::Indexed;
    }
    if (type == PNG_COLOR_TYPE_GRAY && !transparency) {
        if (depth < 8) {
            png_set_packing(png);
            return Layout::Indexed;
        }
        return Layout::Grey;
    }
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    if (type & PNG_COLOR_MASK_ALPHA || transparency)
        return Layout::Rgba;
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    return Layout::Rgbx;
}

// The colour table of an indexed picture: the PNG's palette with its
// transparency, or the grey ramp of its bit depth.
std::vector<Argb> colourTable(png_structp png, png_infop info)
{
    std::vector<Argb> table;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        const int levels = 1 << png_get_bit_depth(png, info);
        for (int i = 0; i < levels; ++i) {
            const int grey = i * 255 / (levels - 1);
            table.push_back(argb(grey, grey, grey));
        }
        return table;
    }
    png_colorp palette = nullptr;
    int colours = 0;
    png_get_PLTE(png, info, &palette, &colours);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
    for (int i = 0; i < colours; ++i)
        table.push_back(argb(palette[i].red, palette[i].green, palette[i].blue, i < alphaCount ? alphas[i] : 255));
    return table;
}

void makeImage(Image &image, Layout layout, png_structp png, png_infop info, int width, int height)
{
    if (layout == Layout::Mono || layout == Layout::Indexed)
        image = Image::indexed8(width, height, colourTable(png, info));
    else
        image = Image::argb32(width, height);
}

// Where libpng writes row y: the indices, or the start of the row's pixels,
// which take grey bytes or RGBA bytes until they are widened in place.
png_bytep rowOf(Image &image, int y)
{
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    return image.indexed() ? image.indices.data() + at : reinterpret_cast<png_bytep>(image.pixels.data() + at);
}

// All libpng calls that may fail, behind one setjmp: no local of this frame
// needs a destructor, so libpng's longjmp skips none. The image data is read
// row by row up to the last row and no further.
bool decodeRows(PngDecoder &decoder, const PictureLimits &limits, Image *image, Layout *layout, std::string *reason)
{
    png_structp png = decoder.png();
    png_infop info = decoder.info();
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (const auto tooMuch = declaresTooMuch(width, height, limits)) {
        *reason = *tooMuch;
        return false;
    }
    *layout = chooseLayout(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (const auto tooMuch = needsTooMuch(width, height, qtBitsOf(*layout), limits)) {
        *reason = *tooMuch;
        return false;
    }
    makeImage(*image, *layout, png, info, static_cast<int>(width), static_cast<int>(height));
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, rowOf(*image, static_cast<int>(y)), nullptr);
    return true;
}

// Widens the grey or RGBA bytes libpng left at the start of each row's
// pixels into colours, from the row's end backwards so that no byte is
// overwritten before it is read.
void widenRows(Image &image, Layout layout)
{
    const auto width = static_cast<std::size_t>(image.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        Argb *row = image.pixels.data() + y * width;
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(row);
        for (std::size_t x = width; x-- > 0;) {
            if (layout == Layout::Grey) {
                const int grey = bytes[x];
                row[x] = argb(grey, grey, grey);
            } else {
                const std::uint8_t *p = bytes + 4 * x;
                row[x] = argb(p[0], p[1], p[2], layout == Layout::Rgba ? p[3] : 255);
            }
        }
    }
}

} // namespace

Picture decodePng(const ByteSource &source, const std::string &name, const PictureLimits &limits)
{
    const PngLayout scanned = scanPng(source);
    // The size, and what the image data may hold for it, are judged before
    // libpng decompresses a byte.
    if (scanned.headerFound)
        if (const auto tooMuch = declaresTooMuch(scanned.width, scanned.height, limits))
            return failed(PictureFault::Format, *tooMuch);
    if (!scanned.complete && (scanned.headerFound || source.size() < 33))
        return cutShort(name);
    if (scanned.headerFound && pngImageDataTooLong(scanned))
        return failed(PictureFault::Format, pngImageDataMessage(name, scanned));

    PngDecoder decoder(source, static_cast<png_uint_32>(std::max(1, limits.maxSide)));
    if (!decoder.valid())
        return failed(PictureFault::Format, "not enough memory to decode a PNG picture");
    Picture picture;
    Layout layout = Layout::Rgbx;
    std::string reason;
    bool decoded = false;
    try {
        decoded = decodeRows(decoder, limits, &picture.image, &layout, &reason);
    } catch (const std::bad_alloc &) {
        return outOfMemory(png_get_image_width(decoder.png(), decoder.info()),
                           png_get_image_height(decoder.png(), decoder.info()));
    }
    if (!decoded) {
        if (reason.empty())
            reason = decoder.cutShort() ? name + " is cut short" : decoder.message();
        return failed(PictureFault::Format, reason);
    }
    Image &image = picture.image;
    if (image.indexed()) {
        picture.hasAlpha = anyTransparent(image.colours);
        // A palette index past the end of the palette reads as opaque black,
        // as most PNG decoders do, rather than outside the table.
        coverAllIndexes(image, argb(0, 0, 0), layout == Layout::Mono ? 2 : 0);
        picture.oneBit = layout == Layout::Mono;
    } else {
        widenRows(image, layout);
        picture.hasAlpha = layout == Layout::Rgba;
    }
    return picture;
}

} // namespace mason::decoding
