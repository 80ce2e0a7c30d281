/*
 * Builds the table of named inputs that the encoder tests run over. Two fixture files are read
 * from the directory named by GBA_COMPRESS_FIXTURES; the other inputs are computed by the helpers
 * here or inline in samples(). Every generator uses a fixed seed or a formula, so each call gives
 * the same bytes. Each call to samples() or screenTiles() reads the files again and throws
 * std::runtime_error if one cannot be opened.
 */
#include "gba/compress/tests/samples.h"

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>

namespace gbatest {

namespace {

std::vector<std::uint8_t> loadFixture(const std::string &name)
{
    const std::string path = std::string(GBA_COMPRESS_FIXTURES) + "/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    // Stream-buffer iterators read every byte as it is, with no whitespace skipping, up to the end
    // of the file.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes the value little-endian; bits above the sixteenth are dropped.
void appendHalfword(std::vector<std::uint8_t> &out, unsigned value)
{
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t(value >> 8));
}

// A background map of the screen shot: each 8x8 tile replaced by the number
// of the first equal tile, as 16-bit entries.
std::vector<std::uint8_t> screenMap(const std::vector<std::uint8_t> &tiles)
{
    std::map<std::vector<std::uint8_t>, unsigned> numbers;
    std::vector<std::uint8_t> map;
    // Steps one 32-byte tile at a time; a trailing piece shorter than a tile gets no entry.
    for (std::size_t at = 0; at + 32 <= tiles.size(); at += 32) {
        std::vector<std::uint8_t> tile(tiles.begin() + std::ptrdiff_t(at), tiles.begin() + std::ptrdiff_t(at + 32));
        // The size is read before the insertion, so a new tile gets the count of distinct tiles
        // seen so far (0, 1, 2, ...). A repeated tile is not inserted and keeps the number of its
        // first occurrence.
        const auto [it, added] = numbers.emplace(std::move(tile), unsigned(numbers.size()));
        appendHalfword(map, it->second);
    }
    return map;
}

// Tiles as a drawing program makes them: a few patterns (stripes, a frame, a
// checker board, blank), in one of several colours, repeated in rows.
std::vector<std::uint8_t> generatedTiles(std::size_t count)
{
    std::vector<std::uint8_t> out;
    // A fixed seed, so the tiles come out the same on every run.
    std::mt19937 random(7);
    for (std::size_t tile = 0; tile < count; ++tile) {
        const unsigned pattern = unsigned(random() % 5);
        const unsigned colour = 1 + unsigned(random() % 15);
        for (unsigned y = 0; y < 8; ++y) {
            for (unsigned x = 0; x < 8; x += 2) {
                auto pixel = [&](unsigned px) -> unsigned {
                    switch (pattern) {
                    case 0: return 0;
                    case 1: return y % 2 ? colour : 0;
                    case 2: return (px == 0 || px == 7 || y == 0 || y == 7) ? colour : 1;
                    case 3: return (px + y) % 2 ? colour : 2;
                    default: return (px + y * 3) % 16;
                    }
                };
                // Two pixels per byte, the left one in the low nibble: 4 bytes a row and 32 a
                // tile.
                out.push_back(std::uint8_t(pixel(x) | pixel(x + 1) << 4));
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> out(count);
    for (std::uint8_t &byte : out)
        byte = std::uint8_t(random());
    return out;
}

// A value of each count of a Fibonacci series: the deepest Huffman tree
// for its length of data.
std::vector<std::uint8_t> fibonacciCounts(unsigned values)
{
    std::vector<std::uint8_t> out;
    // The counts run 1, 2, 3, 5, 8, ...: value 0 appears once, value 1 twice, value 2 three times.
    // With 24 values the output is more than 64 KiB.
    std::size_t previous = 1;
    std::size_t count = 1;
    for (unsigned value = 0; value < values; ++value) {
        out.insert(out.end(), count, std::uint8_t(value));
        const std::size_t next = previous + count;
        previous = count;
        count = next;
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> screenTiles()
{
    return loadFixture("screen.4bpp");
}

std::vector<Sample> samples()
{
    std::vector<Sample> table;
    const std::vector<std::uint8_t> tiles = screenTiles();
    table.push_back({"screen_tiles", tiles});
    // The first 64 tiles only.
    table.push_back({"screen_tiles_first_2_KiB", {tiles.begin(), tiles.begin() + 2048}});
    table.push_back({"screen_map", screenMap(tiles)});
    table.push_back({"screen_palette", loadFixture("screen.pal")});
    std::vector<std::uint8_t> gradient;
    for (unsigned i = 0; i < 256; ++i)
        appendHalfword(gradient, (i / 8) | (i % 32) << 5 | (31 - i / 8) << 10);
    table.push_back({"palette_256_colours", gradient});
    std::vector<std::uint8_t> rowsMap;
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x)
            appendHalfword(rowsMap, y < 20 ? (x % 4) | (y % 2 ? 0x400 : 0) | 0x1000 : 0);
    }
    table.push_back({"map_32x32_with_flips_and_bank", rowsMap});
    table.push_back({"generated_tiles", generatedTiles(256)});
    table.push_back({"zeros_4096", std::vector<std::uint8_t>(4096, 0)});
    table.push_back({"zeros_1", {0}});
    table.push_back({"empty", {}});
    table.push_back({"random_4096", randomBytes(4096, 1)});
    table.push_back({"random_16_KiB", randomBytes(16384, 2)});
    table.push_back({"zeros_70000", std::vector<std::uint8_t>(70000, 0)});
    std::vector<std::uint8_t> allValues;
    for (unsigned i = 0; i < 4096; ++i)
        allValues.push_back(std::uint8_t(i * 7 + i / 256));
    table.push_back({"all_256_values_equally_often", allValues});
    table.push_back({"fibonacci_counts", fibonacciCounts(24)});
    for (std::size_t length = 1; length <= 40; ++length) {
        const std::string suffix = "_" + std::to_string(length);
        table.push_back({"random" + suffix, randomBytes(length, unsigned(100 + length))});
        table.push_back({"same_byte" + suffix, std::vector<std::uint8_t>(length, 0xA5)});
        std::vector<std::uint8_t> pairs;
        for (std::size_t i = 0; i < length; ++i)
            pairs.push_back(std::uint8_t(i % 2 ? 0x11 : 0x22));
        table.push_back({"alternating" + suffix, pairs});
    }
    // Lengths on both sides of the RLE limit of 130 for a run and 128 for literals, and around
    // twice it.
    for (std::size_t run : {2, 3, 4, 129, 130, 131, 132, 260, 261}) {
        const std::string suffix = "_" + std::to_string(run);
        table.push_back({"run" + suffix, std::vector<std::uint8_t>(run, 0x7E)});
        // Literals, a run of 0x7E, literals again, then a run of zeros.
        std::vector<std::uint8_t> framed{1, 2, 3};
        framed.insert(framed.end(), run, 0x7E);
        framed.insert(framed.end(), {4, 5, 6});
        framed.insert(framed.end(), run, 0x00);
        table.push_back({"runs_between_literals" + suffix, framed});
    }
    std::vector<std::uint8_t> literals;
    for (unsigned i = 0; i < 300; ++i)
        literals.push_back(std::uint8_t(i * 37 + 11));
    table.push_back({"literals_300", literals});
    return table;
}

} // namespace gbatest
