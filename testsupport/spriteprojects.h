#pragma once

#include "gba/objects.h"
#include "sprite_editor/core/spriteproject.h"

#include <random>
#include <vector>

namespace testsupport {

// Sprite projects for the sprite converter's tests and benchmarks, filled
// from random numbers with fixed seeds.

struct SpritePlan {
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
inline bool addRandomSprites(spritemason::SpriteProject &project, const std::vector<SpritePlan> &plans,
                             std::mt19937 &random)
{
    using namespace spritemason;
    for (const SpritePlan &plan : plans) {
        project.setCreationDepth256(plan.colours256);
        const int columns = plan.width / 8 * (plan.colours256 ? 2 : 1);
        const int rows = plan.height / 8;
        int created = -1;
        for (int first = 0; first < BlockCount && created < 0; first += plan.colours256 ? 2 : 1) {
            const int last = first + (rows - 1) * GridSide + columns - 1;
            if (first % GridSide + columns > GridSide || last >= BlockCount)
                continue;
            if (project.CreateSprite(first, last) == SpriteProject::CreateResult::Created)
                created = project.selectedSprite();
        }
        if (created < 0)
            return false;
        if (!plan.colours256)
            project.setPaletteBank(created, static_cast<int>(random() % 16));
        for (int y = 0; y < plan.height; ++y)
            for (int x = 0; x < plan.width; ++x)
                project.SetSpritePixel(created, x, y, static_cast<int>(random() % (plan.colours256 ? 256 : 16)));
    }
    return true;
}

// The twelve sprite sizes of the console, in its order.
inline std::vector<SpritePlan> everySpriteSize(bool colours256)
{
    std::vector<SpritePlan> plans;
    for (const gba::ObjSize size : gba::ObjSizes) {
        const auto [width, height] = gba::objDimensions(size);
        plans.push_back({width, height, colours256});
    }
    return plans;
}

// A project whose 128 sprites fill the whole sprite memory: 64 of 32 x 16
// pixels in 16 colours and 64 of 16 x 16 in 256, alternating.
inline spritemason::SpriteProject fullSpriteProject(unsigned seed)
{
    spritemason::SpriteProject project;
    std::mt19937 random(seed);
    randomSpritePalette(project, random);
    std::vector<SpritePlan> plans;
    for (int i = 0; i < 64; ++i) {
        plans.push_back({32, 16, false});
        plans.push_back({16, 16, true});
    }
    addRandomSprites(project, plans, random);
    return project;
}

} // namespace testsupport
