/*
 * Turns an Image into the bytes of a PNG or a BMP file. encodePng hands the work to libpng with a
 * write callback that appends each block libpng produces to the Bytes being returned, so nothing
 * touches the disk. encodeBmp builds the 54-byte headers and the padded rows by hand. Both clamp a
 * negative width or height to zero and store DotsPerMetre as the resolution.
 */
#include "cli/picturefile.h"

#include <png.h>

#include <algorithm>
#include <cstdint>

namespace mason {

namespace {

// 100 dots an inch, the resolution a picture without a screen has always had.
constexpr std::uint32_t DotsPerMetre = 3937;

// Writes the low `bytes` bytes of value, least significant first: 54 with four bytes gives 0x36,
// 0, 0, 0.
void appendLittleEndian(Bytes &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// libpng's write callback: the io pointer is the Bytes that encodePng passed to png_set_write_fn,
// so every block is appended to the result in order.
void writeToBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The output is a vector in memory, so a flush has nothing to do.
void flushNothing(png_structp)
{}

} // namespace

Bytes encodePng(const Image &image)
{
    Bytes out;
    // A failure here, or any libpng error later, returns empty Bytes rather than a partial file.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    const auto width = static_cast<std::size_t>(std::max(image.width, 0));
    const auto height = static_cast<std::size_t>(std::max(image.height, 0));
    // Volatile: it lives across the setjmp of libpng's error handling.
    const volatile bool opaque = [&] {
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                if (alphaOf(image.pixel(static_cast<int>(x), static_cast<int>(y))) != 255)
                    return false;
            }
        }
        return true;
    }();
    // One pass over every pixel decides the colour type: a single pixel with alpha below 255 makes
    // the whole picture RGBA. The row buffer is reused for each row, e.g. 30 bytes for an opaque
    // picture 10 pixels wide.
    const std::size_t channels = opaque ? 3 : 4;
    std::vector<png_byte> row(width * channels);
    // libpng jumps back here on an error; both structs are freed and whatever was already appended
    // is dropped.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, writeToBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, DotsPerMetre, DotsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (std::size_t y = 0; y < height; ++y) {
        png_byte *at = row.data();
        for (std::size_t x = 0; x < width; ++x) {
            const Argb pixel = image.pixel(static_cast<int>(x), static_cast<int>(y));
            *at++ = static_cast<png_byte>(redOf(pixel));
            *at++ = static_cast<png_byte>(greenOf(pixel));
            *at++ = static_cast<png_byte>(blueOf(pixel));
            if (!opaque)
                *at++ = static_cast<png_byte>(alphaOf(pixel));
        }
        // Rows go from the top down, each as red, green, blue and, only for RGBA, alpha.
        png_write_row(png, row.data());
    }
    // Finishes the stream before the structs are freed; only then does out hold the whole file.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encodeBmp(const Image &image)
{
    const auto width = static_cast<std::uint32_t>(std::max(image.width, 0));
    const auto height = static_cast<std::uint32_t>(std::max(image.height, 0));
    // Each row is rounded up to a multiple of 4 bytes: width 5 gives 15 bytes, padded to 16.
    const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * height;
    Bytes out;
    // 54 is the 14-byte file header plus the 40-byte info header.
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    appendLittleEndian(out, 54 + pixelBytes, 4);
    appendLittleEndian(out, 0, 4);  // reserved
    appendLittleEndian(out, 54, 4); // where the pixels start
    appendLittleEndian(out, 40, 4); // BITMAPINFOHEADER
    appendLittleEndian(out, width, 4);
    // A positive height declares bottom-up rows, which the loop below writes.
    appendLittleEndian(out, height, 4);
    appendLittleEndian(out, 1, 2);  // planes
    appendLittleEndian(out, 24, 2); // bits a pixel
    appendLittleEndian(out, 0, 4);  // BI_RGB
    appendLittleEndian(out, pixelBytes, 4);
    appendLittleEndian(out, DotsPerMetre, 4);
    appendLittleEndian(out, DotsPerMetre, 4);
    appendLittleEndian(out, 0, 4); // colours used
    appendLittleEndian(out, 0, 4); // important colours
    // Counts down from height - 1 to 0; the test-then-decrement ends cleanly at zero and writes
    // nothing for height 0.
    for (std::uint32_t y = height; y-- > 0;) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Argb pixel = image.pixel(static_cast<int>(x), static_cast<int>(y));
            // BMP stores blue, green, red; alpha is left out.
            out.push_back(static_cast<std::uint8_t>(blueOf(pixel)));
            out.push_back(static_cast<std::uint8_t>(greenOf(pixel)));
            out.push_back(static_cast<std::uint8_t>(redOf(pixel)));
        }
        // The padding bytes, zero: one for width 5.
        out.insert(out.end(), rowBytes - width * 3, 0);
    }
    return out;
}

} // namespace mason
