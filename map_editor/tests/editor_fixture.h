#pragma once

// Shared by the map editor's tests: a real editor with scripted dialogs and
// tile sheets written as real BMP files into a temporary directory.

#include "map_editor/core/editor.h"
#include "map_editor/tests/support/scriptedmapdialogs.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tilemason::testing {

// Every 8 x 8 square of a test sheet has its own colour: red is its column,
// green its row, so a drawn pixel tells which square it came from.
inline QRgb SquareColour(int srcX, int srcY)
{
    return qRgb((srcX / 8) & 0xff, (srcY / 8) & 0xff, 77);
}

inline QImage MakeSheet(int width, int height)
{
    QImage sheet(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sheet.setPixel(x, y, SquareColour(x, y));
    return sheet;
}

// Writes a test sheet as a BMP file in dir and returns its path.
inline QString WriteSheet(const QTemporaryDir &dir, int width, int height, const QString &name = "tiles.bmp")
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(MakeSheet(width, height).save(path, "BMP"));
    return path;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        editor.Start();
        editor.settle();
    }
    // Load Tiles with a sheet of the given size chosen in the file dialog.
    void loadSheet(int width, int height)
    {
        dialogs.chooseFile(WriteSheet(dir, width, height));
        editor.loadTiles();
        editor.settle();
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messageTexts().join('|').toStdString();
    }
    // Makes the map (columns x rows) and lays the view out as a map load
    // does, then zooms when a zoom is given.
    void sizeMap(int columns, int rows, int zoom = 0)
    {
        editor.state.grid.resize(columns, rows);
        editor.ApplyMapLayout();
        if (zoom != 0)
            editor.setZoom(zoom);
        editor.settle();
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Editor editor{dialogs};
    MapDefines &d = editor.state;
};

} // namespace tilemason::testing
