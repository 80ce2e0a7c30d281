/*
 * Reads PNG files directly into host bitmaps and writes host graphics as PNG through libpng.
 * ReadPngFrom checks the signature and scans the chunk layout to judge size, completeness and
 * image data length before libpng decodes anything. ReadRows then sets libpng's transformations
 * and fills the bitmap and an optional mask. A read ends as Read, as Refused with a message, or as
 * Other to leave the file to another reader. For writing, WritePng sets up libpng with callbacks
 * into a PngSink, and WriteRows chooses RGB, RGBA or palette output. libpng errors come back by
 * longjmp to the setjmp in WriteRows or ReadRows, so every object that needs destruction lives in
 * PngWrite or PngReading, owned by the caller.
 */
#include "filters/host/pngfile.h"

#include "common/pngscan.h"
#include "filters/host/bitmapaccess.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace filterhost {
namespace {

// Where libpng's output goes: gathered into pieces of 1 MiB and written to
// the file; the first failure is kept for the message.
struct PngSink {
    int fd = -1;
    std::vector<uint8_t> piece;
    std::string error;

    bool Flush()
    {
        size_t done = 0;
        // Loops because write may accept only part of the buffer; an interrupted write is retried.
        while (done < piece.size()) {
            const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that returns 0 without an errno is reported as ENOSPC so the user still
                // gets a message.
                error = std::string("cannot write: ") + std::strerror(n < 0 ? errno : ENOSPC);
                return false;
            }
            done += static_cast<size_t>(n);
        }
        // The piece is cleared only once it has been written in full; after a failure it keeps its
        // bytes.
        piece.clear();
        return true;
    }
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto *sink = static_cast<PngSink *>(png_get_error_ptr(png));
    // Only the first error is kept, so the strerror text set by Flush is not replaced by the
    // generic "write failed" that png_error passes here afterwards.
    if (sink->error.empty())
        sink->error = std::string("cannot write the picture: ") + message;
    // An error callback must not return to libpng; this jumps to the setjmp in WriteRows.
    png_longjmp(png, 1);
}

// Warnings are ignored so they produce no output.
void OnPngWarning(png_structp, png_const_charp)
{}

void WriteToSink(png_structp png, png_bytep data, png_size_t size)
{
    auto *sink = static_cast<PngSink *>(png_get_io_ptr(png));
    sink->piece.insert(sink->piece.end(), data, data + size);
    // Output is buffered in pieces of 1 MiB; a failed flush is turned into a libpng error so
    // writing stops.
    if (sink->piece.size() >= (size_t{1} << 20) && !sink->Flush())
        png_error(png, "write failed");
}

void FlushSink(png_structp png)
{
    if (!static_cast<PngSink *>(png_get_io_ptr(png))->Flush())
        png_error(png, "write failed");
}

// Everything that must outlive a longjmp out of the writing.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> row;
    std::vector<png_color> palette;
    // Destroys the libpng structures when the PngWrite goes out of scope, whether writing finished
    // or jumped out.
    ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

// Sets up the header and writes the rows; libpng's errors end here by longjmp.
bool WriteRows(PngWrite &w, BitmapReadAccess &access, BitmapReadAccess *mask)
{
    // setjmp returns nonzero when OnPngError jumps back here, and the writing then reports
    // failure.
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    const auto width = static_cast<png_uint_32>(access.Width());
    const auto height = static_cast<png_uint_32>(access.Height());
    const bool rgb = access.GetBitCount() == 24;
    if (mask) {
        png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // An RGBA row needs 4 bytes per pixel, built up from the bitmap and the mask.
        w.row.resize(size_t{width} * 4);
    } else if (rgb) {
        png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    } else {
        // Entries up to the highest index used, so that any index has a colour.
        uint32_t entries = std::max<uint32_t>(access.GetPaletteEntryCount(), 1);
        for (png_uint_32 y = 0; y < height && entries < 256; ++y) {
            const uint8_t *in = access.GetScanline(y);
            for (png_uint_32 x = 0; x < width; ++x)
                entries = std::max<uint32_t>(entries, in[x] + 1u);
        }
        entries = std::min<uint32_t>(entries, 256);
        // Chooses the smallest PNG depth that holds every entry; for example, 3 entries need 2
        // bits.
        const int depth = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
        w.palette.resize(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            const BitmapColor &c = access.GetPaletteColor(static_cast<uint16_t>(i));
            w.palette[i] = {c.GetRed(), c.GetGreen(), c.GetBlue()};
        }
        png_set_IHDR(w.png, w.info, width, height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(w.png, w.info, w.palette.data(), static_cast<int>(entries));
    }
    png_write_info(w.png, w.info);
    if (!mask && !rgb)
        png_set_packing(w.png); // one index a byte in the bitmap, packed in the file
    for (png_uint_32 y = 0; y < height; ++y) {
        const uint8_t *in = access.GetScanline(y);
        if (!mask) {
            // The scanline is written as it is, in the red, green, blue byte order the readers
            // here fill.
            png_write_row(w.png, in);
            continue;
        }
        const uint8_t *transparent = mask->GetScanline(y);
        uint8_t *out = w.row.data();
        for (png_uint_32 x = 0; x < width; ++x, out += 4) {
            if (rgb) {
                std::memcpy(out, in + size_t{x} * 3, 3);
            } else {
                const BitmapColor &c = access.GetPaletteColor(in[x]);
                out[0] = c.GetRed();
                out[1] = c.GetGreen();
                out[2] = c.GetBlue();
            }
            // Masked pixels are written with alpha 0 and all others with alpha 255.
            out[3] = transparent[x] ? 0 : 255;
        }
        png_write_row(w.png, w.row.data());
    }
    png_write_end(w.png, w.info);
    return true;
}

// Everything that must outlive a longjmp out of the reading.
struct PngReading {
    explicit PngReading(const mason::ByteSource &source) : decoder(source, PNG_UINT_31_MAX) {}
    mason::PngDecoder decoder;
    // png and info are taken from decoder, which is declared first and so is built before them.
    png_structp png = decoder.png();
    png_infop info = decoder.info();
    Bitmap bitmap;
    Bitmap mask;
    // Each access is declared after its bitmap, so it is destroyed first and released through the
    // bitmap its deleter names.
    WriteAccessPtr access{nullptr, AccessDeleter{&bitmap}};
    WriteAccessPtr maskAccess{nullptr, AccessDeleter{&mask}};
    // The palettes live here because the bitmaps are made with pointers to them, and those
    // pointers must stay valid after a longjmp.
    BitmapPalette colours;
    BitmapPalette blackWhite{2};
    std::vector<uint8_t> row;
    std::string tooLarge;
};

// Sets up libpng's transformations, makes the bitmap (and mask) and reads the
// rows into them; libpng's errors end here by longjmp, so every local of this
// frame is trivially destructible. False, with `other` set, for a picture
// left to Qt's reader.
bool ReadRows(PngReading &r, bool &other)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    const int type = png_get_color_type(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    const bool keyed = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    const bool palette = type == PNG_COLOR_TYPE_PALETTE;
    // Palette pictures and grey ones of fewer than 8 bits keep their indexes;
    // everything else becomes RGB, or RGBA with an alpha channel or colour key.
    const bool indexed = palette || (type == PNG_COLOR_TYPE_GRAY && depth < 8 && !keyed);
    const bool alpha = !indexed && ((type & PNG_COLOR_MASK_ALPHA) || keyed);
    const bool paletteAlpha = palette && keyed;
    // The alpha path reads each row into one shared buffer, so the passes of an interlaced picture
    // could not build on the pixels of earlier passes; such pictures are returned as Other.
    if (alpha && png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE) {
        other = true;
        return false;
    }
    // A 1-bit picture keeps 1 bit per pixel; depths of 2, 4 and 8 are widened to one byte per
    // index.
    const uint16_t bitCount = indexed ? (depth == 1 ? 1 : 8) : 24;
    uint64_t pixelBytes = 0;
    uint64_t maskBytes = 0;
    // Uses the same overflow-safe cap test as for the mask, now with the real bit count.
    if (!qxhost::BitmapStoreBytes(width, height, bitCount, pixelBytes)
        || ((alpha || paletteAlpha) && !qxhost::BitmapStoreBytes(width, height, 1, maskBytes))
        || pixelBytes > qxhost::GetBitmapByteCap() || maskBytes > qxhost::GetBitmapByteCap() - pixelBytes) {
        r.tooLarge = "picture too large";
        return false;
    }

    // The colour table: the PNG's palette, or the grey ramp of its bit depth.
    uint8_t entryAlpha[256];
    // Entries start opaque; a tRNS list shorter than the palette leaves the remaining entries at
    // 255.
    std::fill(std::begin(entryAlpha), std::end(entryAlpha), uint8_t{255});
    if (palette) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(r.png, r.info, &entries, &count);
        r.colours = BitmapPalette(static_cast<uint16_t>(std::clamp(count, 0, 256)));
        for (int i = 0; i < r.colours.GetEntryCount(); ++i)
            r.colours.SetEntry(static_cast<uint16_t>(i),
                               BitmapColor(entries[i].red, entries[i].green, entries[i].blue));
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        if (keyed && png_get_tRNS(r.png, r.info, &alphas, &alphaCount, nullptr) && alphas)
            std::copy(alphas, alphas + std::clamp(alphaCount, 0, 256), entryAlpha);
    } else if (depth == 1 && indexed) {
        // White first, as Qt's reader gave 1-bit grey pictures.
        r.colours = BitmapPalette(2);
        r.colours.SetEntry(0, BitmapColor(255, 255, 255));
        // With inversion, the PNG's 0 (black) becomes index 1 and its 1 (white) becomes index 0,
        // matching the white entry 0.
        png_set_invert_mono(r.png);
    } else if (indexed) {
        const int levels = 1 << depth;
        r.colours = BitmapPalette(static_cast<uint16_t>(levels));
        for (int i = 0; i < levels; ++i) {
            // For example, depth 2 gives 4 levels: 0, 85, 170 and 255.
            const auto grey = static_cast<uint8_t>(i * 255 / (levels - 1));
            r.colours.SetEntry(static_cast<uint16_t>(i), BitmapColor(grey, grey, grey));
        }
    }
    // 16-bit samples are scaled to 8 bits, the bitmaps' sample size.
    if (depth == 16)
        png_set_scale_16(r.png);
    if (indexed) {
        png_set_packing(r.png);
    } else {
        // Expanding turns palette, low-depth grey and tRNS into full samples, with tRNS becoming
        // an alpha channel, so a keyed picture arrives as 4-byte RGBA rows.
        png_set_expand(r.png);
        png_set_gray_to_rgb(r.png);
    }
    // passes is 7 for an interlaced picture and 1 otherwise; every row is read once per pass.
    const int passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const size_t rowBytes = png_get_rowbytes(r.png, r.info);
    // Any row layout that differs from what the bitmap expects goes to another reader; for
    // example, width 10 RGB must give 30 bytes.
    if (rowBytes != size_t{width} * (alpha ? 4 : indexed ? 1 : 3)) {
        other = true;
        return false;
    }

    const Size size(width, height);
    r.bitmap = Bitmap(size, bitCount, indexed ? &r.colours : nullptr);
    if (alpha || paletteAlpha) {
        r.blackWhite.SetEntry(1, BitmapColor(255, 255, 255));
        r.mask = Bitmap(size, 1, &r.blackWhite);
    }
    r.access.reset(r.bitmap.AcquireWriteAccess());
    // When the picture has no alpha the mask is empty and its access goes unused.
    r.maskAccess.reset(r.mask.AcquireWriteAccess());
    BitmapWriteAccess *access = r.access.get();
    BitmapWriteAccess *maskAccess = r.maskAccess.get();
    if (!access || ((alpha || paletteAlpha) && !maskAccess)) {
        r.tooLarge = "picture too large";
        return false;
    }
    if (alpha)
        r.row.resize(rowBytes);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            uint8_t *out = access->GetScanline(y);
            if (!alpha) {
                // Reading straight into the scanline lets libpng combine the interlace passes with
                // what the row already holds.
                png_read_row(r.png, out, nullptr);
                continue;
            }
            png_read_row(r.png, r.row.data(), nullptr);
            uint8_t *transparent = maskAccess->GetScanline(y);
            const uint8_t *in = r.row.data();
            for (png_uint_32 x = 0; x < width; ++x, in += 4, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                // Below 128 counts as transparent, the same threshold picturegraphic.cpp uses.
                transparent[x] = in[3] < 128 ? 1 : 0;
            }
        }
    }
    // The palette mask is built after all the passes, from the final indexes through entryAlpha.
    if (paletteAlpha) {
        for (png_uint_32 y = 0; y < height; ++y) {
            const uint8_t *in = access->GetScanline(y);
            uint8_t *transparent = maskAccess->GetScanline(y);
            for (png_uint_32 x = 0; x < width; ++x)
                transparent[x] = entryAlpha[in[x]] < 128 ? 1 : 0;
        }
    }
    // The image data is read up to the last row and no further: png_read_end()
    // is never called, so data beyond what the picture needs is not inflated.
    return true;
}

} // namespace

PngRead ReadPngFrom(const mason::ByteSource &source, const std::string &path, Graphic &graphic, std::string &error)
{
    uint8_t signature[8];
    if (source.read(0, signature, sizeof signature) != sizeof signature
        || std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0)
        return PngRead::Other;
    const mason::PngLayout layout = mason::scanPng(source);
    // When the scan does not find the header first, another reader gets the file.
    if (!layout.headerFirst)
        return PngRead::Other;
    const std::string cutShort = path + " is cut short";
    // The size, and what the image data may hold for it, are judged before
    // libpng decompresses a byte.
    uint64_t pixelBytes = 0;
    // The size is judged at 8 bits per pixel before decoding; a zero width or height skips this
    // check.
    if (layout.width && layout.height
        && (!qxhost::BitmapStoreBytes(layout.width, layout.height, 8, pixelBytes)
            || pixelBytes > qxhost::GetBitmapByteCap())) {
        error = "picture too large";
        return PngRead::Refused;
    }
    if (!layout.complete) {
        error = cutShort;
        return PngRead::Refused;
    }
    if (mason::pngImageDataTooLong(layout)) {
        error = mason::pngImageDataMessage(path, layout);
        return PngRead::Refused;
    }

    PngReading r(source);
    if (!r.decoder.valid()) {
        error = "not enough memory to decode a PNG picture";
        return PngRead::Refused;
    }
    bool other = false;
    const bool read = ReadRows(r, other);
    // Both accesses are released before the bitmaps go into the graphic, on failure as well.
    r.access.reset();
    r.maskAccess.reset();
    if (!read) {
        if (other)
            return PngRead::Other;
        // A size refusal comes first, then truncation, then libpng's own message.
        error = !r.tooLarge.empty() ? r.tooLarge
            : r.decoder.cutShort()  ? cutShort
                                    : "cannot read the picture: " + r.decoder.message();
        return PngRead::Refused;
    }
    // The mask is empty unless the picture has alpha or palette transparency.
    graphic = r.mask.IsEmpty() ? Graphic(r.bitmap) : Graphic(BitmapEx(r.bitmap, r.mask));
    return PngRead::Read;
}

PngRead ReadPng(int fd, uint64_t fileSize, const std::string &path, Graphic &graphic, std::string &error)
{
    return ReadPngFrom(mason::FileSource(fd, fileSize), path, graphic, error);
}

bool WritePng(const Graphic &graphic, int fd, std::string &error)
{
    const BitmapEx bitmapEx = graphic.GetBitmapEx();
    const Bitmap bitmap = bitmapEx.GetBitmap();
    const Bitmap mask = bitmapEx.IsTransparent() ? bitmapEx.GetMask() : Bitmap();
    auto access = ReadAccess(bitmap);
    auto maskAccess = ReadAccess(mask);
    if (!access || (bitmapEx.IsTransparent() && !maskAccess)) {
        error = "empty picture";
        return false;
    }
    // PNG dimensions are limited to 2^31 − 1.
    if (access->Width() > PNG_UINT_31_MAX || access->Height() > PNG_UINT_31_MAX) {
        error = "picture too large for a PNG file";
        return false;
    }
    PngSink sink;
    sink.fd = fd;
    PngWrite w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    // Also covers a failed png_create_write_struct, since info stays null then.
    if (!w.info) {
        error = "out of memory";
        return false;
    }
    png_set_write_fn(w.png, &sink, WriteToSink, FlushSink);
    // The final Flush writes whatever remains in the last piece after png_write_end.
    if (!WriteRows(w, *access, maskAccess.get()) || !sink.Flush()) {
        error = sink.error.empty() ? "cannot write the picture" : sink.error;
        return false;
    }
    return true;
}

} // namespace filterhost
