/*
 * Turns a layer's data text into exactly the expected number of 32-bit GIDs. decodeLayerData
 * either parses CSV straight from the text, or strips blanks, undoes base64 and hands the bytes to
 * decodeLayerBytes. decodeLayerBytes takes the bytes as they are, or streams them through zlib or
 * zstd into a buffer that grows only as output arrives and never past cells × 4 bytes. Each step
 * reports a failure through fail() with a one-line message and stops, so a result comes back only
 * when the count matched exactly. wordsOf then reads the bytes as little-endian words.
 */
#include "tiled/layerdata.h"

#include "common/text.h"
#include "tiled/filetext.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <limits>
#include <string>

namespace tiled {

using mason::concat;
using mason::fail;

namespace {

std::string cellCountText(std::int64_t held, std::int64_t cells)
{
    return concat("the layer's data holds ", held, " of its ", cells, " cells");
}

bool isDataSpace(char c)
{
    // Only these four count as blanks in layer data; a form feed or vertical tab is kept, so CSV
    // and base64 decoding both reject it.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// GIDs from little-endian words; the caller has checked the size.
std::vector<std::uint32_t> wordsOf(const unsigned char *bytes, std::int64_t cells)
{
    // `bytes` must hold at least cells × 4 bytes; p[0] is the lowest byte, so 01 00 00 80 gives
    // 0x80000001.
    std::vector<std::uint32_t> gids(static_cast<std::size_t>(cells));
    for (std::size_t i = 0; i < gids.size(); ++i) {
        const unsigned char *p = bytes + i * 4;
        gids[i]
            = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    return gids;
}

// The output of a decompression grows as the stream yields bytes, doubling
// up to what the layer needs, so that a small stream that ends early never
// costs the memory of a large layer.
void growOutput(std::vector<unsigned char> &out, std::size_t needed)
{
    // Example: for a layer needing 200000 bytes the size goes 65536, 131072, then 200000 rather
    // than 262144.
    const std::size_t next = out.empty() ? std::size_t(64) * 1024 : out.size() * 2;
    out.resize(std::min(next, needed));
}

// zlib and gzip streams (zlib tells them apart by their first bytes) into
// exactly `needed` bytes. One byte more is asked for at the end, to tell a
// stream that goes on from one that ends where the layer does.
bool inflateExactly(mason::ByteView in, std::vector<unsigned char> &out, std::size_t needed, const char *what,
                    std::int64_t cells, mason::Error *error)
{
    // avail_in and avail_out are uInt, so sizes past its range cannot be handed to zlib in one go
    // and are refused up front.
    if (in.size() > std::numeric_limits<uInt>::max() || needed > std::numeric_limits<uInt>::max())
        return fail(error, "the layer's data is too large");
    z_stream stream{};
    // A window of 15 plus 32 makes zlib detect a zlib or gzip header by itself, so `what` only
    // names the format in messages.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return fail(error, concat("cannot start the ", what, " decoder"));
    stream.next_in = const_cast<Bytef *>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    std::string message;
    for (;;) {
        // Reached when the buffer is full: it either grows, or, once it holds all `needed` bytes,
        // a probe checks whether the stream ends there.
        if (stream.total_out == out.size()) {
            if (out.size() == needed) {
                // The layer is full: the stream must end here.
                unsigned char extra = 0;
                stream.next_out = &extra;
                stream.avail_out = 1;
                const int status = inflate(&stream, Z_NO_FLUSH);
                // avail_out reaching 0 means the probe yielded a byte, so the stream holds more
                // than the layer; Z_STREAM_END with the byte unused means it ends exactly at the
                // layer's size, and message stays empty.
                if (stream.avail_out == 0)
                    message = concat("the ", what, " data holds more than the layer's ", cells, " cells");
                else if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR)
                    message = concat("the ", what, " data is corrupt");
                else if (status != Z_STREAM_END)
                    message = concat("the ", what, " data is cut short");
                break;
            }
            growOutput(out, needed);
        }
        // Each call writes after the bytes already produced; the resize in growOutput keeps them.
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            // total_out cannot pass needed because the buffer never does, so a mismatch means
            // fewer cells, counted down to whole ones: 10 bytes for 4 cells reads "holds 2 of its
            // 4 cells".
            if (stream.total_out != needed)
                message = cellCountText(static_cast<std::int64_t>(stream.total_out / 4), cells);
            break;
        }
        if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR) {
            message = concat("the ", what, " data is corrupt");
            break;
        }
        // Room left in the output with no input left, or Z_BUF_ERROR meaning no progress was
        // possible, means the stream stopped before its end.
        if (stream.avail_out != 0 && (stream.avail_in == 0 || status == Z_BUF_ERROR)) {
            message = concat("the ", what, " data is cut short");
            break;
        }
    }
    // Reached on every outcome, so zlib's state is freed before any error is reported; an empty
    // message means success.
    inflateEnd(&stream);
    if (!message.empty())
        return fail(error, std::move(message));
    return true;
}

int windowLogFor(std::size_t bytes)
{
    // Picks the smallest power of two from 2^10 to 2^27 that covers the layer's bytes, then one
    // more, never below 23. Example: 4000 bytes gives 12, then 13, raised to 23; 40000000 bytes
    // gives 26, then 27.
    int log = 10;
    while (log < 27 && (std::size_t(1) << log) < bytes)
        ++log;
    // Streams written without their size declare the window of their level
    // (up to 8 MiB at the usual ones); larger windows are only needed by
    // larger layers.
    return std::max(log + 1, 23);
}

bool zstdExactly(mason::ByteView in, std::vector<unsigned char> &out, std::size_t needed, std::int64_t cells,
                 mason::Error *error)
{
    ZSTD_DCtx *context = ZSTD_createDCtx();
    if (!context)
        return fail(error, "cannot start the zstd decoder");
    // zstd refuses frames that need a window larger than this limit, so the window's memory stays
    // tied to the layer's size.
    ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, windowLogFor(needed));
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    std::size_t produced = 0;
    std::string message;
    for (;;) {
        // Same pattern as inflateExactly: grow until `needed` bytes are held, then probe one byte.
        if (produced == out.size()) {
            if (out.size() == needed) {
                // The layer is full but the frame is not over: one byte
                // more tells whether it holds more.
                unsigned char extra = 0;
                ZSTD_outBuffer one{&extra, 1, 0};
                // A result of 0 means the frame is complete; a nonzero result with nothing
                // produced means zstd still wants input. Bytes left after a complete frame are
                // rejected, so only a single frame is accepted.
                const std::size_t more = ZSTD_decompressStream(context, &one, &input);
                if (ZSTD_isError(more))
                    message = concat("the zstd data is corrupt (", ZSTD_getErrorName(more), ")");
                else if (one.pos != 0)
                    message = concat("the zstd data holds more than the layer's ", cells, " cells");
                else if (more != 0)
                    message = "the zstd data is cut short";
                else if (input.pos != input.size)
                    message = "the zstd data goes on after its end";
                break;
            }
            growOutput(out, needed);
        }
        ZSTD_outBuffer output{out.data(), out.size(), produced};
        const std::size_t consumed = input.pos;
        const std::size_t before = produced;
        // `consumed` and `before` keep the positions from before this call, so that a call that
        // moves neither is seen as a stall below.
        const std::size_t status = ZSTD_decompressStream(context, &output, &input);
        produced = output.pos;
        if (ZSTD_isError(status)) {
            message = concat("the zstd data is corrupt (", ZSTD_getErrorName(status), ")");
            break;
        }
        // A second frame after the first counts as data after the end, and a frame that ends early
        // reports its whole cells.
        if (status == 0) {
            // One frame ended; the data is one frame.
            if (input.pos != input.size)
                message = "the zstd data goes on after its end";
            else if (produced != needed)
                message = cellCountText(static_cast<std::int64_t>(produced / 4), cells);
            break;
        }
        // With room left in the output, zstd has flushed all it can, so used-up input, or a call
        // that took no input and produced nothing, means the frame is incomplete.
        if (produced < out.size() && (input.pos == input.size || (input.pos == consumed && produced == before))) {
            message = "the zstd data is cut short";
            break;
        }
    }
    ZSTD_freeDCtx(context);
    if (!message.empty())
        return fail(error, std::move(message));
    return true;
}

// Example for 4 cells: " 1, 2,3,\n4," gives 1, 2, 3, 4; a trailing comma is accepted, two commas
// in a row are not, and a '-' is not a digit.
std::optional<std::vector<std::uint32_t>> decodeCsv(std::string_view text, std::int64_t cells, mason::Error *error)
{
    // The cells are counted as they come: a short text costs little
    // whatever size the layer declares.
    std::vector<std::uint32_t> gids;
    const char *p = text.data();
    const char *const end = p + text.size();
    for (;;) {
        while (p < end && isDataSpace(*p))
            ++p;
        if (p == end)
            break;
        // The quote is at most 12 bytes long, starting at the offending byte.
        if (*p < '0' || *p > '9') {
            // The bytes are quoted one character a byte, as they always
            // were, so that the message is one line of UTF-8 whatever the
            // file holds.
            fail(error,
                 concat("the layer's CSV data holds \"",
                        text::latin1ToUtf8(std::string_view(p, std::min<std::size_t>(end - p, 12))),
                        "\", not a tile number"));
            return std::nullopt;
        }
        std::uint64_t value = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(*p - '0');
            // Checked after each digit, so the uint64 never overflows; leading zeros are allowed.
            // Example: "4294967296" fails at its last digit.
            if (value > 0xFFFFFFFFu) {
                fail(error, "a tile number of the layer's CSV data passes 32 bits");
                return std::nullopt;
            }
            ++p;
        }
        // Tested before the push, so the vector never holds more than `cells` entries, however
        // long the text.
        if (static_cast<std::int64_t>(gids.size()) == cells) {
            fail(error, concat("the layer's CSV data holds more than its ", cells, " cells"));
            return std::nullopt;
        }
        gids.push_back(static_cast<std::uint32_t>(value));
        while (p < end && isDataSpace(*p))
            ++p;
        // After a number only a comma or the end may follow; the comma is consumed and the loop
        // skips blanks before the next number.
        if (p < end) {
            if (*p != ',') {
                fail(error,
                     concat("the layer's CSV data has \"", text::latin1ToUtf8(std::string_view(p, 1)),
                            "\" where a comma belongs"));
                return std::nullopt;
            }
            ++p;
        }
    }
    // Empty text gives zero cells, which passes only for an empty layer.
    if (static_cast<std::int64_t>(gids.size()) != cells) {
        fail(error, cellCountText(static_cast<std::int64_t>(gids.size()), cells));
        return std::nullopt;
    }
    return gids;
}

// The value of a base64 character, or -1.
int base64Value(char c)
{
    // The standard alphabet only: '-', '_' and '=' give -1.
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// Matching is exact and case-sensitive, so "ZLIB" gives nothing, while an empty attribute means no
// compression.
std::optional<DataCompression> parseCompression(std::string_view text)
{
    if (text.empty())
        return DataCompression::None;
    if (text == "zlib")
        return DataCompression::Zlib;
    if (text == "gzip")
        return DataCompression::Gzip;
    if (text == "zstd")
        return DataCompression::Zstd;
    return std::nullopt;
}

std::optional<mason::Bytes> decodeBase64(std::string_view text)
{
    std::size_t length = text.size();
    std::size_t padding = 0;
    // Only trailing '=' count as padding; one anywhere else reaches base64Value and fails the
    // decode.
    while (padding < length && text[length - 1 - padding] == '=')
        ++padding;
    // With padding, the whole text must be groups of four ending in at most two '='; unpadded text
    // of any length is taken.
    if (padding > 0) {
        // Padding fills the last group, one or two characters of it.
        if (padding > 2 || text.size() % 4 != 0)
            return std::nullopt;
        length -= padding;
    }
    mason::Bytes bytes;
    bytes.reserve(length / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int value = base64Value(text[i]);
        if (value < 0)
            return std::nullopt;
        // The high bits of `bits` fall off as it shifts, which does no harm: held stays below 8
        // after each byte, so only the low 14 bits are ever read.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            // Leftover bits, fewer than 8, are dropped. Example: "TWE=" leaves 3 characters, 18
            // bits, giving 0x4D and 0x61 with 2 bits discarded.
            bytes.push_back(static_cast<std::uint8_t>((bits >> held) & 0xFF));
        }
    }
    return bytes;
}

std::optional<std::vector<std::uint32_t>> decodeLayerBytes(mason::ByteView bytes, DataCompression compression,
                                                           std::int64_t cells, mason::Error *error)
{
    // Bounding cells by max / 4 keeps cells × 4 from overflowing int64; negative counts are
    // refused too.
    if (cells < 0 || cells > std::numeric_limits<std::int64_t>::max() / 4) {
        fail(error, "the layer's size is out of range");
        return std::nullopt;
    }
    const std::int64_t needed = cells * 4;
    if (compression == DataCompression::None) {
        const auto size = static_cast<std::int64_t>(bytes.size());
        if (size != needed) {
            // Short data is counted in whole cells: 10 bytes for 4 cells reads "holds 2 of its 4
            // cells".
            if (size > needed)
                fail(error, concat("the layer's data holds more than its ", cells, " cells"));
            else
                fail(error, cellCountText(size / 4, cells));
            return std::nullopt;
        }
        return wordsOf(bytes.data(), cells);
    }
    std::vector<unsigned char> out;
    const std::size_t size = static_cast<std::size_t>(needed);
    // Zlib and gzip share inflateExactly, whose header detection accepts either.
    const bool done = compression == DataCompression::Zstd
        ? zstdExactly(bytes, out, size, cells, error)
        : inflateExactly(bytes, out, size, compression == DataCompression::Zlib ? "zlib" : "gzip", cells, error);
    if (!done)
        return std::nullopt;
    return wordsOf(out.data(), cells);
}

std::optional<std::vector<std::uint32_t>> decodeLayerData(std::string_view text, DataEncoding encoding,
                                                          DataCompression compression, std::int64_t cells,
                                                          mason::Error *error)
{
    // CSV is parsed from the raw text; only base64 goes through blank stripping.
    if (encoding == DataEncoding::Csv) {
        if (compression != DataCompression::None) {
            fail(error, "CSV layer data cannot be compressed");
            return std::nullopt;
        }
        return decodeCsv(text, cells, error);
    }
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (!isDataSpace(c))
            compact += c;
    }
    // Uncompressed data can be judged by its length before it is decoded.
    const auto compactSize = static_cast<std::int64_t>(compact.size());
    // Each full group of four characters yields three bytes and padding removes at most two, so a
    // total more than 3 above needed proves too many cells. Example: 2 cells need 8 bytes; 16
    // characters give 12 > 11 and fail here, while 12 give 9 and go on to the exact check. The
    // bound on cells keeps cells × 4 + 3 from overflowing; larger counts skip this and meet the
    // range check in decodeLayerBytes.
    if (compression == DataCompression::None && cells <= std::numeric_limits<std::int64_t>::max() / 8
        && compactSize / 4 * 3 > cells * 4 + 3) {
        fail(error, concat("the layer's data holds more than its ", cells, " cells"));
        return std::nullopt;
    }
    const std::optional<mason::Bytes> decoded = decodeBase64(compact);
    if (!decoded) {
        // decodeBase64 gives no reason, so a bad character and misplaced padding both get this one
        // message.
        fail(error, "the layer's base64 data does not decode");
        return std::nullopt;
    }
    return decodeLayerBytes(*decoded, compression, cells, error);
}

} // namespace tiled
