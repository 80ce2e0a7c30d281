/*
 * End-to-end tests of the gba-bg command, each running the built mason as its own process inside a
 * fresh temporary directory. Most tests write inputs first (pictures through savePicture,
 * tilemason map files through mapFile), then run gbaBg and check what comes back: the exit status,
 * standard error, the summary line on standard output, and the output files. Decoded arrays are
 * compared pixel by pixel with the input reduced to 15-bit colour. The same inputs give
 * byte-identical outputs, and the C and assembler sources build to the bytes of the binary
 * outputs. The writtenArrays and unpacked helpers read arrays back, so compression can be checked
 * against an uncompressed run.
 */
#include "cli/tests/gbaarrays.h"
#include "cli/tests/masonrun.h"
#include "testsupport/gbadecode.h"
#include "testsupport/gbapictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <random>

namespace {

// No standard output file is passed to runMason, so what mason prints comes back in run.out, which
// SummaryLine and the depfile test read.
MasonRun gbaBg(const QStringList &args, const QString &workingDirectory)
{
    // The subcommand comes first, so every case gives only its own inputs and options.
    return runMason(QStringList{"gba-bg"} + args, workingDirectory);
}

// A tilemason map file: the sheet's path, the last column and row, the cells
// column by column, the name; lines end with CR LF.
QByteArray mapFile(const QString &sheet, int columns, int rows, const std::vector<int> &rowMajorCells)
{
    // The last column and row are written, not the counts, each between spaces on its own line.
    // For example, a 4x3 map writes " 3 " and then " 2 ".
    QByteArray text = sheet.toUtf8() + "\r\n " + QByteArray::number(columns - 1) + " \r\n "
        + QByteArray::number(rows - 1) + " \r\n";
    // Outer loop over columns, inner over rows, so cells leave in column-major order although the
    // vector is row-major. For columns 2 and rows 1, the vector {0, 4} writes "0,4,". An empty
    // cell of -1 is written as "-1,".
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y)
            text += QByteArray::number(rowMajorCells[static_cast<std::size_t>(y * columns + x)]) + ',';
    // Every cell, the last one included, ends with a comma. The cell line is then closed, and the
    // map's name "level" follows on its own line.
    return text + "\r\nlevel\r\n";
}

// What a map shows: sheet tile n at column n mod (width / 8), row n div
// (width / 8); an empty cell is transparent.
QImage drawMap(const QImage &sheet, int columns, int rows, const std::vector<int> &cells)
{
    // Filled fully transparent so that cells holding -1 stay at alpha 0. The result is ARGB32,
    // like the decoded picture it is compared with.
    QImage image(columns * 8, rows * 8, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    // The sheet's width in tiles, from which tile n's place is found. For a sheet 3 tiles wide (24
    // pixels), tile 5 is at column 5 % 3 = 2 and row 5 / 3 = 1, which is pixels x 16 to 23 and y 8
    // to 15.
    const int across = sheet.width() / 8;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const int n = cells[static_cast<std::size_t>(y * columns + x)];
            // Empty cells draw nothing, leaving the transparent fill.
            if (n < 0)
                continue;
            for (int py = 0; py < 8; ++py)
                for (int px = 0; px < 8; ++px)
                    image.setPixel(x * 8 + px, y * 8 + py, sheet.pixel(n % across * 8 + px, n / across * 8 + py));
        }
    }
    return image;
}

// One map output and how to decode it; the decoder's result must match the picture after
// reducedTo15Bits.
struct ShownMap {
    QImage picture; // what map i must show
    // The depth, layout and bases the decoder needs to read this map the way the console would.
    testsupport::GbaScreen screen;
};

// One conversion to binary outputs: what to write, the options, and the
// pictures its maps must show.
struct RoundTrip {
    // Shown through SCOPED_TRACE, so a failing case can be identified.
    const char *name;
    // Saves its inputs in the directory and appends their paths and options to args. The ShownMaps
    // it returns follow the maps' output numbering, which follows the order of the inputs in args.
    // The loop appends the output options after it.
    std::function<std::vector<ShownMap>(const QDir &dir, QStringList &args)> setUp;
};

// The screen size in tiles comes from the picture: 512x256 pixels gives 64 columns and 32 rows. By
// default the screen is 4bpp with the map split into screenblocks; flat cases pass false.
testsupport::GbaScreen screenOf(const QImage &picture, int bpp = 4, bool screenblocks = true)
{
    testsupport::GbaScreen screen;
    screen.columns = picture.width() / 8;
    screen.rows = picture.height() / 8;
    screen.bpp = bpp;
    screen.screenblocks = screenblocks;
    return screen;
}

} // namespace

TEST(GbaBg, OutputsDecodeToEveryInputPixel)
{
    // A 4x3 map shared by two cases, with empty cells at (2, 0), (1, 1) and (3, 2). It uses tiles
    // 0 to 5, so it fits the six-tile sheets those cases draw.
    const std::vector<int> cells = {0, 1, -1, 2, 5, -1, 3, 3, 4, 5, 0, -1};
    const RoundTrip cases[] = {
        {"4bpp with flips in three banks, 256x256",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // 32 by 32 tiles is 256x256 pixels. The picture is taken as its own expected output.
             const QImage image = repeatedTilesPicture(32, 32, 3, 40, 12, 1);
             args << savePicture(dir, "a.png", image);
             return {{image, screenOf(image)}};
         }},
        {"512x512 in four screenblocks",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // 64 by 64 tiles makes a 512x512 map, which the decoder reads as screenblocks.
             const QImage image = repeatedTilesPicture(64, 64, 6, 300, 10, 2);
             args << savePicture(dir, "a.png", image);
             return {{image, screenOf(image)}};
         }},
        {"512x256 and 256x512 sharing one tile set",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // Two inputs give two maps over one tile set, named out.0.map.bin and out.1.map.bin
             // by the loop below.
             const QImage wide = repeatedTilesPicture(64, 32, 4, 80, 12, 3);
             const QImage tall = repeatedTilesPicture(32, 64, 4, 80, 12, 4);
             // The tall picture is saved as BMP in RGB32, and that same converted image is what
             // its map must show.
             args << savePicture(dir, "wide.png", wide)
                  << savePicture(dir, "tall.bmp", tall.convertToFormat(QImage::Format_RGB32));
             return {{wide, screenOf(wide)}, {tall.convertToFormat(QImage::Format_RGB32), screenOf(tall)}};
         }},
        {"240x160 flat, 8bpp",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // 30 by 20 tiles is the 240x160 screen. It is written at 8bpp in a flat layout, and
             // the decoder is told both.
             const QImage image = repeatedTilesPicture(30, 20, 12, 100, 15, 5);
             args << savePicture(dir, "a.png", image) << "--bpp"
                  << "8";
             return {{image, screenOf(image, 8, false)}};
         }},
        {"256x256 laid out flat",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // --layout flat is what makes the decoder read this map without screenblocks.
             const QImage image = repeatedTilesPicture(32, 32, 2, 30, 9, 6);
             args << savePicture(dir, "a.png", image) << "--layout"
                  << "flat";
             return {{image, screenOf(image, 4, false)}};
         }},
        {"affine 256x256",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // With --affine the decoder reads 8bpp flat data, with affine set in addition.
             const QImage image = repeatedTilesPicture(32, 32, 5, 60, 15, 7);
             args << savePicture(dir, "a.png", image) << "--affine";
             testsupport::GbaScreen screen = screenOf(image, 8, false);
             screen.affine = true;
             return {{image, screen}};
         }},
        {"indexed picture, index 0 transparent",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // An indexed input with a four-colour table, index 0 magenta; the expected output is
             // this picture itself.
             QImage image(64, 32, QImage::Format_Indexed8);
             image.setColorTable({qRgb(255, 0, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
             for (int y = 0; y < 32; ++y)
                 for (int x = 0; x < 64; ++x)
                     image.setPixel(x, y, static_cast<uint>((x * 7 + y * 3 + x * y) % 4));
             args << savePicture(dir, "a.png", image);
             return {{image, screenOf(image, 4, false)}};
         }},
        {"colour key",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // 16 by 16 tiles is 128x128 pixels.
             QImage image = repeatedTilesPicture(16, 16, 2, 20, 10, 8).convertToFormat(QImage::Format_RGB32);
             // Paints cyan at (i, i * 5 % 128) for each i from 0 to 127, one pixel in every
             // column. At i = 30 that is (30, 22).
             for (int i = 0; i < 128; ++i)
                 image.setPixel(i, (i * 5) % 128, qRgb(0, 255, 255));
             // The key is given as RRGGBB, matching qRgb(0, 255, 255).
             args << savePicture(dir, "a.bmp", image) << "--transparent"
                  << "00FFFF";
             // The expected picture clears every cyan pixel to transparent, including any that the
             // generated picture already held.
             QImage expected = image.convertToFormat(QImage::Format_ARGB32);
             for (int y = 0; y < 128; ++y)
                 for (int x = 0; x < 128; ++x)
                     if (expected.pixel(x, y) == qRgb(0, 255, 255))
                         expected.setPixel(x, y, qRgba(0, 0, 0, 0));
             return {{expected, screenOf(image, 4, false)}};
         }},
        {"tile base, blank tile first, first bank 3",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // The tile base, the blank first tile and the first bank are all given together in
             // this one run.
             const QImage image = repeatedTilesPicture(32, 32, 4, 50, 12, 9);
             args << savePicture(dir, "a.png", image) << "--tile-base"
                  << "100"
                  << "--blank-first"
                  << "--first-bank"
                  << "3";
             testsupport::GbaScreen screen = screenOf(image);
             // The decoder is told the tile base, and the palette base is the first bank times 16
             // entries: 3 * 16 = 48.
             screen.tileBase = 100;
             screen.paletteBase = 48;
             return {{image, screen}};
         }},
        {"map with empty cells and a moved tile sheet, beside a picture",
         [&cells](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // A sheet 3 tiles wide and 2 high, which is the six tiles the shared cells use.
             const QImage sheet = repeatedTilesPicture(3, 2, 2, 6, 10, 10);
             savePicture(dir, "sheet.png", sheet);
             // The map names a sheet on another machine; the one beside it is used.
             EXPECT_TRUE(writeAll(dir.filePath("level.map"), mapFile("/home/artist/gfx/sheet.png", 4, 3, cells)));
             const QImage picture = repeatedTilesPicture(8, 8, 2, 10, 8, 11);
             // The map comes before the picture in args, so it is map 0 and the picture is map 1.
             args << dir.filePath("level.map") << savePicture(dir, "title.png", picture);
             const QImage map = drawMap(sheet, 4, 3, cells);
             return {{map, screenOf(map, 4, false)}, {picture, screenOf(picture, 4, false)}};
         }},
        {"--sheet overrides the map's sheet",
         [&cells](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // This sheet is 2 tiles wide and 3 high. drawMap lays tile 5 at its column 1, row 2.
             const QImage sheet = repeatedTilesPicture(2, 3, 1, 6, 15, 12);
             savePicture(dir, "other.png", sheet);
             // The sheet named in the map is never created, so the run succeeds only if --sheet
             // replaces it.
             EXPECT_TRUE(writeAll(dir.filePath("level.map"), mapFile(dir.filePath("missing.png"), 4, 3, cells)));
             args << dir.filePath("level.map") << "--sheet" << dir.filePath("other.png");
             const QImage map = drawMap(sheet, 4, 3, cells);
             return {{map, screenOf(map, 4, false)}};
         }},
        {"fixed palette from an earlier run's .pal.bin",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             const QImage first = repeatedTilesPicture(16, 16, 3, 40, 15, 13);
             // A first run in bin format whose only use is leaving first.pal.bin behind as the
             // fixed palette.
             const MasonRun run = gbaBg(
                 {savePicture(dir, "first.png", first), "--format", "bin", "-o", dir.filePath("first"), "--quiet"},
                 dir.path());
             EXPECT_EQ(run.status, 0) << run.err.constData();
             // Generated with the same arguments as the first picture apart from its size. The
             // case expects the saved palette to hold every colour it needs.
             const QImage second = repeatedTilesPicture(8, 8, 3, 40, 15, 13);
             args << savePicture(dir, "second.png", second) << "--palette" << dir.filePath("first.pal.bin");
             return {{second, screenOf(second, 4, false)}};
         }},
        {"fixed palette from a picture, 8bpp",
         [](const QDir &dir, QStringList &args) -> std::vector<ShownMap> {
             // A 16x2 palette picture, 32 colours. Entry i has red i * 8, green 255 - i * 8 and
             // blue 64, so all 32 colours differ.
             QImage palette(16, 2, QImage::Format_RGB32);
             for (int i = 0; i < 32; ++i)
                 palette.setPixel(i % 16, i / 16, qRgb(i * 8, 255 - i * 8, 64));
             savePicture(dir, "palette.png", palette);
             QImage image(16, 16, QImage::Format_RGB32);
             for (int y = 0; y < 16; ++y)
                 for (int x = 0; x < 16; ++x)
                     image.setPixel(x, y, palette.pixel((1 + (x + y) % 31) % 16, (1 + (x + y) % 31) / 16));
             args << savePicture(dir, "a.png", image) << "--bpp"
                  << "8"
                  << "--palette" << dir.filePath("palette.png");
             return {{image, screenOf(image, 8, false)}};
         }},
    };
    // Each case gets its own temporary directory, so no case sees another case's outputs.
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        const QDir dir(temporary.path());
        QStringList args;
        const std::vector<ShownMap> expected = c.setUp(dir, args);
        // The output options come after the case's own arguments. Every case here writes binary
        // files named from "out".
        args << "--format"
             << "bin"
             << "-o" << dir.filePath("out");
        const MasonRun run = gbaBg(args, dir.path());
        ASSERT_EQ(run.status, 0) << run.err.constData();
        // Every map of a run shares these tile and palette arrays.
        const QByteArray tiles = readAll(dir.filePath("out.tiles.bin"));
        const QByteArray palette = readAll(dir.filePath("out.pal.bin"));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "map " << i);
            // A single map is written as out.map.bin, while several are numbered: the second map
            // of two is out.1.map.bin.
            const QString mapName = expected.size() == 1 ? "out.map.bin" : QStringLiteral("out.%1.map.bin").arg(i);
            QString error;
            const std::optional<QImage> decoded
                = decodeGbaBackground(tiles, palette, readAll(dir.filePath(mapName)), expected[i].screen, &error);
            ASSERT_TRUE(decoded) << qPrintable(error);
            // The input as the console can show it, in ARGB32, the format the decoded picture
            // comes in, so the two compare pixel for pixel.
            const QImage want = reducedTo15Bits(expected[i].picture);
            // Counting mismatches gives one failure per map instead of one per wrong pixel.
            int wrong = 0;
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x)
                    wrong += decoded->pixel(x, y) != want.pixel(x, y);
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(GbaBg, ErrorsNameTheCause)
{
    // One error case: its setup, the expected exit status, and the texts standard error must
    // contain.
    struct Case {
        const char *name;
        std::function<void(const QDir &dir, QStringList &args)> setUp;
        // In these cases, 1 is a conversion that fails on its inputs and 2 is a command line that
        // is rejected; 0 appears only for the case that must pass.
        int status;
        QStringList messages; // each must be on standard error
    };
    // The first two cases bracket the limit: 1024 distinct tiles must convert and 1025 must fail.
    const Case cases[] = {
        {"1024 distinct tiles pass",
         [](const QDir &dir, QStringList &args) { args << savePicture(dir, "a.png", distinctTilesPicture(1024, 32)); },
         0,
         {}},
        {"1025 distinct tiles",
         [](const QDir &dir, QStringList &args) { args << savePicture(dir, "a.png", distinctTilesPicture(1025, 41)); },
         1,
         {"1025 distinct tiles, more than the 1024"}},
        {"a tile of 16 colours",
         [](const QDir &dir, QStringList &args) {
             // Black everywhere except the 16 pixels of rows 8 and 9 in the first tile column.
             // Those get 16 different reds, i * 16 for i from 0 to 15, so the tile at (0, 8) holds
             // 16 colours.
             QImage image(16, 16, QImage::Format_RGB32);
             image.fill(qRgb(0, 0, 0));
             for (int i = 0; i < 16; ++i)
                 image.setPixel(i % 8, 8 + i / 8, qRgb(i * 16, 0, 0));
             args << savePicture(dir, "sixteen.png", image);
         },
         1,
         {"sixteen.png at (0, 8): the tile has 16 colours, more than the 15"}},
        {"more banks than allowed",
         [](const QDir &dir, QStringList &args) {
             // A picture generated with 3 banks, allowed only 2.
             args << savePicture(dir, "a.png", repeatedTilesPicture(8, 8, 3, 12, 15, 3)) << "--banks"
                  << "2";
         },
         1,
         {"need 3 palette banks, more than the 2 allowed"}},
        {"256 colours at 8bpp",
         [](const QDir &dir, QStringList &args) {
             // 128x16 is 2048 pixels. Red takes i % 32 * 8 and green takes i % 256 / 32 * 8, so 32
             // reds times 8 greens give 256 distinct colours. For example, i = 33 gives red 8 and
             // green 8.
             QImage image(128, 16, QImage::Format_RGB32);
             for (int i = 0; i < 128 * 16; ++i)
                 image.setPixel(i % 128, i / 128, qRgb(i % 32 * 8, i % 256 / 32 * 8, 0));
             args << savePicture(dir, "a.png", image) << "--bpp"
                  << "8";
         },
         1,
         {"256 colours, more than the 255"}},
        {"sides not multiples of 8",
         [](const QDir &dir, QStringList &args) {
             // 20 pixels wide is not a multiple of 8. The message must name the file, its size and
             // the rule.
             QImage image(20, 16, QImage::Format_RGB32);
             image.fill(Qt::red);
             args << savePicture(dir, "odd.png", image);
         },
         1,
         {"odd.png", "20x16", "multiples of 8"}},
        {"a map cell past the sheet",
         [](const QDir &dir, QStringList &args) {
             // A 16x16 sheet holds 4 tiles, numbered 0 to 3.
             QImage sheet(16, 16, QImage::Format_RGB32);
             sheet.fill(Qt::green);
             savePicture(dir, "sheet.png", sheet);
             // The map is 2 by 1 with cells {0, 4}, so cell (1, 0) names tile 4, one past the
             // sheet.
             EXPECT_TRUE(writeAll(dir.filePath("level.map"), mapFile(dir.filePath("sheet.png"), 2, 1, {0, 4})));
             args << dir.filePath("level.map");
         },
         1,
         {"level.map", "cell (1, 0) holds tile 4, outside the 4 tiles of the sheet"}},
        {"a map whose sheet is nowhere",
         [](const QDir &dir, QStringList &args) {
             // Nothing named sheet.png is written beside this map either, so neither path can be
             // read.
             EXPECT_TRUE(writeAll(dir.filePath("level.map"), mapFile("/nowhere/sheet.png", 1, 1, {0})));
             args << dir.filePath("level.map");
         },
         1,
         {"cannot read the tile sheet", "sheet.png"}},
        {"a colour missing from the fixed palette",
         [](const QDir &dir, QStringList &args) {
             // A palette of red only.
             QImage palette(4, 1, QImage::Format_RGB32);
             palette.fill(qRgb(255, 0, 0));
             savePicture(dir, "palette.png", palette);
             QImage image(8, 8, QImage::Format_RGB32);
             image.fill(qRgb(255, 0, 0));
             // Two blue pixels, but the expected message names only the first, at (5, 3). Blue 255
             // as BGR555 is 31 shifted left by 10, which is 0x7c00.
             image.setPixel(5, 3, qRgb(0, 0, 255));
             image.setPixel(6, 3, qRgb(0, 0, 255));
             args << savePicture(dir, "a.png", image) << "--palette" << dir.filePath("palette.png");
         },
         1,
         {"a.png at (5, 3): the colour 0x7c00 (BGR555) is not in the palette"}},
        {"a picture that is no picture",
         [](const QDir &dir, QStringList &args) {
             // Text in a file named .png, so the check must go by the contents, not the name.
             EXPECT_TRUE(writeAll(dir.filePath("a.png"), "not a picture"));
             args << dir.filePath("a.png");
         },
         1,
         {"a.png", "not a BMP, JPEG, GIF or PNG picture"}},
        {"no output",
         [](const QDir &, QStringList &args) { args << "a.png"; },
         2,
         {"missing -o", "(try 'mason gba-bg --help')"}},
        {"bad depth",
         [](const QDir &, QStringList &args) {
             // The command-line cases use a.png, which is never written; they expect status 2
             // without the file being read.
             args << "a.png"
                  << "--bpp"
                  << "2"
                  << "-o"
                  << "out";
         },
         2,
         {"--bpp takes 4 or 8", "(try 'mason gba-bg --help')"}},
        {"an unknown compression",
         [](const QDir &, QStringList &args) {
             // lzss is not one of the listed methods.
             args << "a.png"
                  << "--compress"
                  << "lzss"
                  << "-o"
                  << "out";
         },
         2,
         {"--compress takes none, lz77, rle, huff4, huff8 or auto", "(try 'mason gba-bg --help')"}},
        {"an unknown compression of one kind",
         [](const QDir &, QStringList &args) {
             // --compress auto is valid, so the failure must come from the map option, whose value
             // LZ77 is in upper case.
             args << "a.png"
                  << "--compress"
                  << "auto"
                  << "--compress-map"
                  << "LZ77"
                  << "-o"
                  << "out";
         },
         2,
         {"--compress-map takes none, lz77, rle, huff4, huff8 or auto", "(try 'mason gba-bg --help')"}},
        {"a colour key that is no colour",
         [](const QDir &, QStringList &args) {
             // G is not a hexadecimal digit.
             args << "a.png"
                  << "--transparent"
                  << "12345G"
                  << "-o"
                  << "out";
         },
         2,
         {"--transparent takes a colour as RRGGBB"}},
        {"a tile base past the last tile",
         [](const QDir &, QStringList &args) {
             // 1024 is one past the largest accepted base, 1023.
             args << "a.png"
                  << "--tile-base"
                  << "1024"
                  << "-o"
                  << "out";
         },
         2,
         {"--tile-base takes 0 to 1023"}},
        {"banks past the last bank",
         [](const QDir &, QStringList &args) {
             // The message allows 1 to 6 banks from bank 10, so the last bank allowed is 15; 7
             // banks would reach bank 16.
             args << "a.png"
                  << "--first-bank"
                  << "10"
                  << "--banks"
                  << "7"
                  << "-o"
                  << "out";
         },
         2,
         {"--banks takes 1 to 6 from bank 10"}},
        {"standard output is no output",
         [](const QDir &, QStringList &args) {
             // "-" given as the output name is rejected.
             args << "a.png"
                  << "-o"
                  << "-";
         },
         2,
         {"'-' is not an output here"}},
        {"--layer without a Tiled map",
         [](const QDir &, QStringList &args) {
             // --layer is rejected when the input is a picture and not a Tiled map.
             args << "a.png"
                  << "--layer"
                  << "ground"
                  << "-o"
                  << "out";
         },
         2,
         {"--layer names layers of Tiled maps", "(try 'mason gba-bg --help')"}},
        {"--layer may be repeated, other options not",
         [](const QDir &, QStringList &args) {
             // Two --layer options are accepted for a.tmx; only the second --bpp makes the command
             // line fail.
             args << "a.tmx"
                  << "--layer"
                  << "a"
                  << "--layer"
                  << "b"
                  << "--bpp"
                  << "4"
                  << "--bpp"
                  << "8"
                  << "-o"
                  << "out";
         },
         2,
         {"option 'bpp' given more than once", "(try 'mason gba-bg --help')"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        const QDir dir(temporary.path());
        QStringList args;
        c.setUp(dir, args);
        // -o is added only when a case lacks it and does not expect a usage error. This keeps the
        // usage cases, "no output" among them, exactly as listed.
        if (!args.contains("-o") && c.status != 2)
            args << "-o" << dir.filePath("out");
        const MasonRun run = gbaBg(args, dir.path());
        EXPECT_EQ(run.status, c.status) << run.err.constData();
        for (const QString &message : c.messages)
            EXPECT_TRUE(QString::fromUtf8(run.err).contains(message)) << run.err.constData();
        // A failed conversion prints exactly one line. It also leaves no out.c, the C source a run
        // without --format writes (like bg.c in the next test).
        if (c.status == 1) {
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.c")));
        }
    }
}

TEST(GbaBg, UnwritableOutputReplacesNothing)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    const QString input = savePicture(dir, "a.png", repeatedTilesPicture(8, 8, 2, 10, 8, 1));
    // The earlier outputs are there; the header's name is taken by a
    // directory, so the set cannot be written.
    ASSERT_TRUE(writeAll(dir.filePath("bg.c"), "old source"));
    ASSERT_TRUE(writeAll(dir.filePath("bg.d"), "old rule"));
    // A directory named bg.h means the header cannot be written, while bg.c can.
    ASSERT_TRUE(dir.mkdir("bg.h"));
    // The listing is taken after setup, so any file added, renamed or left behind by the failed
    // run shows up as a difference.
    const QStringList before = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The depfile is named bg.d, on top of the old one, so it too must stay untouched.
    const MasonRun run = gbaBg({input, "-o", dir.filePath("bg"), "--depfile", dir.filePath("bg.d")}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("cannot write")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("bg.h")) << run.err.constData();
    // Both old files keep their contents, although the source and the depfile could each have been
    // written.
    EXPECT_EQ(readAll(dir.filePath("bg.c")), "old source");
    EXPECT_EQ(readAll(dir.filePath("bg.d")), "old rule");
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

namespace {

// Every output of one run over the same inputs, by file name.
std::map<QString, QByteArray> outputsOf(const QDir &dir, const QStringList &inputs, const QString &format,
                                        const QByteArray &perturb)
{
    // Outputs go into the run subdirectory, so only this run's files are collected; the depfile is
    // written beside them.
    const QString out = dir.filePath("run/" + format);
    QDir(dir).mkpath("run");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // MALLOC_PERTURB_ makes glibc fill newly allocated and freed memory with a byte pattern. Any
    // output that depends on memory the program never wrote would change under it.
    if (!perturb.isEmpty())
        environment.insert("MALLOC_PERTURB_", QString::fromLatin1(perturb));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(MASON_EXECUTABLE,
                  QStringList{"gba-bg"} + inputs + QStringList{"--format", format, "-o", out, "--depfile", out + ".d"});
    // The run may take up to 60 seconds before it counts as hung.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    std::map<QString, QByteArray> files;
    const QDir run(dir.filePath("run"));
    // Each file is read and then removed, so the next call starts from an empty directory. Because
    // the paths are the same on every call, the depfiles can compare byte for byte.
    for (const QString &name : run.entryList(QDir::Files)) {
        files[name] = readAll(run.filePath(name));
        QFile::remove(run.filePath(name));
    }
    return files;
}

} // namespace

TEST(GbaBg, SameInputsGiveByteIdenticalOutputs)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    // Two pictures, the first 64x32 tiles and the second 32x32, both generated with 7 banks.
    const QStringList inputs = {savePicture(dir, "a.png", repeatedTilesPicture(64, 32, 7, 200, 13, 1)),
                                savePicture(dir, "b.png", repeatedTilesPicture(32, 32, 7, 200, 13, 2))};
    // Each output format is run three times: once to record, once again, and once under
    // MALLOC_PERTURB_.
    for (const QString format : {"c", "asm", "bin"}) {
        SCOPED_TRACE(qPrintable(format));
        const std::map<QString, QByteArray> first = outputsOf(dir, inputs, format, {});
        // At least three files are expected from each run, the depfile among them.
        EXPECT_GE(first.size(), 3u);
        EXPECT_EQ(outputsOf(dir, inputs, format, {}), first);
        EXPECT_EQ(outputsOf(dir, inputs, format, "85"), first);
    }
}

// The C and assembler sources hold the very bytes of the binary outputs:
// a program built from each writes its arrays out again.
TEST(GbaBg, CAndAsmSourcesBuildToTheBinaryBytes)
{
    // The test is skipped when there is no compiler named cc on the path.
    const QString cc = QStandardPaths::findExecutable("cc");
    if (cc.isEmpty())
        GTEST_SKIP() << "no C compiler";
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    // A sheet 4 by 4 tiles, 16 tiles in all.
    const QString sheet = savePicture(dir, "sheet.png", repeatedTilesPicture(4, 4, 3, 16, 12, 5));
    // The cells run up to 15, the last tile of the sheet, with one empty cell.
    ASSERT_TRUE(writeAll(dir.filePath("level.map"), mapFile(sheet, 3, 2, {0, 5, -1, 15, 2, 2})));
    const QStringList inputs
        = {savePicture(dir, "a.png", repeatedTilesPicture(32, 32, 3, 50, 12, 6)), dir.filePath("level.map")};
    // All three formats write under the same name "bg", so the binary files, bg.c and bg.s lie
    // side by side.
    for (const QString format : {"bin", "c", "asm"})
        ASSERT_EQ(
            gbaBg(inputs + QStringList{"--format", format, "-o", dir.filePath("bg"), "--quiet"}, dir.path()).status, 0)
            << qPrintable(format);
    // The arrays concatenated in the order main.c writes them: tiles, palette, map 0, map 1.
    const QByteArray expected = readAll(dir.filePath("bg.tiles.bin")) + readAll(dir.filePath("bg.pal.bin"))
        + readAll(dir.filePath("bg.0.map.bin")) + readAll(dir.filePath("bg.1.map.bin"));
    // main.c relies on bg.h declaring bg_tiles, bg_pal, bg_map0 and bg_map1, each with a _size.
    // With -Wall -Werror, any warning in the header or source fails the build.
    ASSERT_TRUE(writeAll(dir.filePath("main.c"),
                         "#include <stdio.h>\n#include \"bg.h\"\n"
                         "int main(void) {\n"
                         "  fwrite(bg_tiles, 1, bg_tiles_size, stdout);\n"
                         "  fwrite(bg_pal, 1, bg_pal_size, stdout);\n"
                         "  fwrite(bg_map0, 1, bg_map0_size, stdout);\n"
                         "  fwrite(bg_map1, 1, bg_map1_size, stdout);\n"
                         "  return 0;\n}\n"));
    for (const QString source : {"bg.c", "bg.s"}) {
        SCOPED_TRACE(qPrintable(source));
        QProcess build;
        build.setWorkingDirectory(dir.path());
        // main.c is compiled once with the C source and once with the assembler source.
        build.start(cc, {"-std=c99", "-Wall", "-Werror", "-o", "dump", "main.c", source});
        ASSERT_TRUE(build.waitForFinished(60000));
        ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().constData();
        QProcess dump;
        dump.start(dir.filePath("dump"), {});
        ASSERT_TRUE(dump.waitForFinished(60000));
        // The dumped bytes must equal the concatenated binary files exactly.
        EXPECT_EQ(dump.readAllStandardOutput(), expected);
        // The executable is removed so the build from the next source cannot be confused with this
        // one.
        QFile::remove(dir.filePath("dump"));
    }
}

// The same with the console's own tool chain, where it is installed: the
// read-only data of the object built from either source is the binary
// outputs in their order (every array here is a multiple of four bytes, so
// no alignment padding falls between them).
TEST(GbaBg, ArmToolChainBuildsTheBinaryBytes)
{
    // Both the compiler and objcopy must be on the path; otherwise the test is skipped.
    const QString gcc = QStandardPaths::findExecutable("arm-none-eabi-gcc");
    const QString objcopy = QStandardPaths::findExecutable("arm-none-eabi-objcopy");
    if (gcc.isEmpty() || objcopy.isEmpty())
        GTEST_SKIP() << "no arm-none-eabi tool chain";
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    // Two pictures, so the object holds two maps after the tiles and palette.
    const QStringList inputs = {savePicture(dir, "a.png", repeatedTilesPicture(32, 32, 3, 50, 12, 6)),
                                savePicture(dir, "b.png", repeatedTilesPicture(16, 16, 3, 50, 12, 7))};
    for (const QString format : {"bin", "c", "asm"})
        ASSERT_EQ(
            gbaBg(inputs + QStringList{"--format", format, "-o", dir.filePath("bg"), "--quiet"}, dir.path()).status, 0);
    const QByteArray expected = readAll(dir.filePath("bg.tiles.bin")) + readAll(dir.filePath("bg.pal.bin"))
        + readAll(dir.filePath("bg.0.map.bin")) + readAll(dir.filePath("bg.1.map.bin"));
    for (const QString source : {"bg.c", "bg.s"}) {
        SCOPED_TRACE(qPrintable(source));
        QProcess build;
        build.setWorkingDirectory(dir.path());
        build.start(
            gcc, {"-mthumb", "-mcpu=arm7tdmi", "-std=c99", "-Wall", "-Wextra", "-Werror", "-c", "-o", "bg.o", source});
        ASSERT_TRUE(build.waitForFinished(60000));
        ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().constData();
        QProcess copy;
        copy.setWorkingDirectory(dir.path());
        // Only the .rodata section is copied out, as raw bytes.
        copy.start(objcopy, {"-O", "binary", "-j", ".rodata", "bg.o", "bg.rodata"});
        ASSERT_TRUE(copy.waitForFinished(60000));
        ASSERT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().constData();
        EXPECT_EQ(readAll(dir.filePath("bg.rodata")), expected);
    }
}

TEST(GbaBg, DepfileNamesOutputsAndEveryFileRead)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    savePicture(dir, "sheet.png", repeatedTilesPicture(2, 2, 1, 4, 6, 1));
    // The map names its sheet under a directory that does not exist; the sheet.png beside it is
    // the one read.
    ASSERT_TRUE(writeAll(dir.filePath("level.map"), mapFile("/elsewhere/sheet.png", 2, 2, {0, 1, 2, 3})));
    // title.png is the same picture as the sheet.
    savePicture(dir, "title.png", repeatedTilesPicture(2, 2, 1, 4, 6, 1));
    // A first run whose only use is writing pal.pal.bin, the fixed palette read by the second run.
    ASSERT_EQ(gbaBg({"title.png", "--format", "bin", "-o", "pal", "--quiet"}, dir.path()).status, 0);
    const MasonRun run
        = gbaBg({"level.map", "title.png", "--palette", "pal.pal.bin", "-o", "gfx", "--depfile", "gfx.d", "--quiet"},
                dir.path());
    ASSERT_EQ(run.status, 0) << run.err.constData();
    // --quiet leaves standard output empty, so no summary line is printed.
    EXPECT_TRUE(run.out.isEmpty());
    // The targets are the C source and header, from -o gfx. The prerequisites are the files read,
    // in order: the map, the sheet actually found (not the path inside the map), the picture and
    // the palette. Each prerequisite then gets an empty rule of its own, so make does not fail
    // when one is deleted.
    EXPECT_EQ(readAll(dir.filePath("gfx.d")),
              "gfx.c gfx.h: \\\n  level.map \\\n  sheet.png \\\n  title.png \\\n  pal.pal.bin\n"
              "\nlevel.map:\n\nsheet.png:\n\ntitle.png:\n\npal.pal.bin:\n");
}

TEST(GbaBg, SummaryLine)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    // 32x8 pixels is four tiles in one row.
    QImage image(32, 8, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    image.setPixel(0, 0, qRgb(0, 0, 255)); // tile 0 differs from tiles 1-3
    savePicture(dir, "a.png", image);
    // No --quiet, so the summary line is printed.
    const MasonRun run = gbaBg({"a.png", "--format", "bin", "-o", "bg"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err.constData();
    // Tiles 64 bytes, one bank 32, four entries 8.
    EXPECT_EQ(run.out,
              "4 tiles, 2 after deduplication, 1 palette bank, 104 bytes written (tiles 64 -> 64 none, pal "
              "32 -> 32 none, map 8 -> 8 none)\n");
    // The tiles as RLE: two tiles of long runs shrink.
    const MasonRun rle = gbaBg({"a.png", "--format", "bin", "--compress-tiles", "rle", "-o", "bg"}, dir.path());
    // The second run writes over the first, so bg.tiles.bin now holds the RLE tiles.
    ASSERT_EQ(rle.status, 0) << rle.err.constData();
    const qint64 tiles = QFileInfo(dir.filePath("bg.tiles.bin")).size();
    // The palette and map stay uncompressed at 32 + 8 = 40 bytes, so the total written is the tile
    // file's size plus 40.
    EXPECT_EQ(rle.out,
              QStringLiteral("4 tiles, 2 after deduplication, 1 palette bank, %1 bytes written (tiles 64 -> "
                             "%2 rle, pal 32 -> 32 none, map 8 -> 8 none)\n")
                  .arg(tiles + 40)
                  .arg(tiles)
                  .toUtf8());
    // The RLE tiles must come out smaller than the 64 raw bytes.
    EXPECT_LT(tiles, 64);
}

namespace {

// Every array of one conversion as written, by the summary's name, in
// `format`: the .bin files, or the arrays of a program built from the C or
// assembler source that writes each out; with the summary's accounts.
struct Written {
    // The written bytes of each array, keyed as the summary names it.
    std::map<QString, QByteArray> arrays;
    // The summary's raw size, written size and method for each array, as accountsOf parses them.
    std::map<QString, ArrayAccount> accounts;
};

// The order in which the dump program writes the arrays, and so the order in which its output is
// cut. Every input set passed here has two inputs, so there are two maps, map0 and map1.
const char *const ArrayNames[] = {"tiles", "pal", "map0", "map1"};

std::optional<Written> writtenArrays(const QDir &dir, const QStringList &inputs, const QString &format,
                                     const QStringList &options)
{
    // The output name "bg" is reused, so each call replaces the files of the one before.
    const MasonRun run
        = gbaBg(inputs + options + QStringList{"--format", format, "-o", dir.filePath("bg")}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    // A failed run yields nothing, and the callers' ASSERT stops the test.
    if (run.status != 0)
        return std::nullopt;
    Written written;
    written.accounts = accountsOf(run.out);
    if (format == "bin") {
        for (const char *name : ArrayNames) {
            // For map0, name[3] is '0', which gives bg.0.map.bin; tiles and pal give bg.tiles.bin
            // and bg.pal.bin.
            const QString file = QString(name).startsWith("map") ? QStringLiteral("bg.%1.map.bin").arg(name[3])
                                                                 : QStringLiteral("bg.%1.bin").arg(name);
            written.arrays[name] = readAll(dir.filePath(file));
        }
        return written;
    }
    // There is no check here for whether cc exists; callers that pass c or asm check for it
    // themselves.
    const QString cc = QStandardPaths::findExecutable("cc");
    QByteArray program = "#include <stdio.h>\n#include \"bg.h\"\nint main(void) {\n";
    // One fwrite per array, in ArrayNames order, using the names and sizes bg.h must declare.
    for (const char *name : ArrayNames)
        program += QByteArray("  fwrite(bg_") + name + ", 1, bg_" + name + "_size, stdout);\n";
    program += "  return 0;\n}\n";
    EXPECT_TRUE(writeAll(dir.filePath("main.c"), program));
    QProcess build;
    build.setWorkingDirectory(dir.path());
    build.start(cc, {"-std=c99", "-Wall", "-Werror", "-o", "dump", "main.c", format == "c" ? "bg.c" : "bg.s"});
    EXPECT_TRUE(build.waitForFinished(60000));
    EXPECT_EQ(build.exitCode(), 0) << build.readAllStandardError().constData();
    QProcess dump;
    dump.start(dir.filePath("dump"), {});
    EXPECT_TRUE(dump.waitForFinished(60000));
    const QByteArray out = dump.readAllStandardOutput();
    QFile::remove(dir.filePath("dump"));
    // The program writes the arrays one after another, each as long as the
    // summary says it was written.
    qsizetype at = 0;
    // A missing account is inserted with its default of -1, and the check below catches it.
    for (const char *name : ArrayNames) {
        const qint64 size = written.accounts[name].written;
        EXPECT_GE(size, 0) << name;
        written.arrays[name] = out.mid(at, size);
        at += size;
    }
    // The slices must cover the output exactly, so the summary's written sizes match what the
    // source holds.
    EXPECT_EQ(at, out.size());
    return written;
}

// A sheet and two inputs: a picture of repeated tiles and a map of it.
QStringList compressionInputs(const QDir &dir)
{
    // The same 16-tile sheet as the build test.
    const QString sheet = savePicture(dir, "sheet.png", repeatedTilesPicture(4, 4, 3, 16, 12, 5));
    EXPECT_TRUE(
        writeAll(dir.filePath("level.map"), mapFile(sheet, 8, 4, {0, 5, -1, 15, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                                  1, 1, 1,  1,  1, 1, 1, 1, 3, 4, 3, 4, 3, 4, 3, 4})));
    // The picture is map0 and the map file is map1.
    return {savePicture(dir, "a.png", repeatedTilesPicture(32, 32, 3, 50, 12, 6)), dir.filePath("level.map")};
}

} // namespace

// Every array compressed in each format, in each output format, unpacks to
// the bytes of the uncompressed run.
TEST(GbaBg, CompressedArraysUnpackToTheUncompressedBytes)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    const QStringList inputs = compressionInputs(dir);
    // The uncompressed binary run that every compressed array must unpack back to.
    const std::optional<Written> plain = writtenArrays(dir, inputs, "bin", {});
    ASSERT_TRUE(plain);
    const bool haveCompiler = !QStandardPaths::findExecutable("cc").isEmpty();
    for (const QString format : {"bin", "c", "asm"}) {
        // The C and assembler formats need cc to build the dump program, so without it only bin is
        // checked.
        if (format != "bin" && !haveCompiler)
            continue;
        for (const QString method : {"lz77", "rle", "huff4", "huff8", "auto"}) {
            SCOPED_TRACE(qPrintable(format + " " + method));
            const std::optional<Written> written = writtenArrays(dir, inputs, format, {"--compress", method});
            ASSERT_TRUE(written);
            for (const char *name : ArrayNames) {
                SCOPED_TRACE(name);
                const ArrayAccount account = written->accounts.at(name);
                const QByteArray &bytes = written->arrays.at(name);
                // The raw size in the summary is the length of the uncompressed array.
                EXPECT_EQ(account.raw, plain->arrays.at(name).size());
                EXPECT_EQ(account.written, bytes.size());
                // Every written array, compressed or not, must be a multiple of four bytes long.
                EXPECT_EQ(bytes.size() % 4, 0);
                // auto picks a method per array, so only the named methods are checked against the
                // summary.
                if (method != "auto") {
                    EXPECT_EQ(account.compression, method);
                }
                // unpacked also checks that the first byte of the array is the type byte of the
                // named method.
                EXPECT_EQ(unpacked(bytes, account.compression), plain->arrays.at(name));
            }
        }
    }
}

// auto never writes an array larger than the data and a header, even for
// data that does not compress; and the option of one kind wins over
// --compress wherever it stands.
TEST(GbaBg, AutoAndTheOptionOfOneKind)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    // Noise: every pixel one of 15 colours at random, which no format shrinks
    // by much.
    QImage picture(64, 64, QImage::Format_RGB32);
    // A fixed seed, so the noise is the same on every run.
    std::mt19937 random(11);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(static_cast<int>(random() % 15) * 16, 40, 200));
    const QStringList noise = {savePicture(dir, "noise.png", picture),
                               savePicture(dir, "b.png", repeatedTilesPicture(16, 16, 3, 50, 12, 7))};
    const std::optional<Written> plain = writtenArrays(dir, noise, "bin", {});
    ASSERT_TRUE(plain);
    const std::optional<Written> automatic = writtenArrays(dir, noise, "bin", {"--compress", "auto"});
    ASSERT_TRUE(automatic);
    for (const char *name : ArrayNames) {
        SCOPED_TRACE(name);
        // Four bytes is the largest growth auto is allowed over the raw array: room for a header.
        EXPECT_LE(automatic->arrays.at(name).size(), plain->arrays.at(name).size() + 4);
        EXPECT_EQ(unpacked(automatic->arrays.at(name), automatic->accounts.at(name).compression),
                  plain->arrays.at(name));
    }

    // The options of one run and the method each array must then be written with.
    struct Case {
        QStringList options;
        std::map<QString, QString> expected; // array to compression
    };
    // Each case mixes --compress with options of one kind, in different orders. In the second,
    // --compress-map comes first and still wins for both maps. In the third there is no
    // --compress, so the maps stay uncompressed.
    const Case cases[] = {
        {{"--compress", "rle", "--compress-tiles", "lz77", "--compress-pal", "none"},
         {{"tiles", "lz77"}, {"pal", "none"}, {"map0", "rle"}, {"map1", "rle"}}},
        {{"--compress-map", "huff8", "--compress", "lz77"},
         {{"tiles", "lz77"}, {"pal", "lz77"}, {"map0", "huff8"}, {"map1", "huff8"}}},
        {{"--compress-pal", "huff4", "--compress-tiles", "rle"},
         {{"tiles", "rle"}, {"pal", "huff4"}, {"map0", "none"}, {"map1", "none"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.options.join(' ')));
        const std::optional<Written> written = writtenArrays(dir, noise, "bin", c.options);
        ASSERT_TRUE(written);
        for (const auto &[name, compression] : c.expected) {
            SCOPED_TRACE(qPrintable(name));
            EXPECT_EQ(written->accounts.at(name).compression, compression);
            EXPECT_EQ(unpacked(written->arrays.at(name), compression), plain->arrays.at(name));
        }
    }
}
