/*
 * Works out the block rectangles selected in the sprite area's create and import modes. It turns a
 * mouse point into a block, snaps a drag from the start block to an end block, checks the
 * rectangle against the project's sprites and words the status line. Blocks are numbered row by
 * row across GridSide columns, and a rectangle holds its top-left and bottom-right blocks. At 256
 * colours the rectangle covers whole block pairs, starting on an even column and, in import,
 * ending on an odd one.
 */
#include "sprite_editor/core/spritearea.h"

#include "sprite_editor/core/spriteproject.h"

#include "common/text.h"

#include <algorithm>

namespace spritemason {

namespace {

// Calls visit(block) for every block of the rectangle, rows then columns,
// until it returns false.
template <typename Visit> void forEachBlock(const AreaRectangle &rectangle, Visit visit)
{
    // Each corner splits into a row and a column by GridSide, so the loops cover the columns
    // between the corners on every row between them.
    const int firstRow = rectangle.start / GridSide, firstColumn = rectangle.start % GridSide;
    const int lastRow = rectangle.end / GridSide, lastColumn = rectangle.end % GridSide;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c)
            if (!visit(r * GridSide + c))
                return;
}

bool validRectangle(const AreaRectangle &rectangle)
{
    // Both corners must be set and inside the grid.
    return rectangle.set() && rectangle.start < BlockCount && rectangle.end < BlockCount;
}

// One band of drag distances and the end it gives; the first row whose dx and dy bounds both
// exceed the drag decides.
struct SnapRow {
    int dxBelow;    // the row applies while dx < dxBelow
    int dyBelow;    // ... and dy < dyBelow
    int difference; // end - start
    int rowBelow;   // the start row must be below this
    int columnBelow;
};

// Rows in order of dx, then dy bands; the first match wins.
constexpr SnapRow kSnap16[] = {
    {8, 8, 0, 32, 32},    {8, 16, 32, 31, 32},        {8, 1 << 30, 96, 29, 32},   {16, 8, 1, 32, 31},
    {16, 16, 33, 31, 31}, {16, 1 << 30, 97, 29, 31},  {32, 8, 3, 32, 29},         {32, 16, 35, 31, 29},
    {32, 32, 99, 29, 29}, {32, 1 << 30, 227, 25, 29}, {1 << 30, 32, 103, 29, 25}, {1 << 30, 1 << 30, 231, 25, 25},
};
constexpr SnapRow kSnap256[] = {
    {24, 8, 1, 32, 31},    {24, 16, 33, 31, 31},       {24, 1 << 30, 97, 29, 31},  {48, 8, 3, 32, 29},
    {48, 16, 35, 31, 29},  {48, 1 << 30, 99, 29, 29},  {80, 8, 7, 32, 25},         {80, 16, 39, 31, 25},
    {80, 32, 103, 29, 25}, {80, 1 << 30, 231, 25, 25}, {1 << 30, 64, 111, 29, 18}, {1 << 30, 1 << 30, 239, 25, 18},
};

} // namespace

int blockAtPoint(int x, int y)
{
    // Points left of or above the area land in the first column or row, and points past the edges
    // land in the last.
    const int column = std::clamp(x / AreaCellPixels, 0, GridSide - 1);
    const int row = std::clamp(y / AreaCellPixels, 0, GridSide - 1);
    return column + GridSide * row;
}

AreaRectangle startCorner(int block, bool depth256)
{
    // Outside the grid the corner stays unset.
    if (block < 0 || block >= BlockCount)
        return {};
    if (!depth256)
        return {block, block};
    // Clearing the low bit pairs a block with its right neighbour: block 5 and block 4 both give
    // 4..5.
    const int even = block & ~1;
    return {even, even + 1};
}

RectangleFit createRectangleCheck(const SpriteProject &project, const AreaRectangle &rectangle)
{
    if (!validRectangle(rectangle))
        return RectangleFit::Refused;
    RectangleFit result = RectangleFit::Free;
    forEachBlock(rectangle, [&](int block) {
        // A new sprite may not cover any defined block, whatever its depth; the scan stops at the
        // first one.
        if (project.ownerOfBlock(block) >= 0)
            result = RectangleFit::Refused;
        return result != RectangleFit::Refused;
    });
    return result;
}

RectangleFit importRectangleCheck(const SpriteProject &project, const AreaRectangle &rectangle, bool depth256)
{
    if (!validRectangle(rectangle))
        return RectangleFit::Refused;
    RectangleFit result = RectangleFit::Free;
    forEachBlock(rectangle, [&](int block) {
        const int owner = project.ownerOfBlock(block);
        // Free blocks change nothing.
        if (owner < 0)
            return true;
        if (project.entry(owner).is256 != (depth256 ? 1 : 0)) {
            result = RectangleFit::Refused;
            // A block of the other depth refuses at once, whatever was seen before.
            return false;
        }
        result = RectangleFit::OverSprites;
        // A same-depth block marks the overlap but the scan goes on, since a later block of the
        // other depth still refuses.
        return true;
    });
    return result;
}

int createCandidateEnd(int start, int dx, int dy, bool depth256)
{
    if (start < 0 || start >= BlockCount || dx < 0 || dy < 0)
        return -1;
    const int row = start / GridSide, column = start % GridSide;
    // The first row whose bounds both lie above the drag picks the size; a start too far right or
    // down for that size gives -1 instead of a smaller size.
    for (const SnapRow &snap : depth256 ? kSnap256 : kSnap16) {
        if (dx < snap.dxBelow && dy < snap.dyBelow)
            return row < snap.rowBelow && column < snap.columnBelow ? start + snap.difference : -1;
    }
    return -1;
}

int importCandidateEnd(int start, int dx, int dy, bool depth256)
{
    if (start < 0 || start >= BlockCount || dx < 0 || dy < 0)
        return -1;
    const int row = start / GridSide, column = start % GridSide;
    // Each whole cell dragged down adds a row, stopping at the grid's last row.
    const int down = GridSide * std::min(dy / AreaCellPixels, GridSide - 1 - row);
    if (depth256)
        return start + down + 2 * std::min(dx / (2 * AreaCellPixels), GridSide / 2 - 1 - column / 2) + 1;
    // At 16 colours each whole cell dragged right adds a column, stopping at the last column.
    return start + down + std::min(dx / AreaCellPixels, GridSide - 1 - column);
}

AreaSize importAreaSize(const AreaRectangle &rectangle, bool depth256)
{
    int columns = 1, rows = 1;
    // An unset or out-of-grid rectangle counts as one block.
    if (validRectangle(rectangle)) {
        columns = rectangle.end % GridSide - rectangle.start % GridSide + 1;
        rows = rectangle.end / GridSide - rectangle.start / GridSide + 1;
    }
    // Each column adds 8 pixels at 16 colours and 4 at 256, and each row adds 8: 2 columns by 3
    // rows give 16x24 or 8x24.
    return {columns * (depth256 ? 4 : 8), rows * 8};
}

std::string createStatusText(const AreaRectangle &rectangle, bool depth256)
{
    return "current sprite " + footprintName(rectangle.start, rectangle.end, depth256) + " (right click to confirm)";
}

std::string importStatusText(const AreaRectangle &rectangle, bool depth256)
{
    const AreaSize size = importAreaSize(rectangle, depth256);
    return mason::concat("current area (", size.width, ", ", size.height, ") (right click to import)");
}

} // namespace spritemason
