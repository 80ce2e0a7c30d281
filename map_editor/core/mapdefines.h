#pragma once

#include "map_editor/core/mapgrid.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

namespace tilemason {

// The painting tools; Normal Paint is the only one that can be chosen.
enum class PaintTool { NormalPaint };

// The tool's name as the tool window shows it ("Normal Paint").
QString toolLabel(PaintTool tool);

// Who opened the map properties dialog: New may change the size, Properties
// only the name.
enum class PropertiesOpening { ByNew, ByProperties };

// The program-wide editing state that every window of tilemason sees.
struct MapDefines {
    MapGrid grid; // MapGrid: 32 x 32 cells at start-up
    QString MapName = "New";
    QString TileFile; // full path of the loaded tile sheet
    Integer SheetWidth = 0;
    Integer SheetHeight = 0;
    Integer TileSize = 8; // 8 or 16 (the tool window reserves 32)
    Integer Zoom = 1;     // 1..4
    Integer ScrollX = 0;  // first visible column: the main view's scroll position
    Integer ScrollY = 0;  // first visible row
    // Where the mini map asks the main view to scroll; the main window's
    // upkeep applies it (a coordinate beyond the scroll range is dropped).
    std::optional<QPoint> scrollRequest;
    Integer SelectedTile = -1; // -1: nothing picked (no tile sheet loaded)
    Integer SelSrcX = 0;
    Integer SelSrcY = 0;
    Integer CurrentTile = 0;
    PaintTool CurrentTool = PaintTool::NormalPaint;
    bool BlockMode = false; // painting stamps the block selection
    Integer BlockTopLeft = 0;
    Integer BlockLowRight = 0;
    Integer BlockWidth = 0;
    Integer BlockHeight = 0;
    float MouseX = 0;
    float MouseY = 0;
    std::optional<double> LastCursorX; // unset differs from every position
    std::optional<double> LastCursorY;
    // Hand-over flags: each is set by one side and cleared by the side that
    // does the work it asks for.
    bool ViewChanged = false;  // a full redraw happened: the scroll ranges need recomputing
    bool ToolsRefresh = false; // the scroll ranges were laid out: the mini map re-places its rectangle
    bool MiniMapDirty = false; // the map was drawn into: the mini map redraws
    PropertiesOpening PropertiesMode = PropertiesOpening::ByNew;
    // The loaded tile sheet (RGB32), the one copy that the picker, the map
    // view and the mini map all draw from; null until a tile sheet is loaded.
    QImage tileSheet;

    MapDefines() { grid.resize(32, 32); }

    // Last column and last row index of the grid.
    Integer MaxX() const { return static_cast<Integer>(grid.columns() - 1); }
    Integer MaxY() const { return static_cast<Integer>(grid.rows() - 1); }
};

} // namespace tilemason
