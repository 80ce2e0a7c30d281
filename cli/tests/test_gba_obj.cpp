// mason gba-obj run as a process: every sprite of a project drawn again from
// the written tiles, attributes and palette by a decoder written from the
// console's description of sprites; frame strips cut and drawn again; the
// errors; compressed arrays unpacked.
#include "gbaarrays.h"
#include "masonrun.h"
#include "spriteprojects.h"

#include "sprite_editor/core/spritehardware.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <optional>
#include <random>

namespace {

MasonRun gbaObj(const QStringList &args, const QString &workingDirectory)
{
    return runMason(QStringList{"gba-obj"} + args, workingDirectory);
}

std::uint16_t halfwordAt(const QByteArray &bytes, qsizetype index)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[2 * index])
                                      | static_cast<std::uint8_t>(bytes[2 * index + 1]) << 8);
}

// A sprite as the console draws it: the palette entry (0-255) of each pixel,
// row by row; entry 0 is transparent.
struct DrawnSprite {
    int width = 0;
    int height = 0;
    std::vector<int> entries;
};

// Draws one sprite from its three attribute halfwords and the character
// memory `tiles` (loaded at its start), as the hardware reads them: shape in
// attribute 0 bits 14-15 (square, wide, tall) and size in attribute 1 bits
// 14-15 give the pixels; attribute 0 bit 13 selects 256 colours; attribute 2
// holds the tile number in 32-byte units (bits 0-9) and the 16-colour bank
// (bits 12-15). One-dimensional mapping: the sprite's tiles follow each other
// row by row; two-dimensional: a row of tiles is 32 units after the one
// above. A 256-colour tile takes two units and its number must be even. An
// error for anything the hardware would read outside `tiles`.
std::optional<DrawnSprite> drawSprite(const QByteArray &tiles, std::uint16_t attribute0, std::uint16_t attribute1,
                                      std::uint16_t attribute2, bool oneDimensional, QString *error)
{
    static constexpr int widths[3][4] = {{8, 16, 32, 64}, {16, 32, 32, 64}, {8, 8, 16, 32}};
    static constexpr int heights[3][4] = {{8, 16, 32, 64}, {8, 8, 16, 32}, {16, 32, 32, 64}};
    const int shape = attribute0 >> 14;
    const int size = attribute1 >> 14;
    if (shape == 3) {
        *error = "shape 3 is not a shape";
        return std::nullopt;
    }
    const bool colours256 = (attribute0 & 0x2000) != 0;
    const int tile = attribute2 & 0x3FF;
    const int bank = attribute2 >> 12;
    if (colours256 && tile % 2 != 0) {
        *error = QStringLiteral("a 256-colour sprite at the odd tile %1").arg(tile);
        return std::nullopt;
    }
    DrawnSprite sprite;
    sprite.width = widths[shape][size];
    sprite.height = heights[shape][size];
    const int unitsPerTile = colours256 ? 2 : 1;
    for (int y = 0; y < sprite.height; ++y) {
        for (int x = 0; x < sprite.width; ++x) {
            const int tx = x / 8;
            const int ty = y / 8;
            const int unit = oneDimensional ? tile + (ty * (sprite.width / 8) + tx) * unitsPerTile
                                            : tile + ty * 32 + tx * unitsPerTile;
            const qsizetype offset = qsizetype(unit) * 32 + (colours256 ? y % 8 * 8 + x % 8 : y % 8 * 4 + x % 8 / 2);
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
            const int nibble = x % 2 == 0 ? byte & 15 : byte >> 4;
            sprite.entries.push_back(nibble == 0 ? 0 : bank * 16 + nibble);
        }
    }
    return sprite;
}

// The .bin outputs of a run, by kind.
std::map<QString, QByteArray> binOutputs(const QDir &dir, const QString &base)
{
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
    spritemason::SpriteProject project;
    std::mt19937 random(20);
    testsupport::randomSpritePalette(project, random);
    std::vector<testsupport::SpriteSpec> specs;
    const std::vector<testsupport::SpriteSpec> sixteen = testsupport::everySpriteSize(false);
    const std::vector<testsupport::SpriteSpec> full = testsupport::everySpriteSize(true);
    for (std::size_t i = 0; i < sixteen.size(); ++i) {
        specs.push_back(sixteen[i]);
        specs.push_back(full[i]);
    }
    EXPECT_TRUE(testsupport::addRandomSprites(project, specs, random));
    return project;
}

QString saveProject(const QDir &dir, const QString &name, const spritemason::SpriteProject &project)
{
    const QString path = dir.filePath(name);
    QString error;
    EXPECT_TRUE(spritemason::saveProjectFile(project, path, &error)) << qPrintable(error);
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
    const spritemason::SpriteProject project = mixedProject();
    const QString path = saveProject(dir, "mixed.velk", project);
    std::vector<int> defined;
    for (int i = 0; i < spritemason::SpriteCount; ++i)
        if (project.entry(i).defined())
            defined.push_back(i);
    ASSERT_EQ(defined.size(), 24u);

    for (const bool oneDimensional : {true, false}) {
        SCOPED_TRACE(oneDimensional ? "1d" : "2d");
        const QString base = oneDimensional ? "one" : "two";
        const MasonRun run = gbaObj(
            {path, "--format", "bin", "--mapping", oneDimensional ? "1d" : "2d", "-o", dir.filePath(base)}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err.constData();
        const std::map<QString, QByteArray> arrays = binOutputs(dir, base);
        const QByteArray &tiles = arrays.at("tiles");
        const QByteArray &oam = arrays.at("oam");
        const QByteArray &pal = arrays.at("pal");
        ASSERT_EQ(oam.size(), static_cast<qsizetype>(defined.size()) * 8);
        ASSERT_EQ(pal.size(), 512);
        for (int i = 0; i < spritemason::PaletteSize; ++i)
            EXPECT_EQ(halfwordAt(pal, i), project.palette()[static_cast<std::size_t>(i)]) << "entry " << i;
        if (oneDimensional) {
            // The sprites' pixels and nothing else, but one empty tile before
            // each 256-colour sprite that would start on an odd tile.
            int units = 0;
            for (const int i : defined)
                units += spritemason::BlocksUsed(project.entry(i)) + (project.entry(i).is256 && units % 2 != 0);
            EXPECT_EQ(tiles.size(), units * 32);
        } else {
            EXPECT_EQ(
                tiles,
                QByteArray(reinterpret_cast<const char *>(project.tileStore().data()), spritemason::TileStoreBytes));
        }
        for (std::size_t n = 0; n < defined.size(); ++n) {
            const int sprite = defined[n];
            SCOPED_TRACE(sprite);
            const qsizetype at = static_cast<qsizetype>(n) * 4;
            EXPECT_EQ(halfwordAt(oam, at + 3), 0);
            if (!oneDimensional) {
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
                    const int expected = info.is256 || index == 0 ? index : info.paletteBank * 16 + index;
                    if (entry != expected || halfwordAt(pal, entry) != project.GetSpritePixel(sprite, x, y))
                        ++mismatches;
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}
