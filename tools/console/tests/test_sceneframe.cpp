// The expected frame of a console scene: colours as the emulator widens them,
// the background repeated around the scroll position, sprites in the
// console's order with their transparent index, and the comparison.

#include "tools/console/sceneframe.h"

#include "sprite_editor/core/spriteproject.h"
#include "testsupport/filecontents.h"

#include <QImage>
#include <QTemporaryDir>

#include <string_view>

#include <gtest/gtest.h>

namespace {

using console::emulatorColour;

TEST(EmulatorColour, WidensTheTopFiveBitsOfEachChannel)
{
    struct Case {
        QRgb tool;
        QRgb shown;
    };
    // c is the channel shifted right by 3. For 40, 96, 192 that gives 5, 12, 24, and the result is
    // 40|1 = 41, 96|3 = 99, 192|6 = 198. For 7, c is 0, so the channel is 0.
    const Case cases[] = {
        {qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {qRgb(7, 7, 7), qRgb(0, 0, 0)},             // below one step of five bits
        {qRgb(8, 16, 24), qRgb(8, 16, 24)},         // (c << 3) | (c >> 2) with c < 4
        {qRgb(128, 130, 135), qRgb(132, 132, 132)}, // c = 16 gives 128 | 4
        {qRgb(248, 255, 252), qRgb(255, 255, 255)}, // c = 31 gives 255
        {qRgb(40, 96, 192), qRgb(41, 99, 198)},     // each channel on its own
    };
    for (const Case &c : cases)
        EXPECT_EQ(emulatorColour(c.tool), c.shown) << std::hex << c.tool;
}

// A 256 x 256 background whose every pixel tells where it is.
QImage codedBackground(int width, int height)
{
    // Red holds x's low byte, green holds y's low byte, and blue holds 16 * (x >> 8) + (y >> 8).
    // For example, pixel (300, 400) of a 512 x 512 image is qRgb(44, 144, 17), so a wrong source
    // pixel shows in every case.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x >> 8) * 16 + (y >> 8)));
    return image;
}

TEST(ScrolledScreen, RepeatsTheBackgroundInBothDirections)
{
    struct Case {
        QSize background;
        QPoint scroll;
        QPoint screen;
        QPoint source;
    };
    // The source is (screen + scroll) modulo the background's size. For example, 512 x 512 at
    // (300, 400) maps screen (230, 150) to (530 - 512, 550 - 512) = (18, 38), and 512 x 256 at
    // (400, 200) maps (200, 100) to (88, 44).
    const Case cases[] = {
        {{256, 256}, {0, 0}, {0, 0}, {0, 0}},
        {{256, 256}, {0, 0}, {239, 159}, {239, 159}},
        {{256, 256}, {100, 37}, {10, 20}, {110, 57}},
        {{256, 256}, {100, 37}, {200, 150}, {44, 187}}, // past the right edge: from the left
        {{256, 256}, {200, 200}, {100, 100}, {44, 44}}, // past both edges
        {{512, 256}, {140, 60}, {239, 0}, {379, 60}},   // across the two screenblocks
        {{512, 256}, {400, 200}, {200, 100}, {88, 44}}, // around both ways
        {{512, 512}, {300, 400}, {230, 150}, {18, 38}},
    };
    for (const Case &c : cases) {
        const QImage background = codedBackground(c.background.width(), c.background.height());
        const QImage screen = console::scrolledScreen(background, c.scroll);
        // The size is asserted first, so the probe below never reads past the screen.
        ASSERT_EQ(screen.size(), QSize(240, 160));
        EXPECT_EQ(screen.pixel(c.screen), background.pixel(c.source))
            << c.background.width() << "x" << c.background.height() << " at " << c.scroll.x() << "," << c.scroll.y()
            << ": screen " << c.screen.x() << "," << c.screen.y();
    }
}

// Two 8 x 8 sprites: entry 0 of 16 colours in bank 3 (index 1 everywhere but
// its top row, which is index 0) and entry 1 of 256 colours (index 16, an
// ordinary colour there, everywhere but its left column, index 0).
spritemason::SpriteProject twoSprites()
{
    spritemason::SpriteProject project;
    // The colour is selected before the first sprite is created, and the 256-colour depth is
    // turned on only after it, so entry 0 stays a 16-colour sprite.
    project.SelectColour(3 * 16 + 1);
    EXPECT_EQ(project.CreateSprite(0, 0), spritemason::SpriteProject::CreateResult::Created);
    project.setCreationDepth256(true);
    EXPECT_EQ(project.CreateSprite(2, 3), spritemason::SpriteProject::CreateResult::Created);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Entry 0 is transparent only in its top row, and entry 1 only in its left column.
            // Each probe below relies on that layout.
            project.SetSpritePixel(0, x, y, y == 0 ? 0 : 1);
            project.SetSpritePixel(1, x, y, x == 0 ? 0 : 16);
        }
    }
    project.setPaletteEntry(0, 0x7FFF);          // white: transparent for both
    project.setPaletteEntry(16, 0x001F);         // red: the 256-colour sprite's
    // Index 0 of bank 3: if index 0 of the 16-colour sprite were drawn, it would show this blue
    // instead of the grey background.
    project.setPaletteEntry(3 * 16, 0x7C00);     // blue: never shown
    project.setPaletteEntry(3 * 16 + 1, 0x03E0); // green: the 16-colour sprite's
    return project;
}

TEST(SceneSprites, TransparentIndexOrderAndClipping)
{
    const spritemason::SpriteProject project = twoSprites();
    const QRgb grey = qRgb(99, 99, 99);
    const QRgb green = qRgb(0, 255, 0);
    const QRgb red = qRgb(255, 0, 0);
    struct Case {
        const char *name;
        std::vector<QPoint> positions;
        QPoint probe;
        QRgb expected;
    };
    // Entry 0 at (10,10) is transparent on row 10 and green from row 11. Entry 1 at (100,100) is
    // transparent at column 100 and red from 101. In the order cases, probe (14,14) lies on both
    // sprites and shows entry 0. Probe (14,10) is entry 0's top row but row 1 of entry 1 placed at
    // (12,9), so red shows through.
    const Case cases[] = {
        {"16 colours: an opaque pixel", {{10, 10}, {100, 100}}, {10, 11}, green},
        {"16 colours: index 0 shows the background", {{10, 10}, {100, 100}}, {10, 10}, grey},
        {"256 colours: index 16 is an ordinary colour", {{10, 10}, {100, 100}}, {101, 100}, red},
        {"256 colours: index 0 shows the background", {{10, 10}, {100, 100}}, {100, 100}, grey},
        {"entry 0 in front of entry 1", {{10, 10}, {12, 12}}, {14, 14}, green},
        {"entry 1 behind entry 0's transparent row", {{10, 10}, {12, 9}}, {14, 10}, red},
        {"a sprite without a position is not shown", {{10, 10}}, {101, 100}, grey},
        {"cut at the right edge", {{236, 10}, {100, 100}}, {239, 11}, green},
        {"cut at the bottom edge", {{10, 156}, {100, 100}}, {10, 159}, green},
    };
    for (const Case &c : cases) {
        QImage frame(240, 160, QImage::Format_RGB32);
        // No palette entry gives this grey, so grey at a probe means nothing was drawn there.
        frame.fill(grey);
        console::drawSceneSprites(frame, project, c.positions);
        EXPECT_EQ(frame.pixel(c.probe), c.expected) << c.name;
    }
}

TEST(MapPicture, TheExampleSceneIsItsTilesInPlace)
{
    mason::Error error;
    const std::optional<QImage> picture = console::loadMapPicture(HELLO_GBA_DIR "/scene.map", &error);
    ASSERT_TRUE(picture) << error;
    ASSERT_EQ(picture->size(), QSize(512, 256));
    const QImage sheet = QImage(HELLO_GBA_DIR "/tiles.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(sheet.isNull());
    // The map file lists cells column by column: the first is cell (0, 0),
    // the 33rd cell (1, 0).
    const QList<QByteArray> lines = testsupport::readAll(HELLO_GBA_DIR "/scene.map").split('\n');
    ASSERT_GE(lines.size(), 4);
    // The fourth line holds the comma-separated cells. With 32 rows, cell n lies at column n / 32
    // and row n % 32. For example, cell 32 * 40 + 20 = 1300 is column 40, row 20, whose corner is
    // pixel (320, 160).
    const QList<QByteArray> cells = lines[3].split(',');
    ASSERT_GE(cells.size(), 64 * 32);
    const int perRow = sheet.width() / 8;
    for (const int cell : {0, 32, 32 * 40 + 20, 64 * 32 - 1}) {
        const int tile = cells[cell].trimmed().toInt();
        const QPoint mapCorner(cell / 32 * 8, cell % 32 * 8);
        // Tile t is read from the sheet row by row: column t % perRow, row t / perRow, eight
        // pixels each.
        const QImage expected = sheet.copy(tile % perRow * 8, tile / perRow * 8, 8, 8);
        EXPECT_EQ(picture->copy(QRect(mapCorner, QSize(8, 8))), expected) << "cell " << cell;
    }
}

TEST(MapPicture, RefusesWhatTheConsoleCannotShow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two 8 x 8 tiles, so each cell's "1" names an existing tile.
    QImage sheet(16, 8, QImage::Format_RGB32);
    sheet.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(sheet.save(dir.filePath("sheet.png")));
    const auto cellList = [](int count, const char *cell) {
        QByteArray list;
        for (int i = 0; i < count; ++i)
            list += QByteArray(cell) + ",";
        return list;
    };
    struct Case {
        const char *name;
        int columns;
        int rows;
        QByteArray cells;
        const char *message;
    };
    // Thirty-one rows make a side of 248 pixels, which is neither 256 nor 512. In the second case,
    // cell 1023, the last one listed, lies at column 31, row 31.
    const Case cases[] = {
        {"a side of no regular size", 32, 31, cellList(32 * 31, "1"), "no size of a regular background"},
        {"an empty cell", 32, 32, cellList(32 * 32 - 1, "1") + "-1,", "cell (31, 31) is empty"},
        {"a missing sheet", 32, 32, cellList(32 * 32, "1"), "cannot read the tile sheet"},
    };
    for (const Case &c : cases) {
        const QByteArray sheetLine = std::string_view(c.name) == "a missing sheet" ? "gone.png" : "sheet.png";
        // The first line is the sheet's name, then the column and row counts less one, padded with
        // spaces and ending in CRLF. In the third case the same layout gets as far as the sheet
        // check, so the reader must accept this spacing.
        const QByteArray map = sheetLine + "\r\n " + QByteArray::number(c.columns - 1) + " \r\n "
            + QByteArray::number(c.rows - 1) + " \r\n" + c.cells + "\r\nm\r\n";
        ASSERT_TRUE(testsupport::writeAll(dir.filePath("m.map"), map));
        mason::Error error;
        EXPECT_FALSE(console::loadMapPicture(dir.filePath("m.map"), &error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

TEST(PictureBackground, TransparentWhereMasonGbaBgTakesItSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage indexed(256, 256, QImage::Format_Indexed8);
    // Index 0 is magenta, so a transparent result comes from its index, not its colour.
    indexed.setColorTable({qRgb(255, 0, 255), qRgb(10, 20, 30)});
    indexed.fill(1);
    indexed.setPixel(5, 6, 0);
    ASSERT_TRUE(indexed.save(dir.filePath("indexed.png")));
    QImage alpha(512, 256, QImage::Format_ARGB32);
    alpha.fill(qRgba(10, 20, 30, 255));
    alpha.setPixel(5, 6, qRgba(255, 0, 255, 0));
    alpha.setPixel(7, 8, qRgba(40, 50, 60, 1)); // any alpha but 0 is opaque
    ASSERT_TRUE(alpha.save(dir.filePath("alpha.png")));
    QImage small(256, 128, QImage::Format_RGB32);
    small.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(small.save(dir.filePath("small.png")));

    struct Case {
        const char *file;
        QPoint probe;
        bool transparent;
    };
    const Case cases[] = {
        {"indexed.png", {5, 6}, true}, {"indexed.png", {6, 6}, false}, {"alpha.png", {5, 6}, true},
        {"alpha.png", {7, 8}, false},  {"alpha.png", {500, 6}, false},
    };
    for (const Case &c : cases) {
        mason::Error error;
        const std::optional<QImage> picture = console::loadPictureBackground(dir.filePath(c.file), &error);
        ASSERT_TRUE(picture) << c.file << ": " << error;
        // The probe at x 500 checks that the 512-pixel side is kept whole.
        EXPECT_EQ(qAlpha(picture->pixel(c.probe)) == 0, c.transparent) << c.file << " at " << c.probe.x();
    }
    mason::Error error;
    // A side of 128 pixels is refused like a map of an irregular size.
    EXPECT_FALSE(console::loadPictureBackground(dir.filePath("small.png"), &error));
    EXPECT_NE(error.find("no size of a regular background"), std::string::npos) << error;
}

TEST(CompareFrames, CountsAndMarksEveryDifferingPixel)
{
    QImage expected(240, 160, QImage::Format_RGB32);
    expected.fill(qRgb(40, 80, 120));
    struct Case {
        const char *name;
        std::vector<QPoint> changed;
        QSize size;
        long long differing;
    };
    const Case cases[] = {
        {"equal", {}, {240, 160}, 0},
        {"one pixel", {{5, 6}}, {240, 160}, 1},
        {"two corners", {{0, 0}, {239, 159}}, {240, 160}, 2},
        {"a row short", {}, {240, 159}, 240},
    };
    for (const Case &c : cases) {
        QImage actual = expected.copy(QRect(QPoint(0, 0), c.size));
        for (const QPoint &p : c.changed)
            actual.setPixel(p, qRgb(41, 80, 120));
        const console::FrameComparison comparison = console::compareFrames(expected, actual);
        EXPECT_EQ(comparison.differing, c.differing) << c.name;
        for (const QPoint &p : c.changed)
            EXPECT_EQ(comparison.difference.pixel(p), qRgb(255, 0, 0)) << c.name;
        // Unchanged pixels are darkened to a quarter: (40, 80, 120) becomes (10, 20, 30). In "a
        // row short", each pixel of the expected frame that the actual frame lacks counts as
        // differing, 240 for one row.
        EXPECT_EQ(comparison.difference.pixel(100, 50), qRgb(10, 20, 30)) << c.name;
    }
}

} // namespace
