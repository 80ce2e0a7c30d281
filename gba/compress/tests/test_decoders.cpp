// The judges judged: the test decoders on streams made by hand, good and bad;
// then the encoders' edges: the size limit, the rule for video memory, the
// Huffman table layout and the option words.

#include "gba/compress/compression.h"
#include "gba/compress/huffman.h"
#include "gba/compress/lz77.h"
#include "gba/compress/rle.h"
#include "gba/compress/tests/biosdecoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace gbatest;

namespace {

// Every stream is decoded under the video-memory rule, which the LZ77 case meets because its one
// reference reaches 2 bytes back, not 1. Each stream is zero-padded to a multiple of 4 bytes, as
// the decoders require.
TEST(TestDecoders, ReadStreamsMadeByHand)
{
    struct Case {
        const char *name;
        Bytes stream;
        Bytes expected;
    };
    // In the LZ77 case the pair 0x10 0x01 reads as length 1 + 3 = 4 and distance 0x001 + 1 = 2. In
    // the RLE case the flag 0x81 has bit 7 set for a run of 1 + 3 = 4, and 0x00 is a single
    // literal. In the Huffman cases the byte after the header gives (1 + 1) * 2 = 4 or (3 + 1) * 2
    // = 8 table bytes, and the codes follow as a little-endian word read from its top bit.
    const Case cases[] = {
        // Two literals, then 4 bytes from 2 back (flag bit 5 set).
        {"lz77 reference", {0x10, 6, 0, 0, 0x20, 'a', 'b', 0x10, 0x01, 0, 0, 0}, Bytes{'a', 'b', 'a', 'b', 'a', 'b'}},
        // A run of 4, then one literal.
        {"rle run and literal", {0x30, 5, 0, 0, 0x81, 'x', 0x00, 'y'}, Bytes{'x', 'x', 'x', 'x', 'y'}},
        // Root with two data children 'a' (0) and 'b' (1); "abba" is 0110.
        {"huff8 two values", {0x28, 4, 0, 0, 0x01, 0xC0, 'a', 'b', 0, 0, 0, 0x60}, Bytes{'a', 'b', 'b', 'a'}},
        // Values 1 (0) and 2 (1); the byte 0x21 is 1 then 2, low nibble first.
        {"huff4 nibble order", {0x24, 1, 0, 0, 0x01, 0xC0, 1, 2, 0, 0, 0, 0x40}, Bytes{0x21}},
        // Root: child 0 inner (at 6), child 1 'c'; node 6: 'a' (00), 'b' (01).
        // "cab" is 1 00 01.
        {"huff8 inner node",
         {0x28, 3, 0, 0, 0x03, 0x40, 0xC0, 'c', 'a', 'b', 0, 0, 0, 0, 0, 0x88},
         Bytes{'c', 'a', 'b'}},
    };
    // ASSERT_TRUE leaves the test, printing the decoder's message, before *decoded would read an
    // empty optional.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::optional<Bytes> decoded = decodeAny(c.stream, Lz77Target::Vram, error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(*decoded, c.expected);
    }
}

// In the first case, 0x40 makes 'a' a literal and 0x20 0x00 a reference of length 2 + 3 = 5 at
// distance 1, which is 6 bytes against a declared 4. The third case is the same stream declaring
// 6, so only the video-memory rule refuses it. In the child case the table is (1 + 1) * 2 = 4
// bytes, but offset 0x3F puts the root's children at 2 + 63 * 2 = 128.
TEST(TestDecoders, RefuseBrokenStreams)
{
    struct Case {
        const char *name;
        Bytes stream;
        Lz77Target target;
    };
    const Case cases[] = {
        // 'a' and 5 bytes 1 back, where 4 were declared: the console would
        // write past the buffer.
        {"lz77 last block past the size", {0x10, 4, 0, 0, 0x40, 'a', 0x20, 0x00}, Lz77Target::Wram},
        {"lz77 reference before the start", {0x10, 3, 0, 0, 0x80, 0x00, 0x00, 0}, Lz77Target::Wram},
        // 1 back in video memory reads the byte still waiting for its pair.
        {"lz77 distance 1 in video memory", {0x10, 6, 0, 0, 0x40, 'a', 0x20, 0x00}, Lz77Target::Vram},
        {"lz77 cut short", {0x10, 8, 0, 0, 0x00, 'a', 'b', 'c'}, Lz77Target::Wram},
        {"lz77 padding not zero", {0x10, 1, 0, 0, 0x00, 'a', 0, 1}, Lz77Target::Wram},
        {"lz77 a word too many", {0x10, 1, 0, 0, 0x00, 'a', 0, 0, 0, 0, 0, 0}, Lz77Target::Wram},
        {"lz77 not a multiple of 4", {0x10, 1, 0, 0, 0x00, 'a'}, Lz77Target::Wram},
        {"rle run past the size", {0x30, 2, 0, 0, 0x80, 7, 0, 0}, Lz77Target::Wram},
        {"rle literals cut short", {0x30, 4, 0, 0, 0x03, 1, 2, 3}, Lz77Target::Wram},
        {"huffman child past the table", {0x28, 1, 0, 0, 0x01, 0x3F, 0, 0, 0, 0, 0, 0}, Lz77Target::Wram},
        {"huffman codes cut short", {0x28, 2, 0, 0, 0x01, 0xC0, 'a', 'b'}, Lz77Target::Wram},
        {"huffman 5-bit value in 4-bit data", {0x24, 1, 0, 0, 0x01, 0xC0, 0x1F, 0x02, 0, 0, 0, 0}, Lz77Target::Wram},
        {"huffman table not word aligned", {0x28, 1, 0, 0, 0x00, 0xC0, 'a', 'b'}, Lz77Target::Wram},
        {"unknown type", {0x40, 1, 0, 0}, Lz77Target::Wram},
        {"no header", {0x10, 1}, Lz77Target::Wram},
    };
    // Only the presence of a message is checked, not its wording.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(decodeAny(c.stream, c.target, error));
        EXPECT_FALSE(error.empty());
    }
}

// Both inputs are runs of one byte, where the unrestricted encoder is required to reach 1 byte
// back; if it stopped doing so, the video-memory refusal expected here would fail.
TEST(Lz77, VideoMemoryStreamsNeverReferenceTheByteBefore)
{
    for (const Bytes &data : {Bytes(64, 0), Bytes{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}}) {
        std::string error;
        const std::optional<Bytes> anywhere = gba::encodeLz77(data, {.vramSafe = false});
        ASSERT_TRUE(anywhere);
        ASSERT_TRUE(decodeLz77(*anywhere, Lz77Target::Wram, error)) << error;
        // The smaller stream for work memory uses distance 1, which video
        // memory cannot take; the safe one decodes in both.
        EXPECT_FALSE(decodeLz77(*anywhere, Lz77Target::Vram, error));
        const std::optional<Bytes> safe = gba::encodeLz77(data, {.vramSafe = true});
        ASSERT_TRUE(safe);
        EXPECT_EQ(decodeLz77(*safe, Lz77Target::Vram, error), data) << error;
        EXPECT_EQ(decodeLz77(*safe, Lz77Target::Wram, error), data) << error;
    }
}

// One byte past the limit must be refused by every compressing choice, Auto and the direct
// encoders included, with "too large" in the message. None is the one choice that accepts it, and
// its output is as long as the input.
TEST(SizeLimit, InputsPastTheHeaderFieldAreRefused)
{
    const Bytes tooLarge(gba::MaxCompressedInput + 1, 0);
    for (gba::Compression compression : {gba::Compression::Lz77, gba::Compression::Rle, gba::Compression::Huff4,
                                         gba::Compression::Huff8, gba::Compression::Auto}) {
        SCOPED_TRACE(std::string(gba::formatCompression(compression)));
        std::string error;
        EXPECT_FALSE(gba::encodeAs(tooLarge, compression, &error));
        EXPECT_NE(error.find("too large"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(gba::encodeLz77(tooLarge, {}, &error));
    EXPECT_FALSE(gba::encodeRle(tooLarge, &error));
    EXPECT_FALSE(gba::encodeHuffman(tooLarge, 8, &error));
    const std::optional<gba::Encoded> none = gba::encodeAs(tooLarge, gba::Compression::None, &error);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->bytes.size(), tooLarge.size());
}

TEST(SizeLimit, TheLargestInputFillsTheSizeField)
{
    // The expected header is type 0x28 followed by the size bytes 0xFF 0xFF 0xFF, little-endian,
    // so MaxCompressedInput must be exactly 0xFFFFFF.
    const Bytes largest(gba::MaxCompressedInput, 3);
    const std::optional<Bytes> stream = gba::encodeHuffman(largest, 8);
    ASSERT_TRUE(stream);
    EXPECT_EQ(Bytes(stream->begin(), stream->begin() + 4), (Bytes{0x28, 0xFF, 0xFF, 0xFF}));
    std::string error;
    const std::optional<Bytes> decoded = decodeHuffman(*stream, error);
    ASSERT_TRUE(decoded) << error;
    // EXPECT_TRUE on == reports only true or false, whereas EXPECT_EQ would print both buffers of
    // about 16 MiB on a failure.
    EXPECT_TRUE(*decoded == largest);
}

TEST(Huffman, OnlyFourOrEightBits)
{
    for (int bits : {0, 1, 2, 7, 16}) {
        std::string error;
        EXPECT_FALSE(gba::encodeHuffman(Bytes{1, 2, 3}, bits, &error));
        EXPECT_FALSE(error.empty());
    }
}

// Walks a table as the console does, from the root; every data node must be
// reached exactly once and only through offsets inside the table.
std::multiset<std::uint8_t> reachableValues(const Bytes &table)
{
    // A multiset, so a value reached twice counts twice and fails the comparison with the symbols.
    std::multiset<std::uint8_t> values;
    // Byte 0 of the table holds its size, so the root is byte 1; the stack holds the inner nodes
    // still to visit.
    std::vector<std::size_t> inner{1};
    while (!inner.empty()) {
        const std::size_t node = inner.back();
        inner.pop_back();
        for (std::size_t side = 0; side < 2; ++side) {
            // A node's children are the pair that starts 2 + 2 * (low six bits) after the even
            // offset at or below it. The root 1 with offset 0 has children 2 and 3, and node 2
            // with offset 0 has children 4 and 5.
            const std::size_t child = (node & ~std::size_t(1)) + (table[node] & 0x3F) * 2 + 2 + side;
            // The empty set never equals the two or more symbols the test compares against.
            if (child >= table.size())
                return {};
            // Bit 7 marks child 0 as data and bit 6 marks child 1; a data child's byte is the
            // value itself.
            if (table[node] & (side == 0 ? 0x80 : 0x40))
                values.insert(table[child]);
            else
                inner.push_back(child);
        }
        // Each pass pops one node and adds two, so this sum grows by one per pass; even a table
        // whose offsets loop stops within about 256 passes.
        if (values.size() + inner.size() > 256)
            return {};
    }
    return values;
}

// For every count from 2 to 256, the fallback table must be a whole number of words, state its own
// size in byte 0, and reach each symbol exactly once.
TEST(Huffman, TheBalancedFallbackFitsForEveryNumberOfValues)
{
    for (unsigned count = 2; count <= 256; ++count) {
        SCOPED_TRACE(count);
        std::vector<std::uint8_t> symbols;
        for (unsigned value = 0; value < count; ++value)
            symbols.push_back(std::uint8_t(255 - value * 251 % 256));
        std::sort(symbols.begin(), symbols.end());
        const Bytes table = gba::detail::balancedHuffmanTable(symbols);
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(table.size() % 4, 0u);
        EXPECT_EQ((std::size_t(table[0]) + 1) * 2, table.size());
        EXPECT_EQ(reachableValues(table), std::multiset<std::uint8_t>(symbols.begin(), symbols.end()));
    }
}

// Three rounds of data are encoded at both widths; at 4 bits the bytes are coded as nibbles, and
// the decoded result must equal the input.
TEST(Huffman, EveryNumberOfEquallyFrequentValuesDecodes)
{
    // Equal counts make the widest trees, where a breadth-first table would
    // need offsets past 63.
    for (unsigned count = 1; count <= 256; ++count) {
        SCOPED_TRACE(count);
        Bytes data;
        for (unsigned round = 0; round < 3; ++round) {
            for (unsigned value = 0; value < count; ++value)
                data.push_back(std::uint8_t(value * 97 + round));
        }
        for (int bits : {4, 8}) {
            const std::optional<Bytes> stream = gba::encodeHuffman(data, bits);
            ASSERT_TRUE(stream);
            std::string error;
            EXPECT_EQ(decodeHuffman(*stream, error), data) << error;
        }
    }
}

// Parsing is exact: a different case, a shorter or longer word, a trailing space or the empty word
// all give nullopt.
TEST(CompressionWords, ParseAndFormat)
{
    struct Case {
        const char *word;
        std::optional<gba::Compression> compression;
    };
    const Case cases[] = {
        {"none", gba::Compression::None},
        {"lz77", gba::Compression::Lz77},
        {"rle", gba::Compression::Rle},
        {"huff4", gba::Compression::Huff4},
        {"huff8", gba::Compression::Huff8},
        {"auto", gba::Compression::Auto},
        {"LZ77", std::nullopt},
        {"huff", std::nullopt},
        {"", std::nullopt},
        {"lz77 ", std::nullopt},
        {"huff16", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(gba::parseCompression(c.word), c.compression);
        if (c.compression) {
            EXPECT_EQ(gba::formatCompression(*c.compression), c.word);
        }
    }
}

} // namespace
