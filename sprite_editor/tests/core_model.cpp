/*
 * Tests SpriteProject, the editor model: a 128-entry sprite table, an owner for every block of a
 * 32-block-wide grid, the tile bytes behind the blocks, a 256-entry 15-bit palette, the selected
 * colour with three button colours, and change notifications. The Fixture subscribes to the
 * colour, selection and pixel notifications and logs them in order, so tests can check exactly
 * which were raised. Sprites are created from a first and last block whose difference must match a
 * legal size for the current creation depth, and the pixel tests trace where a pixel lands in the
 * tile bytes for each depth. Refusals go to the scripted dialogs, where their messages are
 * checked.
 */
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/tests/support/scriptedspritedialogs.h"

#include "gba/objects.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace spritemason;

namespace {

// A project as the main dialog leaves it after its initialisation, with a
// log of every notification in the order raised.
struct Fixture {
    SpriteProject project;
    ScriptedDialogs dialogs;
    // One string per notification: "colour", "selection N" or "pixel N".
    QStringList events;

    Fixture()
    {
        // Refusal messages such as a full sprite table go to the scripted dialogs instead of a
        // real window.
        setRefusalDialogs(project, &dialogs);
        project.subscribe([this] { events << QStringLiteral("colour"); },
                          [this](int sprite) { events << QStringLiteral("selection %1").arg(sprite); });
        project.setPixelChangedHandler([this](int sprite) { events << QStringLiteral("pixel %1").arg(sprite); });
        project.SelectColour(7);
        project.SelectSprite(-1);
        // Clearing after the set-up selections leaves each test an empty log.
        events.clear();
    }

    // Creation selects the new sprite, so its number is read back from the selection.
    int create(int first, int last, bool depth256 = false)
    {
        project.setCreationDepth256(depth256);
        EXPECT_EQ(project.CreateSprite(first, last), SpriteProject::CreateResult::Created);
        return project.selectedSprite();
    }

    // Counts block-map entries naming the sprite, for checking how many blocks a create or delete
    // claimed.
    int blocksOwnedBy(int sprite) const
    {
        int count = 0;
        for (int owner : project.blockMap())
            count += owner == sprite;
        return count;
    }
};

} // namespace

TEST(SpriteModel, StartUpState)
{
    Fixture f;
    const SpriteProject &p = f.project;
    for (int i = 0; i < SpriteCount; ++i) {
        EXPECT_FALSE(p.entry(i).defined());
        EXPECT_FALSE(p.GetSpriteInfo(i).valid);
    }
    for (int owner : p.blockMap())
        EXPECT_EQ(owner, -1);
    for (std::uint8_t byte : p.tileStore())
        EXPECT_EQ(byte, 0);
    EXPECT_EQ(p.selectedSprite(), -1);
    EXPECT_EQ(p.selectedColour(), 7);
    // 0x6318 is 24 | 24 << 5 | 24 << 10, grey 24 in each 5-bit channel.
    EXPECT_EQ(p.selectedColourValue(), 0x6318);
    // Button 0 is the active one, so the fixture's SelectColour(7) is what sets it.
    EXPECT_EQ(p.buttonColour(0), 7);
    EXPECT_EQ(p.buttonColour(1), 1);
    EXPECT_EQ(p.buttonColour(2), 2);
    EXPECT_EQ(p.activeButton(), 0);
    EXPECT_FALSE(p.creationDepth256());
    EXPECT_EQ(p.palette(), p.startupPalette());
}

TEST(SpriteModel, StartUpPaletteEntries)
{
    const auto colours = SpriteProject().palette();
    const std::uint16_t firstSixteen[16] = {0x0000, 0x0010, 0x0200, 0x0210, 0x4000, 0x4010, 0x4200, 0x6318,
                                            0x4210, 0x001F, 0x03E0, 0x03FF, 0x7C00, 0x7C1F, 0x7FE0, 0x7FFF};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(colours[static_cast<std::size_t>(i)], firstSixteen[i]) << i;
    struct Case {
        int index;
        std::uint16_t value;
    };
    // Past the first 16, the palette is laid out in blocks of 32 entries: a grey ramp (16 * 0x421
    // is 16 in each channel), then ramps in red, green, blue and their pairs, each taking the
    // level 0..31 from its offset. The last block mixes red and blue with green held at 16 (0x200
    // = 16 << 5); for example 224 + 31 gives 31 | 31 << 10 plus 0x200.
    const Case cases[] = {
        {16, 16 * 0x421},
        {31, 0x7FFF}, // grey ramp after the replaced entries
        {32, 0},
        {32 + 9, 9}, // red ramp
        {64 + 9, 9 << 5},
        {96 + 9, 9 << 10}, // green, blue
        {128 + 9, 9 | 9 << 5},
        {160 + 9, 9 | 9 << 10},      // red+green, red+blue
        {192 + 9, 9 << 5 | 9 << 10}, // green+blue
        {224, 0x200},
        {224 + 31, 31 * 1025 + 0x200}, // red+blue, green fixed at 16
    };
    for (const Case &c : cases)
        EXPECT_EQ(colours[static_cast<std::size_t>(c.index)], c.value) << c.index;
}

// The editor's own facts of the twelve sizes: its shape codes and the block
// distances a selection spans from its top-left to its bottom-right block.
// The sizes themselves are the console's (gba/tests check its table).
TEST(SpriteModel, FootprintToShapeForAllTwelveSizes)
{
    // The editor's shape codes are 0 square, 1 tall and 2 wide. The difference is last block minus
    // first block in the 32-wide grid. A 16x16 sprite spans 2x2 blocks, giving 32 + 1 = 33. In 256
    // colours each tile takes two blocks side by side, giving 4 columns and 32 + 3 = 35.
    struct Case {
        gba::ObjSize console;
        int shape; // the editor's codes
        int size;
        int difference16;
        int difference256;
    };
    const Case cases[] = {
        {{gba::ObjSquare, 0}, 0, 0, 0, 1},    {{gba::ObjSquare, 1}, 0, 1, 33, 35},
        {{gba::ObjSquare, 2}, 0, 2, 99, 103}, {{gba::ObjSquare, 3}, 0, 3, 231, 239},
        {{gba::ObjWide, 0}, 2, 0, 1, 3},      {{gba::ObjWide, 1}, 2, 1, 3, 7},
        {{gba::ObjWide, 2}, 2, 2, 35, 39},    {{gba::ObjWide, 3}, 2, 3, 103, 111},
        {{gba::ObjTall, 0}, 1, 0, 32, 33},    {{gba::ObjTall, 1}, 1, 1, 96, 97},
        {{gba::ObjTall, 2}, 1, 2, 97, 99},    {{gba::ObjTall, 3}, 1, 3, 227, 231},
    };
    for (const Case &c : cases) {
        const std::string name = gba::objSizeName(c.console);
        SCOPED_TRACE(name);
        EXPECT_EQ(consoleSize(c.shape, c.size), c.console);
        EXPECT_EQ(editorShapeSize(c.console), (ShapeSize{c.shape, c.size}));
        EXPECT_EQ(FootprintToShape(c.difference16, false), (ShapeSize{c.shape, c.size}));
        EXPECT_EQ(FootprintToShape(c.difference256, true), (ShapeSize{c.shape, c.size}));
        EXPECT_EQ(sizeName(c.shape, c.size), name);
        EXPECT_EQ(footprintName(100, 100 + c.difference16, false), name + " 16 colour");
        EXPECT_EQ(footprintName(100, 100 + c.difference256, true), name + " 256 colour");
    }
    // The window names a tall and a wide sprite by their own sizes, whatever
    // the codes.
    EXPECT_EQ(sizeName(TallShape, 0), "8x16");
    EXPECT_EQ(sizeName(WideShape, 3), "64x32");
    // Differences that match no size are refused, including 0 in 256 colours, where even an 8x8
    // sprite needs a block pair.
    for (int notASize : {-1, 2, 4, 31, 34, 64, 232, 1000})
        EXPECT_FALSE(FootprintToShape(notASize, false)) << notASize;
    for (int notASize : {-1, 0, 2, 32, 98, 238, 240})
        EXPECT_FALSE(FootprintToShape(notASize, true)) << notASize;
    EXPECT_EQ(footprintName(-1, -1, false), "No selection");
    EXPECT_EQ(sizeName(3, 0), "");
    EXPECT_EQ(sizeName(0, 4), "");
    EXPECT_EQ(sizeName(UnusedShape, 0), "");
    EXPECT_FALSE(consoleSize(UnusedShape, 0));
    EXPECT_FALSE(consoleSize(0, -1));
    EXPECT_FALSE(editorShapeSize({3, 0}));
}

TEST(SpriteModel, LargestSizesInBothDepths)
{
    struct Case {
        bool depth256;
        int last;
        int columns;
        int blocks;
    };
    // Last block 239 is row 7, column 15 and 231 is row 7, column 7, so a 64x64 sprite fills 8
    // rows of 16 or 8 columns.
    const Case cases[] = {
        {true, 239, 16, 128}, // 64x64 256 colours: columns 0..15 of rows 0..7
        {false, 231, 8, 64},  // 64x64 16 colours: columns 0..7
    };
    for (const Case &c : cases) {
        Fixture f;
        const int sprite = f.create(0, c.last, c.depth256);
        EXPECT_EQ(sprite, 0);
        EXPECT_EQ(BlocksUsed(f.project.entry(0)), c.blocks);
        EXPECT_EQ(f.blocksOwnedBy(0), c.blocks);
        for (int r = 0; r < 32; ++r)
            for (int col = 0; col < 32; ++col)
                EXPECT_EQ(f.project.ownerOfBlock(r * 32 + col), (r < 8 && col < c.columns) ? 0 : -1) << r << "," << col;
        const SpriteInfo info = f.project.GetSpriteInfo(0);
        EXPECT_TRUE(info.valid);
        EXPECT_EQ(info.width, 64);
        EXPECT_EQ(info.height, 64);
        EXPECT_EQ(info.is256, c.depth256);
    }
}

TEST(SpriteModel, BlocksUsedForEverySize)
{
    // Blocks per size for square, tall and wide; 256 colours doubles each. SpriteEntry fields run
    // size, shape, tile base, 256-colour flag, bank.
    const int blocks[3][4] = {{1, 4, 16, 64}, {2, 4, 8, 32}, {2, 4, 8, 32}};
    for (int shape = 0; shape < 3; ++shape)
        for (int size = 0; size < 4; ++size)
            for (int is256 = 0; is256 < 2; ++is256)
                EXPECT_EQ(BlocksUsed(SpriteEntry{size, shape, 0, is256, 0}), blocks[shape][size] * (is256 + 1));
    EXPECT_EQ(BlocksUsed(SpriteEntry{}), 0);
}

TEST(SpriteModel, CreationFillsTheEntryAndSelectsIt)
{
    Fixture f;
    // The bank is the selected colour divided by 16, so 0x35 gives bank 3.
    f.project.SelectColour(0x35); // bank 3
    f.events.clear();
    const int sprite = f.create(34, 34 + 33);
    EXPECT_EQ(f.project.entry(sprite), (SpriteEntry{1, 0, 34, 0, 3}));
    EXPECT_EQ(f.events, QStringList{"selection 0"});

    // Difference 7 in 256 colours is 8 blocks in one row, i.e. four 8x8 tiles, making a 32x8 wide
    // sprite.
    const int wide = f.create(100, 100 + 7, true); // 32x8 in 256 colours: bank always 0
    EXPECT_EQ(f.project.entry(wide), (SpriteEntry{1, 2, 100, 1, 0}));
}

TEST(SpriteModel, The129thCreationIsRefusedAndNumbersAreReused)
{
    Fixture f;
    for (int i = 0; i < SpriteCount; ++i)
        ASSERT_EQ(f.create(i, i), i);
    const auto tableBefore = f.project.spriteTable();
    const auto mapBefore = f.project.blockMap();
    f.events.clear();

    // The refusal leaves the table, the block map and the notification log untouched, and only the
    // message is shown.
    EXPECT_EQ(f.project.CreateSprite(500, 500), SpriteProject::CreateResult::TableFull);
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    const Message &refusal = f.dialogs.messages.front();
    EXPECT_EQ(refusal.text,
              "you can only have 128 defined sprites\r\nyou will be returned to select mode\r\n"
              "where you can delete a unused sprite\r\nif you want to create a different one.");
    EXPECT_EQ(refusal.title, "Unable to create sprite");
    EXPECT_EQ(refusal.icon, MessageIcon::Exclamation);
    EXPECT_EQ(refusal.buttons, MessageButtons::Ok);
    EXPECT_EQ(f.project.spriteTable(), tableBefore);
    EXPECT_EQ(f.project.blockMap(), mapBefore);
    EXPECT_TRUE(f.events.isEmpty());

    f.project.SelectSprite(5);
    f.project.DeleteSprite();
    EXPECT_EQ(f.project.ownerOfBlock(5), -1);
    // Deleting sprite 5 frees both its number and its block, and the next creation reuses number
    // 5.
    EXPECT_EQ(f.create(500, 500), 5);
    EXPECT_EQ(f.project.ownerOfBlock(500), 5);
}

TEST(SpriteModel, CreationRefusesRectanglesThatAreNotLegalFreeSprites)
{
    Fixture f;
    f.create(0, 33); // 16x16 at block 0
    const auto tableBefore = f.project.spriteTable();
    const auto mapBefore = f.project.blockMap();
    struct Case {
        int first;
        int last;
        bool depth256;
        const char *why;
    };
    // Column 31 plus one more block would run into column 0 of the next row. Block 900 is row 28,
    // so a 64x64 sprite would need rows up to 35 of a 32-row grid.
    const Case cases[] = {
        {1, 1, false, "block 1 is owned"},
        {31, 32, false, "16x8 at column 31 would wrap into the next row"},
        {30, 30 + 7, true, "32x8 256 colours at column 30 would wrap"},
        {0 + 900, 900 + 231, false, "64x64 at row 28 would leave the grid"},
        {200, 202, false, "difference 2 is no size"},
        {-1, 0, false, "negative block"},
        {1023, 1024, false, "past the last block"},
        {10, 9, false, "last before first"},
    };
    for (const Case &c : cases) {
        f.project.setCreationDepth256(c.depth256);
        EXPECT_EQ(f.project.CreateSprite(c.first, c.last), SpriteProject::CreateResult::Invalid) << c.why;
    }
    EXPECT_EQ(f.project.spriteTable(), tableBefore);
    EXPECT_EQ(f.project.blockMap(), mapBefore);
    EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST(SpriteModel, DeleteChoosesTheNextSelection)
{
    struct Case {
        std::vector<int> defined;
        int deleted;
        int selected;
    };
    const Case cases[] = {
        {{0}, 0, -1},      // the only sprite: no selection
        {{1, 3, 7}, 3, 1}, // the highest number below
        {{0, 7}, 0, 7},    // none below: the lowest above
        {{2, 4, 9}, 9, 4},
    };
    for (const Case &c : cases) {
        Fixture f;
        // Create sprites 0..max, then delete the ones not wanted, so that
        // exactly the listed numbers are defined.
        const int highest = c.defined.back();
        // Even blocks keep the 8x8 sprites apart. Deleting from the highest down leaves exactly
        // the listed numbers defined.
        for (int i = 0; i <= highest; ++i)
            f.create(i * 2, i * 2);
        for (int i = highest; i >= 0; --i) {
            if (std::find(c.defined.begin(), c.defined.end(), i) == c.defined.end()) {
                f.project.SelectSprite(i);
                f.project.DeleteSprite();
            }
        }
        // After a delete, the selection goes to the highest defined number below the deleted one,
        // else the lowest above it, else -1.
        f.project.SelectSprite(c.deleted);
        f.events.clear();
        f.project.DeleteSprite();
        EXPECT_EQ(f.project.selectedSprite(), c.selected) << c.deleted;
        EXPECT_EQ(f.events, QStringList{QStringLiteral("selection %1").arg(c.selected)});
        EXPECT_FALSE(f.project.entry(c.deleted).defined());
        EXPECT_EQ(f.blocksOwnedBy(c.deleted), 0);
    }
}

TEST(SpriteModel, DeletedBlocksKeepTheirPixelsForTheNextSprite)
{
    Fixture f;
    const int first = f.create(66, 66 + 33); // 16x16, 16 colours, bank 0
    f.project.SetSpritePixel(first, 9, 9, 12);
    f.project.DeleteSprite();
    // Delete keeps the tile base and size, and the pixel bytes stay in the tile store, so an
    // identical recreation shows the old pixels.
    EXPECT_EQ(f.project.entry(first).tileBase, 66); // only the shape changes
    EXPECT_EQ(f.project.entry(first).size, 1);
    const int second = f.create(66, 66 + 33);
    EXPECT_EQ(second, first);
    EXPECT_EQ(f.project.spritePixelIndex(second, 9, 9), 12);
}

TEST(SpriteModel, PixelLayoutInBothDepths)
{
    Fixture f;
    const int small = f.create(0, 33);                   // 16x16 16 colours at block 0
    const int big = f.create(64 + 4, 64 + 4 + 35, true); // 16x16 256 colours at row 2 column 4
    // In 16 colours a block is 32 bytes, 4 per row, two pixels per byte. (11, 9) lies in block 0 +
    // 1 + 32 = 33 at in-tile (3, 1), so its byte is 33*32 + 4 + 1. Odd x takes the high nibble and
    // only the low 4 bits of 0x1A are kept, so with (10, 9) = 3 the byte is 0xA3.
    f.project.SetSpritePixel(small, 11, 9, 0x1A);        // low 4 bits only
    f.project.SetSpritePixel(small, 10, 9, 0x3);
    f.project.SetSpritePixel(big, 9, 10, 0xC5);
    const auto &tiles = f.project.tileStore();
    // 16 colours: block 1 + 32 (tile x 1, y 1), row 1, byte 1; x 11 odd -> high nibble.
    EXPECT_EQ(tiles[(33 * 32) + 4 + 1], 0xA3);
    // 256 colours: tileBase 68, tile row 1, tile column 1: 68*32 + 1024 + 64 + row 2 * 8 + 1.
    EXPECT_EQ(tiles[68 * 32 + 1024 + 64 + 16 + 1], 0xC5);
    EXPECT_EQ(f.project.spritePixelIndex(small, 11, 9), 0xA);
    EXPECT_EQ(f.project.spritePixelIndex(big, 9, 10), 0xC5);
    EXPECT_EQ(f.project.GetSpritePixel(big, 9, 10), f.project.palette()[0xC5]);
}

TEST(SpriteModel, NibbleZeroIsAlwaysEntryZero)
{
    Fixture f;
    f.project.SelectColour(0x30);
    const int sprite = f.create(0, 0); // bank 3
    ASSERT_EQ(f.project.entry(sprite).paletteBank, 3);
    f.project.SetSpritePixel(sprite, 1, 0, 5); // neighbour in the same byte is not 0
    // Pixel (0, 0) is the low nibble and stays 0 while (1, 0) fills the high nibble with 5.
    EXPECT_EQ(f.project.tileStore()[0], 0x50);
    // Nibble 0 reads palette entry 0, not the bank's first entry 0x30, while nibble 5 reads 0x35.
    EXPECT_EQ(f.project.GetSpritePixel(sprite, 0, 0), f.project.palette()[0]);
    EXPECT_EQ(f.project.GetSpritePixel(sprite, 1, 0), f.project.palette()[0x35]);
}

TEST(SpriteModel, UndefinedSpritesAndPointsOutsideAreIgnored)
{
    Fixture f;
    const int sprite = f.create(0, 0);
    for (int number : {-1, 1, 127, 128, 1000})
        EXPECT_FALSE(f.project.GetSpriteInfo(number).valid) << number;
    struct Case {
        int sprite;
        int x;
        int y;
    };
    // Sprite 0 is 8x8, so x or y of 8 lies outside it, and sprite 1 and 128 are not defined.
    const Case outside[] = {{-1, 0, 0}, {1, 0, 0}, {128, 0, 0}, {sprite, 8, 0}, {sprite, 0, 8}, {sprite, -1, 0}};
    const auto before = f.project.tileStore();
    for (const Case &c : outside) {
        EXPECT_EQ(f.project.GetSpritePixel(c.sprite, c.x, c.y), -1);
        f.project.SetSpritePixel(c.sprite, c.x, c.y, 9);
        // Writes outside do nothing, and paintSpritePixel reports false for them.
        EXPECT_FALSE(f.project.paintSpritePixel(c.sprite, c.x, c.y, 0));
    }
    EXPECT_EQ(f.project.tileStore(), before);
    EXPECT_TRUE(f.events.filter("pixel").isEmpty());
}

TEST(SpriteModel, SetAreaPixelUsesTheCreationDepthLayout)
{
    struct Case {
        bool depth256;
        int x;
        int y;
        int colour;
        std::size_t offset;
        std::uint8_t byte;
    };
    // SetAreaPixel takes whole-grid coordinates: 256x256 pixels in 16 colours and 128x256 in 256
    // colours, laid out as for sprites. For example (13, 10) in 16 colours is block 33 at in-tile
    // (5, 2), byte 1024 + 32 + 8 + 2, and odd x puts 2 in the high nibble.
    const Case cases[] = {
        {false, 0, 0, 0x17, 0, 0x07},
        {false, 1, 0, 0x04, 0, 0x40},
        {false, 255, 255, 0x0F, 32767, 0xF0}, // last block, last row, high nibble
        {false, 13, 10, 0x2, 1024 + 32 + 2 * 4 + 2, 0x20},
        {true, 5, 3, 0xAB, 3 * 8 + 5, 0xAB},
        {true, 127, 255, 0x7E, 31 * 1024 + 15 * 64 + 7 * 8 + 7, 0x7E}, // the last byte
        {true, 12, 9, 0x11, 1024 + 64 + 8 + 4, 0x11},
    };
    for (const Case &c : cases) {
        SpriteProject p;
        p.setCreationDepth256(c.depth256);
        p.SetAreaPixel(c.x, c.y, c.colour);
        EXPECT_EQ(p.tileStore()[c.offset], c.byte) << c.x << "," << c.y;
        int changed = 0;
        for (std::uint8_t byte : p.tileStore())
            changed += byte != 0;
        // Exactly one byte changes, so no neighbour is written.
        EXPECT_EQ(changed, 1);
    }
    for (bool depth256 : {false, true}) {
        SpriteProject p;
        p.setCreationDepth256(depth256);
        const int width = depth256 ? 128 : 256;
        // One step past each edge of the grid must leave every byte zero.
        for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {width, 0}, {0, 256}})
            p.SetAreaPixel(x, y, 0xFF);
        EXPECT_EQ(p.tileStore(), SpriteProject().tileStore());
    }
}

TEST(SpriteModel, SelectSpriteTakesTheNumberModulo128)
{
    Fixture f;
    // Negative arguments select nothing and others wrap modulo 128, so 130 selects 2.
    const std::pair<int, int> cases[] = {{-5, -1}, {-1, -1}, {0, 0}, {10, 10}, {127, 127}, {130, 2}};
    for (auto [argument, selected] : cases) {
        f.events.clear();
        f.project.SelectSprite(argument);
        EXPECT_EQ(f.project.selectedSprite(), selected);
        // The notification carries the argument as given, not the stored selection.
        EXPECT_EQ(f.events, QStringList{QStringLiteral("selection %1").arg(argument)});
    }
}

TEST(SpriteModel, SelectColourMovesTheButtonColoursIntoOneBank)
{
    Fixture f; // buttons 7, 1, 2
    f.project.setActiveButton(1);
    // The active button takes the selected colour, and the others keep their slot but move into
    // its bank: 7 becomes 0x27 and 2 becomes 0x22.
    f.project.SelectColour(0x25);
    EXPECT_EQ(f.project.selectedColour(), 0x25);
    EXPECT_EQ(f.project.buttonColour(0), 0x27);
    EXPECT_EQ(f.project.buttonColour(1), 0x25);
    EXPECT_EQ(f.project.buttonColour(2), 0x22);
    EXPECT_EQ(f.events, QStringList{"colour"});

    f.project.SelectColour(256 + 0x93); // modulo 256
    EXPECT_EQ(f.project.selectedColour(), 0x93);
    EXPECT_EQ(f.project.buttonColour(0), 0x97);

    // In 256-colour work only the active button changes.
    f.project.setCreationDepth256(true);
    f.project.setActiveButton(2);
    f.project.SelectColour(0x41);
    EXPECT_EQ(f.project.buttonColour(0), 0x97);
    EXPECT_EQ(f.project.buttonColour(1), 0x93);
    EXPECT_EQ(f.project.buttonColour(2), 0x41);
    EXPECT_EQ(f.project.buttonColourValue(2), f.project.palette()[0x41]);
}

TEST(SpriteModel, ComponentSettersRaiseOnlyOnChange)
{
    using Setter = void (SpriteProject::*)(int);
    struct Case {
        Setter setter;
        int shift;
    };
    // Red, green and blue are the 5-bit fields at shifts 0, 5 and 10 of the selected palette
    // entry.
    const Case cases[] = {{&SpriteProject::SetSelectedRed, 0},
                          {&SpriteProject::SetSelectedGreen, 5},
                          {&SpriteProject::SetSelectedBlue, 10}};
    for (const Case &c : cases) {
        Fixture f; // entry 7 = 0x6318: 24, 24, 24
        (f.project.*c.setter)(24);
        // Setting the value the channel already has raises no notification.
        EXPECT_TRUE(f.events.isEmpty()) << c.shift;
        (f.project.*c.setter)(31);
        EXPECT_EQ(f.events, QStringList{"colour"});
        const std::uint16_t expected = static_cast<std::uint16_t>((0x6318 & ~(31 << c.shift)) | (31 << c.shift));
        EXPECT_EQ(f.project.palette()[7], expected);
        // Only the live palette changes; the start-up palette keeps 0x6318.
        EXPECT_EQ(f.project.startupPalette()[7], 0x6318);
    }
}

TEST(SpriteModel, PaintingWithAnotherBankMovesTheSprite)
{
    Fixture f; // selected colour 7, buttons 7, 1, 2 in bank 0
    const int sprite = f.create(0, 33);
    f.project.setActiveButton(2);
    f.project.SelectColour(0x2C); // buttons 0x27, 0x21, 0x2C
    f.project.setActiveButton(0);
    f.project.SelectSprite(sprite);
    ASSERT_EQ(f.project.entry(sprite).paletteBank, 0);
    f.events.clear();

    // Button 2 holds 0x2C, so the pixel stores 0xC and the 16-colour sprite moves to bank 2. The
    // call returns true and raises the pixel notification before the colour one.
    EXPECT_TRUE(f.project.paintSpritePixel(sprite, 3, 4, 2));
    EXPECT_EQ(f.project.entry(sprite).paletteBank, 2);
    EXPECT_EQ(f.project.spritePixelIndex(sprite, 3, 4), 0xC);
    EXPECT_EQ(f.events, (QStringList{"pixel 0", "colour"}));

    f.events.clear();
    EXPECT_FALSE(f.project.paintSpritePixel(sprite, 5, 4, 0)); // same bank: only the pixel
    EXPECT_EQ(f.events, QStringList{"pixel 0"});

    // A 256-colour sprite stores the whole index and keeps bank 0.
    const int big = f.create(8, 9, true);
    // Returns false because no bank moves.
    EXPECT_FALSE(f.project.paintSpritePixel(big, 0, 0, 2));
    EXPECT_EQ(f.project.spritePixelIndex(big, 0, 0), 0x2C);
    EXPECT_EQ(f.project.entry(big).paletteBank, 0);
}

TEST(SpriteModel, OamAttributesTranslateTheShapeCodes)
{
    struct Case {
        SpriteEntry entry;
        std::array<std::uint16_t, 4> attributes;
    };
    // Attribute 2 holds the tile base in its low bits and the bank in bits 12..15, e.g. 0x3005.
    // Attribute 0 gets 0x2000 for 256 colours and the console shape in bits 14..15, so the
    // editor's tall code 1 becomes 0x8000 and wide 2 becomes 0x4000. The size goes in bits 14..15
    // of attribute 1. An unused shape gives all zeros.
    const Case cases[] = {
        {{1, 0, 0, 0, 0}, {0x00A0, 0x40F0, 0x0000, 0}},  // 16x16 16 colours at 0
        {{0, 1, 34, 1, 0}, {0xA0A0, 0x00F0, 0x0022, 0}}, // tall 8x16 256 colours at 34: console shape 2
        {{3, 2, 5, 0, 3}, {0x40A0, 0xC0F0, 0x3005, 0}},  // wide 64x32 at 5, bank 3: console shape 1
        {{0, 2, 0, 0, 0}, {0x40A0, 0x00F0, 0x0000, 0}},  // wide 16x8
        {{0, 1, 0, 0, 0}, {0x80A0, 0x00F0, 0x0000, 0}},  // tall 8x16
        {{3, -1, 7, 1, 2}, {0, 0, 0, 0}},                // unused
    };
    for (const Case &c : cases)
        EXPECT_EQ(OamAttributes(c.entry), c.attributes);
}

TEST(SpriteModel, RebuildSelectsTheLowestValidSprite)
{
    Fixture f;
    SpriteProject::SpriteTable table{};
    table[9] = {0, 0, 40, 0, 0};
    table[4] = {1, 0, 0, 1, 0}; // 16x16 256 colours: columns 0..3 of rows 0..1
    // Rebuilding sets block owners from the table and selects the lowest defined sprite. Sprite 4
    // covers columns 0..3 of rows 0..1 (8 blocks, including 35 at row 1, column 3), and sprite 9
    // is one block at 40.
    f.project.replaceContents(f.project.tileStore(), f.project.palette(), table);
    EXPECT_EQ(f.project.selectedSprite(), 4);
    EXPECT_EQ(f.events, QStringList{"selection 4"});
    EXPECT_EQ(f.project.ownerOfBlock(35), 4);
    EXPECT_EQ(f.project.ownerOfBlock(40), 9);
    EXPECT_EQ(f.blocksOwnedBy(4), 8);

    f.events.clear();
    // An empty table leaves no sprite to select, so the selection becomes -1.
    f.project.replaceContents(f.project.tileStore(), f.project.palette(), SpriteProject::SpriteTable{});
    EXPECT_EQ(f.project.selectedSprite(), -1);
    EXPECT_EQ(f.events, QStringList{"selection -1"});
}

TEST(SpriteModel, NotificationsCanBeReplacedOrRemoved)
{
    SpriteProject p;
    int first = 0, second = 0;
    p.subscribe([&] { ++first; }, nullptr);
    p.SelectColour(3);
    // Each subscribe replaces the previous handlers, and nullptr removes them, so only
    // SelectColour(3) reaches first and only SelectColour(4) reaches second.
    p.subscribe([&] { ++second; }, nullptr);
    p.SelectColour(4);
    p.subscribe(nullptr, nullptr);
    p.SelectColour(5);
    p.SelectSprite(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}
