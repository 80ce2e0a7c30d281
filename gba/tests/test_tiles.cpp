#include "gba/tiles.h"

#include <gtest/gtest.h>

namespace {

using gba::Transparent;

TEST(ToColour, KeepsTheTopFiveBitsOfEachChannel)
{
    EXPECT_EQ(gba::toColour(qRgb(255, 0, 0)), 0x001F);
    EXPECT_EQ(gba::toColour(qRgb(0, 255, 0)), 0x03E0);
    EXPECT_EQ(gba::toColour(qRgb(0, 0, 255)), 0x7C00);
    EXPECT_EQ(gba::toColour(qRgb(7, 7, 7)), 0);
    EXPECT_EQ(gba::toColour(qRgb(8, 16, 24)), 0x0C41);
}

TEST(CutTiles, TransparencyByAlphaIndexAndColour)
{
    // Pixels (0,0) and (1,0) of the first tile; the rest is a fill colour.
    struct Case {
        const char *name;
        QImage image;
        std::optional<gba::Colour> transparent;
        std::uint16_t first;
        std::uint16_t second;
    };
    QImage argb(8, 8, QImage::Format_ARGB32);
    argb.fill(qRgba(10, 20, 30, 255));
    argb.setPixel(0, 0, qRgba(255, 255, 255, 0));
    argb.setPixel(1, 0, qRgba(200, 100, 50, 1)); // almost clear is still a colour
    QImage indexed(8, 8, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 255), qRgb(0, 0, 255), qRgba(0, 255, 0, 0)});
    indexed.fill(1);
    indexed.setPixel(0, 0, 0); // index 0, an opaque magenta, is transparent
    indexed.setPixel(1, 0, 2); // an entry with alpha 0
    QImage keyed(8, 8, QImage::Format_RGB32);
    keyed.fill(qRgb(1, 2, 3));
    keyed.setPixel(0, 0, qRgb(255, 0, 255));
    keyed.setPixel(1, 0, qRgb(250, 2, 251)); // the same 15-bit colour as 255,0,255
    QImage mono(8, 8, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    mono.setPixel(0, 0, 0);
    const Case cases[] = {
        {"alpha 0 only", argb, std::nullopt, Transparent, gba::toColour(qRgb(200, 100, 50))},
        {"index 0 and clear entries", indexed, std::nullopt, Transparent, Transparent},
        {"a colour key compared in 15 bits", keyed, gba::toColour(qRgb(255, 0, 255)), Transparent, Transparent},
        {"no key", keyed, std::nullopt, 0x7C1F, 0x7C1F},
        {"one bit a pixel", mono, std::nullopt, Transparent, 0x7FFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<gba::TiledPicture> picture = gba::cutTiles(c.image, {c.transparent}, true, &error);
        ASSERT_TRUE(picture) << qPrintable(error);
        ASSERT_EQ(picture->tiles.size(), 1u);
        EXPECT_EQ(picture->tiles[0][0], c.first);
        EXPECT_EQ(picture->tiles[0][1], c.second);
        EXPECT_NE(picture->tiles[0][63], Transparent);
    }
}

TEST(CutTiles, TilesRowByRowAndPixelsInTiles)
{
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, qRgb(x * 8, y * 8, 0));
    }
    const std::optional<gba::TiledPicture> picture = gba::cutTiles(image, {}, true, nullptr);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->columns, 2);
    EXPECT_EQ(picture->rows, 2);
    // Tile 1 is the top-right one; its pixel (3, 5) is picture pixel (11, 5).
    EXPECT_EQ(picture->tiles[1][5 * 8 + 3], gba::toColour(qRgb(88, 40, 0)));
    EXPECT_EQ(picture->tiles[2][0], gba::toColour(qRgb(0, 64, 0)));
}

TEST(CutTiles, SidesNotMultiplesOfEight)
{
    const QSize sizes[] = {{9, 8}, {8, 12}, {7, 7}};
    for (const QSize size : sizes) {
        QString error;
        const QImage image(size, QImage::Format_RGB32);
        EXPECT_FALSE(gba::cutTiles(image, {}, true, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()))) << qPrintable(error);
        EXPECT_TRUE(error.contains("multiples of 8")) << qPrintable(error);
        // A tile sheet keeps its whole tiles only.
        const std::optional<gba::TiledPicture> sheet = gba::cutTiles(image, {}, false, &error);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->columns, size.width() / 8);
        EXPECT_EQ(sheet->rows, size.height() / 8);
    }
}

TEST(AssembleFromSheet, CellsEmptyCellsAndNumbersPastTheSheet)
{
    gba::TiledPicture sheet;
    sheet.columns = 2;
    sheet.rows = 1;
    sheet.tiles.resize(2);
    sheet.tiles[0].fill(1);
    sheet.tiles[1].fill(2);
    QString error;
    const std::optional<gba::TiledPicture> map = gba::assembleFromSheet(sheet, {1, -1, 0, 1}, 2, 2, &error);
    ASSERT_TRUE(map) << qPrintable(error);
    EXPECT_EQ(map->tiles[0][0], 2);
    EXPECT_EQ(map->tiles[1][63], Transparent);
    EXPECT_EQ(map->tiles[2][10], 1);

    const std::pair<int, const char *> bad[]
        = {{2, "cell (1, 0) holds tile 2, outside the 2 tiles"}, {-2, "cell (1, 0) holds tile -2"}};
    for (const auto &[tile, message] : bad) {
        EXPECT_FALSE(gba::assembleFromSheet(sheet, {0, tile}, 2, 1, &error));
        EXPECT_TRUE(error.contains(message)) << qPrintable(error);
    }
}

} // namespace
