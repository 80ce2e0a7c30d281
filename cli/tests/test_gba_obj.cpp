// mason gba-obj run as a process: every sprite of a project drawn again from
// the written tiles, attributes and palette by a decoder written from the
// console's description of sprites; frame strips cut and drawn again; the
// errors; compressed arrays unpacked.
#include "cli/tests/gbaarrays.h"
#include "cli/tests/masonrun.h"
#include "testsupport/spriteprojects.h"

#include "sprite_editor/core/spritehardware.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>
#include <random>

namespace {

// Runs the mason executable with the "gba-obj" subcommand put before `args`, in
// `workingDirectory`; the returned MasonRun carries the exit status and the captured standard
// output and error that the tests check.
MasonRun gbaObj(const QStringList &args, const QString &workingDirectory)
{
    return runMason(QStringList{"gba-obj"} + args, workingDirectory);
}

// Reads halfword `index` (counted in halfwords, not bytes) as little-endian: bytes 0x34, 0x12 give
// 0x1234. The caller keeps 2 * index + 1 below the array's size.
std::uint16_t halfwordAt(const QByteArray &bytes, qsizetype index)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[2 * index])
                                      | static_cast<std::uint8_t>(bytes[2 * index + 1]) << 8);
}

// A sprite as the console draws it: the palette entry (0-255) of each pixel,
// row by row; entry 0 is transparent.
struct DrawnSprite {
    // Width and height in pixels, taken from the shape and size tables below.
    int width = 0;
    int height = 0;
    // width * height palette entries in row-major order, so pixel (x, y) is at y * width + x.
    std::vector<int> entries;
};

// Draws one sprite from its three attribute halfwords and the character
// memory `tiles` (loaded at its start), as the hardware reads them: shape in
// attribute 0 bits 14-15 (square, wide, tall) and size in attribute 1 bits
// 14-15 give the pixels; attribute 0 bit 13 selects 256 colours; attribute 2
// holds the tile number in 32-byte units (bits 0-9) and the 16-colour bank
// (bits 12-15). One-dimensional mapping: the sprite's tiles follow each other
// row by row; two-dimensional: a row of tiles is 32 units after the one
// above. A 256-colour tile takes two units; in the two-dimensional mapping
// the console ignores bit 0 of its tile number. An error for anything the
// hardware would read outside `tiles`.
std::optional<DrawnSprite> drawSprite(const QByteArray &tiles, std::uint16_t attribute0, std::uint16_t attribute1,
                                      std::uint16_t attribute2, bool oneDimensional, QString *error)
{
    // Both tables are indexed [shape][size]: shape 1 (wide) with size 2 gives widths[1][2] = 32
    // and heights[1][2] = 16, a 32x16 sprite.
    static constexpr int widths[3][4] = {{8, 16, 32, 64}, {16, 32, 32, 64}, {8, 8, 16, 32}};
    static constexpr int heights[3][4] = {{8, 16, 32, 64}, {8, 8, 16, 32}, {16, 32, 32, 64}};
    // The top two bits give 0-3; value 3 has no row in the tables, so it is rejected before any
    // lookup.
    const int shape = attribute0 >> 14;
    const int size = attribute1 >> 14;
    if (shape == 3) {
        *error = "shape 3 is not a shape";
        return std::nullopt;
    }
    const bool colours256 = (attribute0 & 0x2000) != 0;
    // The tile number is 10 bits. In the two-dimensional mapping a 256-colour sprite has bit 0
    // cleared: tile 5 reads as 4. In the one-dimensional mapping the number is used as written.
    const int tile = (attribute2 & 0x3FF) & (colours256 && !oneDimensional ? ~1 : ~0);
    // The top four bits give bank 0-15. Only 16-colour pixels use it.
    const int bank = attribute2 >> 12;
    DrawnSprite sprite;
    sprite.width = widths[shape][size];
    sprite.height = heights[shape][size];
    // An 8x8 tile at 256 colours is 64 bytes, so it takes two 32-byte units; at 16 colours it
    // takes one.
    const int unitsPerTile = colours256 ? 2 : 1;
    for (int y = 0; y < sprite.height; ++y) {
        for (int x = 0; x < sprite.width; ++x) {
            const int tx = x / 8;
            const int ty = y / 8;
            // Example, a 16-colour 32x16 sprite at tile 10, pixel (17, 9): tx = 2 and ty = 1. In
            // 1d the sprite is four tiles wide, so unit = 10 + (1 * 4 + 2) = 16. In 2d the row
            // below is 32 units on, so unit = 10 + 32 + 2 = 44.
            const int unit = oneDimensional ? tile + (ty * (sprite.width / 8) + tx) * unitsPerTile
                                            : tile + ty * 32 + tx * unitsPerTile;
            // Inside the unit, a 16-colour row is 4 bytes with two pixels per byte, and a
            // 256-colour row is 8 bytes. For the 1d example above, (17, 9) gives 1 * 4 + 1 / 2 =
            // 4, so offset 16 * 32 + 4 = 516.
            const qsizetype offset = qsizetype(unit) * 32 + (colours256 ? y % 8 * 8 + x % 8 : y % 8 * 4 + x % 8 / 2);
            // Unit 1024 would lie past the 32 KiB that 10-bit tile numbers reach, so it fails even
            // when `tiles` is longer. The offset test catches reads past the end of a shorter
            // array.
            if (unit >= 1024 || offset >= tiles.size()) {
                *error
                    = QStringLiteral("pixel (%1, %2) reads byte %3 of %4").arg(x).arg(y).arg(offset).arg(tiles.size());
                return std::nullopt;
            }
            const int byte = static_cast<std::uint8_t>(tiles[offset]);
            if (colours256) {
                sprite.entries.push_back(byte);
                continue;
            }
            // The even (left) pixel of a pair is in the low nibble.
            const int nibble = x % 2 == 0 ? byte & 15 : byte >> 4;
            // Nibble 0 stays transparent in every bank. Any other nibble lands in the 256-entry
            // palette at bank * 16 + nibble: bank 3, nibble 5 gives entry 53.
            sprite.entries.push_back(nibble == 0 ? 0 : bank * 16 + nibble);
        }
    }
    return sprite;
}

// The .bin outputs of a run, by kind.
std::map<QString, QByteArray> binOutputs(const QDir &dir, const QString &base)
{
    // Only the files that exist are read, so the map's keys show which arrays a run wrote. The
    // frame-table and compression tests depend on this.
    std::map<QString, QByteArray> arrays;
    for (const char *kind : {"tiles", "oam", "pal", "frames"}) {
        const QString path = dir.filePath(QStringLiteral("%1.%2.bin").arg(base, kind));
        if (QFileInfo::exists(path))
            arrays[kind] = readAll(path);
    }
    return arrays;
}

// A project with all twelve sizes in 16 and in 256 colours, alternating, so
// that a 256-colour sprite follows an odd number of 16-colour tiles in the
// one-dimensional order.
spritemason::SpriteProject mixedProject()
{
    // The fixed seed makes every call build the same project, so runs on separate copies can be
    // compared.
    spritemason::SpriteProject project;
    std::mt19937 random(20);
    testsupport::randomSpritePalette(project, random);
    std::vector<testsupport::SpritePlan> plans;
    const std::vector<testsupport::SpritePlan> sixteen = testsupport::everySpriteSize(false);
    const std::vector<testsupport::SpritePlan> full = testsupport::everySpriteSize(true);
    // Interleaving needs both lists to have the same length. Each 16-colour plan comes just before
    // the 256-colour plan of the same size.
    for (std::size_t i = 0; i < sixteen.size(); ++i) {
        plans.push_back(sixteen[i]);
        plans.push_back(full[i]);
    }
    // This is an EXPECT, not an ASSERT, so a failed add still returns a project; the later sprite
    // count check catches the shortfall.
    EXPECT_TRUE(testsupport::addRandomSprites(project, plans, random));
    return project;
}

QString saveProject(const QDir &dir, const QString &name, const spritemason::SpriteProject &project)
{
    // The path is returned even if saving fails. The failure is recorded by the EXPECT, and the
    // run that follows then reports a missing file.
    const QString path = dir.filePath(name);
    std::string error;
    EXPECT_TRUE(spritemason::saveProjectFile(project, path.toStdString(), &error)) << error;
    return path;
}

} // namespace

// In both mappings every defined sprite, drawn again from the outputs alone,
// has the project's pixels; in 2d the tiles are the project's memory and the
// attributes those of the editor's export.
TEST(GbaObj, EverySpriteDrawsAgainInBothMappings)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    // All twelve sizes in both depths; and 128 sprites that fill the memory,
    // whose tiles in one dimension take exactly 32 KiB.
    const struct {
        const char *name;
        spritemason::SpriteProject project;
        std::size_t sprites;
    } projects[] = {{"mixed", mixedProject(), 24}, {"full", testsupport::fullSpriteProject(5), 128}};
    for (const auto &[projectName, project, sprites] : projects) {
        SCOPED_TRACE(projectName);
        const QString path = saveProject(dir, QStringLiteral("%1.velk").arg(projectName), project);
        std::vector<int> defined;
        // Defined sprites are kept in index order. The checks below expect the n-th OAM record to
        // belong to defined[n].
        for (int i = 0; i < spritemason::SpriteCount; ++i)
            if (project.entry(i).defined())
                defined.push_back(i);
        ASSERT_EQ(defined.size(), sprites);

        for (const bool oneDimensional : {true, false}) {
            SCOPED_TRACE(oneDimensional ? "1d" : "2d");
            const QString base = oneDimensional ? "one" : "two";
            const MasonRun run
                = gbaObj({path, "--format", "bin", "--mapping", oneDimensional ? "1d" : "2d", "-o", dir.filePath(base)},
                         dir.path());
            ASSERT_EQ(run.status, 0) << run.err.constData();
            if (sprites == 128) {
                // 34304 = 32768 tile bytes + 1024 OAM bytes (128 x 8) + 512 palette bytes. 1024
                // tile units x 32 bytes = 32768.
                EXPECT_EQ(run.out, QByteArray("128 sprites, 64 of 256 colours, ") + (oneDimensional ? "1d" : "2d")
                                       + " mapping, 1024 tile units, 34304 bytes written (tiles 32768 -> 32768 none, "
                                         "oam 1024 -> 1024 none, pal 512 -> 512 none)\n");
            }
            const std::map<QString, QByteArray> arrays = binOutputs(dir, base);
            const QByteArray &tiles = arrays.at("tiles");
            const QByteArray &oam = arrays.at("oam");
            const QByteArray &pal = arrays.at("pal");
            // Each OAM record is four halfwords (8 bytes), one per defined sprite, with no gaps
            // for undefined sprites.
            ASSERT_EQ(oam.size(), static_cast<qsizetype>(defined.size()) * 8);
            ASSERT_EQ(pal.size(), 512);
            // The palette is all 256 entries as 15-bit halfwords, 512 bytes, in the same order as
            // the project's palette.
            for (int i = 0; i < spritemason::PaletteSize; ++i)
                EXPECT_EQ(halfwordAt(pal, i), project.palette()[static_cast<std::size_t>(i)]) << "entry " << i;
            if (oneDimensional) {
                // The sprites' pixels and nothing else.
                int units = 0;
                for (const int i : defined)
                    units += spritemason::BlocksUsed(project.entry(i));
                EXPECT_EQ(tiles.size(), units * 32);
                if (sprites == 128) {
                    EXPECT_EQ(tiles.size(), 32768);
                }
            } else {
                // In 2d the sprites keep their places in memory, so the written tiles must be the
                // whole tile store byte for byte.
                EXPECT_EQ(tiles,
                          QByteArray(reinterpret_cast<const char *>(project.tileStore().data()),
                                     spritemason::TileStoreBytes));
            }
            for (std::size_t n = 0; n < defined.size(); ++n) {
                const int sprite = defined[n];
                SCOPED_TRACE(sprite);
                // `at` counts halfwords: record n starts at halfword 4n, which is byte 8n.
                const qsizetype at = static_cast<qsizetype>(n) * 4;
                // The fourth halfword of every record must be zero in both mappings.
                EXPECT_EQ(halfwordAt(oam, at + 3), 0);
                if (!oneDimensional) {
                    // Only in 2d do the tile numbers match the editor's export. In 1d the packing
                    // renumbers tiles, so only the pixels are compared.
                    const auto exported = spritemason::OamAttributes(project.entry(sprite));
                    for (int k = 0; k < 4; ++k)
                        EXPECT_EQ(halfwordAt(oam, at + k), exported[static_cast<std::size_t>(k)]) << "halfword " << k;
                }
                QString error;
                const std::optional<DrawnSprite> drawn = drawSprite(tiles, halfwordAt(oam, at), halfwordAt(oam, at + 1),
                                                                    halfwordAt(oam, at + 2), oneDimensional, &error);
                ASSERT_TRUE(drawn) << qPrintable(error);
                const spritemason::SpriteInfo info = project.GetSpriteInfo(sprite);
                ASSERT_EQ(drawn->width, info.width);
                ASSERT_EQ(drawn->height, info.height);
                int mismatches = 0;
                for (int y = 0; y < info.height; ++y) {
                    for (int x = 0; x < info.width; ++x) {
                        const int entry = drawn->entries[static_cast<std::size_t>(y * info.width + x)];
                        const int index = project.spritePixelIndex(sprite, x, y);
                        // The expected entry is the index itself for 256 colours or for
                        // transparency. Otherwise it is bank * 16 + index: bank 2, index 7 gives
                        // 39.
                        const int expected = info.is256 || index == 0 ? index : info.paletteBank * 16 + index;
                        // Both the entry and the colour stored there are checked, so a wrong
                        // palette fails even when every index is right. Counting mismatches keeps
                        // a bad sprite to one failure message.
                        if (entry != expected || halfwordAt(pal, entry) != project.GetSpritePixel(sprite, x, y))
                            ++mismatches;
                    }
                }
                EXPECT_EQ(mismatches, 0);
            }
        }
    }
}

namespace {

// A strip of `across` x `down` frames of `width` x `height` pixels; frame i
// draws pattern patterns[i], so equal numbers make identical frames. Pattern
// p takes its colours from hidden set p % sets of 15 colours (random pixels
// of that set, a quarter of them transparent).
QImage frameStrip(int width, int height, int across, int down, const std::vector<int> &patterns, int sets)
{
    // The fixed seed gives every call the same colour sets. Each channel is a multiple of 8 up to
    // 248, which is exact in 5 bits (248 >> 3 = 31), so the 15-bit comparison loses nothing.
    std::mt19937 random(7);
    std::vector<std::vector<QRgb>> colours(static_cast<std::size_t>(sets));
    for (std::vector<QRgb> &set : colours)
        for (int c = 0; c < 15; ++c)
            set.push_back(qRgb(static_cast<int>(random() % 32) * 8, static_cast<int>(random() % 32) * 8,
                               static_cast<int>(random() % 32) * 8));
    QImage image(width * across, height * down, QImage::Format_ARGB32);
    for (int f = 0; f < across * down; ++f) {
        const int pattern = patterns[static_cast<std::size_t>(f)];
        // Each frame's pixel generator is seeded from its pattern, so frames with equal patterns
        // come out identical pixel for pixel.
        std::mt19937 pixels(static_cast<unsigned>(100 + pattern));
        const std::vector<QRgb> &set = colours[static_cast<std::size_t>(pattern % sets)];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // pick ranges over 0-19. Values 15-19 are transparent (5 of 20, a quarter); the
                // rest index the 15 colours of the set.
                const unsigned pick = pixels() % 20;
                // Frame f sits at column f % across and row f / across of the strip.
                image.setPixel(f % across * width + x, f / across * height + y,
                               pick >= 15 ? qRgba(0, 0, 0, 0) : set[pick]);
            }
    }
    return image;
}

} // namespace

// A strip cut into frames and drawn again frame by frame: from the frame
// table with --dedup-frames (which stores each distinct frame once), else
// frame i at i times a frame's tiles; with the palette loaded at the first
// bank's entry, the frames show the picture's pixels in 15 bits.
TEST(GbaObj, FrameStripsRoundTrip)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    // `repeated` has five distinct values (0-4), so deduplication keeps 5 of the 8 frames.
    // `distinct` keeps all 8.
    const std::vector<int> repeated = {0, 1, 2, 0, 3, 1, 4, 4};
    const std::vector<int> distinct = {0, 1, 2, 3, 4, 5, 6, 7};
    // shape and size are the attribute codes for width x height, matching drawSprite's tables:
    // 32x16 is shape 1, size 2. With 3 sets, patterns 0-4 use sets 0, 1 and 2, giving three banks.
    struct Case {
        const char *name;
        int width, height, shape, size;
        std::vector<int> patterns;
        int sets;
        int bpp;
        bool dedup;
        int firstBank;
        int stored; // frames the tiles hold
        int banks;  // at 4bpp
    };
    const Case cases[] = {
        {"4bpp, three banks, dedup", 32, 16, 1, 2, repeated, 3, 4, true, 0, 5, 3},
        {"4bpp, three banks from bank 5, dedup", 16, 32, 2, 2, repeated, 3, 4, true, 5, 5, 3},
        {"4bpp, one bank, no dedup", 8, 8, 0, 0, repeated, 1, 4, false, 2, 8, 1},
        {"4bpp, one bank, nothing repeated, dedup", 64, 64, 0, 3, distinct, 1, 4, true, 0, 8, 1},
        {"8bpp, dedup", 16, 8, 1, 0, repeated, 3, 8, true, 0, 5, 0},
        {"8bpp, no dedup", 8, 32, 2, 1, repeated, 3, 8, false, 0, 8, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Four frames across and two down, eight frames in all, matching the eight patterns.
        const QImage strip = frameStrip(c.width, c.height, 4, 2, c.patterns, c.sets);
        const QString path = savePicture(dir, "strip.png", strip);
        QStringList args = {path,
                            "--format",
                            "bin",
                            "--frame",
                            QStringLiteral("%1x%2").arg(c.width).arg(c.height),
                            "--bpp",
                            QString::number(c.bpp),
                            "--first-bank",
                            QString::number(c.firstBank),
                            "-o",
                            dir.filePath("strip")};
        if (c.dedup)
            args << "--dedup-frames";
        // A frame table left over from an earlier case would otherwise be found by binOutputs and
        // break the check for no frame table when --dedup-frames is absent.
        QFile::remove(dir.filePath("strip.frames.bin"));
        const MasonRun run = gbaObj(args, dir.path());
        ASSERT_EQ(run.status, 0) << run.err.constData();
        const std::map<QString, QByteArray> arrays = binOutputs(dir, "strip");
        // A picture produces no OAM array; attributes 0 and 1 are built below from the case
        // instead.
        EXPECT_EQ(arrays.count("oam"), 0u);
        EXPECT_EQ(arrays.count("frames"), c.dedup ? 1u : 0u);
        const QByteArray &tiles = arrays.at("tiles");
        const QByteArray &pal = arrays.at("pal");
        // A frame has width * height / 64 tiles, doubled at 8bpp: 32x16 gives 8 units at 4bpp or
        // 16 at 8bpp. The first case stores 5 x 8 x 32 = 1280 bytes.
        const int unitsPerFrame = c.width * c.height / 64 * (c.bpp == 8 ? 2 : 1);
        EXPECT_EQ(tiles.size(), c.stored * unitsPerFrame * 32);
        if (c.bpp == 4) {
            // At 4bpp the palette holds only the banks in use, 16 halfwords (32 bytes) each, so
            // halfword 0 of pal is the first entry of bank firstBank.
            EXPECT_EQ(pal.size(), c.banks * 32);
            EXPECT_TRUE(run.out.contains(QByteArray::number(c.banks) + " palette bank")) << run.out.constData();
        }
        // The first palette entry pal stands for: entry firstBank * 16 at 4bpp, entry 0 at 8bpp.
        const int paletteBase = c.bpp == 4 ? c.firstBank * 16 : 0;
        for (int f = 0; f < 8; ++f) {
            SCOPED_TRACE(f);
            // With a frame table, frame f's attribute 2 is halfword f of the table. Without one,
            // frame f starts f frames' worth of tiles in, with firstBank in bits 12-15. Example:
            // an 8x8 frame (one unit), bank 2, frame 3 gives 3 | 0x2000 = 0x2003.
            const std::uint16_t attribute2 = c.dedup
                ? halfwordAt(arrays.at("frames"), f)
                : static_cast<std::uint16_t>(f * unitsPerFrame | c.firstBank << 12);
            if (c.bpp == 8) {
                // At 8bpp the frame table must leave the bank bits zero.
                EXPECT_EQ(attribute2 >> 12, 0);
            }
            // All frames are drawn in the one-dimensional mapping, with the case's shape and the
            // 256-colour bit set for 8bpp.
            const auto attribute0 = static_cast<std::uint16_t>(c.shape << 14 | (c.bpp == 8 ? 0x2000 : 0));
            const auto attribute1 = static_cast<std::uint16_t>(c.size << 14);
            QString error;
            const std::optional<DrawnSprite> drawn
                = drawSprite(tiles, attribute0, attribute1, attribute2, true, &error);
            ASSERT_TRUE(drawn) << qPrintable(error);
            ASSERT_EQ(drawn->width, c.width);
            ASSERT_EQ(drawn->height, c.height);
            int mismatches = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    const QRgb pixel = strip.pixel(f % 4 * c.width + x, f / 4 * c.height + y);
                    const int entry = drawn->entries[static_cast<std::size_t>(y * c.width + x)];
                    // A transparent picture pixel must draw as entry 0, whatever bank it is in.
                    if (qAlpha(pixel) == 0) {
                        mismatches += entry != 0;
                        continue;
                    }
                    const int slot = entry - paletteBase;
                    // The picture's colour as a 15-bit halfword, red in bits 0-4, green in 5-9,
                    // blue in 10-14: (248, 8, 16) gives 31 | 1 << 5 | 2 << 10 = 2111.
                    const std::uint16_t expected = static_cast<std::uint16_t>(
                        qRed(pixel) >> 3 | (qGreen(pixel) >> 3) << 5 | (qBlue(pixel) >> 3) << 10);
                    // An opaque pixel fails if it drew as transparent, or its entry falls outside
                    // the written palette, or the colour there differs.
                    mismatches += entry == 0 || slot < 0 || slot * 2 >= pal.size() || halfwordAt(pal, slot) != expected;
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

// Each fault ends the run with one line naming the file at fault (status 1)
// or the usage (status 2), and writes nothing.
TEST(GbaObj, ErrorsNameTheCause)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    // A 64x16 strip of four 16x16 frames. 16x16 is a valid size; 24x24 and 64x16 are not sprite
    // sizes.
    const QString strip = savePicture(dir, "strip.png", frameStrip(16, 16, 4, 1, {0, 1, 2, 3}, 1));
    // 40x16 pixels: 16x16 frames do not divide the 40-pixel width.
    const QString ragged = savePicture(dir, "ragged.png", frameStrip(8, 8, 5, 2, std::vector<int>(10, 0), 1));
    // 17 frames of 64 x 64 pixels: 17 x 2 KiB of tiles at 4bpp.
    std::vector<int> seventeen(17);
    for (int i = 0; i < 17; ++i)
        seventeen[static_cast<std::size_t>(i)] = i;
    // Every pattern differs, so deduplication removes nothing. 17 frames of 64 x 64 at 4bpp are 17
    // x 2048 = 34816 bytes, over 32768; at 8bpp, twice that.
    const QString large = savePicture(dir, "large.png", frameStrip(64, 64, 17, 1, seventeen, 1));
    // Each of the 16 columns has its own red (x * 16), so one 16x16 frame has 16 opaque colours,
    // one more than a 4bpp bank holds.
    QImage colourful(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            colourful.setPixel(x, y, qRgb(x * 16, 0, 255));
    const QString sixteen = savePicture(dir, "colourful.png", colourful);
    // A 2x1 corner of the colourful picture. Used as --palette, it lacks the strip's colours.
    const QString small = savePicture(dir, "small.png", colourful.copy(0, 0, 2, 1));
    // 128 sprites of 64 x 64 pixels on the same blocks: the file allows it,
    // but in one dimension their tiles take 256 KiB.
    spritemason::SpriteProject overlapping;
    spritemason::SpriteProject::SpriteTable table{};
    // Every entry gets the same five values. Each 64x64 16-colour sprite takes 2048 bytes in 1d,
    // so sprites 0-15 fill 32768 bytes and sprite 16 brings the total to 34816, the count the
    // message names.
    for (spritemason::SpriteEntry &entry : table)
        entry = {3, 0, 0, 0, 0};
    overlapping.replaceContents(overlapping.tileStore(), overlapping.palette(), table);
    const QString overlap = saveProject(dir, "overlap.velk", overlapping);
    const QString empty = saveProject(dir, "empty.velk", spritemason::SpriteProject());
    std::mt19937 random(3);
    spritemason::SpriteProject one;
    // One 16x16 16-colour sprite gives a valid project, so these cases fail only on their options.
    testsupport::addRandomSprites(one, {{16, 16, false}}, random);
    const QString project = saveProject(dir, "one.velk", one);
    const QString out = dir.filePath("out");

    struct Case {
        QStringList args;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {{strip, "--frame", "24x24"}, 1, "strip.png: 24x24 is no sprite size of the console"},
        {{strip, "--frame", "64x16"}, 1, "strip.png: 64x16 is no sprite size of the console"},
        {{ragged, "--frame", "16x16"}, 1, "ragged.png is 40x16 pixels, not a whole number of 16x16 frames"},
        {{large, "--frame", "64x64"}, 1, "large.png: the frames take more than the 32768 bytes of sprite memory"},
        {{large, "--frame", "64x64", "--dedup-frames", "--bpp", "8"},
         1,
         "large.png: the frames take more than the 32768 bytes of sprite memory"},
        {{sixteen, "--frame", "16x16"},
         1,
         "colourful.png: the frame at (0, 0) has 16 colours, more than the 15 of a 4bpp palette bank"},
        {{strip, "--frame", "16x16", "--first-bank", "15", "--palette", sixteen},
         1,
         "strip.png: the palette's 16 banks from bank 15 pass the last bank, 15"},
        {{strip, "--frame", "16x16", "--palette", small}, 1, "strip.png: the frame at (0, 0) has the colour 0x"},
        {{overlap}, 1, "overlap.velk: sprite 16: the sprites' tiles take 34816 bytes in the one-dimensional mapping"},
        {{empty}, 1, "empty.velk defines no sprites"},
        {{dir.filePath("missing.velk")}, 1, "missing.velk"},
        {{dir.filePath("missing.png"), "--frame", "8x8"}, 1, "missing.png"},
        {{strip}, 2, "a picture needs --frame WxH"},
        {{strip, "--frame", "16"}, 2, "--frame takes a size as WxH"},
        {{strip, "--frame", "16x16", "--mapping", "2d"}, 2, "--mapping 2d takes a project"},
        {{strip, "--frame", "16x16", "--compress-oam", "lz77"}, 2, "--compress-oam applies to projects"},
        {{strip, "--frame", "16x16", "--compress-frames", "lz77"}, 2, "--compress-frames needs --dedup-frames"},
        {{strip, "--frame", "16x16", "--bpp", "2"}, 2, "--bpp takes 4 or 8"},
        {{project, "--mapping", "3d"}, 2, "--mapping takes 1d or 2d"},
        {{project, "--frame", "16x16"}, 2, "--frame applies to pictures, not to a project"},
        {{project, "--bpp", "8"}, 2, "--bpp applies to pictures, not to a project"},
        {{project, "--compress", "zip"}, 2, "--compress takes none, lz77, rle, huff4, huff8 or auto"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        // Every case gets an output path, so a run that wrote anything before failing would leave
        // out* files for the last check to find.
        const MasonRun run = gbaObj(c.args + QStringList{"-o", out}, dir.path());
        EXPECT_EQ(run.status, c.status);
        // A usage error names the command and where help is.
        EXPECT_TRUE(run.err.startsWith(c.status == 2 ? "mason gba-obj: " : "mason: ")) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
        // The message is exactly one line, with no stack of follow-up errors.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(dir.entryList({"out*"}).isEmpty());
    }
}

// Every array compressed in each format unpacks to the bytes of the
// uncompressed run, for a project and a strip with a frame table; the option
// of one kind wins over --compress.
TEST(GbaObj, CompressedArraysUnpackToTheUncompressedBytes)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    // A project, which writes tiles, oam and pal, and a deduplicated strip, which writes tiles,
    // pal and frames: three arrays each, as checked below.
    const QStringList inputs[] = {
        {saveProject(dir, "mixed.velk", mixedProject())},
        {savePicture(dir, "strip.png", frameStrip(32, 32, 4, 2, {0, 1, 0, 2, 3, 1, 4, 4}, 2)), "--frame", "32x32",
         "--dedup-frames"},
    };
    for (const QStringList &input : inputs) {
        SCOPED_TRACE(qPrintable(input.join(' ')));
        // Each conversion parses the per-array accounts from standard output and then deletes the
        // .bin files, so the next run's outputs cannot mix with these.
        const auto convert = [&](const QStringList &options, std::map<QString, ArrayAccount> *accounts) {
            const MasonRun run
                = gbaObj(input + options + QStringList{"--format", "bin", "-o", dir.filePath("obj")}, dir.path());
            EXPECT_EQ(run.status, 0) << run.err.constData();
            *accounts = accountsOf(run.out);
            std::map<QString, QByteArray> arrays = binOutputs(dir, "obj");
            for (const char *kind : {"tiles", "oam", "pal", "frames"})
                QFile::remove(dir.filePath(QStringLiteral("obj.%1.bin").arg(kind)));
            return arrays;
        };
        std::map<QString, ArrayAccount> plainAccounts;
        const std::map<QString, QByteArray> plain = convert({}, &plainAccounts);
        ASSERT_EQ(plain.size(), 3u);
        for (const QString method : {"lz77", "rle", "huff4", "huff8", "auto"}) {
            SCOPED_TRACE(qPrintable(method));
            std::map<QString, ArrayAccount> accounts;
            const std::map<QString, QByteArray> written = convert({"--compress", method}, &accounts);
            ASSERT_EQ(written.size(), plain.size());
            for (const auto &[kind, bytes] : written) {
                SCOPED_TRACE(qPrintable(kind));
                const ArrayAccount &account = accounts.at(kind);
                // The account's raw size must equal the uncompressed array from the plain run, and
                // its written size the file on disk.
                EXPECT_EQ(account.raw, plain.at(kind).size());
                EXPECT_EQ(account.written, bytes.size());
                // Every written array, compressed or not, is a whole number of 32-bit words.
                EXPECT_EQ(bytes.size() % 4, 0);
                if (method != "auto") {
                    EXPECT_EQ(account.compression, method);
                } else {
                    // "auto" may pick any format, but the result may not exceed the plain size by
                    // more than four bytes.
                    EXPECT_LE(bytes.size(), plain.at(kind).size() + 4);
                }
                // The array is unpacked with the format the account names, so this check also
                // covers what "auto" chose.
                EXPECT_EQ(unpacked(bytes, account.compression), plain.at(kind));
            }
        }
        std::map<QString, ArrayAccount> accounts;
        const bool project = input.constFirst().endsWith(".velk");
        // --compress asks for lz77 everywhere, but the per-kind options override it for oam or
        // frames and for pal, leaving only tiles at lz77.
        const std::map<QString, QByteArray> written = convert(
            {"--compress", "lz77", project ? "--compress-oam" : "--compress-frames", "none", "--compress-pal", "rle"},
            &accounts);
        EXPECT_EQ(accounts.at("tiles").compression, "lz77");
        EXPECT_EQ(accounts.at("pal").compression, "rle");
        EXPECT_EQ(accounts.at(project ? "oam" : "frames").compression, "none");
        EXPECT_EQ(written.at(project ? "oam" : "frames"), plain.at(project ? "oam" : "frames"));
    }
}

// Two runs write the same bytes; the dependency file names every output and
// the files read; the C and assembler sources, built and run, hold the bytes
// of the .bin files.
TEST(GbaObj, SourcesDepfileAndDeterminism)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir dir(temporary.path());
    // Four 16x16 frames, patterns 0, 1, 0, 2: the frame table has four entries over three stored
    // frames.
    const QString strip = savePicture(dir, "walk.png", frameStrip(16, 16, 4, 1, {0, 1, 0, 2}, 2));
    // The first run's palette output is reused as --palette in later runs, so the depfile must
    // name it as a file read.
    const QString palette = dir.filePath("walk.pal.bin");
    const MasonRun first = gbaObj(
        {strip, "--frame", "16x16", "--dedup-frames", "--format", "bin", "-o", dir.filePath("walk")}, dir.path());
    ASSERT_EQ(first.status, 0) << first.err.constData();
    const std::map<QString, QByteArray> bins = binOutputs(dir, "walk");
    ASSERT_EQ(bins.size(), 3u);
    // The palette of the first run, fixed for the second.
    const QStringList args = {strip,
                              "--frame",
                              "16x16",
                              "--dedup-frames",
                              "--palette",
                              palette,
                              "--depfile",
                              dir.filePath("walk.d"),
                              "--compress-tiles",
                              "lz77"};
    // Each pass runs the C format and then the asm format. Both write the same depfile, so after
    // each pass it belongs to the asm run, which is why asm.s and asm.h are the outputs looked
    // for.
    std::map<QString, QByteArray> runs[2];
    for (std::map<QString, QByteArray> &outputs : runs) {
        for (const QString format : {"c", "asm"}) {
            const MasonRun run = gbaObj(args + QStringList{"--format", format, "-o", dir.filePath(format)}, dir.path());
            ASSERT_EQ(run.status, 0) << run.err.constData();
            for (const QString &name : {format + (format == "c" ? ".c" : ".s"), format + ".h"})
                outputs[name] = readAll(dir.filePath(name));
        }
        outputs["walk.d"] = readAll(dir.filePath("walk.d"));
    }
    // Both passes must write the same sources, headers and depfile byte for byte.
    EXPECT_EQ(runs[0], runs[1]);
    const QByteArray depfile = runs[0].at("walk.d");
    for (const QString &named : {dir.filePath("asm.s"), dir.filePath("asm.h"), strip, palette})
        EXPECT_TRUE(depfile.contains(named.toUtf8())) << depfile.constData();
    EXPECT_TRUE(runs[0].at("c.c").startsWith("/* Game Boy Advance sprite data written by mason gba-obj. */"));

    // Without a C compiler the build check cannot run; the determinism and depfile checks above
    // have already passed.
    const QString cc = QStandardPaths::findExecutable("cc");
    if (cc.isEmpty())
        GTEST_SKIP() << "no C compiler";
    for (const QString format : {"c", "asm"}) {
        SCOPED_TRACE(qPrintable(format));
        // The program includes the generated header and writes each array via its <format>_<kind>
        // symbol and <format>_<kind>_size, in the order tiles, pal, frames.
        QByteArray program = "#include <stdio.h>\n#include \"" + format.toUtf8() + ".h\"\nint main(void) {\n";
        for (const char *kind : {"tiles", "pal", "frames"})
            program += "  fwrite(" + format.toUtf8() + '_' + kind + ", 1, " + format.toUtf8() + '_' + kind
                + "_size, stdout);\n";
        program += "  return 0;\n}\n";
        ASSERT_TRUE(writeAll(dir.filePath("main.c"), program));
        QProcess build;
        build.setWorkingDirectory(dir.path());
        build.start(cc, {"-std=c99", "-Wall", "-Werror", "-o", "dump", "main.c", format == "c" ? "c.c" : "asm.s"});
        ASSERT_TRUE(build.waitForFinished(60000));
        ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().constData();
        QProcess dump;
        dump.start(dir.filePath("dump"), {});
        ASSERT_TRUE(dump.waitForFinished(60000));
        const QByteArray out = dump.readAllStandardOutput();
        // The tiles were written with --compress-tiles lz77, so the leading bytes are unpacked.
        // The palette and frame table stay uncompressed and fill the last bytes, whose lengths
        // come from the .bin run.
        const QByteArray tiles
            = unpacked(out.left(out.size() - bins.at("pal").size() - bins.at("frames").size()), "lz77");
        EXPECT_EQ(tiles + out.right(bins.at("pal").size() + bins.at("frames").size()),
                  bins.at("tiles") + bins.at("pal") + bins.at("frames"));
    }
}
