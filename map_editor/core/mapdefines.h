#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tilemason {

// The editor's integers are signed 16-bit: pixel arithmetic that leaves that
// range is an overflow error (see SnapDown and ScaleBy), not a wrap.
using Integer = std::int16_t;

// The painting tools; Normal Paint is the only one that can be chosen.
enum class PaintTool { NormalPaint };

// The tool's name as the tool window shows it ("Normal Paint").
QString toolLabel(PaintTool tool);

// The largest grid side, in cells, for which every pixel product of the view
// ((MaxX + 1) x 8 x Zoom at Zoom 4) stays inside the signed 16-bit range.
constexpr int MaxGridCells = 1023;

// A pixel product left the signed 16-bit range: the editor reports it instead
// of letting the value wrap.
class OverflowError : public std::overflow_error {
public:
    OverflowError() : std::overflow_error("Overflow") {}
};

// Who opened the map properties dialog: New may change the size, Properties
// only the name.
enum class PropertiesOpening { ByNew, ByProperties };

// One 8x8 square of the map picture.
struct MapCell {
    Integer SrcX = 0; // left edge, in pixels, of the tile bitmap square shown
    Integer SrcY = 0; // top edge of that square
    Integer Tile = 0; // 8x8 tile number; -1 is an empty cell, never drawn
};

// The map: columns 0..MaxX by rows 0..MaxY, indexed (column, row). Its size
// is set only by resize, so MaxX and MaxY (read from it) are always true.
class MapGrid {
public:
    // Discards all contents: every field of every cell becomes 0. Each side
    // must be 1 to MaxGridCells cells; otherwise std::invalid_argument and the
    // grid stays as it was.
    void resize(int columns, int rows)
    {
        if (columns < 1 || rows < 1 || columns > MaxGridCells || rows > MaxGridCells)
            throw std::invalid_argument("map size outside 1..MaxGridCells cells a side");
        m_columns = columns;
        m_rows = rows;
        m_cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), MapCell{});
    }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_columns && y < m_rows; }
    MapCell &operator()(int x, int y) { return m_cells[index(x, y)]; }
    const MapCell &operator()(int x, int y) const { return m_cells[index(x, y)]; }

private:
    std::size_t index(int x, int y) const
    {
        if (!contains(x, y))
            throw std::out_of_range("map cell outside the grid");
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(x);
    }
    int m_columns = 0;
    int m_rows = 0;
    std::vector<MapCell> m_cells;
};

// The program-wide editing state that every window of tilemason sees.
struct MapDefines {
    MapGrid grid; // MapGrid: 32 x 32 cells at start-up
    QString MapName = "New";
    QString TileFile; // full path of the loaded tile bitmap
    Integer SheetWidth = 0;
    Integer SheetHeight = 0;
    Integer TileSize = 8; // 8 or 16 (the tool window reserves 32)
    Integer Zoom = 1;     // 1..4
    Integer ScrollX = 0;  // first visible column: the main view's scroll position
    Integer ScrollY = 0;  // first visible row
    // Where the mini map asks the main view to scroll; the main window's
    // upkeep applies it (a coordinate beyond the scroll range is dropped).
    std::optional<QPoint> scrollRequest;
    Integer SelectedTile = -1; // -1: nothing picked (no tile set loaded)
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
    // The loaded tile bitmap (RGB32), the one copy that the picker, the map
    // view and the mini map all draw from; null until a tile set is loaded.
    QImage tileBitmap;

    MapDefines() { grid.resize(32, 32); }

    // Last column and last row index of the grid.
    Integer MaxX() const { return static_cast<Integer>(grid.columns() - 1); }
    Integer MaxY() const { return static_cast<Integer>(grid.rows() - 1); }
};

// Tiles a row of the sheet holds at a tile size: SheetWidth \ size. A
// partial column at the right edge gets no number.
int tilesPerRow(int sheetWidth, int tileSize);
// Left and top pixel of 8x8 tile n in a sheet sheetWidth pixels wide
// (row-major numbering, Mod and \ truncating toward zero). The sheet must
// hold at least one 8x8 column; otherwise std::domain_error.
Integer tileSrcX(int tile, int sheetWidth);
Integer tileSrcY(int tile, int sheetWidth);

// Nearest whole number (halves to even), divided by step truncating toward
// zero, times step. Throws OverflowError outside -32768..32767.
Integer SnapDown(double value, double step);
// value x factor, nearest whole number with halves to even, as a signed 16-bit
// integer. Throws OverflowError outside -32768..32767.
Integer ScaleBy(double value, double factor);

} // namespace tilemason
