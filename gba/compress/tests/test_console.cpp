// Every stream unpacked by the BIOS calls a game would use, as the emulator
// mGBA runs them: a small ROM makes the call, and the unpacked bytes are read
// back from work or video memory. It checks our reading of the formats against
// an implementation that is not ours.

extern "C" {
#include <mgba/flags.h> // before every other mGBA header, or mCore has the wrong layout

#include <mgba-util/vfs.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
}

#include "gba/compress/compression.h"
#include "gba/compress/huffman.h"
#include "gba/compress/lz77.h"
#include "gba/compress/rle.h"
#include "gba/compress/tests/samples.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <iterator>

using namespace gbatest;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t WorkMemory = 0x02000000;
constexpr std::uint32_t VideoMemory = 0x06000000;
constexpr std::uint32_t RequestAddress = 0x08010000;
constexpr std::uint32_t DoneAddress = 0x03007000;
constexpr std::uint32_t Done = 0xC0FFEE;

void ignoreLog(mLogger *, int, mLogLevel, const char *, va_list)
{}

const Bytes &unpackRom()
{
    static const Bytes rom = [] {
        std::ifstream file(GBA_UNPACK_ROM, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return rom;
}

// Runs the ROM on `stream` with BIOS call `call` into `destination`, and reads
// back `size` bytes; nothing if the call did not return.
std::optional<Bytes> unpackOnConsole(const Bytes &stream, unsigned call, std::uint32_t destination, std::size_t size)
{
    static mLogger logger{ignoreLog, nullptr};
    mLogSetDefaultLogger(&logger);
    Bytes image = unpackRom();
    image.resize(RequestAddress - 0x08000000, 0);
    for (std::uint32_t word : {std::uint32_t(call), RequestAddress + 16, destination, std::uint32_t(0)}) {
        for (int shift = 0; shift < 32; shift += 8)
            image.push_back(std::uint8_t(word >> shift));
    }
    image.insert(image.end(), stream.begin(), stream.end());

    // The core owns the file once loadROM takes it, and closes it.
    VFile *file = VFileFromConstMemory(image.data(), image.size());
    mCore *core = mCoreFindVF(file);
    std::optional<Bytes> result;
    bool loaded = false;
    if (core && core->init(core)) {
        mCoreInitConfig(core, nullptr);
        std::vector<color_t> video(240 * 160);
        core->setVideoBuffer(core, video.data(), 240);
        loaded = core->loadROM(core, file);
        if (loaded) {
            core->reset(core);
            for (int frame = 0; frame < 60; ++frame) {
                core->runFrame(core);
                if (core->busRead32(core, DoneAddress) == Done) {
                    result.emplace();
                    for (std::size_t i = 0; i < size; ++i)
                        result->push_back(std::uint8_t(core->busRead8(core, destination + std::uint32_t(i))));
                    break;
                }
            }
        }
        mCoreConfigDeinit(&core->config);
        core->deinit(core);
    }
    if (!loaded)
        file->close(file);
    return result;
}

struct Routine {
    const char *name;
    unsigned call;
    std::uint32_t destination;
};

struct Format {
    const char *name;
    std::optional<Bytes> (*encode)(std::span<const std::uint8_t>);
    std::vector<Routine> routines;
};

TEST(Console, TheBiosRestoresEveryByte)
{
    const Routine huffman[]
        = {{"HuffUnComp to work memory", 0x13, WorkMemory}, {"HuffUnComp to video memory", 0x13, VideoMemory}};
    const std::vector<Format> formats = {
        {"lz77",
         [](std::span<const std::uint8_t> d) { return gba::encodeLz77(d, {.vramSafe = true}); },
         {{"LZ77UnCompWram", 0x11, WorkMemory}, {"LZ77UnCompVram", 0x12, VideoMemory}}},
        {"rle",
         [](std::span<const std::uint8_t> d) { return gba::encodeRle(d); },
         {{"RLUnCompWram", 0x14, WorkMemory}, {"RLUnCompVram", 0x15, VideoMemory}}},
        {"huff4", [](std::span<const std::uint8_t> d) { return gba::encodeHuffman(d, 4); }, {huffman[0], huffman[1]}},
        {"huff8", [](std::span<const std::uint8_t> d) { return gba::encodeHuffman(d, 8); }, {huffman[0], huffman[1]}},
    };
    for (const Sample &sample : samples()) {
        // Video memory holds 96 KiB.
        if (sample.bytes.empty() || sample.bytes.size() > 65536)
            continue;
        SCOPED_TRACE(sample.name);
        for (const Format &format : formats) {
            const std::optional<Bytes> stream = format.encode(sample.bytes);
            ASSERT_TRUE(stream);
            for (const Routine &routine : format.routines) {
                SCOPED_TRACE(std::string(format.name) + " with " + routine.name);
                // Video memory takes halfwords: an odd last byte never gets there.
                const std::size_t size
                    = routine.destination == VideoMemory ? sample.bytes.size() / 2 * 2 : sample.bytes.size();
                const std::optional<Bytes> unpacked = unpackOnConsole(*stream, routine.call, routine.destination, size);
                ASSERT_TRUE(unpacked);
                EXPECT_TRUE(std::equal(unpacked->begin(), unpacked->end(), sample.bytes.begin()));
            }
        }
    }
}

// The reason for the rule: a stream that references the byte just before is
// right in work memory and wrong in video memory.
TEST(Console, DistanceOneBreaksInVideoMemory)
{
    const Bytes data(64, 0x5A);
    const std::optional<Bytes> anywhere = gba::encodeLz77(data, {.vramSafe = false});
    ASSERT_TRUE(anywhere);
    EXPECT_EQ(unpackOnConsole(*anywhere, 0x11, WorkMemory, data.size()), data);
    EXPECT_NE(unpackOnConsole(*anywhere, 0x12, VideoMemory, data.size()), data);
    const std::optional<Bytes> safe = gba::encodeLz77(data, {.vramSafe = true});
    ASSERT_TRUE(safe);
    EXPECT_EQ(unpackOnConsole(*safe, 0x12, VideoMemory, data.size()), data);
}

} // namespace
