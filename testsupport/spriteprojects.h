#pragma once

#include "sprite_editor/core/spriteproject.h"

#include <random>
#include <vector>

namespace testsupport {

// Sprite projects for the sprite converter's tests and benchmarks, filled
// from random numbers with fixed seeds.

struct SpriteSpec {
    int width = 8;
    int height = 8;
    bool colours256 = false;
};

// Every palette entry a random 15-bit colour.
inline void randomSpritePalette(spritemason::SpriteProject &project, std::mt19937 &random)
{
    for (int i = 0; i < spritemason::PaletteSize; ++i)
        project.setPaletteEntry(i, static_cast<std::uint16_t>(random() & 0x7FFF));
}

// Creates the sprites in order, each at the first free place of the grid
// (a 256-colour sprite at an even block, which the console's 256-colour tile
// numbers need), a 16-colour one in a random bank, every pixel a random index
// (0, transparent, among them). False when one finds no place.
inline bool addRandomSprites(spritemason::SpriteProject &project, const std::vector<SpriteSpec> &specs,
                             std::mt19937 &random)
{
    using namespace spritemason;
    for (const SpriteSpec &spec : specs) {
        project.setCreationDepth256(spec.colours256);
        const int columns = spec.width / 8 * (spec.colours256 ? 2 : 1);
        const int rows = spec.height / 8;
        int created = -1;
        for (int first = 0; first < BlockCount && created < 0; first += spec.colours256 ? 2 : 1) {
            const int last = first + (rows - 1) * GridSide + columns - 1;
            if (first % GridSide + columns > GridSide || last >= BlockCount)
                continue;
            if (project.CreateSprite(first, last) == SpriteProject::CreateResult::Created)
                created = project.selectedSprite();
        }
        if (created < 0)
            return false;
        if (!spec.colours256)
            project.setPaletteBank(created, static_cast<int>(random() % 16));
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x)
                project.SetSpritePixel(created, x, y, static_cast<int>(random() % (spec.colours256 ? 256 : 16)));
    }
    return true;
}

// The twelve sprite sizes of the console.
inline std::vector<SpriteSpec> everySpriteSize(bool colours256)
{
    std::vector<SpriteSpec> specs;
    for (const auto &[width, height] : {std::pair{8, 8},
                                        {16, 16},
                                        {32, 32},
                                        {64, 64},
                                        {16, 8},
                                        {32, 8},
                                        {32, 16},
                                        {64, 32},
                                        {8, 16},
                                        {8, 32},
                                        {16, 32},
                                        {32, 64}})
        specs.push_back({width, height, colours256});
    return specs;
}

// A project whose 128 sprites fill the whole sprite memory: 64 of 32 x 16
// pixels in 16 colours and 64 of 16 x 16 in 256, alternating.
inline spritemason::SpriteProject fullSpriteProject(unsigned seed)
{
    spritemason::SpriteProject project;
    std::mt19937 random(seed);
    randomSpritePalette(project, random);
    std::vector<SpriteSpec> specs;
    for (int i = 0; i < 64; ++i) {
        specs.push_back({32, 16, false});
        specs.push_back({16, 16, true});
    }
    addRandomSprites(project, specs, random);
    return project;
}

} // namespace testsupport
