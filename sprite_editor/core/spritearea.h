#pragma once

#include <string>

namespace spritemason {

class SpriteProject;

// The rules of the sprite area: the 32 x 32 block grid drawn at 9 pixels a
// block, and the rectangles that create and import mode drag out over it.
// The view draws and routes the mouse; what a point or a drag means lives here.

enum class AreaMode {
    Select = 0,
    Edit = 1,
    Create = 2,
    SpriteImport = 3,
    SpriteExport = 4, // modes 4 to 8 are not implemented
    TileImport = 5,
    TileExport = 6,
    TileMode = 7,
    SpriteMap = 8,
};

constexpr int AreaCellPixels = 9;

// The block under a point of the area: min(x / 9, 31) + 32 x min(y / 9, 31);
// negative coordinates count as column or row 0.
int blockAtPoint(int x, int y);

// The rectangle of create and import mode, as block indices (-1: unset).
struct AreaRectangle {
    int start = -1;
    int end = -1;
    bool set() const { return start >= 0 && end >= 0; }
};

// A click's start corner: one block (16 colours) or the even-column block
// pair that holds it (256 colours).
AreaRectangle startCorner(int block, bool depth256);

// What a create or import rectangle may become; the area outlines it in red,
// blue or green.
enum class RectangleFit {
    Refused,     // a corner unset, an owned block (create) or a sprite of the other depth (import)
    OverSprites, // import only: blocks of sprites of the import's depth, which it would overwrite
    Free,        // every block free
};

// Create mode: Free when every block of the rectangle is free, else Refused
// (also when a corner is unset).
RectangleFit createRectangleCheck(const SpriteProject &project, const AreaRectangle &rectangle);
// Import mode, scanning rows then columns: Refused as soon as a block of a
// sprite of the other depth is met; OverSprites when blocks of sprites of the
// import's depth are met; Free when all are free; Refused when a corner is
// unset.
RectangleFit importRectangleCheck(const SpriteProject &project, const AreaRectangle &rectangle, bool depth256);

// The end block while stretching, from the pointer's offset (dx, dy) to the
// start block's top-left grid corner plus one pixel; -1 when nothing changes.
// Create mode snaps to the twelve legal sizes that fit in the grid.
int createCandidateEnd(int start, int dx, int dy, bool depth256);
// Import mode takes any rectangle, clipped to the grid.
int importCandidateEnd(int start, int dx, int dy, bool depth256);

// Width and height in pixels of the import rectangle (one block when no
// corner is set).
struct AreaSize {
    int width = 0;
    int height = 0;
};
AreaSize importAreaSize(const AreaRectangle &rectangle, bool depth256);

// "current sprite 32x32 16 colour (right click to confirm)".
std::string createStatusText(const AreaRectangle &rectangle, bool depth256);
// "current area (32, 16) (right click to import)".
std::string importStatusText(const AreaRectangle &rectangle, bool depth256);

} // namespace spritemason
