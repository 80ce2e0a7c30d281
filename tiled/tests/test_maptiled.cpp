/*
 * Checks conversion in both directions between tilemason map files and tiled::Map, and the path
 * helpers they use. mapFileOf formats a MapDocument and parses it back, so tests start from the
 * data a real map file yields. parseTmx reads TMX text with a loader that always fails, so
 * tilesets must be written inside the map. tiledMapFromMapFile turns map-file data, a sheet path
 * and the sheet's pixel size into a one-layer Map. mapFileFromTiledMap goes back through a
 * SheetSizeReader. Errors are compared whole, so their wording is tested too.
 */
#include "testsupport/filecontents.h"
#include "tiled/maptiled.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::viewOf;

// A map of 3 x 2 cells drawn from a sheet, as tilemason writes it, read
// back as map-to-tmx reads it.
tilemason::MapFileData mapFileOf(const std::vector<int> &rowMajorTiles, std::optional<std::string> name,
                                 int columns = 3, int rows = 2)
{
    tilemason::MapDocument document;
    document.tileSheetPath = "/art/sheet.png";
    document.name = name.value_or("");
    document.grid.resize(columns, rows);
    // rowMajorTiles is read at y * columns + x; with 3 columns, cell (2, 1) is index 5. at()
    // throws if the vector is short.
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x)
            document.grid(x, y).Tile = static_cast<tilemason::Integer>(rowMajorTiles.at(y * columns + x));
    }
    std::string bytes = tilemason::formatMapFile(document);
    if (!name) {
        // A map of four lines: no name line.
        bytes.resize(bytes.size() - 2);
        bytes.resize(bytes.rfind("\r\n") + 2);
    }
    mason::Error error;
    const std::optional<tilemason::MapFileData> data = tilemason::parseMapFile(mason::asBytes(bytes), &error);
    EXPECT_TRUE(data) << error;
    return *data;
}

std::optional<tiled::Map> parseTmx(const QByteArray &tmx, const std::string &path, mason::Error *error)
{
    // Any tileset kept in its own file fails with this message.
    const tiled::TilesetLoader noFiles = [](const std::string &, mason::Error *e) -> std::optional<mason::Bytes> {
        *e = "no tileset files here";
        return std::nullopt;
    };
    return tiled::parseMap(viewOf(tmx), path, noFiles, tiled::Limits{}, error);
}

TEST(MapTiled, PathsAreTakenAsQtTookThem)
{
    // The sheet's path from the output's folder and the sheet's absolute
    // path were Qt's QDir::relativeFilePath and QFileInfo::absoluteFilePath.
    std::vector<std::string> paths = {"",        ".",     "/",           "a",   "a/b.png", "/a/b.png", "../a.png",
                                      "/a/../b", "a//b/", "./a/./b.c.d", "/..", "..",      "x.tar.gz", ".hidden"};
    std::mt19937 random(21);
    const std::vector<std::string> pieces = {"/", "a", "b", ".", "..", "c.png", "/"};
    for (int i = 0; i < 3000; ++i) {
        std::string path;
        const int count = static_cast<int>(random() % 7);
        for (int k = 0; k < count; ++k)
            path += pieces[random() % pieces.size()];
        paths.push_back(path);
    }
    for (const std::string &path : paths) {
        const QString q = QString::fromStdString(path);
        // A relative path is made absolute against the process's current directory.
        // completeBaseName drops only the last suffix, so "x.tar.gz" gives "x.tar".
        EXPECT_EQ(tiled::absolutePath(path), QFileInfo(q).absoluteFilePath().toStdString()) << path;
        EXPECT_EQ(tiled::completeBaseName(path), QFileInfo(q).completeBaseName().toStdString()) << path;
    }
    // Neighbouring pairs serve as folder and file. Both are made absolute before Qt computes the
    // relative path.
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
        const QString folder = QString::fromStdString(paths[i]);
        const QString file = QFileInfo(QString::fromStdString(paths[i + 1])).absoluteFilePath();
        EXPECT_EQ(tiled::relativePath(paths[i], paths[i + 1]),
                  QDir(QFileInfo(folder).absoluteFilePath()).relativeFilePath(file).toStdString())
            << paths[i] << " -> " << paths[i + 1];
    }
}

TEST(MapTiled, AMapBecomesOneLayerOverItsSheet)
{
    // Gives a real absolute root, removed when dir goes out of scope.
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const tilemason::MapFileData data = mapFileOf({0, 1, -1, 5, 2, 0}, "castle");
    mason::Error error;
    // A 32 x 16 sheet of 8-pixel tiles has 4 columns and 2 rows, so 8 tiles. The image path is
    // written relative to the output's folder, root/maps/out, which gives
    // "../../art/sheet.tiles.png".
    const std::optional<tiled::Map> map
        = tiled::tiledMapFromMapFile(root + "/maps/castle.map", data, root + "/art/sheet.tiles.png", {32, 16},
                                     root + "/maps/out/castle.tmx", &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->width, 3);
    EXPECT_EQ(map->height, 2);
    EXPECT_EQ(map->tileWidth, 8);
    EXPECT_EQ(map->properties, tiled::Properties({{"name", "castle"}}));
    ASSERT_EQ(map->tilesets.size(), 1u);
    const tiled::Tileset &tileset = map->tilesets[0];
    EXPECT_EQ(tileset.firstGid, 1u);
    EXPECT_EQ(tileset.name, "sheet.tiles");
    EXPECT_EQ(tileset.image, "../../art/sheet.tiles.png");
    EXPECT_EQ(tileset.columns, 4);
    EXPECT_EQ(tileset.tileCount, 8);
    EXPECT_EQ(tileset.imageWidth, 32);
    EXPECT_EQ(tileset.imageHeight, 16);
    ASSERT_EQ(map->layers.size(), 1u);
    EXPECT_EQ(map->layers[0].name, "castle");
    // Empty cells are GID 0, tile n is GID n + 1.
    EXPECT_EQ(map->layers[0].cells, std::vector<std::uint32_t>({1, 2, 0, 6, 3, 1}));

    // Without a name line the map is named after its file.
    const std::optional<tiled::Map> unnamed
        = tiled::tiledMapFromMapFile("/maps/my.level.map", mapFileOf({0, 0, 0, 0, 0, 0}, std::nullopt),
                                     "/maps/sheet.png", {8, 8}, "/maps/my.tmx", &error);
    ASSERT_TRUE(unnamed) << error;
    EXPECT_EQ(unnamed->properties.at("name"), "my");
    EXPECT_EQ(unnamed->tilesets[0].image, "sheet.png");

    // A tile past the sheet is named with its cell.
    EXPECT_FALSE(tiled::tiledMapFromMapFile("/maps/castle.map", mapFileOf({0, 1, 2, 3, 0, 9}, "castle"),
                                            "/art/sheet.png", {16, 16}, "/maps/castle.tmx", &error));
    EXPECT_EQ(error, "/maps/castle.map: cell (2, 1) holds tile 9, outside the 4 tiles of /art/sheet.png");
    // A sheet too narrow for one column of tiles.
    EXPECT_FALSE(tiled::tiledMapFromMapFile("/maps/castle.map", mapFileOf({0, 1, 2, 3, 4, 5}, "castle"),
                                            "/art/sheet.png", {4, 16}, "/maps/castle.tmx", &error));
    EXPECT_TRUE(error.starts_with("/maps/castle.map: ")) << error;
}

TEST(MapTiled, ATiledLayerBecomesAMap)
{
    // The tileset's image "../art/a.png" resolves against /maps to /art/a.png.
    const QByteArray tmx
        = "<map orientation=\"orthogonal\" width=\"3\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">"
          "<properties><property name=\"name\" value=\"caves\"/></properties>"
          "<tileset firstgid=\"1\" name=\"a\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"8\" "
          "columns=\"4\"><image source=\"../art/a.png\" width=\"32\" height=\"16\"/></tileset>"
          "<layer name=\"ground\" width=\"3\" height=\"2\"><data encoding=\"csv\">1,2,0,8,7,0</data>"
          "</layer></map>";
    mason::Error error;
    const std::optional<tiled::Map> map = parseTmx(tmx, "/maps/level.tmx", &error);
    ASSERT_TRUE(map) << error;
    std::vector<std::string> sheetsRead;
    // Records each path asked for, so the test can check that the one sheet is read once. It
    // answers 32 x 16, which is 8 tiles, enough for GID 8.
    const tiled::SheetSizeReader readSheet = [&sheetsRead](const std::string &path, mason::Error *) {
        sheetsRead.push_back(path);
        return std::optional<tiled::SheetSize>(tiled::SheetSize{32, 16});
    };
    const std::optional<tiled::MapFileFromTiled> converted
        = tiled::mapFileFromTiledMap("/maps/level.tmx", *map, std::nullopt, readSheet, &error);
    ASSERT_TRUE(converted) << error;
    EXPECT_EQ(sheetsRead, std::vector<std::string>({"/art/a.png"}));
    const tilemason::MapDocument &document = converted->document;
    EXPECT_EQ(document.name, "caves");
    EXPECT_EQ(document.tileSheetPath, "/art/a.png");
    ASSERT_EQ(document.grid.columns(), 3);
    ASSERT_EQ(document.grid.rows(), 2);
    // With firstgid 1, GID 0 becomes -1 and GID n becomes tile n - 1: "1,2,0,8,7,0" gives 0, 1,
    // -1, 7, 6, -1.
    const int expected[2][3] = {{0, 1, -1}, {7, 6, -1}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(document.grid(x, y).Tile, expected[y][x]) << x << ", " << y;
    }
    EXPECT_EQ(converted->read, std::vector<std::string>({"/art/a.png"}));

    // The map written back to Tiled holds the same cells.
    const std::string mapFile = tilemason::formatMapFile(document);
    const std::optional<tilemason::MapFileData> data = tilemason::parseMapFile(mason::asBytes(mapFile), &error);
    ASSERT_TRUE(data) << error;
    const std::optional<tiled::Map> back
        = tiled::tiledMapFromMapFile("/maps/caves.map", *data, "/art/a.png", {32, 16}, "/maps/caves.tmx", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->layers.at(0).cells, map->layers.at(0).cells);
    EXPECT_EQ(back->properties, map->properties);
}

TEST(MapTiled, WhatAMapCannotHoldIsNamed)
{
    const QByteArray setA
        = "<tileset firstgid=\"1\" name=\"a\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"4\" "
          "columns=\"2\"><image source=\"a.png\" width=\"16\" height=\"16\"/></tileset>";
    const QByteArray setB
        = "<tileset firstgid=\"5\" name=\"b\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"4\" "
          "columns=\"2\"><image source=\"b.png\" width=\"16\" height=\"16\"/></tileset>";
    // Builds a 2 x 1 map with square tiles of tileSize pixels.
    const auto tmx = [](const QByteArray &inside, const QByteArray &tileSize = "8") {
        return "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"" + tileSize + "\" tileheight=\""
            + tileSize + "\">" + inside + "</map>";
    };
    const auto layer = [](const QByteArray &name, const QByteArray &csv) {
        return "<layer name=\"" + name + "\" width=\"2\" height=\"1\"><data encoding=\"csv\">" + csv
            + "</data></layer>";
    };
    struct Case {
        const char *name;
        QByteArray document;
        std::optional<std::string> layer;
        const char *message;
    };
    // setA covers GIDs 1 to 4 and setB covers 5 to 8. 2147483650 is GID 2 with the top flag bit
    // set. In the last case, tilecount 9 lets GID 6 into setA, which is tile 5. The 16 x 16
    // picture holds only 2 x 2 = 4 tiles, so tile 5 is past it.
    const Case cases[] = {
        {"a flipped cell", tmx(setA + layer("g", "1,2147483650")), std::nullopt,
         "/m/level.tmx layer \"g\", cell (1, 0) is flipped, which a tilemason map cannot hold"},
        {"a GID past every tileset", tmx(setA + layer("g", "1,9")), std::nullopt,
         "/m/level.tmx layer \"g\", cell (1, 0) holds GID 9, past every tileset"},
        {"a GID without a tileset", tmx(layer("g", "1,0")), std::nullopt,
         "/m/level.tmx layer \"g\", cell (0, 0) holds GID 1, but the map has no tileset"},
        {"two layers, none named", tmx(setA + layer("g", "1,1") + layer("h", "1,1")), std::nullopt,
         "/m/level.tmx has 2 tile layers (\"g\", \"h\"); name one with --layer"},
        {"no layer", tmx(setA), std::nullopt, "/m/level.tmx has no tile layer"},
        {"a layer not there", tmx(setA + layer("g", "1,1")), "sky",
         "/m/level.tmx has no tile layer named \"sky\" (its tile layers: \"g\")"},
        {"a layer not there in a map without layers", tmx(setA), "sky",
         "/m/level.tmx has no tile layer named \"sky\" (its tile layers: none)"},
        {"two layers of the name", tmx(setA + layer("g", "1,1") + layer("g", "1,1")), "g",
         "/m/level.tmx has several tile layers named \"g\""},
        {"tiles of 16 pixels", tmx(QByteArray(setA).replace("\"8\"", "\"16\"") + layer("g", "1,1"), "16"), std::nullopt,
         "/m/level.tmx: the map's tiles are 16 x 16 pixels; a tilemason map's are 8 x 8"},
        {"two tilesets used", tmx(setA + setB + layer("g", "1,5")), std::nullopt,
         "/m/level.tmx layer \"g\" uses the tilesets \"a\" and \"b\"; a tilemason map has one tile sheet"},
        {"no tile used and two tilesets", tmx(setA + setB + layer("g", "0,0")), std::nullopt,
         "/m/level.tmx layer \"g\" uses no tile and the map has 2 tilesets; there is no tile sheet to name"},
        {"a margin", tmx(QByteArray(setA).replace("columns", "margin=\"1\" columns") + layer("g", "1,1")), std::nullopt,
         "/m/level.tmx: tileset \"a\" has 8 x 8 tiles, a margin of 1 and a spacing of 0; a tilemason sheet has 8 x 8 "
         "tiles side by side"},
        {"a collection of pictures",
         tmx("<tileset firstgid=\"1\" name=\"c\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"4\"/>"
             + layer("g", "1,1")),
         std::nullopt, "/m/level.tmx: tileset \"c\" is a collection of pictures, not one tile sheet"},
        {"a picture that does not read", tmx(QByteArray(setA).replace("a.png", "gone.png") + layer("g", "1,1")),
         std::nullopt, "/m/level.tmx: cannot read the picture /m/gone.png of tileset \"a\": no such picture"},
        {"a tile past the picture",
         tmx(QByteArray(setA).replace("tilecount=\"4\"", "tilecount=\"9\"") + layer("g", "1,6")), std::nullopt,
         "/m/level.tmx layer \"g\", cell (1, 0) holds tile 5 of tileset \"a\", whose picture has 4 tiles"},
    };
    // Every picture is 16 x 16 except gone.png, which fails with its own message.
    const tiled::SheetSizeReader readSheet = [](const std::string &path, mason::Error *error) {
        if (path.ends_with("gone.png")) {
            *error = "no such picture";
            return std::optional<tiled::SheetSize>();
        }
        return std::optional<tiled::SheetSize>(tiled::SheetSize{16, 16});
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Error error;
        // Each document must parse, so every error comes from the conversion.
        const std::optional<tiled::Map> map = parseTmx(c.document, "/m/level.tmx", &error);
        ASSERT_TRUE(map) << error;
        EXPECT_FALSE(tiled::mapFileFromTiledMap("/m/level.tmx", *map, c.layer, readSheet, &error));
        EXPECT_EQ(error, c.message);
    }

    // A layer larger than a tilemason map.
    const QByteArray wide
        = "<map orientation=\"orthogonal\" width=\"1024\" height=\"1\" tilewidth=\"8\" "
          "tileheight=\"8\">"
        + setA + "<layer name=\"w\" width=\"1024\" height=\"1\"><data encoding=\"csv\">"
        + QByteArray("0,").repeated(1023) + "0</data></layer></map>";
    mason::Error error;
    const std::optional<tiled::Map> map = parseTmx(wide, "/m/wide.tmx", &error);
    ASSERT_TRUE(map) << error;
    EXPECT_FALSE(tiled::mapFileFromTiledMap("/m/wide.tmx", *map, std::nullopt, readSheet, &error));
    EXPECT_EQ(error, "/m/wide.tmx layer \"w\": the layer is 1024 x 1 cells; a tilemason map has at most 1023 a side");
}

} // namespace
