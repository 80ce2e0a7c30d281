#pragma once
#include "common/bytesource.h"

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// What every PNG reader of the house does before and around libpng: the
// chunk list is walked without decompressing anything, so that a picture too
// large for its caller, a file whose chunks end early and image data far
// beyond what the picture can need are refused before libpng inflates a byte;
// and libpng then reads under the same limits everywhere.

namespace mason {

/// The facts of a PNG's chunk list.
struct PngLayout {
    /// The file starts with IHDR, of 13 bytes, right after the signature.
    bool headerFirst = false;
    /// An IHDR of at least 13 bytes was met (the first one counts).
    bool headerFound = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 0;
    int colourType = 0;
    bool interlaced = false;
    /// The bytes of all IDAT chunks.
    std::uint64_t imageDataBytes = 0;
    /// The chunks reach IEND within the file.
    bool complete = false;
};

/// Walks the chunk headers from the signature to IEND (the signature itself
/// is not checked: the caller told the file apart by it).
PngLayout scanPng(const ByteSource &source);

/// True when the image data holds far more than the picture can need: its
/// filtered rows (every interlace pass, each row with its filter byte), an
/// eighth more and 64 KiB.
bool pngImageDataTooLong(const PngLayout &layout);

/// "NAME holds N bytes of image data, far more than its WxH pixels can need".
std::string pngImageDataMessage(const std::string &name, const PngLayout &layout);

/// libpng set up to read a source: chunks that no reader uses (text, colour
/// profiles, suggested palettes, Exif and unknown ones) are skipped as they
/// come, never decompressed, no other chunk may need more than 1 MiB, at most
/// 64 ancillary chunks are kept, and neither side may exceed `maxSide`.
/// libpng's errors end in a longjmp to png_jmpbuf(png()); the caller reads
/// the rows it needs and no further (png_read_end() is never called, so image
/// data beyond the picture is not inflated).
class PngDecoder {
public:
    PngDecoder(const ByteSource &source, png_uint_32 maxSide);
    ~PngDecoder();
    PngDecoder(const PngDecoder &) = delete;
    PngDecoder &operator=(const PngDecoder &) = delete;

    /// False when libpng could not be set up (no memory).
    bool valid() const { return m_info != nullptr; }
    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }
    /// After a failure: the file ended before libpng was done with it.
    bool cutShort() const { return m_cutShort; }
    /// After a failure: libpng's first complaint.
    const std::string &message() const { return m_message; }

private:
    static void onError(png_structp png, png_const_charp message);
    static void onWarning(png_structp png, png_const_charp message);
    static void onRead(png_structp png, png_bytep out, png_size_t count);

    const ByteSource &m_source;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    std::uint64_t m_offset = 0;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_filled = 0;
    std::size_t m_at = 0;
    bool m_cutShort = false;
    std::string m_message;
};

} // namespace mason
