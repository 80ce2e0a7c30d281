#include "sprite_editor/core/spriteobjects.h"
#include "sprite_editor/core/spriteproject.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace spritemason;

namespace {

// Sprite 0: wide 16x8 in 16 colours at block 4, bank 3; sprite 1 deleted;
// sprite 2: tall 8x32 in 256 colours at block 40; sprite 3: 8x8 at block 100.
SpriteProject threeSprites()
{
    SpriteProject p;
    p.SelectColour(0x37);
    p.CreateSprite(4, 4 + 1);
    p.CreateSprite(70, 70);
    p.setCreationDepth256(true);
    p.CreateSprite(40, 40 + 97);
    p.setCreationDepth256(false);
    p.CreateSprite(100, 100);
    p.SelectSprite(1);
    p.DeleteSprite();
    for (int i = 0; i < TileStoreBytes; i += 7)
        p.setTileByte(static_cast<std::size_t>(i), static_cast<std::uint8_t>(i / 7));
    return p;
}

} // namespace

// The defined entries in entry order, with the console's shape codes: the
// editor's wide is the console's wide whatever either numbers it.
TEST(SpriteObjects, DefinedEntriesBecomeTheConsolesSpritesInEntryOrder)
{
    const SpriteProject project = threeSprites();
    mason::Error error;
    const auto sprites = projectSprites(project, "p.velk", &error);
    ASSERT_TRUE(sprites) << error;
    struct Expected {
        int entry;
        gba::ObjSize size;
        bool colours256;
        int bank;
        int tileBase;
    };
    const Expected expected[] = {
        {0, {gba::ObjWide, 0}, false, 3, 4},
        {2, {gba::ObjTall, 1}, true, 0, 40},
        {3, {gba::ObjSquare, 0}, false, 3, 100},
    };
    ASSERT_EQ(sprites->size(), std::size(expected));
    for (std::size_t i = 0; i < sprites->size(); ++i) {
        const gba::ObjSprite &sprite = (*sprites)[i];
        SCOPED_TRACE(expected[i].entry);
        EXPECT_EQ(sprite.entry, expected[i].entry);
        EXPECT_EQ(sprite.size, expected[i].size);
        EXPECT_EQ(gba::objDimensions(sprite.size),
                  spriteDimensions(project.entry(sprite.entry).shape, project.entry(sprite.entry).size));
        EXPECT_EQ(sprite.colours256, expected[i].colours256);
        EXPECT_EQ(sprite.paletteBank, expected[i].bank);
        EXPECT_EQ(sprite.tileBase, expected[i].tileBase);
    }
}

// In 2D the memory is written as it is, and each sprite's attributes are
// those of the editor's C export; in 1D the sprites' tiles follow one
// another and each tile index counts them.
TEST(SpriteObjects, BothMappingsOfAProject)
{
    const SpriteProject project = threeSprites();
    mason::Error error;
    const auto two = projectObjects(project, gba::ObjMapping::TwoD, "p.velk", &error);
    ASSERT_TRUE(two) << error;
    EXPECT_EQ(two->sprites, 3);
    EXPECT_EQ(two->colours256, 1);
    EXPECT_EQ(two->palette, std::vector<std::uint16_t>(project.palette().begin(), project.palette().end()));
    EXPECT_EQ(two->set.units, gba::ObjUnits);
    EXPECT_TRUE(std::equal(two->set.tiles.begin(), two->set.tiles.end(), project.tileStore().begin(),
                           project.tileStore().end()));
    std::vector<std::uint16_t> exported;
    for (int entry : {0, 2, 3}) {
        const auto attributes = OamAttributes(project.entry(entry));
        exported.insert(exported.end(), attributes.begin(), attributes.end());
    }
    EXPECT_EQ(two->set.attributes, exported);

    const auto one = projectObjects(project, gba::ObjMapping::OneD, "p.velk", &error);
    ASSERT_TRUE(one) << error;
    // 2 units, then 4 tiles of two units, then 1.
    EXPECT_EQ(one->set.units, 2 + 8 + 1);
    ASSERT_EQ(one->set.attributes.size(), 12u);
    const int firstTiles[] = {0, 2, 10};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(one->set.attributes[4 * i + 2] & 0x3FF, firstTiles[i]) << i;
    // Sprite 2's first row: the 64 bytes of blocks 40 and 41.
    const auto *store = project.tileStore().data();
    EXPECT_TRUE(std::equal(one->set.tiles.begin() + 64, one->set.tiles.begin() + 128, store + 40 * 32));
}

// What cannot become the console's objects is refused with the project's
// name and the sprite at fault.
TEST(SpriteObjects, RefusalsNameTheProjectAndTheSprite)
{
    struct Case {
        const char *what;
        std::vector<std::pair<int, SpriteEntry>> entries;
        gba::ObjMapping mapping;
        std::string message; // the whole message, or its start when it ends in "..."
    };
    std::vector<std::pair<int, SpriteEntry>> overlapping;
    for (int i = 0; i < 9; ++i)
        overlapping.push_back({i, SpriteEntry{3, 0, 0, 1, 0}}); // 64x64 in 256 colours: 128 units each
    const Case cases[] = {
        {"no sprites", {}, gba::ObjMapping::OneD, "p.velk defines no sprites"},
        {"a size outside the twelve",
         {{5, SpriteEntry{4, 0, 0, 0, 0}}},
         gba::ObjMapping::TwoD,
         "p.velk: sprite 5 has no size of the console"},
        {"a sprite past the grid",
         {{7, SpriteEntry{3, 0, 25 * 32, 0, 0}}},
         gba::ObjMapping::TwoD,
         "p.velk: sprite 7: its tiles reach past the 32 x 32 grid of sprite memory"},
        {"more tiles than the memory holds", overlapping, gba::ObjMapping::OneD, "p.velk: sprite 8: ..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SpriteProject project;
        for (const auto &[number, entry] : c.entries)
            project.setEntry(number, entry);
        mason::Error error;
        EXPECT_FALSE(projectObjects(project, c.mapping, "p.velk", &error));
        if (c.message.ends_with("...")) {
            EXPECT_TRUE(error.starts_with(c.message.substr(0, c.message.size() - 3))) << error;
        } else {
            EXPECT_EQ(error, c.message);
        }
        // A null error is allowed.
        EXPECT_FALSE(projectObjects(project, c.mapping, "p.velk", nullptr));
    }
}
