#pragma once

// The tile sheet of the map benchmarks: 256 x 256 pixels, every 8 x 8 square
// of its own colours, loaded into the editor as Load Tiles loads it.
#include "map_editor/core/editor.h"

#include <QImage>

inline void loadBenchSheet(tilemason::Editor &editor)
{
    tilemason::MapDefines &d = editor.state;
    QImage sheet(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            sheet.setPixel(x, y, qRgb(x, y, (x ^ y) & 0xff));
    d.tileSheet = sheet;
    d.SheetWidth = 256;
    d.SheetHeight = 256;
    editor.picker.resetScrollRanges();
    editor.pickAfterTileSheetLoad();
}
