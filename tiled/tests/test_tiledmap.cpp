/*
 * Tests the reading and writing of Tiled maps through tiled::parseMap, tiled::findTile and
 * tiled::formatTmx, using XML (TMX) or JSON (TMJ) documents built in memory. Small builders put
 * together a map around a given layer body. parse() reads each one as though it lay at
 * /maps/level.tmx, with a loader that fails every file, so relative image paths resolve under
 * /maps and any external tileset becomes an error. Cases that could exhaust memory or the stack
 * run in a child process through runInChild, and the child's peak memory and exit status are
 * checked along with its one-line report. Error cases compare exact message text, so a change to a
 * wording or a column number shows up here.
 */
#include "common/filebytes.h"
#include "testsupport/childrun.h"
#include "testsupport/filecontents.h"
#include "testsupport/tiledlayerdata.h"
#include "tiled/tiledmap.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using testsupport::littleEndianGids;
using testsupport::packed;
using testsupport::Packing;
using testsupport::viewOf;
using testsupport::writeAll;

// Six cells for a 3 x 2 layer: two tiles, two empty cells (GID 0) and two values with high bits
// set, all of which must come back in the cells unchanged, as the first test's comparison with
// SixGids shows.
const std::vector<std::uint32_t> SixGids = {1, 2, 0, 0x80000003u, 0x40000001u, 6};

// Joins the GIDs as decimal text separated by commas, so {1, 2, 0} gives "1,2,0". The result
// serves both as a TMX CSV body and as the inside of a JSON array.
QByteArray csvText(const std::vector<std::uint32_t> &gids)
{
    QByteArray text;
    for (const std::uint32_t gid : gids)
        text += QByteArray::number(gid) + ',';
    // Drops the comma written after the last number; on an empty list the array stays empty and
    // chop does nothing.
    text.chop(1);
    return text;
}

// A 3 x 2 map of 8 x 8 tiles with one embedded tileset and one layer whose
// <data> element is `data`.
QByteArray tmxWith(const QByteArray &data, const QByteArray &mapAttributes = "orientation=\"orthogonal\"")
{
    // The tileset image is 32 x 16 because 4 columns of 8-pixel tiles make 32 and its 8 tiles fill
    // 2 rows of 8. mapAttributes replaces only the orientation, which lets the error tests swap
    // it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" " + mapAttributes
        + " width=\"3\" height=\"2\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n"
          " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"8\" columns=\"4\">\n"
          "  <image source=\"sheet.png\" width=\"32\" height=\"16\"/>\n </tileset>\n"
          " <layer id=\"1\" name=\"ground\" width=\"3\" height=\"2\">\n  "
        + data + "\n </layer>\n</map>\n";
}

// JSON twin of tmxWith: the same 3 x 2 map and tileset, with layerData spliced into the single
// tile layer's object after its size. The caller supplies the "data" member and, where needed,
// "encoding" and "compression".
QByteArray tmjWith(const QByteArray &layerData)
{
    return "{\"type\":\"map\",\"orientation\":\"orthogonal\",\"width\":3,\"height\":2,\"tilewidth\":8,"
           "\"tileheight\":8,\"infinite\":false,\"tilesets\":[{\"firstgid\":1,\"name\":\"t\",\"tilewidth\":8,"
           "\"tileheight\":8,\"tilecount\":8,\"columns\":4,\"image\":\"sheet.png\",\"imagewidth\":32,"
           "\"imageheight\":16}],\"layers\":[{\"type\":\"tilelayer\",\"name\":\"ground\",\"width\":3,\"height\":2,"
        + layerData + "}]}";
}

// A loader that refuses every path and records "no file " plus the requested path. A map naming an
// external tileset then fails with that text appended, as the missing-tileset case shows.
const tiled::TilesetLoader NoFiles = [](const std::string &path, mason::Error *error) -> std::optional<mason::Bytes> {
    *error = "no file " + path;
    return std::nullopt;
};

// Reads the bytes as if they were the file /maps/level.tmx with default limits, so an embedded
// image "sheet.png" becomes /maps/sheet.png and "../art/sheet.png" becomes /art/sheet.png.
std::optional<tiled::Map> parse(const QByteArray &bytes, mason::Error *error,
                                const tiled::TilesetLoader &load = NoFiles)
{
    return tiled::parseMap(viewOf(bytes), "/maps/level.tmx", load, tiled::Limits{}, error);
}

// Substring test on std::string, used where only part of the writer's output is checked.
bool contains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

// One map written eleven ways, six TMX and five TMJ, must give the same size, layer, tileset and
// cells. Every case is compared against SixGids, so an encoding that mangles the high bits or the
// order of cells fails here.
TEST(TiledMap, EveryLayerFormatOfBothFormsGivesTheCells)
{
    // Four little-endian bytes per GID, 24 bytes for six cells; this is the input for every base64
    // and compressed case.
    const QByteArray raw = littleEndianGids(SixGids);
    QByteArray xmlTiles = "<data>";
    for (const std::uint32_t gid : SixGids)
        xmlTiles += gid ? "<tile gid=\"" + QByteArray::number(gid) + "\"/>" : QByteArray("<tile/>");
    xmlTiles += "</data>";
    struct Case {
        const char *name;
        QByteArray document;
    };
    // The plain base64 case wraps its text in a newline and blanks, so the decoder must skip
    // blanks around the data. The compressed cases pack the same 24 bytes with zlib, gzip and zstd
    // before encoding them.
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
        // Names the case in any failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.name);
        mason::Error error;
        const std::optional<tiled::Map> map = parse(c.document, &error);
        // ASSERT ends the test on failure, so the dereferences below never see an empty optional;
        // the streamed error says why the parse failed.
        ASSERT_TRUE(map) << error;
        EXPECT_EQ(map->width, 3);
        EXPECT_EQ(map->height, 2);
        ASSERT_EQ(map->layers.size(), 1u);
        EXPECT_EQ(map->layers[0].name, "ground");
        EXPECT_EQ(map->layers[0].cells, SixGids);
        ASSERT_EQ(map->tilesets.size(), 1u);
        // The image path comes back resolved against the directory of /maps/level.tmx.
        EXPECT_EQ(map->tilesets[0].image, "/maps/sheet.png");
        EXPECT_EQ(map->tilesets[0].tileCount, 8);
    }
}

// Runs on real files in a temporary directory: an XML tileset in sets/a.tsx and a JSON one in
// sets/b.tsj, both loaded through a loader that counts its calls.
TEST(TiledMap, TilesetsInFilesAreReadOnceAndTheirPicturesFoundBesideThem)
{
    QTemporaryDir dir;
    // The tilesets' images are never created, so the expected image paths below are resolved
    // without those files existing.
    ASSERT_TRUE(QDir(dir.path()).mkpath("sets/art"));
    // The image is 35 pixels a side because margin 1 + tile 16 + spacing 2 + tile 16 = 35 for two
    // columns of 16-pixel tiles.
    ASSERT_TRUE(writeAll(dir.filePath("sets/a.tsx"),
                         "<?xml version=\"1.0\"?>\n<tileset name=\"a\" tilewidth=\"16\" tileheight=\"16\" "
                         "tilecount=\"4\" columns=\"2\" margin=\"1\" spacing=\"2\">\n"
                         " <image source=\"art/a.png\" trans=\"ff00ff\" width=\"35\" height=\"35\"/>\n</tileset>\n"));
    // The image path climbs out of sets/, so it resolves to b.png in the temporary directory
    // itself. The colour carries a leading '#' that the TMX form lacks.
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
    // Counts each call, then reads the file with a 1 MiB cap.
    const tiled::TilesetLoader load = [&reads](const std::string &path, mason::Error *error) {
        ++reads;
        return mason::loadFileBytes(path, 1 << 20, error);
    };
    // Builds the absolute path of a name under the temporary directory, as std::string, for
    // comparison with the map's fields.
    const auto inDir = [&dir](const char *name) { return dir.filePath(name).toStdString(); };
    mason::Error error;
    const std::optional<tiled::Map> map
        = tiled::parseMap(viewOf(tmx), inDir("level.tmx"), load, tiled::Limits{}, &error);
    ASSERT_TRUE(map) << error;
    // Two reads for three tileset references: the second reference to sets/a.tsx reuses the first
    // read.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(map->properties.at("name"), "castle");
    // The property given as element text keeps its embedded line break.
    EXPECT_EQ(map->properties.at("note"), "two\nlines");
    ASSERT_EQ(map->tilesets.size(), 3u);
    // Sorted by first GID: a.tsx at 1 comes before b.tsj at 5 even though b.tsj is named first in
    // the map.
    EXPECT_EQ(map->tilesets[0].firstGid, 1u);
    EXPECT_EQ(map->tilesets[0].image, inDir("sets/art/a.png"));
    EXPECT_EQ(map->tilesets[0].source, inDir("sets/a.tsx"));
    EXPECT_EQ(map->tilesets[0].margin, 1);
    EXPECT_EQ(map->tilesets[0].spacing, 2);
    // The trans attribute "ff00ff" is read as the number 0xFF00FF.
    EXPECT_EQ(map->tilesets[0].transparentColour, 0xFF00FFu);
    EXPECT_EQ(map->tilesets[1].firstGid, 5u);
    // "../b.png" given in sets/b.tsj resolves to the directory above sets.
    EXPECT_EQ(map->tilesets[1].image, inDir("b.png"));
    EXPECT_EQ(map->tilesets[1].transparentColour, 0x00FF00u);
    EXPECT_EQ(map->tilesets[2].firstGid, 7u);
    // The layer inside the group and the one after the object group come out as a flat list in
    // document order.
    ASSERT_EQ(map->layers.size(), 2u);
    EXPECT_EQ(map->layers[0].name, "inner");
    EXPECT_EQ(map->layers[1].name, "top");
    EXPECT_EQ(map->unsupported,
              std::vector<std::string>({"image layer \"sky\"", "tile objects in object layer \"things\""}));
    // Files are listed in the order they were first read, each once: b.tsj comes first because it
    // is named first in the map.
    EXPECT_EQ(map->files, std::vector<std::string>({inDir("sets/b.tsj"), inDir("sets/a.tsx")}));

    // Each GID finds the tileset with the largest first GID at or below it.
    struct Lookup {
        std::uint32_t gid;
        int tileset;
        int tile;
    };
    // Traced: GID 4 falls under first GID 1, giving tile 4 - 1 = 3; GID 6 falls under 5, giving
    // tile 1; GID 10 falls under 7, giving tile 3. 0x80000006 gives the same tileset and tile as
    // 6, so the high bits play no part in the lookup.
    const Lookup lookups[] = {{1, 0, 0}, {4, 0, 3}, {5, 1, 0}, {6, 1, 1}, {0x80000006u, 1, 1}, {7, 2, 0}, {10, 2, 3}};
    for (const Lookup &l : lookups) {
        const std::optional<tiled::TileRef> ref = tiled::findTile(*map, l.gid);
        ASSERT_TRUE(ref) << l.gid;
        EXPECT_EQ(ref->tileset, l.tileset) << l.gid;
        EXPECT_EQ(ref->tile, l.tile) << l.gid;
    }
    // GID 0 is an empty cell, and 0xC0000000 holds nothing but high bits, which leaves 0 once they
    // are set aside.
    EXPECT_FALSE(tiled::findTile(*map, 0));
    EXPECT_FALSE(tiled::findTile(*map, 0xC0000000u));
    EXPECT_FALSE(tiled::findTile(*map, 11)); // past the last tileset's four tiles
}

// Writes a map with formatTmx and reads it back through parse, so the writer and the reader must
// agree on properties, cells, names and image paths.
TEST(TiledMap, WrittenTmxReadsBackTheSame)
{
    tiled::Map map;
    map.width = 3;
    map.height = 2;
    map.tileWidth = 8;
    map.tileHeight = 8;
    // The & and the angle brackets in the value must be escaped by the writer and restored by the
    // reader.
    map.properties.emplace("name", "caves & <rocks>");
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
    // Layer name, width, height, then the six cells in row order.
    map.layers.push_back({"caves", 3, 2, {1, 2, 0, 8, 7, 0}});
    mason::Error error;
    // Read back as if at /maps/level.tmx, so the relative "../art/sheet.png" returns as
    // /art/sheet.png.
    const std::optional<tiled::Map> back = parse(QByteArray::fromStdString(tiled::formatTmx(map)), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->properties, map.properties);
    EXPECT_EQ(back->layers[0].cells, map.layers[0].cells);
    EXPECT_EQ(back->layers[0].name, "caves");
    EXPECT_EQ(back->tilesets[0].image, "/art/sheet.png");
    EXPECT_EQ(back->tilesets[0].tileCount, 8);
    // The CSV is written one map row per line: 1,2,0 and then 8,7,0 for a width of 3, with a comma
    // ending every cell but the last.
    EXPECT_TRUE(contains(tiled::formatTmx(map), "<data encoding=\"csv\">\n1,2,0,\n8,7,0\n</data>"));
}

// Every bad map must fail with a one-line message and without allocating for a size the header
// claims before the data arrives to fill it.
TEST(TiledMap, BadMapsAreOneLineWithoutAMemoryBlowUp)
{
    const QByteArray raw = littleEndianGids(SixGids);
    // A valid zlib stream of the six cells; half of it makes the cut-short case and the whole of
    // it the oversized case.
    const QByteArray zlib = packed(raw, Packing::Zlib);
    struct Case {
        const char *name;
        QByteArray document;
        const char *message;
    };
    // Size cases worked: 4096 x 4096 = 16777216 cells, which at four bytes each would need 64 MiB,
    // while the stream holds only 6. The 100000 x 100000 map is refused from its header alone. A
    // tile width of 2147483647 pixels is refused by the 16384-pixel side limit. In the JSON cases,
    // chopped(1) drops the closing brace, and 6.5 in the data is no whole number, so it is no GID.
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
                // Returns "read" on success or else the error, so the report is exactly the text
                // the parent checks.
                mason::Error error;
                return parse(c.document, &error) ? QByteArray("read") : QByteArray::fromStdString(error);
            },
            std::chrono::seconds(60));
        // A child that crashed or ran past 60 seconds has not finished.
        ASSERT_TRUE(run.finished);
        // A few MiB in all: the layers of 16 million cells would need 64.
        EXPECT_LT(run.peakKiB, 32 * 1024);
        // The message need only be contained, so a prefix such as the layer name may come before
        // it.
        EXPECT_TRUE(run.report.contains(c.message)) << run.report.constData();
        // No line break anywhere in the report: each failure stays on one line.
        EXPECT_FALSE(run.report.contains('\n')) << run.report.constData();
    }
}

// The pieces of the small maps below: a 2 x 1 map of 8 x 8 tiles, one
// embedded tileset, and a layer whose <data> element is given.
const QByteArray SmallMap
    = "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">";
// Four 8 x 8 tiles in two columns, cut from a 16 x 16 image.
const QByteArray SmallTileset
    = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"4\" "
      "columns=\"2\"><image source=\"t.png\" width=\"16\" height=\"16\"/></tileset>";

// A 2 x 1 layer named ground around the given <data> element.
QByteArray smallLayer(const QByteArray &data)
{
    return "<layer name=\"ground\" width=\"2\" height=\"1\">" + data + "</layer>";
}

// Puts before (a declaration or document type) ahead of the map element; body follows the embedded
// tileset.
QByteArray smallMap(const QByteArray &body, const QByteArray &before = {})
{
    return before + SmallMap + SmallTileset + body + "</map>";
}

// The valid layer most cases use, giving the cells 1 and 2.
const QByteArray Csv12 = smallLayer("<data encoding=\"csv\">1,2</data>");

// Entities that grow tenfold at each of six levels.
const QByteArray Laughs
    = "<!DOCTYPE map [<!ENTITY l0 \"lollollollol\">"
      "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">"
      "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
      "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">"
      "<!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">"
      "<!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\">"
      "<!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\">]>";

// Each malformed document must fail with exactly the expected text, line and column included.
TEST(TiledMap, MalformedXmlIsReportedWhereAndAsItAlwaysWas)
{
    // Each message names the line and column the reader stopped at, and
    // the fault in the words it always used. A fault inside a layer's data
    // is the layer's, one after the document element has ended is never
    // reached, and a check of the map that comes before the fault is
    // reported first.
    const QByteArray isometric
        = "<map orientation=\"isometric\" width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">";
    const auto mapWith
        = [](const char *from, const char *to) { return QByteArray(SmallMap).replace(from, to) + "</map>"; };
    struct Case {
        const char *name;
        QByteArray document;
        const char *message;
    };
    // Faults between <data> and </data> carry the layer prefix, while the last case's fault, after
    // </data> but still inside the layer, does not. An empty document takes the JSON path, so its
    // message is the JSON one. The unclosed tileset is reported as malformed before any of its
    // attribute checks.
    const Case cases[] = {
        {"an end tag of another name", smallMap(smallLayer("<data encoding=\"csv\">1,2</dat>")),
         "layer \"ground\": malformed XML at line 1, column 294: Opening and ending tag mismatch."},
        {"an element never closed", SmallMap + SmallTileset + smallLayer("<data encoding=\"csv\">1,2"),
         "layer \"ground\": malformed XML at line 1, column 296: Opening and ending tag mismatch."},
        {"a comment never closed", smallMap(Csv12).chopped(6) + "<!-- x",
         "malformed XML at line 1, column 309: Premature end of document."},
        {"an attribute given twice", smallMap(smallLayer("<data encoding=\"csv\" encoding=\"csv\">1,2</data>")),
         "malformed XML at line 1, column 300: Attribute 'encoding' redefined."},
        {"markup in an attribute", smallMap("<properties><property name=\"a<b\" value=\"1\"/></properties>" + Csv12),
         "malformed XML at line 1, column 252: Unexpected '<'."},
        {"an entity not declared", smallMap(smallLayer("<data encoding=\"csv\">1,&two;</data>")),
         "layer \"ground\": malformed XML at line 1, column 292: Entity 'two' not declared."},
        {"a reference to character 0", smallMap(smallLayer("<data encoding=\"csv\">1,&#0;</data>")),
         "layer \"ground\": malformed XML at line 1, column 291: Invalid character reference."},
        {"the end of a CDATA section in text", smallMap(smallLayer("<data encoding=\"csv\">1,2]]></data>")),
         "layer \"ground\": malformed XML at line 1, column 291: Sequence ']]>' not allowed in content."},
        {"a control character",
         smallMap(smallLayer("<data encoding=\"csv\">1,\x01"
                             "2</data>")),
         "layer \"ground\": malformed XML at line 1, column 288: Unexpected ''."},
        {"a byte that is no UTF-8",
         smallMap("<properties><property name=\"a\" value=\"\xff\"/></properties>" + Csv12,
                  "<?xml version=\"1.0\"?>\n"),
         "malformed XML at line 1, column 21: Encountered incorrectly encoded content."},
        {"an encoding not known", smallMap(Csv12, "<?xml version=\"1.0\" encoding=\"KOI9\"?>"),
         "malformed XML at line 1, column 37: Encoding KOI9 is unsupported"},
        {"XML 1.1", smallMap(Csv12, "<?xml version=\"1.1\"?>"),
         "malformed XML at line 1, column 21: Unsupported XML version."},
        {"a declaration after a blank", smallMap(Csv12, " <?xml version=\"1.0\"?>"),
         "malformed XML at line 1, column 22: XML declaration not at start of document."},
        {"a namespace prefix not declared", smallMap(smallLayer("<data encoding=\"csv\" x:y=\"1\">1,2</data>")),
         "malformed XML at line 1, column 293: Namespace prefix 'x' not declared"},
        {"an ampersand alone", smallMap("<properties><property name=\"a\" value=\"x & y\"/></properties>" + Csv12),
         "malformed XML at line 1, column 264: Expected '#' or '[a-zA-Z]', but got ' '."},
        {"a reference without its semicolon",
         smallMap("<properties><property name=\"a\">x &amp y</property></properties>" + Csv12),
         "malformed XML at line 1, column 260: Expected ';', but got ' '."},
        {"an attribute value without quotes", mapWith("width=\"2\"", "width=2"),
         "malformed XML at line 1, column 37: Expected ''' or '\"', but got '[0-9]'."},
        {"an attribute without '='", mapWith("width=\"2\"", "width \"2\""),
         "malformed XML at line 1, column 37: Expected '=', but got '\"'."},
        {"attributes without a blank between", mapWith("width=\"2\" height", "width=\"2\"height"),
         "malformed XML at line 1, column 40: Expected '>' or '/', but got '[a-zA-Z]'."},
        {"an end tag with more in it", smallMap(smallLayer("<data encoding=\"csv\">1,2</data x>")),
         "layer \"ground\": malformed XML at line 1, column 296: Expected '>', but got '[a-zA-Z]'."},
        {"a tag that begins with a digit", smallMap(smallLayer("<data encoding=\"csv\">1,2<3</data>")),
         "layer \"ground\": malformed XML at line 1, column 290: Unexpected '[0-9]'."},
        {"nothing", "", "malformed JSON at byte 0: illegal value"},
        {"a declaration alone", "<?xml version=\"1.0\"?>\n",
         "malformed XML at line 2, column 0: Premature end of document."},
        {"an isometric map broken later",
         isometric + SmallTileset + smallLayer("<data encoding=\"csv\">1,2</dat>") + "</map>",
         "isometric maps are not supported, only orthogonal ones"},
        {"a tileset broken before its checks",
         SmallMap
             + "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"t.png\" "
               "width=\"16\"/></tilese></map>",
         "malformed XML at line 1, column 183: Opening and ending tag mismatch."},
        {"an element in the data never closed", smallMap(smallLayer("<data encoding=\"csv\">1,2<x></data>")),
         "layer \"ground\": malformed XML at line 1, column 298: Opening and ending tag mismatch."},
        {"a layer closed wrongly after its data",
         SmallMap + SmallTileset
             + "<layer name=\"ground\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2</data></laye></map>",
         "malformed XML at line 1, column 302: Opening and ending tag mismatch."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Error error;
        // The map must be empty and the error must match in full.
        EXPECT_FALSE(parse(c.document, &error));
        EXPECT_EQ(error, c.message);
    }
}

// Well-formed variants must all give the cells 1 and 2 and exactly the listed properties.
TEST(TiledMap, WellFormedXmlReadsWhateverItsForm)
{
    // References, CDATA, blank text, line ends of every kind, Latin-1, and
    // anything after the document element: what the readers see is the
    // text as XML defines it.
    struct Case {
        const char *name;
        QByteArray document;
        std::vector<std::pair<std::string, std::string>> properties;
    };
    // Expected values worked: "x<y/> z" keeps the text on both sides of the child and drops the
    // child itself, giving "x z". CR LF and a lone CR in text each become LF, while in an
    // attribute CR LF and the tab each become one space. The Latin-1 byte 0xE9 comes out as its
    // two-byte UTF-8 form. The three bytes of a UTF-8 byte order mark before the map are skipped.
    const Case cases[] = {
        {"character references in the data", smallMap(smallLayer("<data encoding=\"csv\">&#49;,&#x32;</data>")), {}},
        {"a CDATA section in the data", smallMap(smallLayer("<data encoding=\"csv\"><![CDATA[1,]]>2</data>")), {}},
        {"garbage after the map", smallMap(Csv12) + "<<garbage", {}},
        {"Tiled's old document type",
         smallMap(Csv12,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE map SYSTEM "
                  "\"http://mapeditor.org/dtd/1.0/map.dtd\">\n"),
         {}},
        {"blank text and text around an element",
         smallMap("<properties><property name=\"a\">  </property><property name=\"b\">x<y/> z</property></properties>"
                  + Csv12),
         {{"a", "  "}, {"b", "x z"}}},
        {"line ends in text and attributes",
         smallMap("<properties><property name=\"a\">x\r\ny\rz</property><property name=\"b\" value=\"p\r\nq\tr\"/>"
                  "</properties>"
                  + Csv12),
         {{"a", "x\ny\nz"}, {"b", "p q r"}}},
        {"Latin-1",
         smallMap("<properties><property name=\"a\" value=\"caf\xe9\"/></properties>" + Csv12,
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
         {{"a", "caf\xc3\xa9"}}},
        {"a byte order mark", "\xef\xbb\xbf" + smallMap(Csv12), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Error error;
        const std::optional<tiled::Map> map = parse(c.document, &error);
        ASSERT_TRUE(map) << error;
        ASSERT_EQ(map->layers.size(), 1u);
        EXPECT_EQ(map->layers[0].cells, std::vector<std::uint32_t>({1, 2}));
        // Properties is built from the listed pairs, so an empty list means the map must have no
        // properties.
        EXPECT_EQ(map->properties, tiled::Properties(c.properties.begin(), c.properties.end()));
    }
}

TEST(TiledMap, EntitiesOfTheDocumentTypeAreExpandedWithinBounds)
{
    // An entity declared in the document expands where it is used; one that
    // grows past a few thousand characters, refers to itself or stands for
    // a file is refused, and no file is ever read for one (an external
    // entity in text stands for nothing).
    const QByteArray external = "<!DOCTYPE map [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>";
    struct Case {
        const char *name;
        QByteArray document;
        const char *message; // nullptr: read, with the properties below
        std::vector<std::pair<std::string, std::string>> properties;
    };
    // In the first case &e; stands for "1,2" in attribute, text and data alike, and
    // "&e;&amp;&#x41;&#66;" gives "1,2" then "&", "A", "B". In the laughs case l0 is 12 characters
    // and each level multiplies by ten, so l6 would be 12,000,000 characters, far past the limit.
    const Case cases[] = {
        {"internal entities in attributes, text and data",
         smallMap("<properties><property name=\"a\" value=\"&e;\"/><property name=\"b\">&e;&amp;&#x41;&#66;</property>"
                  "</properties>"
                      + smallLayer("<data encoding=\"csv\">&e;</data>"),
                  "<?xml version=\"1.0\"?><!DOCTYPE map [<!ENTITY e \"1,2\">]>"),
         nullptr,
         {{"a", "1,2"}, {"b", "1,2&AB"}}},
        {"an external entity in text",
         smallMap("<properties><property name=\"a\">x&ext;y</property></properties>" + Csv12, external),
         nullptr,
         {{"a", "xy"}}},
        {"an external entity in an attribute",
         smallMap("<properties><property name=\"a\" value=\"&ext;\"/></properties>" + Csv12, external),
         "malformed XML at line 1, column 323: Reference to external entity 'ext' in attribute value.",
         {}},
        {"a billion laughs",
         smallMap(smallLayer("<data encoding=\"csv\">&l6;</data>"), Laughs),
         "layer \"ground\": malformed XML at line 1, column 663: Entity expands to more characters than the entity "
         "expansion limit.",
         {}},
        {"an entity that refers to itself",
         smallMap(smallLayer("<data encoding=\"csv\">&a;</data>"),
                  "<!DOCTYPE map [<!ENTITY a \"1,&b;\"><!ENTITY b \"&a;\">]>"),
         "layer \"ground\": malformed XML at line 1, column 341: Self-referencing entity detected.",
         {}},
        {"an unparsed entity",
         smallMap(smallLayer("<data encoding=\"csv\">&u;</data>"),
                  "<!DOCTYPE map [<!NOTATION png SYSTEM \"png\"><!ENTITY u SYSTEM \"x.png\" NDATA png>]>"),
         "layer \"ground\": malformed XML at line 1, column 369: Reference to unparsed entity 'u'.",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Error error;
        const std::optional<tiled::Map> map = parse(c.document, &error);
        // A null message marks a case that must read, checked by its properties and cells;
        // otherwise the error must match in full.
        if (!c.message) {
            ASSERT_TRUE(map) << error;
            EXPECT_EQ(map->properties, tiled::Properties(c.properties.begin(), c.properties.end()));
            EXPECT_EQ(map->layers.at(0).cells, std::vector<std::uint32_t>({1, 2}));
        } else {
            EXPECT_FALSE(map);
            EXPECT_EQ(error, c.message);
        }
    }
}

TEST(TiledMap, ManyReferencesCannotGrowASmallFileIntoALargeOne)
{
    // Each reference stays under the cap of one, but together they would
    // expand a file of some hundred kilobytes into 80 MB of text: the
    // document's own cap (the file cap) stops them before the memory is
    // spent.
    const QByteArray document = smallMap("<properties><property name=\"a\">" + QByteArray("&big;").repeated(20000)
                                             + "</property></properties>" + Csv12,
                                         "<!DOCTYPE map [<!ENTITY big \"" + QByteArray(4000, 'x') + "\">]>");
    // Measured against a child that does nothing, whose peak is the test
    // program's own (larger under AddressSanitizer).
    const testsupport::ChildRun idle
        = testsupport::runInChild([] { return QByteArray("idle"); }, std::chrono::seconds(10));
    const testsupport::ChildRun run = testsupport::runInChild(
        [&document] {
            mason::Error error;
            tiled::Limits limits;
            // 16 MiB, a fifth of the 80 MB the references would make.
            limits.maxFileBytes = 16 * 1024 * 1024;
            return tiled::parseMap(viewOf(document), "/maps/level.tmx", NoFiles, limits, &error)
                ? QByteArray("read")
                : QByteArray::fromStdString(error);
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(run.finished);
    // Only part of the report is checked, since a prefix with the line and column comes before it.
    EXPECT_TRUE(run.report.contains("Entity expands to more characters than the entity expansion limit."))
        << run.report.constData();
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so the peak says
    // nothing about what the parser holds there; the refusal above still does.
    EXPECT_LT(run.peakKiB - idle.peakKiB, 48 * 1024) << "idle child: " << idle.peakKiB << " KiB";
#endif
}

TEST(TiledMap, DocumentsNestedAMillionDeepDoNotExhaustTheStack)
{
    // The parsers keep their own stacks; the readers go down groups only,
    // 64 at most. Each document is read in a process of its own, so that a
    // stack overflow would show as a crash and not end the tests.
    const int deep = 1000000;
    // A million balanced unknown elements before a valid tileset and layer: the reader must skip
    // all of them and still read the map.
    const QByteArray unknownElements = SmallMap + QByteArray("<a>").repeated(deep) + QByteArray("</a>").repeated(deep)
        + SmallTileset + Csv12 + "</map>";
    struct Case {
        const char *name;
        QByteArray document;
        const char *report;
    };
    // The JSON caps follow from the byte offsets. Fault at 1025 means the 1025th '[' is refused,
    // so 1024 levels are allowed. Each {"a": is 5 bytes, so 1024 of them end at byte 5120 and the
    // fault comes at 5121. 1024 balanced brackets parse and then fail only for not being an
    // object. For unclosed XML, SmallMap's 80 characters plus a million three-character <a> give
    // column 3000080.
    const Case cases[] = {
        {"JSON arrays", QByteArray(deep, '[') + QByteArray(deep, ']'),
         "malformed JSON at byte 1025: too deeply nested document"},
        {"JSON objects", QByteArray("{\"a\":").repeated(deep) + "1" + QByteArray(deep, '}'),
         "malformed JSON at byte 5121: too deeply nested document"},
        {"JSON that stops nesting at the cap", QByteArray(1024, '[') + QByteArray(1024, ']'),
         "the JSON document is no object"},
        {"XML groups never closed", SmallMap + QByteArray("<group>").repeated(deep) + "</map>",
         "groups nest deeper than 64 levels"},
        {"XML elements the reader skips", unknownElements, "read"},
        {"XML elements never closed", SmallMap + QByteArray("<a>").repeated(deep),
         "malformed XML at line 1, column 3000080: Premature end of document."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ChildRun run = testsupport::runInChild(
            [&c] {
                mason::Error error;
                return parse(c.document, &error) ? QByteArray("read") : QByteArray::fromStdString(error);
            },
            std::chrono::seconds(120));
        ASSERT_TRUE(run.finished);
        // Exit code 0 shows the child returned normally instead of dying of a stack overflow.
        EXPECT_EQ(run.exitCode, 0);
        // The whole report is compared here, not just a part of it.
        EXPECT_EQ(run.report.toStdString(), c.report);
    }
}

TEST(TiledMap, JsonFaultsAndValuesReadAsTheyAlwaysDid)
{
    // A valid 2 x 1 tile layer, shared by every case below.
    const QByteArray layers
        = "\"layers\":[{\"type\":\"tilelayer\",\"name\":\"ground\",\"width\":2,\"height\":1,"
          "\"data\":[1,2]}]";
    // The map's opening members, left open so that properties or layers can follow.
    const QByteArray head
        = "{\"type\":\"map\",\"orientation\":\"orthogonal\",\"width\":2,\"height\":1,\"tilewidth\":8,"
          "\"tileheight\":8,";
    // Property values of every kind, as text.
    const QByteArray properties
        = head
        + "\"properties\":[{\"name\":\"i\",\"value\":3},{\"name\":\"f\",\"value\":2.5},{\"name\":\"big\",\"value\":1e20},"
          "{\"name\":\"exp\",\"value\":1.5e-7},{\"name\":\"b\",\"value\":true},{\"name\":\"n\",\"value\":null},"
          "{\"name\":\"s\",\"value\":\"x\"},{\"name\":\"o\",\"value\":{\"a\":1}},{\"name\":\"missing\"},"
          "{\"name\":\"u64\",\"value\":18446744073709551615},{\"name\":\"neg\",\"value\":-0.0001},"
          "{\"name\":\"whole\",\"value\":1e17},{\"name\":\"half\",\"value\":0.000123}],"
        + layers + "}";
    mason::Error error;
    const std::optional<tiled::Map> map = parse(properties, &error);
    ASSERT_TRUE(map) << error;
    // Values worked: numbers become text, 1e17 in plain digits but 1e20 as 1e+20, -0.0001 as
    // -1e-04 and 0.000123 as written. The largest 64-bit integer comes out rounded to
    // 18446744073709552000. A null value and a missing one both give empty text, and the
    // object-valued "o" is left out.
    const tiled::Properties expected = {{"i", "3"},
                                        {"f", "2.5"},
                                        {"big", "1e+20"},
                                        {"exp", "1.5e-07"},
                                        {"b", "true"},
                                        {"n", ""},
                                        {"s", "x"},
                                        {"missing", ""},
                                        {"u64", "18446744073709552000"},
                                        {"neg", "-1e-04"},
                                        {"whole", "100000000000000000"},
                                        {"half", "0.000123"}};
    EXPECT_EQ(map->properties, expected);

    // Files of older versions keep properties as one object.
    const std::optional<tiled::Map> older
        = parse(head + "\"properties\":{\"old\":\"style\",\"num\":7,\"arr\":[1]}," + layers + "}", &error);
    ASSERT_TRUE(older) << error;
    // In the object form, the array-valued "arr" is dropped and the other two are kept as text.
    EXPECT_EQ(older->properties, tiled::Properties({{"num", "7"}, {"old", "style"}}));

    // A line break written as it is inside a string was always taken.
    const std::optional<tiled::Map> broken
        = parse(head + QByteArray(layers).replace("ground", "gro\nund") + "}", &error);
    ASSERT_TRUE(broken) << error;
    EXPECT_EQ(broken->layers.at(0).name, "gro\nund");

    struct Case {
        const char *name;
        QByteArray document;
        const char *message;
    };
    // Worked cases: in "a name given twice" the later width of 3 wins over 2, so the layer no
    // longer matches the map. In "a long type" the quoted type is cut to its first 20 characters.
    // Base64 with a non-ASCII letter is reported as data that does not decode, not as malformed
    // JSON.
    const Case cases[] = {
        {"an array", "[1,2]", "the JSON document is no object"},
        {"a number", "  123", "malformed JSON at byte 3: illegal value"},
        {"cut short", (head + layers + "}").chopped(20), "malformed JSON at byte 154: unterminated string"},
        {"more after the end", head + layers + "} x", "malformed JSON at byte 174: garbage at the end of the document"},
        {"a value missing", "{\"type\": }", "malformed JSON at byte 10: object is missing after a comma"},
        {"a colon missing", "{\"type\" \"map\"}", "malformed JSON at byte 9: missing name separator"},
        {"a minus alone", "{\"width\": -}", "malformed JSON at byte 11: illegal number"},
        {"a number past a double", "{\"width\": 1e400}", "malformed JSON at byte 15: illegal number"},
        {"a byte that is no UTF-8", "{\"type\": \"m\xff\"}", "malformed JSON at byte 11: invalid UTF8 string"},
        {"a name given twice", head + layers + ",\"width\":3}", "layer \"ground\" is 2 x 1 cells, the map 3 x 1"},
        {"a long type", "{\"type\": \"tilesetxxxxxxxxxxxxxxxxxxxxxxxxx\"}",
         "the file is no Tiled map (its type is \"tilesetxxxxxxxxxxxxx\")"},
        {"base64 with a letter past ASCII",
         head
             + "\"layers\":[{\"type\":\"tilelayer\",\"name\":\"g\",\"width\":2,\"height\":1,\"encoding\":\"base64\","
               "\"data\":\"AQAAAAIAAAA\xc3\xa9\"}]}",
         "layer \"g\": the layer's base64 data does not decode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // error is reused from the checks above, so each failing call must set it afresh for the
        // comparison to pass.
        EXPECT_FALSE(parse(c.document, &error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(TiledMap, WrittenTmxIsLaidOutAsBefore)
{
    // Every byte of the layout: the declaration, one space a level,
    // attributes escaped (blanks as references), the CSV one row a line,
    // the transparent colour in six digits, and a map with nothing in it as
    // one empty element.
    tiled::Map map;
    map.width = 3;
    map.height = 2;
    map.tileWidth = 8;
    map.tileHeight = 8;
    // Emplaced before "name" but written after it: the properties come out sorted by name.
    map.properties.emplace("zeta", "z");
    // Holds every character the writer must escape in an attribute: ampersand, both angle
    // brackets, the quote, a tab and a line feed.
    map.properties.emplace("name", "caves & <rocks>\t\"q\"\nx");
    tiled::Tileset tileset;
    tileset.firstGid = 1;
    tileset.name = "sheet";
    tileset.tileWidth = 8;
    tileset.tileHeight = 8;
    tileset.tileCount = 8;
    tileset.columns = 4;
    tileset.margin = 1;
    tileset.spacing = 2;
    tileset.image = "../art/sheet.png";
    tileset.imageWidth = 32;
    tileset.imageHeight = 16;
    // 0xFF00 must be written as six lowercase hex digits, "00ff00", with its leading zeros kept.
    tileset.transparentColour = 0xFF00u;
    map.tilesets.push_back(tileset);
    map.layers.push_back({"caves", 3, 2, {1, 2, 0, 8, 7, 0}});
    // nextlayerid is one past the single layer's id 1. The tileset writes spacing before margin,
    // and the CSV ends each row with a line feed.
    EXPECT_EQ(tiled::formatTmx(map),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"3\" height=\"2\" "
              "tilewidth=\"8\" tileheight=\"8\" infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"1\">\n"
              " <properties>\n"
              "  <property name=\"name\" value=\"caves &amp; &lt;rocks&gt;&#9;&quot;q&quot;&#10;x\"/>\n"
              "  <property name=\"zeta\" value=\"z\"/>\n"
              " </properties>\n"
              " <tileset firstgid=\"1\" name=\"sheet\" tilewidth=\"8\" tileheight=\"8\" spacing=\"2\" margin=\"1\" "
              "tilecount=\"8\" columns=\"4\">\n"
              "  <image source=\"../art/sheet.png\" trans=\"00ff00\" width=\"32\" height=\"16\"/>\n"
              " </tileset>\n"
              " <layer id=\"1\" name=\"caves\" width=\"3\" height=\"2\">\n"
              "  <data encoding=\"csv\">\n1,2,0,\n8,7,0\n</data>\n"
              " </layer>\n"
              "</map>\n");
    // A default Map has no properties, tilesets or layers, so the map element closes itself,
    // nextlayerid is 1 and every size is 0.
    EXPECT_EQ(tiled::formatTmx(tiled::Map{}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"0\" height=\"0\" "
              "tilewidth=\"0\" tileheight=\"0\" infinite=\"0\" nextlayerid=\"1\" nextobjectid=\"1\"/>\n");
}

} // namespace
