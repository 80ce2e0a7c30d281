/*
 * Checks the block-grid rules of the sprite area: which of the 32 x 32 blocks a screen point falls
 * in, where a rectangle's corner lands at each colour depth, how create drags snap to the twelve
 * sprite sizes while import drags take any rectangle, and how a rectangle is judged against the
 * sprites a project already holds. Each test runs a table of inputs against expected block
 * numbers, and a failing row prints its inputs.
 */
#include "sprite_editor/core/spritearea.h"
#include "sprite_editor/core/spriteproject.h"

#include <gtest/gtest.h>

using namespace spritemason;

TEST(SpriteArea, blockAtPoint)
{
    // Each row is x, y and the expected block. Cells are 9 pixels, so (20, 20) is column 2, row 2,
    // block 2 * 32 + 2 = 66; points past an edge clamp to column or row 0 or 31.
    const int cases[][3] = {
        {0, 0, 0}, {8, 8, 0}, {9, 0, 1}, {0, 9, 32}, {288, 288, 1023}, {400, 5, 31}, {-3, -3, 0}, {20, 20, 66},
    };
    for (const auto &c : cases)
        EXPECT_EQ(blockAtPoint(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST(SpriteArea, StartCornerPairsBlocksFor256Colours)
{
    EXPECT_EQ(startCorner(45, false).start, 45);
    EXPECT_EQ(startCorner(45, false).end, 45);
    // With 256 colours a corner takes a whole even/odd block pair: block 45 starts at its even
    // partner 44, and block 30 reaches to 31.
    EXPECT_EQ(startCorner(45, true).start, 44);
    EXPECT_EQ(startCorner(45, true).end, 45);
    EXPECT_EQ(startCorner(30, true).end, 31);
    EXPECT_FALSE(startCorner(-1, false).set());
    EXPECT_FALSE(startCorner(1024, true).set());
}

TEST(SpriteArea, CreateSnapsToTheTwelveSizes)
{
    struct Case {
        bool depth256;
        int start;
        int dx;
        int dy;
        int end; // -1: nothing changes
    };
    // dx and dy are pixel offsets from the start cell's first interior pixel, and the end shows
    // the snap: dx 15 keeps two columns while dx 16 takes four, and dx 7 with dy 100 stops at one
    // column by four rows (end 96).
    const Case cases[] = {
        {false, 0, 19, 19, 99}, // block 0 to (20, 20): 32x32, blocks 0..99
        {false, 0, 7, 7, 0},
        {false, 0, 7, 15, 32},
        {false, 0, 7, 100, 96},
        {false, 0, 15, 7, 1},
        {false, 0, 15, 15, 33},
        {false, 0, 15, 16, 97},
        {false, 0, 31, 7, 3},
        {false, 0, 16, 8, 35},
        {false, 0, 31, 31, 99},
        {false, 0, 31, 32, 227},
        {false, 0, 32, 31, 103},
        {false, 0, 200, 200, 231},
        {false, 31, 8, 0, -1},       // 16x8 needs column < 31
        {false, 29 * 32, 0, 16, -1}, // 8x32 needs row < 29
        {false, 24 * 32 + 24, 40, 40, 24 * 32 + 24 + 231},
        {false, 25 * 32, 40, 40, -1},
        {true, 30, 0, 0, 31},  // the pair 30-31
        {true, 30, 30, 0, -1}, // 16x8 at column 30 is refused
        {true, 28, 30, 0, 31}, // but gives blocks 28-31 at column 28
        {true, 0, 23, 15, 33},
        {true, 0, 47, 16, 99},
        {true, 0, 79, 7, 7},
        {true, 0, 50, 10, 39},
        {true, 0, 60, 20, 103},
        {true, 0, 48, 32, 231},
        {true, 0, 80, 63, 111},
        {true, 0, 80, 64, 239},
        {true, 18, 80, 64, -1},
        {true, 16, 80, 64, 16 + 239},
        {false, 0, -1, 0, -1},
        {false, 0, 0, -1, -1},
    };
    for (const Case &c : cases) {
        const int end = createCandidateEnd(c.start, c.dx, c.dy, c.depth256);
        EXPECT_EQ(end, c.end) << c.depth256 << " " << c.start << " " << c.dx << "," << c.dy;
        if (end >= 0) {
            // Every accepted end must match an entry of the shape table, so snapping never yields
            // a footprint that has no sprite shape.
            EXPECT_TRUE(FootprintToShape(end - c.start, c.depth256)) << end;
        }
    }
    EXPECT_EQ(createStatusText({0, 99}, false), "current sprite 32x32 16 colour (right click to confirm)");
    EXPECT_EQ(createStatusText({}, false), "current sprite No selection (right click to confirm)");
}

TEST(SpriteArea, ImportTakesAnyRectangleInsideTheGrid)
{
    struct Case {
        bool depth256;
        int start;
        int dx;
        int dy;
        int end;
    };
    // Unlike create, the end is the start moved by dx / 9 columns and dy / 9 rows (18-pixel pairs
    // with 256 colours) and clamped to the last column and row. For example, dx 20 and dy 30 give
    // column 2 and row 3, which is 3 * 32 + 2, and a negative offset gives -1.
    const Case cases[] = {
        {false, 0, 0, 0, 0},
        {false, 0, 9, 0, 1},
        {false, 0, 20, 30, 3 * 32 + 2},
        {false, 30, 100, 0, 31},
        {false, 31 * 32, 0, 100, 31 * 32},
        {true, 0, 0, 0, 1},
        {true, 0, 18, 9, 32 + 3},
        {true, 28, 100, 0, 31},
        {false, 0, -1, 5, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(importCandidateEnd(c.start, c.dx, c.dy, c.depth256), c.end) << c.start << " " << c.dx << "," << c.dy;
    EXPECT_EQ(importStatusText({}, false), "current area (8, 8) (right click to import)");
    EXPECT_EQ(importStatusText({}, true), "current area (4, 8) (right click to import)");
    // Sizes are in pixels. With 256 colours, columns 2 to 5 are four blocks of 4 pixels, 16 wide,
    // and rows 0 to 3 are four blocks of 8, 32 high.
    EXPECT_EQ(importStatusText({2, 2 + 32 * 3 + 3}, true), "current area (16, 32) (right click to import)");
}

TEST(SpriteArea, RectangleChecks)
{
    SpriteProject p;
    p.CreateSprite(0, 33); // 16 colours: rows 0-1, columns 0-1
    p.setCreationDepth256(true);
    p.CreateSprite(4, 4 + 35); // 256 colours: rows 0-1, columns 4-7
    constexpr RectangleFit No = RectangleFit::Refused, Over = RectangleFit::OverSprites, Free = RectangleFit::Free;
    // Creation refuses a rectangle that touches any sprite. Import at one depth may cover sprites
    // of that depth (OverSprites) but is refused once a sprite of the other depth is inside, so
    // the rectangle 0-36 over both sprites is refused in every column.
    struct Case {
        AreaRectangle rectangle;
        RectangleFit create;
        RectangleFit import16;
        RectangleFit import256;
    };
    // clang-format off
    const Case cases[] = {
        {{},                    No,   No,   No  }, // no corner
        {{2, 3},                Free, Free, Free}, // free
        {{1, 2},                No,   Over, No  }, // the 16-colour sprite
        {{3, 4},                No,   No,   Over}, // the 256-colour sprite
        {{0, 36},               No,   No,   No  }, // both: the other depth decides
        {{10, 10 + 32 * 5 + 3}, Free, Free, Free},
    };
    // clang-format on
    for (const Case &c : cases) {
        EXPECT_EQ(createRectangleCheck(p, c.rectangle), c.create) << c.rectangle.start << "-" << c.rectangle.end;
        EXPECT_EQ(importRectangleCheck(p, c.rectangle, false), c.import16)
            << c.rectangle.start << "-" << c.rectangle.end;
        EXPECT_EQ(importRectangleCheck(p, c.rectangle, true), c.import256)
            << c.rectangle.start << "-" << c.rectangle.end;
    }
}
