/*
 * Tests the editor's grid arithmetic and start state. SnapDown and ScaleBy round halves to even,
 * then throw OverflowError instead of wrapping outside the 16-bit range. Tile numbers run
 * row-major over the whole 8-pixel squares of a sheet. MapDefines starts as a 32 x 32 map whose
 * MaxX and MaxY follow the grid's size. ScrollBar clamps its value, and loadTileSheet changes the
 * sheet fields only when a load succeeds.
 */
#include "map_editor/core/mapdefines.h"
#include "map_editor/core/scrollbar.h"
#include "map_editor/core/tilesheet.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tilemason;

struct SnapCase {
    double value, step;
    int expected;
};

TEST(SnapDown, RoundsHalvesToEvenThenTruncates)
{
    const SnapCase cases[] = {
        {15, 8, 8},    {16, 8, 16}, {0, 8, 0},   {11.5, 8, 8}, {12.5, 8, 8}, {13.5, 8, 8},
        {15.5, 8, 16}, {-5, 8, 0},  {-9, 8, -8}, {37, 16, 32}, {20, 16, 16}, {32767, 1, 32767},
    };
    for (const SnapCase &c : cases)
        EXPECT_EQ(SnapDown(c.value, c.step), c.expected) << c.value << " by " << c.step;
}

TEST(SnapDown, OverflowIsAnErrorNotAWrap)
{
    EXPECT_THROW(SnapDown(32767.5, 1), OverflowError); // rounds to 32768
    EXPECT_THROW(SnapDown(40000, 8), OverflowError);
    // -32769 is already below the smallest 16-bit value before any snapping.
    EXPECT_THROW(SnapDown(-32769, 8), OverflowError);
    // A zero step cannot be divided by, so it is a domain error rather than an overflow.
    EXPECT_THROW(SnapDown(8, 0), std::domain_error);
}

TEST(ScaleBy, RoundsHalvesToEvenInSixteenBits)
{
    // Half-to-even rounding happens before the multiplication, so 2.5 times 1 gives 2 and 3.5
    // times 1 gives 4.
    const SnapCase cases[] = {
        {2.5, 1, 2}, {3.5, 1, 4}, {-2.5, 1, -2}, {63, 32, 2016}, {1022, 32, 32704}, {-4096, 8, -32768}, {12.5, 1, 12},
    };
    for (const SnapCase &c : cases)
        EXPECT_EQ(ScaleBy(c.value, c.step), c.expected) << c.value << " x " << c.step;
    EXPECT_THROW(ScaleBy(4096, 8), OverflowError); // 32768
    // -4097 times 8 is -32776, below -32768.
    EXPECT_THROW(ScaleBy(-4097, 8), OverflowError);
    // MaxGridCells columns of 32 pixels still fit in 16 bits, and one column more does not.
    EXPECT_THROW(ScaleBy(MaxGridCells + 1, 32), OverflowError);
    EXPECT_NO_THROW(ScaleBy(MaxGridCells, 32));
}

TEST(TileNumbering, RowMajorWithWholeSquaresPerRow)
{
    // A 256-pixel sheet holds 32 tiles a row, so tile 33 is column 1 of row 1, at (8, 8).
    EXPECT_EQ(tileSrcX(33, 256), 8);
    EXPECT_EQ(tileSrcY(33, 256), 8);
    EXPECT_EQ(tileSrcX(31, 256), 248);
    EXPECT_EQ(tileSrcY(31, 256), 0);
    // 100 pixels hold 12 whole squares; the partial column gets no number.
    EXPECT_EQ(tilesPerRow(100, 8), 12);
    EXPECT_EQ(tilesPerRow(100, 16), 6);
    // Tile 12 is the first tile of the second row, because the row holds only tiles 0 to 11.
    EXPECT_EQ(tileSrcX(12, 100), 0);
    EXPECT_EQ(tileSrcY(12, 100), 8);
    EXPECT_EQ(tileSrcX(11, 100), 88);
    // An empty cell's position comes out as the editor always had it.
    EXPECT_EQ(tileSrcX(-1, 256), -8);
    EXPECT_EQ(tileSrcY(-1, 256), 0);
    // A 7-pixel sheet holds no whole square, so it numbers nothing.
    EXPECT_THROW(tileSrcX(0, 7), std::domain_error);
}

TEST(MapDefines, StartValues)
{
    MapDefines d;
    EXPECT_EQ(d.grid.columns(), 32);
    EXPECT_EQ(d.grid.rows(), 32);
    EXPECT_EQ(d.MapName, "New");
    EXPECT_EQ(d.CurrentTool, PaintTool::NormalPaint);
    EXPECT_EQ(toolLabel(d.CurrentTool), "Normal Paint");
    EXPECT_EQ(d.SelectedTile, -1);
    EXPECT_EQ(d.TileSize, 8);
    EXPECT_EQ(d.Zoom, 1);
    EXPECT_FALSE(d.ViewChanged);
    EXPECT_FALSE(d.LastCursorX.has_value());
    EXPECT_EQ(d.grid(31, 31).Tile, 0);
}

TEST(MapDefines, MaxXAndMaxYFollowEveryResizeAndARefusedSizeChangesNothing)
{
    MapDefines d;
    EXPECT_EQ(d.MaxX(), 31);
    EXPECT_EQ(d.MaxY(), 31);
    d.grid(2, 2).Tile = 7;
    d.grid.resize(37, 25);
    EXPECT_EQ(d.MaxX(), 36);
    EXPECT_EQ(d.MaxY(), 24);
    EXPECT_EQ(d.grid(2, 2).Tile, 0); // resizing clears
    d.grid.resize(MaxGridCells, 1);
    EXPECT_EQ(d.MaxX(), MaxGridCells - 1);
    EXPECT_EQ(d.MaxY(), 0);
    // Zero, negative and oversized column counts, and 40000 rows, are each refused without
    // touching the current MaxGridCells x 1 grid.
    const int refused[][2] = {{0, 5}, {5, 0}, {-1, 5}, {MaxGridCells + 1, 5}, {5, 40000}};
    for (const auto &size : refused) {
        EXPECT_THROW(d.grid.resize(size[0], size[1]), std::invalid_argument) << size[0] << "x" << size[1];
        EXPECT_EQ(d.grid.columns(), MaxGridCells);
        EXPECT_EQ(d.grid.rows(), 1);
    }
}

TEST(ScrollBar, ValueStaysInRangeAndReportsChanges)
{
    ScrollBar bar;
    bar.Max = 10;
    // setValue returns true only when Value actually changes.
    EXPECT_TRUE(bar.setValue(7));
    EXPECT_FALSE(bar.setValue(7));
    EXPECT_TRUE(bar.setMax(5)); // the value follows a smaller maximum
    EXPECT_EQ(bar.Value, 5);
    // 99 clamps to Max, which is 5, and Value is already 5, so nothing changes.
    EXPECT_FALSE(bar.setValue(99));
    // -3 clamps up to 0.
    EXPECT_TRUE(bar.setValue(-3));
    EXPECT_EQ(bar.Value, 0);
}

TEST(TileSheet, LoadsBmpAndRefusesWhatIsNotAPicture)
{
    QTemporaryDir dir;
    QImage sheet(24, 16, QImage::Format_RGB32);
    sheet.fill(qRgb(1, 2, 3));
    const QString bmp = dir.filePath("sheet.bmp");
    ASSERT_TRUE(sheet.save(bmp, "BMP"));
    MapDefines d;
    ASSERT_TRUE(loadTileSheet(d, bmp));
    EXPECT_EQ(d.SheetWidth, 24);
    EXPECT_EQ(d.SheetHeight, 16);
    EXPECT_EQ(d.tileSheet.format(), QImage::Format_RGB32);
    EXPECT_EQ(d.tileSheet.pixel(5, 5), qRgb(1, 2, 3));
    EXPECT_TRUE(d.TileFile.isEmpty()); // the command sets it once it succeeded

    QFile junk(dir.filePath("junk.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file starts with the BMP signature but holds no valid image.
    junk.write("BM this is no bitmap");
    junk.close();
    mason::Error error;
    EXPECT_FALSE(loadTileSheet(d, junk.fileName(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(loadTileSheet(d, dir.filePath("missing.bmp")));
    // An empty name is refused before any file is touched.
    EXPECT_FALSE(loadTileSheet(d, QString(), &error));
    EXPECT_EQ(error, "no file name");
    EXPECT_EQ(d.SheetWidth, 24); // failures change nothing
}

TEST(TileSheet, RefusesAHeaderClaimingAHugePicture)
{
    QTemporaryDir dir;
    // A BMP header that claims 40000 x 40000 pixels over a few bytes of data.
    QByteArray bmp(54, '\0');
    auto put32 = [&bmp](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((v >> (8 * i)) & 0xff);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    // The width and height fields claim 40000 x 40000 pixels, far more than the 16 bytes of data
    // that follow.
    put32(18, 40000);
    put32(22, 40000);
    bmp[26] = 1;
    bmp[28] = 24;
    bmp.append(16, '\0');
    QFile file(dir.filePath("huge.bmp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bmp);
    file.close();
    MapDefines d;
    mason::Error error;
    EXPECT_FALSE(loadTileSheet(d, file.fileName(), &error));
    EXPECT_FALSE(error.empty());
    // A fresh MapDefines starts with SheetWidth 0, and the refused load leaves it there.
    EXPECT_EQ(d.SheetWidth, 0);
}
