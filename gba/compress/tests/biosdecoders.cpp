/*
 * Decoders for the BIOS LZ77, RLE and Huffman streams, and a greedy LZ77 encoder that serves as a
 * baseline to compare against. Each decoder first reads the header through readHeader. It then
 * walks the stream with a bounds check before every read. On the first malformation it writes a
 * message into `error` and returns nothing. LZ77 and RLE streams may end only in fewer than 4 zero
 * bytes, while a Huffman stream must end exactly at its last code word. decodeAny picks the
 * decoder from the type byte, and the Vram target adds a check on references to a byte that video
 * memory does not hold yet.
 */
#include "gba/compress/tests/biosdecoders.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace gbatest {

namespace {

// The header: the type in the low byte (one of `types`, else the stream is
// not `format`), the decompressed size above it.
bool readHeader(std::span<const std::uint8_t> stream, std::initializer_list<std::uint8_t> types, const char *format,
                std::uint8_t &type, std::size_t &size, std::string &error)
{
    if (stream.size() < 4) {
        error = "stream shorter than its header";
        return false;
    }
    // A length that is not a multiple of 4 is rejected before any block is read.
    if (stream.size() % 4 != 0) {
        error = "stream of " + std::to_string(stream.size()) + " bytes, not a multiple of 4";
        return false;
    }
    type = stream[0];
    // An example: bytes 10 00 01 00 give type 0x10 and size 256.
    size = std::size_t(stream[1]) | std::size_t(stream[2]) << 8 | std::size_t(stream[3]) << 16;
    if (std::find(types.begin(), types.end(), type) == types.end()) {
        error = std::string("not ") + format + " stream";
        return false;
    }
    return true;
}

// After the last byte a decoder used there may only be zeros, fewer than 4.
bool checkPadding(std::span<const std::uint8_t> stream, std::size_t used, std::string &error)
{
    // For a 12-byte stream, 9 used bytes leave 3 padding bytes, which is allowed. 8 used bytes
    // would leave a whole word of padding, which fails.
    if (used > stream.size() || stream.size() - used >= 4) {
        error = "stream of " + std::to_string(stream.size()) + " bytes where " + std::to_string(used) + " are used";
        return false;
    }
    for (std::size_t i = used; i < stream.size(); ++i) {
        if (stream[i] != 0) {
            error = "padding byte " + std::to_string(i) + " is not zero";
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Bytes> decodeLz77(std::span<const std::uint8_t> stream, Lz77Target target, std::string &error,
                                std::size_t *used)
{
    std::uint8_t type = 0;
    std::size_t size = 0;
    if (!readHeader(stream, {0x10}, "an LZ77", type, size, error))
        return std::nullopt;
    // A reference starts only while written < size and copies at most 18 bytes, so at most size +
    // 17 bytes are written. The spare room lets the overrun be reported at the size check below
    // instead of writing past the buffer.
    Bytes out(size + 18, 0xCD);
    std::size_t written = 0;
    std::size_t at = 4;
    // A group's flag byte is read only while output is still short, and the last group may use
    // fewer than its eight bits.
    while (written < size) {
        if (at >= stream.size()) {
            error = "flag byte missing at " + std::to_string(at);
            return std::nullopt;
        }
        const std::uint8_t flags = stream[at++];
        for (int bit = 7; bit >= 0 && written < size; --bit) {
            if (!(flags >> bit & 1)) {
                if (at >= stream.size()) {
                    error = "literal missing at " + std::to_string(at);
                    return std::nullopt;
                }
                out[written++] = stream[at++];
                continue;
            }
            if (at + 2 > stream.size()) {
                error = "reference cut short at " + std::to_string(at);
                return std::nullopt;
            }
            const std::size_t length = (stream[at] >> 4) + 3;
            // An example: bytes 0x21 0x05 give length 2 + 3 = 5 and distance 0x105 + 1 = 262.
            const std::size_t distance = (std::size_t(stream[at] & 0x0F) << 8 | stream[at + 1]) + 1;
            at += 2;
            // Because the distance is at least 1, `from` always lies in bytes already written.
            if (distance > written) {
                error = "reference " + std::to_string(distance) + " back at output byte " + std::to_string(written);
                return std::nullopt;
            }
            // The copy goes byte by byte, so an overlapping reference repeats its source. After
            // "A", distance 1 with length 5 writes five more "A"s.
            for (std::size_t i = 0; i < length; ++i, ++written) {
                const std::size_t from = written - distance;
                // In video memory the byte at an even address waits for its
                // partner, so the last byte written is not there yet when
                // the output stands at an odd address.
                if (target == Lz77Target::Vram && written % 2 == 1 && from == written - 1) {
                    error = "reference reads byte " + std::to_string(from) + " before video memory holds it";
                    return std::nullopt;
                }
                out[written] = out[from];
            }
        }
    }
    // An example: with size 5 and 4 bytes written, a reference of 3 would end at 7.
    if (written != size) {
        error
            = "the last block ends at " + std::to_string(written) + ", past the declared size " + std::to_string(size);
        return std::nullopt;
    }
    if (!checkPadding(stream, at, error))
        return std::nullopt;
    if (used)
        *used = at;
    // This drops the overrun room and the filler bytes.
    out.resize(size);
    return out;
}

std::optional<Bytes> decodeRle(std::span<const std::uint8_t> stream, std::string &error, std::size_t *used)
{
    std::uint8_t type = 0;
    std::size_t size = 0;
    if (!readHeader(stream, {0x30}, "an RLE", type, size, error))
        return std::nullopt;
    Bytes out;
    out.reserve(size);
    std::size_t at = 4;
    while (out.size() < size) {
        if (at >= stream.size()) {
            error = "flag byte missing at " + std::to_string(at);
            return std::nullopt;
        }
        const std::uint8_t flag = stream[at++];
        const bool run = flag & 0x80;
        // Flag 0x85 gives a run of 5 + 3 = 8 copies, and flag 0x05 gives 6 literal bytes.
        const std::size_t count = run ? (flag & 0x7F) + 3 : (flag & 0x7F) + 1;
        const std::size_t needed = run ? 1 : count;
        // The remaining size is computed as a difference because out.size() < size here, which
        // avoids an overflow.
        if (count > size - out.size()) {
            error = "piece of " + std::to_string(count) + " bytes passes the declared size";
            return std::nullopt;
        }
        if (needed > stream.size() - at) {
            error = "piece cut short at " + std::to_string(at);
            return std::nullopt;
        }
        if (run)
            out.insert(out.end(), count, stream[at]);
        else
            out.insert(out.end(), stream.begin() + std::ptrdiff_t(at), stream.begin() + std::ptrdiff_t(at + count));
        at += needed;
    }
    if (!checkPadding(stream, at, error))
        return std::nullopt;
    if (used)
        *used = at;
    return out;
}

std::optional<Bytes> decodeHuffman(std::span<const std::uint8_t> stream, std::string &error)
{
    std::uint8_t type = 0;
    std::size_t size = 0;
    if (!readHeader(stream, {0x24, 0x28}, "a Huffman", type, size, error))
        return std::nullopt;
    // The low nibble of the type is the value width: 4 for 0x24, 8 for 0x28.
    const unsigned bits = type & 0x0F;
    // The stream needs the header, the size byte and a root node.
    if (stream.size() < 6) {
        error = "no tree";
        return std::nullopt;
    }
    // The table runs from the size byte (address 4) for (size byte + 1) * 2
    // bytes; the words of codes follow it and must be word aligned.
    const std::size_t treeStart = 4;
    // An example: size byte 5 gives a 12-byte table spanning bytes 4 to 15, so treeEnd is 16.
    const std::size_t treeEnd = treeStart + (std::size_t(stream[4]) + 1) * 2;
    if (treeEnd > stream.size() || treeEnd % 4 != 0) {
        error = "tree table ends at " + std::to_string(treeEnd);
        return std::nullopt;
    }
    std::size_t wordAt = treeEnd;
    std::uint32_t word = 0;
    int bitsLeft = 0;
    // Bits come most significant first from each little-endian word, and a new word is read only
    // once the previous one is used up.
    auto nextBit = [&](unsigned &bit) {
        if (bitsLeft == 0) {
            if (wordAt + 4 > stream.size())
                return false;
            word = std::uint32_t(stream[wordAt]) | std::uint32_t(stream[wordAt + 1]) << 8
                | std::uint32_t(stream[wordAt + 2]) << 16 | std::uint32_t(stream[wordAt + 3]) << 24;
            wordAt += 4;
            bitsLeft = 32;
        }
        --bitsLeft;
        bit = word >> bitsLeft & 1;
        return true;
    };
    auto nextValue = [&](unsigned &value) {
        // The root sits at byte 5, just after the size byte.
        std::size_t node = treeStart + 1;
        // A path visits each node of the table once at most.
        for (std::size_t steps = 0; steps < treeEnd - treeStart; ++steps) {
            unsigned bit = 0;
            if (!nextBit(bit)) {
                error = "codes cut short";
                return false;
            }
            const std::uint8_t here = stream[node];
            // An example: a node at byte 5 with offset 0 has its children at 4 + 0 + 2 = 6 (bit 0)
            // and 7 (bit 1).
            const std::size_t child = (node & ~std::size_t(1)) + (here & 0x3F) * 2 + 2 + bit;
            if (child >= treeEnd) {
                error = "node at " + std::to_string(node) + " points past the table";
                return false;
            }
            const bool isData = bit ? (here & 0x40) : (here & 0x80);
            if (isData) {
                value = stream[child];
                // With 4-bit data, a stored value above 15 is rejected.
                if (value >> bits) {
                    error = "value " + std::to_string(value) + " wider than " + std::to_string(bits) + " bits";
                    return false;
                }
                return true;
            }
            node = child;
        }
        error = "path without end";
        return false;
    };
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        unsigned low = 0;
        if (!nextValue(low))
            return std::nullopt;
        if (bits == 8) {
            out.push_back(std::uint8_t(low));
            continue;
        }
        unsigned high = 0;
        if (!nextValue(high))
            return std::nullopt;
        // The low nibble comes first, so low 3 and high 10 give 0xA3.
        out.push_back(std::uint8_t(low | high << 4));
    }
    // Codes are written in whole words, so any word beyond the last one read is an error.
    if (wordAt != stream.size()) {
        error = "stream of " + std::to_string(stream.size()) + " bytes where " + std::to_string(wordAt) + " are used";
        return std::nullopt;
    }
    return out;
}

std::optional<Bytes> decodeAny(std::span<const std::uint8_t> stream, Lz77Target target, std::string &error)
{
    if (stream.empty()) {
        error = "empty stream";
        return std::nullopt;
    }
    switch (stream[0]) {
    case 0x10: return decodeLz77(stream, target, error);
    case 0x30: return decodeRle(stream, error);
    case 0x24:
    case 0x28: return decodeHuffman(stream, error);
    default: error = "unknown type " + std::to_string(stream[0]); return std::nullopt;
    }
}

// At each position this takes the longest reference with a distance from minDistance up to 4096,
// with no lookahead. It mirrors the optimal encoder's block format, so its output size bounds that
// encoder's.
Bytes encodeGreedyLz77(std::span<const std::uint8_t> data, std::size_t minDistance)
{
    const std::size_t n = data.size();
    // The size is written without a limit check, keeping its low 24 bits.
    Bytes stream{0x10, std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16)};
    std::size_t flagAt = 0;
    std::size_t blocks = 0;
    for (std::size_t i = 0; i < n; ++blocks) {
        if (blocks % 8 == 0) {
            flagAt = stream.size();
            stream.push_back(0);
        }
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        // The distance never exceeds i, so a reference never starts before the data. A minDistance
        // of 2 gives the streams that the Vram check accepts.
        for (std::size_t distance = minDistance; distance <= std::min<std::size_t>(4096, i); ++distance) {
            std::size_t length = 0;
            // The source byte may lie at or after i, which reproduces an overlapping copy.
            while (length < 18 && i + length < n && data[i + length] == data[i - distance + length])
                ++length;
            if (length > bestLength) {
                bestLength = length;
                bestDistance = distance;
                // The search stops at the first distance that reaches the cap, so on a tie the
                // shortest distance wins.
                if (length == std::min<std::size_t>(18, n - i))
                    break;
            }
        }
        // Matches shorter than 3 bytes cannot be encoded, so the byte is written as a literal.
        if (bestLength >= 3) {
            stream[flagAt] |= std::uint8_t(0x80 >> (blocks % 8));
            // An example: length 5 at distance 262 stores field 261 = 0x105, giving bytes 0x21 and
            // 0x05.
            stream.push_back(std::uint8_t((bestLength - 3) << 4 | (bestDistance - 1) >> 8));
            stream.push_back(std::uint8_t((bestDistance - 1) & 0xFF));
            i += bestLength;
        } else {
            stream.push_back(data[i]);
            ++i;
        }
    }
    while (stream.size() % 4 != 0)
        stream.push_back(0);
    return stream;
}

} // namespace gbatest
