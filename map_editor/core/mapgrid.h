#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tilemason {

// The editor's integers are signed 16-bit: pixel arithmetic that leaves that
// range is an overflow error (see SnapDown and ScaleBy), not a wrap.
using Integer = std::int16_t;

// The largest grid side, in cells, for which every pixel product of the view
// ((MaxX + 1) x 8 x Zoom at Zoom 4) stays inside the signed 16-bit range.
constexpr int MaxGridCells = 1023;

// A pixel product left the signed 16-bit range: the editor reports it instead
// of letting the value wrap.
class OverflowError : public std::overflow_error {
public:
    OverflowError() : std::overflow_error("Overflow") {}
};

// One 8x8 square of the map picture.
struct MapCell {
    Integer SrcX = 0; // left edge, in pixels, of the tile sheet square shown
    Integer SrcY = 0; // top edge of that square
    Integer Tile = 0; // 8x8 tile number; -1 is an empty cell, never drawn
};

// The map: columns 0..MaxX by rows 0..MaxY, indexed (column, row). Its size
// is set only by resize, so MaxX and MaxY (read from it) are always true.
class MapGrid {
public:
    // An empty grid, which holds no cell until it is resized.
    MapGrid() = default;
    MapGrid(int columns, int rows) { resize(columns, rows); }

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
