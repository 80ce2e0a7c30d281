// Every encoder over the table of inputs, judged by the decoders written from
// the formats' description, and the sizes the encoders promise.

#include "gba/compress/compression.h"
#include "gba/compress/huffman.h"
#include "gba/compress/lz77.h"
#include "gba/compress/rle.h"
#include "gba/compress/tests/biosdecoders.h"
#include "gba/compress/tests/samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>

using namespace gbatest;

namespace {

std::size_t padded(std::size_t size)
{
    return (size + 3) / 4 * 4;
}

void forEverySample(void (*check)(const Bytes &data))
{
    static const std::vector<Sample> table = samples();
    for (const Sample &sample : table) {
        SCOPED_TRACE(sample.name);
        check(sample.bytes);
    }
}

struct Format {
    const char *name;
    std::optional<Bytes> (*encode)(std::span<const std::uint8_t>);
    std::uint8_t type;
    Lz77Target target;
};

const Format Formats[] = {
    {"lz77 for video memory", [](std::span<const std::uint8_t> d) { return gba::encodeLz77(d, {.vramSafe = true}); },
     0x10, Lz77Target::Vram},
    {"lz77 for work memory", [](std::span<const std::uint8_t> d) { return gba::encodeLz77(d, {.vramSafe = false}); },
     0x10, Lz77Target::Wram},
    {"rle", [](std::span<const std::uint8_t> d) { return gba::encodeRle(d); }, 0x30, Lz77Target::Wram},
    {"huff4", [](std::span<const std::uint8_t> d) { return gba::encodeHuffman(d, 4); }, 0x24, Lz77Target::Wram},
    {"huff8", [](std::span<const std::uint8_t> d) { return gba::encodeHuffman(d, 8); }, 0x28, Lz77Target::Wram},
};

void checkRoundTrips(const Bytes &data)
{
    for (const Format &format : Formats) {
        SCOPED_TRACE(format.name);
        const std::optional<Bytes> stream = format.encode(data);
        ASSERT_TRUE(stream);
        ASSERT_GE(stream->size(), 4u);
        EXPECT_EQ((*stream)[0], format.type);
        std::string error;
        const std::optional<Bytes> decoded = decodeAny(*stream, format.target, error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(*decoded, data);
    }
}

void checkLz77Sizes(const Bytes &data)
{
    const std::size_t literalOnly = padded(4 + data.size() + (data.size() + 7) / 8);
    for (bool vramSafe : {true, false}) {
        SCOPED_TRACE(vramSafe ? "video memory" : "work memory");
        const std::optional<Bytes> optimal = gba::encodeLz77(data, {.vramSafe = vramSafe});
        ASSERT_TRUE(optimal);
        const Bytes greedy = encodeGreedyLz77(data, vramSafe ? 2 : 1);
        std::string error;
        ASSERT_TRUE(decodeLz77(greedy, vramSafe ? Lz77Target::Vram : Lz77Target::Wram, error)) << error;
        EXPECT_LE(optimal->size(), greedy.size());
        EXPECT_LE(optimal->size(), literalOnly);
    }
}

void checkAuto(const Bytes &data)
{
    const std::optional<gba::Encoded> chosen = gba::encodeAuto(data);
    ASSERT_TRUE(chosen);
    ASSERT_NE(chosen->compression, gba::Compression::Auto);
    EXPECT_LE(chosen->bytes.size(), data.size());
    for (const Format &format : Formats) {
        if (format.target == Lz77Target::Wram && format.type == 0x10)
            continue; // auto writes the form safe for video memory
        EXPECT_LE(chosen->bytes.size(), format.encode(data)->size()) << format.name;
    }
    if (chosen->compression == gba::Compression::None) {
        EXPECT_EQ(chosen->bytes, data);
    } else {
        std::string error;
        const std::optional<Bytes> decoded = decodeAny(chosen->bytes, Lz77Target::Vram, error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(*decoded, data);
    }
}

void checkDeterminism(const Bytes &data)
{
    for (const Format &format : Formats)
        EXPECT_EQ(format.encode(data), format.encode(data)) << format.name;
}

TEST(EveryInput, EachFormatRestoresEveryByte)
{
    forEverySample(checkRoundTrips);
}

TEST(EveryInput, OptimalLz77IsNeverLargerThanGreedyNorThanLiterals)
{
    forEverySample(checkLz77Sizes);
}

TEST(EveryInput, AutoPicksTheSmallestAndNeverGrowsTheData)
{
    forEverySample(checkAuto);
}

TEST(EveryInput, EncodingIsDeterministic)
{
    forEverySample(checkDeterminism);
}

// Where the choices matter: each row a known input and what the best stream
// must not exceed, counted by hand.
TEST(CompressionSizes, KnownInputsReachTheirBest)
{
    struct Case {
        const char *name;
        Bytes data;
        std::size_t lz77Vram; // stream bytes before padding
        std::size_t rle;
    };
    Bytes distinct129;
    for (unsigned i = 0; i < 129; ++i)
        distinct129.push_back(std::uint8_t(i));
    const Case cases[] = {
        // Two literals (a reference in video memory starts 2 back), then 7
        // references of 18: 9 blocks, so 2 flag bytes. RLE: one run of 128.
        {"128 zeros", Bytes(128, 0), 4 + 2 + 2 + 7 * 2, 4 + 2},
        // Too short for a reference or a run: one literal piece of 2.
        {"two equal bytes", Bytes{9, 9}, 4 + 1 + 2, 4 + 1 + 2},
        // Two literals and 8 references (7 of 18, one of 3); RLE: two runs,
        // 128 and 3 (or 130 and a literal), 4 bytes either way.
        {"131 equal bytes", Bytes(131, 5), 4 + 2 + 2 + 8 * 2, 4 + 4},
        // The run of 3 in the middle saves nothing: one literal piece of 5.
        {"1 2 2 2 3", Bytes{1, 2, 2, 2, 3}, 4 + 1 + 5, 4 + 1 + 5},
        // No repeats: 17 flag bytes; RLE needs two literal pieces, 128 and 1.
        {"129 distinct bytes", distinct129, 4 + 17 + 129, 4 + 2 + 129},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gba::encodeLz77(c.data)->size(), padded(c.lz77Vram));
        EXPECT_EQ(gba::encodeRle(c.data)->size(), padded(c.rle));
    }
}

// The fewest bytes any LZ77 stream of `data` can take (header, blocks and flag
// bytes, no padding), found by trying every way to cut it into blocks.
std::size_t smallestLz77(const Bytes &data, std::size_t minDistance)
{
    std::size_t best = SIZE_MAX;
    std::function<void(std::size_t, std::size_t, std::size_t)> tryFrom
        = [&](std::size_t at, std::size_t blocks, std::size_t bytes) {
              if (at == data.size()) {
                  best = std::min(best, 4 + bytes + (blocks + 7) / 8);
                  return;
              }
              tryFrom(at + 1, blocks + 1, bytes + 1);
              for (std::size_t length = 3; length <= std::min<std::size_t>(18, data.size() - at); ++length) {
                  bool found = false;
                  for (std::size_t distance = minDistance; distance <= at && !found; ++distance)
                      found = std::equal(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + length),
                                         data.begin() + std::ptrdiff_t(at - distance));
                  if (found)
                      tryFrom(at + length, blocks + 1, bytes + 2);
              }
          };
    tryFrom(0, 0, 0);
    return best;
}

// Short inputs over two or three values have many ways to be cut, and
// choices between fewer blocks and fewer bytes: the optimal parse must find the
// exact minimum, flag bytes included.
TEST(CompressionSizes, Lz77ReachesTheExactMinimumOnShortInputs)
{
    std::mt19937 random(11);
    for (unsigned round = 0; round < 60; ++round) {
        Bytes data(9 + random() % 16);
        const unsigned values = 2 + round % 2;
        for (std::uint8_t &byte : data)
            byte = std::uint8_t(random() % values);
        for (bool vramSafe : {true, false}) {
            SCOPED_TRACE(testing::PrintToString(data) + (vramSafe ? " video memory" : " work memory"));
            const std::optional<Bytes> stream = gba::encodeLz77(data, {.vramSafe = vramSafe});
            ASSERT_TRUE(stream);
            std::string error;
            std::size_t used = 0;
            ASSERT_EQ(decodeLz77(*stream, vramSafe ? Lz77Target::Vram : Lz77Target::Wram, error, &used), data) << error;
            EXPECT_EQ(used, smallestLz77(data, vramSafe ? 2 : 1));
        }
    }
}

// The fewest bytes any RLE stream of `data` can take (no padding), found by
// trying every way to cut it into pieces.
std::size_t smallestRle(const Bytes &data)
{
    std::size_t best = SIZE_MAX;
    std::function<void(std::size_t, std::size_t)> tryFrom = [&](std::size_t at, std::size_t bytes) {
        if (at == data.size()) {
            best = std::min(best, 4 + bytes);
            return;
        }
        for (std::size_t count = 1; count <= std::min<std::size_t>(128, data.size() - at); ++count)
            tryFrom(at + count, bytes + 1 + count);
        for (std::size_t run = 3; run <= std::min<std::size_t>(130, data.size() - at); ++run) {
            if (std::count(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + run), data[at])
                == std::ptrdiff_t(run))
                tryFrom(at + run, bytes + 2);
        }
    };
    tryFrom(0, 0);
    return best;
}

TEST(CompressionSizes, RleReachesTheExactMinimumOnShortInputs)
{
    std::mt19937 random(12);
    for (unsigned round = 0; round < 40; ++round) {
        Bytes data(4 + random() % 11);
        for (std::uint8_t &byte : data)
            byte = std::uint8_t(random() % 3 == 0 ? 1 : 0);
        SCOPED_TRACE(testing::PrintToString(data));
        const std::optional<Bytes> stream = gba::encodeRle(data);
        ASSERT_TRUE(stream);
        std::string error;
        std::size_t used = 0;
        ASSERT_EQ(decodeRle(*stream, error, &used), data) << error;
        EXPECT_EQ(used, smallestRle(data));
    }
}

TEST(CompressionSizes, RandomDataGrowsByTheHeaderAtMostWithAuto)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        Bytes data(1000 + seed * 333);
        for (std::uint8_t &byte : data)
            byte = std::uint8_t(random());
        const std::optional<gba::Encoded> chosen = gba::encodeAuto(data);
        ASSERT_TRUE(chosen);
        EXPECT_LE(chosen->bytes.size(), padded(data.size() + 4));
        EXPECT_EQ(chosen->compression, gba::Compression::None);
    }
}

} // namespace
