#include "testsupport/childrun.h"
#include "common/filebytes.h"
#include "testsupport/filecontents.h"
#include "gba/tiled/tiledmap.h"
#include "testsupport/tiledlayerdata.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using testsupport::littleEndianGids;
using testsupport::packed;
using testsupport::Packing;
using testsupport::writeAll;

const std::vector<std::uint32_t> SixGids = {1, 2, 0, 0x80000003u, 0x40000001u, 6};

QByteArray csvText(const std::vector<std::uint32_t> &gids)
{
    QByteArray text;
    for (const std::uint32_t gid : gids)
        text += QByteArray::number(gid) + ',';
    text.chop(1);
    return text;
}

// A 3 x 2 map of 8 x 8 tiles with one embedded tileset and one layer whose
// <data> element is `data`.
QByteArray tmxWith(const QByteArray &data, const QByteArray &mapAttributes = "orientation=\"orthogonal\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" " + mapAttributes
        + " width=\"3\" height=\"2\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n"
          " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"8\" columns=\"4\">\n"
          "  <image source=\"sheet.png\" width=\"32\" height=\"16\"/>\n </tileset>\n"
          " <layer id=\"1\" name=\"ground\" width=\"3\" height=\"2\">\n  "
        + data + "\n </layer>\n</map>\n";
}

QByteArray tmjWith(const QByteArray &layerData)
{
    return "{\"type\":\"map\",\"orientation\":\"orthogonal\",\"width\":3,\"height\":2,\"tilewidth\":8,"
           "\"tileheight\":8,\"infinite\":false,\"tilesets\":[{\"firstgid\":1,\"name\":\"t\",\"tilewidth\":8,"
           "\"tileheight\":8,\"tilecount\":8,\"columns\":4,\"image\":\"sheet.png\",\"imagewidth\":32,"
           "\"imageheight\":16}],\"layers\":[{\"type\":\"tilelayer\",\"name\":\"ground\",\"width\":3,\"height\":2,"
        + layerData + "}]}";
}

const tiled::TilesetLoader NoFiles = [](const QString &path, QString *error) -> std::optional<QByteArray> {
    *error = QStringLiteral("no file %1").arg(path);
    return std::nullopt;
};

std::optional<tiled::Map> parse(const QByteArray &bytes, QString *error, const tiled::TilesetLoader &load = NoFiles)
{
    return tiled::parseMap(bytes, QStringLiteral("/maps/level.tmx"), load, tiled::Limits{}, error);
}

TEST(TiledMap, EveryLayerFormatOfBothFormsGivesTheCells)
{
    const QByteArray raw = littleEndianGids(SixGids);
    QByteArray xmlTiles = "<data>";
    for (const std::uint32_t gid : SixGids)
        xmlTiles += gid ? "<tile gid=\"" + QByteArray::number(gid) + "\"/>" : QByteArray("<tile/>");
    xmlTiles += "</data>";
    struct Case {
        const char *name;
        QByteArray document;
    };
    const Case cases[] = {
        {"XML tiles", tmxWith(xmlTiles)},
        {"CSV", tmxWith("<data encoding=\"csv\">\n" + csvText(SixGids) + "\n</data>")},
        {"base64", tmxWith("<data encoding=\"base64\">\n   " + raw.toBase64() + "\n  </data>")},
        {"base64 zlib",
         tmxWith("<data encoding=\"base64\" compression=\"zlib\">" + packed(raw, Packing::Zlib).toBase64()
                 + "</data>")},
        {"base64 gzip",
         tmxWith("<data encoding=\"base64\" compression=\"gzip\">" + packed(raw, Packing::Gzip).toBase64()
                 + "</data>")},
        {"base64 zstd",
         tmxWith("<data encoding=\"base64\" compression=\"zstd\">" + packed(raw, Packing::Zstd).toBase64()
                 + "</data>")},
        {"JSON array", tmjWith("\"data\":[" + csvText(SixGids) + "]")},
        {"JSON base64", tmjWith("\"encoding\":\"base64\",\"data\":\"" + raw.toBase64() + "\"")},
        {"JSON zlib",
         tmjWith("\"encoding\":\"base64\",\"compression\":\"zlib\",\"data\":\"" + packed(raw, Packing::Zlib).toBase64()
                 + "\"")},
        {"JSON gzip",
         tmjWith("\"encoding\":\"base64\",\"compression\":\"gzip\",\"data\":\"" + packed(raw, Packing::Gzip).toBase64()
                 + "\"")},
        {"JSON zstd",
         tmjWith("\"encoding\":\"base64\",\"compression\":\"zstd\",\"data\":\"" + packed(raw, Packing::Zstd).toBase64()
                 + "\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<tiled::Map> map = parse(c.document, &error);
        ASSERT_TRUE(map) << error.toStdString();
        EXPECT_EQ(map->width, 3);
        EXPECT_EQ(map->height, 2);
        ASSERT_EQ(map->layers.size(), 1u);
        EXPECT_EQ(map->layers[0].name, QStringLiteral("ground"));
        EXPECT_EQ(map->layers[0].cells, SixGids);
        ASSERT_EQ(map->tilesets.size(), 1u);
        EXPECT_EQ(map->tilesets[0].image, QStringLiteral("/maps/sheet.png"));
        EXPECT_EQ(map->tilesets[0].tileCount, 8);
    }
}

TEST(TiledMap, TilesetsInFilesAreReadOnceAndTheirPicturesFoundBesideThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("sets/art"));
    ASSERT_TRUE(writeAll(dir.filePath("sets/a.tsx"),
                         "<?xml version=\"1.0\"?>\n<tileset name=\"a\" tilewidth=\"16\" tileheight=\"16\" "
                         "tilecount=\"4\" columns=\"2\" margin=\"1\" spacing=\"2\">\n"
                         " <image source=\"art/a.png\" trans=\"ff00ff\" width=\"35\" height=\"35\"/>\n</tileset>\n"));
    ASSERT_TRUE(writeAll(dir.filePath("sets/b.tsj"),
                         "{\"type\":\"tileset\",\"name\":\"b\",\"tilewidth\":16,\"tileheight\":16,\"tilecount\":2,"
                         "\"columns\":2,\"image\":\"../b.png\",\"imagewidth\":32,\"imageheight\":16,"
                         "\"transparentcolor\":\"#00ff00\"}"));
    // The second tileset comes first in the file; the map keeps them by
    // first GID. The first is named twice.
    const QByteArray tmx
        = "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"16\" tileheight=\"16\">"
          "<properties><property name=\"name\" value=\"castle\"/><property name=\"note\">two\nlines</property>"
          "</properties>"
          "<tileset firstgid=\"5\" source=\"sets/b.tsj\"/><tileset firstgid=\"1\" source=\"sets/a.tsx\"/>"
          "<tileset firstgid=\"7\" source=\"sets/a.tsx\"/>"
          "<group name=\"g\"><layer name=\"inner\" width=\"2\" height=\"1\"><data encoding=\"csv\">4,5</data>"
          "</layer><imagelayer name=\"sky\"/></group>"
          "<objectgroup name=\"things\"><object id=\"1\" gid=\"2\"/></objectgroup>"
          "<layer name=\"top\" width=\"2\" height=\"1\"><data encoding=\"csv\">6,10</data></layer></map>";
    int reads = 0;
    const tiled::TilesetLoader load = [&reads](const QString &path, QString *error) {
        ++reads;
        return mason::loadFileBytes(path, 1 << 20, error);
    };
    QString error;
    const std::optional<tiled::Map> map
        = tiled::parseMap(tmx, dir.filePath("level.tmx"), load, tiled::Limits{}, &error);
    ASSERT_TRUE(map) << error.toStdString();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(map->properties.value("name"), QStringLiteral("castle"));
    EXPECT_EQ(map->properties.value("note"), QStringLiteral("two\nlines"));
    ASSERT_EQ(map->tilesets.size(), 3u);
    EXPECT_EQ(map->tilesets[0].firstGid, 1u);
    EXPECT_EQ(map->tilesets[0].image, dir.filePath("sets/art/a.png"));
    EXPECT_EQ(map->tilesets[0].source, dir.filePath("sets/a.tsx"));
    EXPECT_EQ(map->tilesets[0].margin, 1);
    EXPECT_EQ(map->tilesets[0].spacing, 2);
    EXPECT_EQ(map->tilesets[0].transparentColour, 0xFF00FFu);
    EXPECT_EQ(map->tilesets[1].firstGid, 5u);
    EXPECT_EQ(map->tilesets[1].image, dir.filePath("b.png"));
    EXPECT_EQ(map->tilesets[1].transparentColour, 0x00FF00u);
    EXPECT_EQ(map->tilesets[2].firstGid, 7u);
    ASSERT_EQ(map->layers.size(), 2u);
    EXPECT_EQ(map->layers[0].name, QStringLiteral("inner"));
    EXPECT_EQ(map->layers[1].name, QStringLiteral("top"));
    EXPECT_EQ(map->unsupported, QStringList({"image layer \"sky\"", "tile objects in object layer \"things\""}));
    EXPECT_EQ(map->files, QStringList({dir.filePath("sets/b.tsj"), dir.filePath("sets/a.tsx")}));

    // Each GID finds the tileset with the largest first GID at or below it.
    struct Lookup {
        std::uint32_t gid;
        int tileset;
        int tile;
    };
    const Lookup lookups[] = {{1, 0, 0}, {4, 0, 3}, {5, 1, 0}, {6, 1, 1}, {0x80000006u, 1, 1}, {7, 2, 0}, {10, 2, 3}};
    for (const Lookup &l : lookups) {
        const std::optional<tiled::TileRef> ref = tiled::findTile(*map, l.gid);
        ASSERT_TRUE(ref) << l.gid;
        EXPECT_EQ(ref->tileset, l.tileset) << l.gid;
        EXPECT_EQ(ref->tile, l.tile) << l.gid;
    }
    EXPECT_FALSE(tiled::findTile(*map, 0));
    EXPECT_FALSE(tiled::findTile(*map, 0xC0000000u));
    EXPECT_FALSE(tiled::findTile(*map, 11)); // past the last tileset's four tiles
}

TEST(TiledMap, WrittenTmxReadsBackTheSame)
{
    tiled::Map map;
    map.width = 3;
    map.height = 2;
    map.tileWidth = 8;
    map.tileHeight = 8;
    map.properties.insert("name", "caves & <rocks>");
    tiled::Tileset tileset;
    tileset.firstGid = 1;
    tileset.name = "sheet";
    tileset.tileWidth = 8;
    tileset.tileHeight = 8;
    tileset.tileCount = 8;
    tileset.columns = 4;
    tileset.image = "../art/sheet.png";
    tileset.imageWidth = 32;
    tileset.imageHeight = 16;
    map.tilesets.push_back(tileset);
    map.layers.push_back({"caves", 3, 2, {1, 2, 0, 8, 7, 0}});
    QString error;
    const std::optional<tiled::Map> back = parse(tiled::formatTmx(map), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->properties, map.properties);
    EXPECT_EQ(back->layers[0].cells, map.layers[0].cells);
    EXPECT_EQ(back->layers[0].name, QStringLiteral("caves"));
    EXPECT_EQ(back->tilesets[0].image, QStringLiteral("/art/sheet.png"));
    EXPECT_EQ(back->tilesets[0].tileCount, 8);
    EXPECT_TRUE(tiled::formatTmx(map).contains("<data encoding=\"csv\">\n1,2,0,\n8,7,0\n</data>"));
}

TEST(TiledMap, BadMapsAreOneLineWithoutAMemoryBlowUp)
{
    const QByteArray raw = littleEndianGids(SixGids);
    const QByteArray zlib = packed(raw, Packing::Zlib);
    struct Case {
        const char *name;
        QByteArray document;
        const char *message;
    };
    const Case cases[] = {
        {"malformed XML", tmxWith("<data encoding=\"csv\">1,2,3,4,5,6</dat>"), "malformed XML at line"},
        {"not a map", "<tileset/>", "no Tiled map"},
        {"base64 that does not decode", tmxWith("<data encoding=\"base64\">AQ@@AAAC</data>"), "does not decode"},
        {"zlib cut short",
         tmxWith("<data encoding=\"base64\" compression=\"zlib\">" + zlib.left(zlib.size() / 2).toBase64() + "</data>"),
         "layer \"ground\": the zlib data is cut short"},
        {"data too short for the layer", tmxWith("<data encoding=\"csv\">1,2,3,4,5</data>"),
         "layer \"ground\": the layer's data holds 5 of its 6 cells"},
        {"XML tiles too many", tmxWith("<data>" + QByteArray("<tile gid=\"1\"/>").repeated(7) + "</data>"),
         "more than its 6 cells"},
        {"unknown compression", tmxWith("<data encoding=\"base64\" compression=\"lzma\">AAAA</data>"),
         "compression \"lzma\" is not supported"},
        {"100000 x 100000 cells",
         "<map orientation=\"orthogonal\" width=\"100000\" height=\"100000\" tilewidth=\"8\" tileheight=\"8\">"
         "<layer name=\"huge\" width=\"100000\" height=\"100000\"><data encoding=\"base64\" compression=\"zlib\">"
             + zlib.toBase64() + "</data></layer></map>",
         "the map is 100000 x 100000 cells"},
        {"a short stream for a layer of 16 million cells",
         "<map orientation=\"orthogonal\" width=\"4096\" height=\"4096\" tilewidth=\"1\" tileheight=\"1\">"
         "<layer name=\"wide\" width=\"4096\" height=\"4096\"><data encoding=\"base64\" compression=\"zstd\">"
             + packed(raw, Packing::Zstd).toBase64() + "</data></layer></map>",
         "holds 6 of its 16777216 cells"},
        {"a short CSV for a layer of 16 million cells",
         "<map orientation=\"orthogonal\" width=\"4096\" height=\"4096\" tilewidth=\"1\" tileheight=\"1\">"
         "<layer name=\"wide\" width=\"4096\" height=\"4096\"><data encoding=\"csv\">1,2</data></layer></map>",
         "holds 2 of its 16777216 cells"},
        {"width times height past 32 bits",
         "<map orientation=\"orthogonal\" width=\"2147483647\" height=\"2147483647\" tilewidth=\"2147483647\" "
         "tileheight=\"1\"/>",
         "more than the 16384 pixels a side"},
        {"a width that is no number",
         tmxWith("").replace("width=\"3\" height=\"2\" tilewidth", "width=\"x\" height=\"2\" tilewidth"),
         "width \"x\""},
        {"isometric", tmxWith("<data/>", "orientation=\"isometric\""), "isometric maps are not supported"},
        {"hexagonal", tmxWith("<data/>", "orientation=\"hexagonal\""), "hexagonal maps are not supported"},
        {"infinite", tmxWith("<data/>").replace("infinite=\"0\"", "infinite=\"1\""), "infinite maps are not"},
        {"chunks", tmxWith("<data encoding=\"csv\"><chunk x=\"0\" y=\"0\" width=\"3\" height=\"2\">1</chunk></data>"),
         "chunks"},
        {"a layer of another size",
         tmxWith("<data/>").replace("name=\"ground\" width=\"3\"", "name=\"ground\" width=\"4\""),
         "layer \"ground\" is 4 x 2 cells, the map 3 x 2"},
        {"a tileset file missing",
         tmxWith("<data encoding=\"csv\">1,1,1,1,1,1</data>")
             .replace("<tileset firstgid=\"1\" name",
                      "<tileset firstgid=\"9\" source=\"gone.tsx\"/>"
                      "<tileset firstgid=\"1\" name"),
         "cannot read the tileset /maps/gone.tsx: no file /maps/gone.tsx"},
        {"groups nested without end",
         "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
             + QByteArray("<group>").repeated(100) + "</map>",
         "deeper than 64 levels"},
        {"malformed JSON", tmjWith("\"data\":[1,2,3,4,5,6]").chopped(1), "malformed JSON at byte"},
        {"JSON data too short", tmjWith("\"data\":[1,2,3]"), "holds 3 of its 6 cells"},
        {"JSON base64 that does not decode", tmjWith("\"encoding\":\"base64\",\"data\":\"A!!A\""), "does not decode"},
        {"JSON chunks", tmjWith("\"chunks\":[]"), "chunks"},
        {"JSON GID that is no whole number", tmjWith("\"data\":[1,2,3,4,5,6.5]"), "a cell holds no GID"},
        {"JSON 100000 x 100000 cells",
         "{\"orientation\":\"orthogonal\",\"width\":100000,\"height\":100000,\"tilewidth\":8,\"tileheight\":8}",
         "the map is 100000 x 100000 cells"},
        {"JSON staggered", "{\"orientation\":\"staggered\"}", "staggered maps are not supported"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each file is read in a process of its own, whose peak memory shows
        // that nothing the header declares was allocated before the data
        // was there to fill it.
        const testsupport::ChildRun run = testsupport::runInChild(
            [&c] {
                QString error;
                return parse(c.document, &error) ? QByteArray("read") : error.toUtf8();
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(run.finished);
        // A few MiB in all: the layers of 16 million cells would need 64.
        EXPECT_LT(run.peakKiB, 32 * 1024);
        EXPECT_TRUE(run.report.contains(c.message)) << run.report.constData();
        EXPECT_FALSE(run.report.contains('\n')) << run.report.constData();
    }
}

} // namespace
