/*
 * Walks a PNG's chunks without decompressing them, and wraps libpng's read structure for the
 * decoder. scanPng reads each chunk's length and type from the byte source, keeps the first
 * header's fields, adds up the image-data lengths, and marks the file complete when it reaches
 * IEND. pngImageDataTooLong compares that total with the filtered size the header implies.
 * PngDecoder sets libpng's size and chunk limits, keeps the first error message before jumping
 * back to libpng's setjmp, and feeds libpng through a 64 KiB buffer that records when the source
 * runs dry.
 */
#include "common/pngscan.h"

#include "common/text.h"

#include <cstring>
#include <span>

namespace mason {

namespace {

// No PNG chunk that is decoded or kept may need more than this, and libpng
// keeps at most this many ancillary chunks.
constexpr png_alloc_size_t MaxChunkBytes = png_alloc_size_t(1) << 20;
constexpr png_uint_32 MaxCachedChunks = 64;
// Room for compressed image data beyond the raw size of the picture: an
// encoder's block headers and a little trailing padding, never megabytes.
constexpr std::uint64_t ImageDataSlack = 64 * 1024;

std::uint32_t big32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// How many filtered bytes the image data of a PNG holds: every row of every
// interlace pass, each with its filter byte.
std::uint64_t rawImageBytes(const PngLayout &layout)
{
    struct Pass {
        std::uint64_t x, y, dx, dy;
    };
    static constexpr Pass whole[] = {{0, 0, 1, 1}};
    static constexpr Pass adam7[]
        = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const int type = layout.colourType;
    // Colour type 2 is RGB, 4 is grey with alpha, 6 is RGBA; grey and palette have one channel.
    const std::uint64_t channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    const std::uint64_t bitsPerPixel = channels * static_cast<std::uint64_t>(layout.depth);
    std::uint64_t total = 0;
    // For a 10x10 8-bit RGB picture that is not interlaced: 24 bits a pixel, 10 rows of 1 + 30
    // bytes, 310 in all.
    for (const Pass &p : layout.interlaced ? std::span<const Pass>(adam7) : std::span<const Pass>(whole)) {
        // The guards keep the unsigned subtraction from wrapping. A pass with no column or no row
        // has no filter bytes, so it adds nothing.
        const std::uint64_t columns = layout.width > p.x ? (layout.width - p.x + p.dx - 1) / p.dx : 0;
        const std::uint64_t rows = layout.height > p.y ? (layout.height - p.y + p.dy - 1) / p.dy : 0;
        if (columns && rows)
            total += rows * (1 + (columns * bitsPerPixel + 7) / 8);
    }
    return total;
}

} // namespace

PngLayout scanPng(const ByteSource &source)
{
    PngLayout layout;
    const std::uint64_t size = source.size();
    // Holds the 8-byte signature, the first chunk's length and type, and 13 bytes of header data.
    std::uint8_t first[8 + 8 + 13];
    if (source.read(0, first, sizeof first) == sizeof first)
        layout.headerFirst = std::memcmp(first + 12, "IHDR", 4) == 0 && big32(first + 8) == 13;
    std::uint64_t at = 8;
    std::uint8_t chunk[8 + 13];
    // Each chunk takes 12 bytes beyond its data: length, type and CRC.
    while (size >= at && size - at >= 12 && source.read(at, chunk, 8) == 8) {
        const std::uint64_t length = big32(chunk);
        // A chunk that runs past the end leaves complete false.
        if (length > size - at - 12)
            return layout;
        const std::uint8_t *type = chunk + 4;
        // Only the first header of at least 13 bytes counts; any later one is passed over like an
        // unknown chunk.
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13 && !layout.headerFound) {
            if (source.read(at + 8, chunk + 8, 13) != 13)
                return layout;
            layout.width = big32(chunk + 8);
            layout.height = big32(chunk + 12);
            layout.depth = chunk[16];
            layout.colourType = chunk[17];
            // Header data is width 4, height 4, depth, colour type, compression, filter and
            // interlace, so the interlace byte is at offset 20 of the chunk.
            layout.interlaced = chunk[20] == 1;
            layout.headerFound = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            layout.imageDataBytes += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            layout.complete = true;
            return layout;
        }
        at += 12 + length;
    }
    return layout;
}

bool pngImageDataTooLong(const PngLayout &layout)
{
    const std::uint64_t raw = rawImageBytes(layout);
    // Allows an eighth more than the raw size, plus the slack; a raw size of 310 allows 310 + 38 +
    // 65536 = 65884 bytes.
    return layout.imageDataBytes > raw + raw / 8 + ImageDataSlack;
}

std::string pngImageDataMessage(const std::string &name, const PngLayout &layout)
{
    return concat(name, " holds ", layout.imageDataBytes, " bytes of image data, far more than its ", layout.width, "x",
                  layout.height, " pixels can need");
}

PngDecoder::PngDecoder(const ByteSource &source, png_uint_32 maxSide) : m_source(source)
{
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
    // If either allocation fails, the constructor returns early and the rest of the setup is not
    // done.
    if (!m_png)
        return;
    m_info = png_create_info_struct(m_png);
    if (!m_info)
        return;
    png_set_read_fn(m_png, this, onRead);
    png_set_user_limits(m_png, maxSide, maxSide);
    png_set_chunk_cache_max(m_png, MaxCachedChunks);
    png_set_chunk_malloc_max(m_png, MaxChunkBytes);
    // Six four-letter names, each followed by a NUL; sizeof is 30, and 30 / 5 gives the count.
    static const png_byte skipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
    // With no list, this sets the default for every unknown chunk to discard.
    png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, skipped, static_cast<int>(sizeof skipped / 5));
}

PngDecoder::~PngDecoder()
{
    // The info pointer is passed only if the info struct was created.
    png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
}

void PngDecoder::onError(png_structp png, png_const_charp message)
{
    auto *decoder = static_cast<PngDecoder *>(png_get_error_ptr(png));
    // Only the first message is kept; png_longjmp returns control to decodeRows' setjmp.
    if (decoder->m_message.empty())
        decoder->m_message = message ? message : "unknown error";
    png_longjmp(png, 1);
}

void PngDecoder::onWarning(png_structp, png_const_charp)
{}

void PngDecoder::onRead(png_structp png, png_bytep out, png_size_t count)
{
    auto *decoder = static_cast<PngDecoder *>(png_get_io_ptr(png));
    while (count) {
        if (decoder->m_at == decoder->m_filled) {
            // The buffer is allocated on the first read and refilled from m_offset each time it
            // has been used up.
            if (decoder->m_buffer.empty())
                decoder->m_buffer.resize(std::size_t(64) << 10);
            decoder->m_filled
                = decoder->m_source.read(decoder->m_offset, decoder->m_buffer.data(), decoder->m_buffer.size());
            decoder->m_offset += decoder->m_filled;
            decoder->m_at = 0;
            // An empty read means the source has run out. png_error does not return, so the loop
            // cannot spin.
            if (decoder->m_filled == 0) {
                decoder->m_cutShort = true;
                png_error(png, "cut short");
            }
        }
        const std::size_t n = std::min(count, decoder->m_filled - decoder->m_at);
        std::memcpy(out, decoder->m_buffer.data() + decoder->m_at, n);
        decoder->m_at += n;
        out += n;
        count -= n;
    }
}

} // namespace mason
