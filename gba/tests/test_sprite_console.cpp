// Sprites laid out by the converter, shown by the emulator mGBA: the test
// writes the tiles, the palette and the attributes (placed on the screen) into
// the console's memory, turns the sprites on in either mapping, and compares
// the frame with the pixels read from the project-style two-dimensional memory.
// It checks our reading of the sprite hardware against an implementation that
// is not ours.

extern "C" {
#include <mgba/flags.h> // before every other mGBA header, or mCore has the wrong layout

#include <mgba-util/vfs.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
}

#include "gba/sprites.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <iterator>
#include <random>

namespace {

using mason::Bytes;

constexpr int ScreenWidth = 240;
constexpr int ScreenHeight = 160;
constexpr std::uint16_t Backdrop = 0x2D6B;

void ignoreSpriteLog(mLogger *, int, mLogLevel, const char *, va_list)
{}

// Where a sprite stands on the screen.
struct Placed {
    gba::ObjSprite sprite;
    int x = 0;
    int y = 0;
};

// What the console should show: the backdrop, and each sprite's pixels read
// from the two-dimensional memory (a row of tiles 32 units below the one
// above; 16-colour pixels from the sprite's bank, 0 transparent).
std::vector<std::uint16_t> expectedScreen(const Bytes &memory, const std::vector<std::uint16_t> &palette,
                                          const std::vector<Placed> &placed)
{
    std::vector<std::uint16_t> screen(ScreenWidth * ScreenHeight, Backdrop);
    for (const Placed &p : placed) {
        const auto [width, height] = gba::objDimensions(p.sprite.size);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t unit
                    = static_cast<std::size_t>(p.sprite.tileBase + y / 8 * 32 + x / 8 * (p.sprite.colours256 ? 2 : 1));
                const std::uint8_t byte = memory[unit * 32
                                                 + static_cast<std::size_t>(
                                                     p.sprite.colours256 ? y % 8 * 8 + x % 8 : y % 8 * 4 + x % 8 / 2)];
                const int index = p.sprite.colours256 ? byte : (x % 2 == 0 ? byte & 15 : byte >> 4);
                if (index == 0)
                    continue;
                const int entry = p.sprite.colours256 ? index : p.sprite.paletteBank * 16 + index;
                screen[static_cast<std::size_t>((p.y + y) * ScreenWidth + p.x + x)]
                    = palette[static_cast<std::size_t>(entry)];
            }
        }
    }
    return screen;
}

// Shows the tiles, palette and attributes (four halfwords a sprite, x and y
// already set) with the sprites on in the given mapping; the frame in 15-bit
// colours, or nothing when the emulator cannot run.
std::optional<std::vector<std::uint16_t>> showOnConsole(const Bytes &tiles, const std::vector<std::uint16_t> &palette,
                                                        const std::vector<std::uint16_t> &attributes,
                                                        bool oneDimensional)
{
    static mLogger logger{ignoreSpriteLog, nullptr};
    mLogSetDefaultLogger(&logger);
    std::ifstream file(GBA_UNPACK_ROM, std::ios::binary);
    Bytes image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The unpacking ROM with a request for no call: it starts, says Done and
    // waits, leaving the display to the test.
    image.resize(0x10000 + 16, 0);
    VFile *rom = VFileFromConstMemory(image.data(), image.size());
    mCore *core = mCoreFindVF(rom);
    std::optional<std::vector<std::uint16_t>> result;
    bool loaded = false;
    if (core && core->init(core)) {
        mCoreInitConfig(core, nullptr);
        std::vector<color_t> video(ScreenWidth * ScreenHeight);
        core->setVideoBuffer(core, video.data(), ScreenWidth);
        loaded = core->loadROM(core, rom);
        if (loaded) {
            core->reset(core);
            core->runFrame(core);
            for (std::size_t i = 0; i + 1 < tiles.size(); i += 2)
                core->busWrite16(core, 0x06010000 + static_cast<std::uint32_t>(i),
                                 static_cast<std::uint16_t>(tiles[i] | tiles[i + 1] << 8));
            core->busWrite16(core, 0x05000000, Backdrop);
            for (std::size_t i = 0; i < palette.size(); ++i)
                core->busWrite16(core, 0x05000200 + static_cast<std::uint32_t>(2 * i), palette[i]);
            for (std::size_t i = 0; i < 128 * 4; ++i)
                core->busWrite16(core, 0x07000000 + static_cast<std::uint32_t>(2 * i),
                                 i < attributes.size() ? attributes[i] : (i % 4 == 0 ? 0x0200 : 0));
            core->busWrite16(core, 0x04000000, static_cast<std::uint16_t>(0x1000 | (oneDimensional ? 0x40 : 0)));
            core->runFrame(core);
            core->runFrame(core);
            result.emplace();
            for (const color_t pixel : video) {
                // Bytes red, green, blue; each 5-bit channel c shows as (c << 3) | (c >> 2).
                const std::uint32_t rgb = static_cast<std::uint32_t>(pixel);
                result->push_back(
                    static_cast<std::uint16_t>(((rgb >> 3) & 31) | ((rgb >> 11) & 31) << 5 | ((rgb >> 19) & 31) << 10));
            }
        }
        mCoreConfigDeinit(&core->config);
        core->deinit(core);
    }
    if (!loaded)
        rom->close(rom);
    return result;
}

// Places the sprites on shelves, the tallest first, left to right; the
// result keeps the sprites' order.
std::vector<Placed> shelve(const std::vector<gba::ObjSprite> &sprites)
{
    std::vector<std::size_t> order(sprites.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&sprites](std::size_t a, std::size_t b) {
        return gba::objDimensions(sprites[a].size).second > gba::objDimensions(sprites[b].size).second;
    });
    std::vector<Placed> placed(sprites.size());
    int x = 0, y = 0, shelf = 0;
    for (const std::size_t i : order) {
        const auto [width, height] = gba::objDimensions(sprites[i].size);
        if (x + width > ScreenWidth) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        placed[i] = {sprites[i], x, y};
        x += width;
        shelf = std::max(shelf, height);
    }
    return placed;
}

} // namespace

// All twelve sizes, 16- and 256-colour sprites alternating (so that in 1d a
// 256-colour sprite starts on an odd tile), each from a random place of a
// random memory (256-colour sprites at even units, as the 2d mapping needs):
// the console shows in each mapping what the memory holds.
TEST(SpriteConsole, TheConsoleShowsEverySprite)
{
    std::mt19937 random(9);
    Bytes memory(gba::ObjMemoryBytes);
    for (std::uint8_t &byte : memory)
        byte = static_cast<std::uint8_t>(random());
    std::vector<std::uint16_t> palette(256);
    for (std::uint16_t &colour : palette)
        colour = static_cast<std::uint16_t>(random() & 0x7FFF);
    for (const bool firstIs256 : {false, true}) {
        std::vector<gba::ObjSprite> sprites;
        int n = 0;
        for (const gba::ObjSize size : gba::ObjSizes) {
            gba::ObjSprite sprite;
            sprite.entry = n;
            sprite.size = size;
            sprite.colours256 = (n % 2 == 0) == firstIs256;
            sprite.paletteBank = sprite.colours256 ? 0 : static_cast<int>(random() % 16);
            const auto [width, height] = gba::objDimensions(sprite.size);
            const int columns = width / 8 * (sprite.colours256 ? 2 : 1);
            const int column = static_cast<int>(random() % static_cast<unsigned>(33 - columns)) & ~1;
            const int row = static_cast<int>(random() % static_cast<unsigned>(33 - height / 8));
            sprite.tileBase = row * 32 + column;
            sprites.push_back(sprite);
            ++n;
        }
        const std::vector<Placed> placed = shelve(sprites);
        const std::vector<std::uint16_t> expected = expectedScreen(memory, palette, placed);
        for (const gba::ObjMapping mapping : {gba::ObjMapping::OneD, gba::ObjMapping::TwoD}) {
            const bool oneDimensional = mapping == gba::ObjMapping::OneD;
            SCOPED_TRACE(testing::Message() << (oneDimensional ? "1d" : "2d") << (firstIs256 ? ", 256 first" : ""));
            mason::Error error;
            const std::optional<gba::ObjSet> set = gba::layoutSprites(memory, sprites, mapping, &error);
            ASSERT_TRUE(set) << error;
            // An 8 x 8 16-colour sprite first puts the next, 256-colour one
            // on tile 1: the console draws it from there in 1d.
            if (oneDimensional && !firstIs256) {
                EXPECT_EQ(set->attributes[4 * 1 + 2] & 0x3FF, 1);
            }
            std::vector<std::uint16_t> attributes = set->attributes;
            for (std::size_t i = 0; i < placed.size(); ++i) {
                attributes[4 * i] = static_cast<std::uint16_t>((attributes[4 * i] & 0xFF00) | placed[i].y);
                attributes[4 * i + 1] = static_cast<std::uint16_t>((attributes[4 * i + 1] & 0xFE00) | placed[i].x);
            }
            const std::optional<std::vector<std::uint16_t>> shown
                = showOnConsole(set->tiles, palette, attributes, oneDimensional);
            ASSERT_TRUE(shown);
            int mismatches = 0;
            for (std::size_t i = 0; i < expected.size(); ++i)
                mismatches += (*shown)[i] != expected[i];
            EXPECT_EQ(mismatches, 0);
        }
    }
}
