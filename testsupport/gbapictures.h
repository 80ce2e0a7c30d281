#pragma once

#include "common/image.h"

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace testsupport {

// Pictures for the Game Boy Advance converter's tests and benchmarks, made
// from random numbers with fixed seeds, as the picture reader gives them:
// one mason::Argb a pixel (or indices into a colour table).

// Sets pixel (x, y) of an Argb32 picture; the caller keeps it inside.
inline void setPixel(mason::Image &image, int x, int y, mason::Argb colour)
{
    image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)]
        = colour;
}

// Sets pixel (x, y) of an Indexed8 picture to `index`.
inline void setIndex(mason::Image &image, int x, int y, std::uint8_t index)
{
    image.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)]
        = index;
}

// A random opaque 24-bit colour whose 15-bit value is unique among `used`.
inline mason::Argb distinctColour(std::mt19937 &random, std::vector<bool> &used)
{
    for (;;) {
        const mason::Argb rgb = mason::argb(static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                                            static_cast<int>(random() % 256));
        const int colour = (mason::redOf(rgb) >> 3) | (mason::greenOf(rgb) >> 3) << 5 | (mason::blueOf(rgb) >> 3) << 10;
        if (!used[static_cast<std::size_t>(colour)]) {
            used[static_cast<std::size_t>(colour)] = true;
            return rgb;
        }
    }
}

// A picture of `columns` x `rows` tiles drawn from `k` hidden banks of 15
// colours each: every tile takes one bank and a random subset of it (between
// `fewest` and `most` colours), so the picture fits in k banks (fewer when
// the tiles of a bank leave some of its colours unused). Every pixel is
// opaque.
inline mason::Image hiddenBankPicture(int k, int columns, int rows, int fewest, int most, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<bool> used(0x8000, false);
    std::vector<std::vector<mason::Argb>> banks(static_cast<std::size_t>(k));
    for (auto &bank : banks) {
        for (int i = 0; i < 15; ++i)
            bank.push_back(distinctColour(random, used));
    }
    mason::Image image = mason::Image::argb32(columns * 8, rows * 8);
    for (int ty = 0; ty < rows; ++ty) {
        for (int tx = 0; tx < columns; ++tx) {
            // Tile n takes hidden bank n mod k, and exactly `count` of its
            // colours: the first `count` of a shuffle fill the first pixels,
            // the rest of the tile repeats them at random.
            std::vector<mason::Argb> bank = banks[static_cast<std::size_t>((ty * columns + tx) % k)];
            std::shuffle(bank.begin(), bank.end(), random);
            const int count = fewest + static_cast<int>(random() % static_cast<unsigned>(most - fewest + 1));
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const int pick = (y * 8 + x) < count ? (y * 8 + x) : static_cast<int>(random() % count);
                    setPixel(image, tx * 8 + x, ty * 8 + y, bank[static_cast<std::size_t>(pick)]);
                }
            }
        }
    }
    return image;
}

// A picture of `columns` x `rows` cells, each one of `baseTiles` random
// tiles, mirrored at random; each base tile draws up to `colours` colours
// from one of `banks` hidden banks, and about one pixel in eight is
// transparent (alpha 0).
inline mason::Image repeatedTilesPicture(int columns, int rows, int banks, int baseTiles, int colours, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<bool> used(0x8000, false);
    std::vector<std::vector<mason::Argb>> palette(static_cast<std::size_t>(banks));
    for (auto &bank : palette) {
        for (int i = 0; i < 15; ++i)
            bank.push_back(distinctColour(random, used));
    }
    std::vector<std::array<mason::Argb, 64>> tiles(static_cast<std::size_t>(baseTiles));
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        const std::vector<mason::Argb> &bank = palette[t % palette.size()];
        for (mason::Argb &pixel : tiles[t]) {
            pixel = random() % 8 == 0 ? mason::argb(0, 0, 0, 0)
                                      : bank[static_cast<std::size_t>(random() % static_cast<unsigned>(colours))];
        }
    }
    mason::Image image = mason::Image::argb32(columns * 8, rows * 8);
    for (int ty = 0; ty < rows; ++ty) {
        for (int tx = 0; tx < columns; ++tx) {
            const std::array<mason::Argb, 64> &tile = tiles[random() % tiles.size()];
            const bool h = random() % 2;
            const bool v = random() % 2;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x)
                    setPixel(image, tx * 8 + x, ty * 8 + y,
                             tile[static_cast<std::size_t>((v ? 7 - y : y) * 8 + (h ? 7 - x : x))]);
            }
        }
    }
    return image;
}

// A picture of `count` tiles, `columns` a row and at least `minimumRows`
// rows (the cells after the last tile copies of tile 0), no two alike even
// when mirrored: a marker colour sits at the top-left pixel only, and the
// tile's number is written in two colours in the pixels of rows 2 and 3.
inline mason::Image distinctTilesPicture(int count, int columns, int minimumRows = 1)
{
    const int rows = std::max(minimumRows, (count + columns - 1) / columns);
    mason::Image image = mason::Image::argb32(columns * 8, rows * 8, mason::argb(0, 0, 255));
    for (int n = 0; n < rows * columns; ++n) {
        const int number = n < count ? n : 0;
        const int left = n % columns * 8;
        const int top = n / columns * 8;
        setPixel(image, left, top, mason::argb(255, 0, 0));
        for (int bit = 0; bit < 16; ++bit)
            setPixel(image, left + bit % 8, top + 2 + bit / 8,
                     (number >> bit) & 1 ? mason::argb(255, 255, 255) : mason::argb(0, 0, 0));
    }
    return image;
}

} // namespace testsupport
