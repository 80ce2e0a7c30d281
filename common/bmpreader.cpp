/*
 * Decides whether a byte source holds a BMP and, if so, describes how to read it, under one of two
 * scopes: Pictures, which follows Qt's reader, and Host, filterhost's narrower set, which it
 * reports in its own words. judgeBmp reads up to HeadBytes of header once, checks the "BM"
 * signature and hands the bytes to the judge for the scope. That judge returns a verdict and, when
 * the file is taken, a BmpLayout. Callers then pass that layout to readBmpColourTable and
 * readBmpPixels. readBmpPixels delivers every row to BmpRows, as palette indices through indexRow
 * or as colours through colourRow. Run-length data is streamed through ByteStream, while
 * uncompressed rows are read in pieces of about 1 MiB.
 */
#include "common/bmpreader.h"

#include "common/text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace mason {

namespace {

// Values of the header's compression field that both judges accept, under the constant names they
// are compared by.
constexpr std::uint32_t Rgb = 0;
constexpr std::uint32_t Rle8 = 1;
constexpr std::uint32_t Rle4 = 2;
constexpr std::uint32_t BitFields = 3;

// The most the headers of either scope read: the file header, a V5 info
// header, and the masks that may follow a 40-byte one.
constexpr std::size_t HeadBytes = 14 + 124 + 16;

// Rows are read in pieces of about this size.
constexpr std::uint64_t PieceBytes = std::uint64_t(1) << 20;

// Reads an unsigned little-endian value from unaligned bytes, so the result does not depend on the
// host's byte order.
std::uint32_t little16(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

std::uint32_t little32(const std::uint8_t *p)
{
    // Bytes 01 02 03 04 give 0x04030201.
    return little16(p) | little16(p + 2) << 16;
}

std::int64_t signed32(const std::uint8_t *p)
{
    // The value is widened to 64 bits, so negating a negative height, or multiplying width by
    // height later, cannot overflow.
    return static_cast<std::int32_t>(little32(p));
}

std::int64_t signed16(const std::uint8_t *p)
{
    return static_cast<std::int16_t>(little16(p));
}

// Builds a judgement without a layout, for every verdict other than Taken.
BmpJudgement judged(BmpVerdict verdict, std::string reason = {})
{
    BmpJudgement judgement;
    judgement.verdict = verdict;
    judgement.reason = std::move(reason);
    return judgement;
}

int lowestBit(std::uint32_t mask)
{
    int shift = 0;
    // A mask of 0 gives 0. 0x03E0 gives 5.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A channel of a bit-field mask as Qt's reader widened it: the mask's bits
// from its lowest set one, multiplied up towards 8 bits (a mask of more than
// 8 bits gives 0). False for a mask of all 32 bits.
bool channelOf(std::uint32_t mask, BmpChannel &channel)
{
    channel.mask = mask;
    channel.shift = lowestBit(mask);
    // Computed in 64 bits because a full 32-bit mask plus one would wrap to 0. For 0x7C00: shift
    // 10, levels 32, scale 256/32 = 8. A mask of 0 gives levels 1 and scale 256.
    const std::uint64_t levels = std::uint64_t(mask >> channel.shift) + 1;
    if (levels > 0xFFFFFFFFu)
        return false;
    channel.scale = static_cast<std::uint32_t>(256 / levels);
    return true;
}

void byteChannels(BmpLayout &layout)
{
    // Plain byte channels: 24- and 32-bit pixels without masks, read as blue, green, red from the
    // low byte up, with no widening (scale 1).
    layout.red = {0x00FF0000u, 16, 1};
    layout.green = {0x0000FF00u, 8, 1};
    layout.blue = {0x000000FFu, 0, 1};
}

// The picture reader's scope: the length checks the reader always made
// before decoding, then the headers as Qt's reader took them.
BmpJudgement judgePictures(const ByteSource &source, const std::uint8_t *head, std::size_t got)
{
    const std::uint64_t size = source.size();
    // 18 bytes reach the end of the info header's size field at offset 14.
    if (got < 18)
        return judged(BmpVerdict::CutShort);
    const std::uint64_t pixelsAt = little32(head + 10);
    const std::uint32_t headerBytes = little32(head + 14);
    // The header length is capped at 124 here, so an absurd size field ends up as an odd header
    // below rather than as a short file.
    if (size < 14 + std::min<std::uint64_t>(headerBytes, 124) || pixelsAt > size)
        return judged(BmpVerdict::CutShort);

    // The pixels the header declares must be in the file: uncompressed rows
    // are padded to four bytes, run-length data is as long as the header says.
    {
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        std::uint64_t bits = 0;
        std::uint32_t compression = Rgb;
        std::uint64_t declared = 0;
        bool known = true;
        // The 12-byte core header has 16-bit width, height and bit count at offsets 18, 20 and 24.
        // Compression stays Rgb and nothing is declared.
        if (headerBytes == 12 && got >= 26) {
            width = little16(head + 18);
            height = little16(head + 20);
            bits = little16(head + 24);
        } else if (headerBytes >= 40 && got >= 38) {
            // Sides are taken without their sign. A negative height only means a top-down picture.
            width = static_cast<std::uint64_t>(std::abs(signed32(head + 18)));
            height = static_cast<std::uint64_t>(std::abs(signed32(head + 22)));
            bits = little16(head + 28);
            compression = little32(head + 30);
            declared = little32(head + 34);
        } else {
            known = false; // a header the decoder judges below
        }
        const std::uint64_t available = size - pixelsAt;
        const bool uncompressed = compression == Rgb || compression == BitFields || compression == 6;
        // The caps keep width * bits well within 64 bits (at most 2^37), so the row size cannot
        // overflow.
        if (known && uncompressed && width <= (std::uint64_t(1) << 31) && bits <= 64) {
            // Rows are padded to 4 bytes. For example, width 10 at 24 bits gives (240 + 31) / 32 *
            // 4 = 32 bytes.
            const std::uint64_t rowBytes = (width * bits + 31) / 32 * 4;
            // Dividing the available bytes avoids overflowing height * rowBytes. A row size of 0
            // skips the check.
            if (rowBytes && height > available / rowBytes)
                return judged(BmpVerdict::CutShort);
        } else if (known && declared > available) {
            return judged(BmpVerdict::CutShort);
        }
    }

    BmpLayout layout;
    layout.scope = BmpScope::Pictures;
    layout.headerBytes = headerBytes;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::int64_t compression = Rgb;
    std::int64_t colorsUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::uint64_t parsedTo = 0;
    // A 64-byte header is parsed only as far as its first 40 bytes. The masks at offset 54 exist
    // only in headers of 108 bytes and more.
    if (headerBytes == 40 || headerBytes == 64 || headerBytes == 108 || headerBytes == 124) {
        parsedTo = 14 + (headerBytes == 64 ? 40 : headerBytes);
        if (got < parsedTo)
            return judged(BmpVerdict::CutShort);
        width = signed32(head + 18);
        height = signed32(head + 22);
        planes = little16(head + 26);
        layout.bits = static_cast<int>(little16(head + 28));
        compression = signed32(head + 30);
        colorsUsed = signed32(head + 46);
        if (headerBytes >= 108)
            for (int i = 0; i < 4; ++i)
                masks[i] = little32(head + 54 + 4 * i);
    } else {
        // Any other size is read as the old core header: 16-bit sides (signed,
        // so that a negative height runs top-down), no compression.
        parsedTo = 26;
        if (got < parsedTo)
            return judged(BmpVerdict::CutShort);
        width = signed16(head + 18);
        height = signed16(head + 20);
        planes = little16(head + 22);
        layout.bits = static_cast<int>(little16(head + 24));
    }
    // A header of any other size is refused under its own name when the
    // fields read from it do not make a picture.
    const bool oddHeader
        = headerBytes != 12 && headerBytes != 40 && headerBytes != 64 && headerBytes != 108 && headerBytes != 124;
    // An odd-sized header is reported by its size rather than by the field that failed, since
    // those fields may not mean what they say.
    const auto refused = [oddHeader, headerBytes](std::string reason) {
        return judged(BmpVerdict::Refused, oddHeader ? concat("a header of ", headerBytes, " bytes") : reason);
    };
    const int bits = layout.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refused(concat("pixels of ", bits, " bits"));
    if (planes != 1)
        return refused(concat(planes, " colour planes"));
    // Run-length coding is accepted only at its own depth, and bit fields only at 16 or 32 bits.
    const bool takenCompression = compression == Rgb || (bits == 4 && compression == Rle4)
        || (bits == 8 && compression == Rle8) || ((bits == 16 || bits == 32) && compression == BitFields);
    if (!takenCompression)
        return refused(concat("compression ", compression, " for pixels of ", bits, " bits"));
    // Width must be positive and height nonzero. INT32_MIN is excluded because it has no positive
    // 32-bit counterpart.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return refused(concat("a picture of ", width, "x", height, " pixels"));
    layout.width = width;
    layout.topDown = height < 0;
    layout.height = height < 0 ? -height : height;
    // The cap is 16384 x 16384 pixels. The product fits in 64 bits because the sides come from
    // 32-bit fields.
    if (layout.width * layout.height > std::int64_t(16384) * 16384)
        return refused(concat("a picture of ", layout.width, "x", layout.height, " pixels"));
    layout.compression = compression == Rle8 ? BmpCompression::RunLength8
        : compression == Rle4                ? BmpCompression::RunLength4
        : compression == BitFields           ? BmpCompression::BitFields
                                             : BmpCompression::None;
    // At least one byte must follow the parsed header.
    if (size <= parsedTo)
        return judged(BmpVerdict::CutShort);

    // The colour table follows the header. Its entries are 3 bytes after a core header and 4 bytes
    // otherwise.
    layout.tableAt = 14 + std::uint64_t(headerBytes);
    layout.entryBytes = headerBytes == 12 ? 3 : 4;
    std::uint64_t position = layout.tableAt;
    const bool bitFields = layout.compression == BmpCompression::BitFields;
    // Masks for a header shorter than 108 bytes follow it as three words, which moves the table
    // and the default start of the pixel data 12 bytes on. Longer headers already supplied them at
    // offset 54.
    if (headerBytes < 108 && bitFields) {
        std::uint8_t read[12];
        if (source.read(position, read, sizeof read) != sizeof read)
            return judged(BmpVerdict::CutShort);
        for (int i = 0; i < 3; ++i)
            masks[i] = little32(read + 4 * i);
        position += 12;
    }
    // Alpha needs a nonzero alpha mask. Without bit fields, it is taken only for 32-bit Rgb pixels
    // whose alpha mask is exactly 0xFF000000.
    layout.hasAlpha = (bitFields || (compression == Rgb && bits == 32 && masks[3] == 0xFF000000u)) && masks[3] != 0;
    if (layout.indexed()) {
        // A colours-used count of 0 means a full table, for example 256 entries at 8 bits. A
        // negative count from the signed field is refused.
        const std::int64_t entries = colorsUsed ? colorsUsed : std::int64_t(1) << bits;
        if (entries < 1 || entries > 256)
            return refused(concat("a colour table of ", entries, " entries"));
        layout.entries = static_cast<int>(entries);
        // position now points past the masks and the table, which is where the pixel data defaults
        // to.
        position += std::uint64_t(layout.entries) * unsigned(layout.entryBytes);
        // The table, and at least a byte after it.
        if (size <= position)
            return judged(BmpVerdict::CutShort);
    } else if (bitFields) {
        if (!channelOf(masks[0], layout.red) || !channelOf(masks[1], layout.green) || !channelOf(masks[2], layout.blue)
            || !channelOf(masks[3], layout.alpha))
            return refused("a channel mask of all 32 bits");
    } else if (bits == 16) {
        // The default 16-bit layout is 5 bits per channel. channelOf would give these same shifts,
        // and scale 256/32 = 8.
        layout.red = {0x7C00u, 10, 8};
        layout.green = {0x03E0u, 5, 8};
        layout.blue = {0x001Fu, 0, 8};
    } else {
        byteChannels(layout);
        if (layout.hasAlpha && !channelOf(masks[3], layout.alpha))
            return refused("a channel mask of all 32 bits");
    }
    // The pixels start where the header points, or right after the colour
    // table when it points back into the headers.
    const std::int64_t declaredAt = static_cast<std::int32_t>(pixelsAt);
    layout.dataAt = declaredAt > 0 && std::uint64_t(declaredAt) > position ? std::uint64_t(declaredAt) : position;

    BmpJudgement judgement;
    judgement.verdict = BmpVerdict::Taken;
    judgement.layout = layout;
    return judgement;
}

// filterhost's scope: the kinds it reads itself, in its own words.
BmpJudgement judgeHost(const ByteSource &source, const std::uint8_t *head, std::size_t got)
{
    const std::uint64_t fileSize = source.size();
    if (got < 18)
        return judged(BmpVerdict::CutShort);
    BmpLayout layout;
    layout.scope = BmpScope::Host;
    const std::uint32_t headerBytes = little32(head + 14);
    layout.headerBytes = headerBytes;
    layout.dataAt = little32(head + 10);
    // filterhost accepts a core header only at 1, 4, 8 or 24 bits, with a full colour table for
    // indexed depths.
    if (headerBytes == 12) {
        // The core header: 16-bit sizes, 3-byte colour table entries.
        if (got < 26)
            return judged(BmpVerdict::CutShort);
        layout.width = little16(head + 18);
        layout.height = little16(head + 20);
        // Only one colour plane is accepted.
        if (little16(head + 22) != 1)
            return judged(BmpVerdict::Other);
        layout.bits = static_cast<int>(little16(head + 24));
        layout.entryBytes = 3;
        layout.tableAt = 26;
        if (layout.bits != 1 && layout.bits != 4 && layout.bits != 8 && layout.bits != 24)
            return judged(BmpVerdict::Other);
        if (layout.bits <= 8)
            layout.entries = 1 << layout.bits;
    } else if (headerBytes == 40 || headerBytes == 52 || headerBytes == 56 || headerBytes == 108
               || headerBytes == 124) {
        // Unlike the picture scope, the whole header must have been read.
        if (got < 14 + headerBytes)
            return judged(BmpVerdict::CutShort);
        const std::int64_t width = signed32(head + 18);
        const std::int64_t height = signed32(head + 22);
        if (width <= 0 || height == 0 || height == INT32_MIN || little16(head + 26) != 1)
            return judged(BmpVerdict::Other);
        layout.width = width;
        layout.height = height < 0 ? -height : height;
        layout.topDown = height < 0;
        layout.bits = static_cast<int>(little16(head + 28));
        const std::uint32_t compression = little32(head + 30);
        const std::uint32_t colorsUsed = little32(head + 46);
        layout.tableAt = 14 + std::uint64_t(headerBytes);
        const int bits = layout.bits;
        const bool palette = bits == 1 || bits == 4 || bits == 8;
        // Accepted combinations: palette depths uncompressed or run-length at their own depth,
        // 24-bit uncompressed, and 32-bit uncompressed or with bit fields.
        const bool taken = (palette && compression == Rgb) || (bits == 8 && compression == Rle8)
            || (bits == 4 && compression == Rle4) || (bits == 24 && compression == Rgb)
            || (bits == 32 && (compression == Rgb || compression == BitFields));
        // Run-length data is stored bottom-up only.
        if (!taken || (layout.topDown && compression != Rgb && compression != BitFields))
            return judged(BmpVerdict::Other);
        layout.compression = compression == Rle8 ? BmpCompression::RunLength8
            : compression == Rle4                ? BmpCompression::RunLength4
            : compression == BitFields           ? BmpCompression::BitFields
                                                 : BmpCompression::None;
        if (compression == BitFields) {
            // The masks follow a 40-byte header and are part of the later ones;
            // only the usual byte order is read here.
            if (headerBytes == 40)
                layout.tableAt += 12;
            // The alpha mask is read only from headers long enough to hold it, that is 56 bytes
            // and more.
            const std::uint32_t alphaMask = headerBytes >= 56 ? little32(head + 66) : 0;
            if (little32(head + 54) != 0x00FF0000u || little32(head + 58) != 0x0000FF00u
                || little32(head + 62) != 0x000000FFu || (alphaMask != 0 && alphaMask != 0xFF000000u))
                return judged(BmpVerdict::Other);
            layout.hasAlpha = alphaMask != 0;
            layout.alpha = {0xFF000000u, 24, 1};
        }
        if (palette) {
            // The count is unsigned here, so any value above 256 is refused rather than treated as
            // negative.
            if (colorsUsed > 256)
                return judged(BmpVerdict::Refused, concat("a colour table of ", colorsUsed, " entries"));
            layout.entries = colorsUsed ? static_cast<int>(colorsUsed) : 1 << bits;
        }
    } else {
        return judged(BmpVerdict::Other);
    }
    if (!layout.indexed())
        byteChannels(layout);
    // The host does not fall back as the picture scope does. An offset before the end of the table
    // is refused.
    if (layout.dataAt < layout.tableAt)
        return judged(BmpVerdict::Refused,
                      concat("the pixel data would start inside the headers (offset ", layout.dataAt, ")"));
    // The computation is done in 64 bits, so neither the table end nor the data offset can wrap.
    if (layout.tableAt + std::uint64_t(layout.entries) * unsigned(layout.entryBytes) > fileSize
        || layout.dataAt > fileSize)
        return judged(BmpVerdict::CutShort);
    BmpJudgement judgement;
    judgement.verdict = BmpVerdict::Taken;
    judgement.layout = layout;
    return judgement;
}

// Reads a file's bytes in order from an offset on, through a buffer of 64 KiB.
class ByteStream {
public:
    ByteStream(const ByteSource &source, std::uint64_t offset) : m_source(source), m_offset(offset) {}
    /// False when the file ends first.
    bool next(std::uint8_t &byte)
    {
        // A refill that reads nothing means the source has ended.
        if (m_at == m_filled && !fill())
            return false;
        byte = m_buffer[m_at++];
        return true;
    }

private:
    bool fill()
    {
        // read returns how many bytes it copied, and fewer than asked only at the end of the
        // source.
        m_filled = m_source.read(m_offset, m_buffer.data(), m_buffer.size());
        m_offset += m_filled;
        m_at = 0;
        return m_filled != 0;
    }

    const ByteSource &m_source;
    std::uint64_t m_offset;
    std::vector<std::uint8_t> m_buffer = std::vector<std::uint8_t>(std::size_t(64) << 10);
    std::size_t m_filled = 0;
    std::size_t m_at = 0;
};

// Decodes 8- or 4-bit run-length data, line by line as they are stored.
// Pixels the data skips are 0, runs past a line's end are cut there, and a
// move past the last line ends the picture. Every line is handed to `rows`
// once, in order.
BmpPixels decodeRunLengths(const ByteSource &source, const BmpLayout &layout, BmpRows &rows)
{
    const bool four = layout.compression == BmpCompression::RunLength4;
    const std::int64_t width = layout.width;
    const std::int64_t height = layout.height;
    ByteStream stream(source, layout.dataAt);
    std::int64_t x = 0;
    std::int64_t line = 0; // counted as the lines are stored
    std::uint8_t *row = nullptr;
    // `rows` counts from the top.
    const auto open = [&](std::int64_t at) {
        // Stored lines run bottom-up unless the picture is top-down. Each opened row is cleared
        // first, so pixels the data never sets are 0.
        row = rows.indexRow(layout.topDown ? at : height - 1 - at);
        std::memset(row, 0, static_cast<std::size_t>(width));
    };
    const auto moveTo = [&](std::int64_t newLine) {
        for (std::int64_t skipped = line + 1; skipped < std::min(newLine, height); ++skipped)
            open(skipped);
        line = newLine;
        if (line < height)
            open(line);
        else
            row = nullptr;
    };
    // x keeps counting past the width, so the rest of an overlong run or literal is dropped.
    // Without an open row, pixels are dropped too.
    const auto put = [&](std::uint8_t index) {
        if (row && x < width)
            row[x] = index;
        ++x;
    };
    // The first stored line is opened before any data arrives.
    open(0);
    while (line < height) {
        std::uint8_t count = 0;
        std::uint8_t value = 0;
        // Data comes in byte pairs. A count of 0 makes the second byte an escape code.
        if (!stream.next(count) || !stream.next(value))
            return BmpPixels::CutShort;
        if (count) {
            for (int i = 0; i < count && x < width; ++i)
                put(four ? static_cast<std::uint8_t>(i & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        // Escape 0 ends the line, 1 ends the picture and 2 is a move. Any larger value counts
        // literal pixels.
        if (value == 0) {
            x = 0;
            moveTo(line + 1);
        } else if (value == 1) {
            moveTo(height); // the rest stays 0
            return BmpPixels::Read;
        } else if (value == 2) {
            std::uint8_t dx = 0;
            std::uint8_t dy = 0;
            if (!stream.next(dx) || !stream.next(dy))
                return BmpPixels::CutShort;
            // A move keeps x when it goes down a line, so the pixels that follow start at the
            // shifted column.
            x += dx;
            if (dy)
                moveTo(line + dy);
        } else {
            // Literal pixels, padded to a whole 16-bit word.
            const int bytes = four ? (value + 1) / 2 : value;
            std::uint8_t byte = 0;
            for (int i = 0; i < bytes; ++i) {
                if (!stream.next(byte))
                    return BmpPixels::CutShort;
                if (four) {
                    put(byte >> 4);
                    if (2 * i + 1 < value)
                        put(byte & 15);
                } else {
                    put(byte);
                }
            }
            if (bytes & 1 && !stream.next(byte))
                return BmpPixels::CutShort;
        }
    }
    return BmpPixels::Read;
}

// Unpacks one stored row: palette indices, or colours through the channels.
void unpackIndices(const std::uint8_t *in, const BmpLayout &layout, std::uint8_t *out)
{
    const std::int64_t width = layout.width;
    switch (layout.bits) {
    case 1:
        for (std::int64_t x = 0; x < width; ++x)
            out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    case 4:
        for (std::int64_t x = 0; x < width; ++x)
            out[x] = x & 1 ? in[x >> 1] & 15 : in[x >> 1] >> 4;
        break;
    default: std::memcpy(out, in, static_cast<std::size_t>(width)); break;
    }
}

void unpackColours(const std::uint8_t *in, const BmpLayout &layout, Argb *out, std::int64_t count)
{
    // The step is 2, 3 or 4 bytes. The bytes are assembled little-endian into one word, which the
    // channels pick apart.
    const int step = layout.bits / 8;
    for (std::int64_t x = 0; x < count; ++x, in += step) {
        std::uint32_t pixel = std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8;
        if (step > 2)
            pixel |= std::uint32_t(in[2]) << 16;
        if (step > 3)
            pixel |= std::uint32_t(in[3]) << 24;
        out[x] = argb(layout.red.of(pixel), layout.green.of(pixel), layout.blue.of(pixel),
                      layout.hasAlpha ? layout.alpha.of(pixel) : 255);
    }
}

} // namespace

BmpJudgement judgeBmp(const ByteSource &source, BmpScope scope)
{
    // The buffer is zero-filled so a short file leaves no stale bytes. Each judge checks got
    // before reading a field.
    std::uint8_t head[HeadBytes] = {};
    const std::size_t got = source.read(0, head, sizeof head);
    // Fewer than 2 bytes, or a wrong signature, is NotBmp rather than CutShort.
    if (got < 2 || head[0] != 'B' || head[1] != 'M')
        return judged(BmpVerdict::NotBmp);
    return scope == BmpScope::Pictures ? judgePictures(source, head, got) : judgeHost(source, head, got);
}

bool readBmpColourTable(const ByteSource &source, const BmpLayout &layout, std::vector<Argb> &colours)
{
    colours.clear();
    // Colour pictures have no table. The result is an empty list and success.
    if (layout.entries <= 0)
        return true;
    std::vector<std::uint8_t> table(std::size_t(layout.entries) * unsigned(layout.entryBytes));
    // False when the file ends before the table does.
    if (source.read(layout.tableAt, table.data(), table.size()) != table.size())
        return false;
    colours.reserve(std::size_t(layout.entries));
    for (int i = 0; i < layout.entries; ++i) {
        const std::uint8_t *entry = table.data() + std::size_t(i) * unsigned(layout.entryBytes);
        // Entries are stored as blue, green, red. The fourth byte of a 4-byte entry is not read.
        colours.push_back(argb(entry[2], entry[1], entry[0]));
    }
    return true;
}

BmpPixels readBmpPixels(const ByteSource &source, const BmpLayout &layout, BmpRows &rows)
{
    if (layout.runLength())
        return decodeRunLengths(source, layout, rows);
    const std::uint64_t rowBytes = layout.rowBytes();
    // Each piece is as many whole rows as fit in PieceBytes, and at least one. Rows of 4000 bytes
    // give 262 rows per piece.
    const std::int64_t piece = static_cast<std::int64_t>(std::max<std::uint64_t>(1, PieceBytes / rowBytes));
    const std::int64_t height = layout.height;
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(std::min(piece, height) * std::int64_t(rowBytes)));
    // Colours are handed over in pieces of at most this many pixels.
    constexpr std::int64_t ColourPiece = 16384;
    // The colour buffer holds one piece of one row, so a very wide row never needs a full-width
    // buffer.
    std::vector<Argb> colours(layout.indexed() ? 0 : static_cast<std::size_t>(std::min(layout.width, ColourPiece)));
    for (std::int64_t first = 0; first < height; first += piece) {
        const std::int64_t count = std::min(piece, height - first);
        const std::size_t bytes = static_cast<std::size_t>(count * std::int64_t(rowBytes));
        const std::size_t got = source.read(layout.dataAt + std::uint64_t(first) * rowBytes, stored.data(), bytes);
        if (got != bytes) {
            // The picture reader's files may point their pixels back into the
            // headers, so that fewer rows than the header counted follow; the
            // rows missing are 0. filterhost judged the length before.
            if (layout.scope == BmpScope::Host)
                return BmpPixels::CutShort;
            // Only whole rows that arrived are kept. With 100-byte rows and 250 bytes read, bytes
            // 200 and onward are cleared, including the partly read row.
            std::memset(stored.data() + got / rowBytes * rowBytes, 0, bytes - got / rowBytes * rowBytes);
        }
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t at = first + i;
            // Stored rows run from the bottom unless the picture is top-down, while BmpRows counts
            // from the top.
            const std::int64_t y = layout.topDown ? at : height - 1 - at;
            const std::uint8_t *in = stored.data() + static_cast<std::size_t>(i) * rowBytes;
            if (layout.indexed()) {
                unpackIndices(in, layout, rows.indexRow(y));
            } else {
                for (std::int64_t x = 0; x < layout.width; x += ColourPiece) {
                    const std::int64_t pixels = std::min(ColourPiece, layout.width - x);
                    // The input is advanced by the bytes per pixel, so each piece starts at its
                    // own column.
                    unpackColours(in + x * (layout.bits / 8), layout, colours.data(), pixels);
                    rows.colourRow(y, x, colours.data(), pixels);
                }
            }
        }
    }
    return BmpPixels::Read;
}

} // namespace mason
