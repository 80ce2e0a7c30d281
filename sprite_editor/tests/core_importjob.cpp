/*
 * Tests runImportJob, the dialog-free import that checks a job's rectangle, bank, offsets, depth,
 * overlap and picture before it writes anything. Every refusal yields an ImportRefusal code and a
 * text that importRefusalText can rebuild from the code and the job alone, and isUsageRefusal
 * separates argument mistakes from conflicts with the project. startProject gives each test the
 * same project, with one sprite of each depth and selected colour 0x37. checkImportRectangle is
 * the part of those checks the window runs before its dialogs, and the last test traces a
 * successful job through the bank, the palette slots and the pixel indices.
 */
#include "sprite_editor/core/importjob.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include "sprite_editor/tests/support/testpictures.h"

#include <gtest/gtest.h>

using namespace spritemason;

namespace {

// Sprite 0: 16x16 in 16 colours at block 0 (bank 3); sprite 1: 16x16 in 256
// colours at block 200; the selected colour 0x37.
SpriteProject startProject()
{
    SpriteProject p;
    // Creation takes its palette bank from the selected colour, so 0x37 puts sprite 0 in bank 3.
    p.SelectColour(0x37);
    p.CreateSprite(0, 33);
    p.setCreationDepth256(true);
    p.CreateSprite(200, 200 + 35);
    // The creation depth ends as 16 colours, which the refusal test checks is left untouched.
    p.setCreationDepth256(false);
    return p;
}

// Four colours in a 16 x 8 picture, each in a band of its own width, with a
// black (transparent) column at the left: 15-bit values red 31, green 992,
// blue 31744 and white 32767.
mason::Image fourColours()
{
    // Band widths: column 0 black, columns 1..2 red, 3..5 green, 6..9 blue and 10..15 white. The
    // value 248 is 31 << 3, so each band maps to a full 5-bit channel.
    return pictureOf(16, 8, [](int x, int) {
        if (x == 0)
            return qRgb(0, 0, 0);
        if (x < 3)
            return qRgb(248, 0, 0);
        if (x < 6)
            return qRgb(0, 248, 0);
        if (x < 10)
            return qRgb(0, 0, 248);
        return qRgb(255, 255, 255);
    });
}

// Bank, overwrite and settings keep their defaults. The project name prefixes the texts of
// refusals that come from the project rather than from the arguments.
ImportJob jobOf(AreaRectangle rectangle, bool depth256, const mason::Image &picture)
{
    ImportJob job;
    job.rectangle = rectangle;
    job.depth256 = depth256;
    job.picture = picture;
    job.projectName = "p.velk";
    return job;
}

} // namespace

// Every refusal leaves the project exactly as it was and says why.
TEST(ImportJob, RefusalsNameTheReasonAndChangeNothing)
{
    struct Case {
        const char *what;
        ImportJob job;
        ImportRefusal refusal;
        bool usage;
        const char *text;
    };
    // Takes the job by value, changes the copy and returns it, so each case can vary a shared base
    // without touching it.
    auto with = [](ImportJob job, auto change) {
        change(job);
        return job;
    };
    const mason::Image picture = fourColours(); // 16 x 8
    // Blocks 300 and 301 (row 9, columns 12..13) form a 16x8 area no sprite owns, matching the
    // 16x8 picture, so the only legal offset is 0 on both axes.
    const ImportJob free16 = jobOf({300, 301}, false, picture);
    // The first seven cases are usage refusals from the arguments, and the rest come from the
    // project or the picture. The x case shrinks the area to 8x8, so --x may run 0..16-8. With {0,
    // 201} and overwrite, both sprites are covered: overwriting would allow sprite 0, but the
    // 256-colour sprite 1 still refuses.
    const Case cases[] = {
        {"bottom-right above the top-left", jobOf({333, 300}, false, picture), ImportRefusal::NotARectangle, true,
         "--area 333:300 is not a rectangle of the grid from top-left to bottom-right"},
        {"half a block pair", jobOf({301, 302}, true, picture), ImportRefusal::NotARectangle, true,
         "--area 301:302 is not a rectangle of the grid from top-left to bottom-right of whole block pairs "
         "(FIRST on an even column, LAST on an odd one)"},
        {"a corner unset", jobOf({-1, 5}, false, picture), ImportRefusal::NotARectangle, true,
         "--area -1:5 is not a rectangle of the grid from top-left to bottom-right"},
        {"bank 16", with(free16, [](ImportJob &j) { j.bank = 16; }), ImportRefusal::BankOutside, true,
         "--bank takes 0..15, not '16'"},
        {"x past the picture", with(jobOf({300, 300}, false, picture), [](ImportJob &j) { j.settings.offsetX = 9; }),
         ImportRefusal::OffsetOutside, true, "with a 16x8 picture and a 8x8 area, --x takes 0..8 and --y 0..0"},
        {"y past the picture", with(free16, [](ImportJob &j) { j.settings.offsetY = 1; }), ImportRefusal::OffsetOutside,
         true, "with a 16x8 picture and a 16x8 area, --x takes 0..0 and --y 0..0"},
        {"a negative offset", with(free16, [](ImportJob &j) { j.settings.offsetX = -1; }), ImportRefusal::OffsetOutside,
         true, "with a 16x8 picture and a 16x8 area, --x takes 0..0 and --y 0..0"},
        {"a sprite of the other depth", jobOf({200, 201}, false, picture), ImportRefusal::OtherDepth, false,
         "p.velk: the area 200:201 overlaps a sprite of the other colour depth"},
        {"both depths: the other decides",
         with(jobOf({0, 201}, false, picture), [](ImportJob &j) { j.overwrite = true; }), ImportRefusal::OtherDepth,
         false, "p.velk: the area 0:201 overlaps a sprite of the other colour depth"},
        {"a sprite of the same depth", jobOf({1, 2}, false, picture), ImportRefusal::OverSprites, false,
         "p.velk: the area 1:2 overlaps defined sprites (--overwrite imports over them)"},
        {"no picture", jobOf({300, 301}, false, mason::Image()), ImportRefusal::NotRun, false,
         "p.velk: the import did not run"},
        {"a picture whose pixels are not all there", with(free16, [](ImportJob &j) { j.picture.pixels.pop_back(); }),
         ImportRefusal::NotRun, false, "p.velk: the import did not run"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh project per case, compared byte for byte through encodeProject, catches any
        // partial write a refusal might leave.
        SpriteProject project = startProject();
        const mason::Bytes before = encodeProject(project);
        const ImportJobResult result = runImportJob(project, c.job);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_FALSE(result.outcome);
        EXPECT_EQ(result.text, c.text);
        // Rebuilding the text from the code and the job alone shows the text depends on nothing
        // else.
        EXPECT_EQ(importRefusalText(c.refusal, c.job), result.text);
        EXPECT_EQ(isUsageRefusal(c.refusal), c.usage);
        EXPECT_EQ(encodeProject(project), before);
        EXPECT_EQ(project.selectedColour(), 0x37);
        EXPECT_FALSE(project.creationDepth256());
    }
}

// The rectangle check as the window asks it before its dialogs.
TEST(ImportJob, RectangleCheckWithAndWithoutOverwriting)
{
    // Overwriting only lifts OverSprites; NotARectangle and OtherDepth stand either way. {1, 2} in
    // 256 colours starts on odd column 1, so it is not whole block pairs, and {200, 200} in 16
    // colours lands on the 256-colour sprite.
    const SpriteProject project = startProject();
    struct Case {
        AreaRectangle rectangle;
        bool depth256;
        ImportRefusal keep;      // without overwriting
        ImportRefusal overwrite; // overwriting
    };
    // clang-format off
    const Case cases[] = {
        {{300, 333}, false, ImportRefusal::None,          ImportRefusal::None         },
        {{1, 2},     false, ImportRefusal::OverSprites,   ImportRefusal::None         },
        {{200, 201}, true,  ImportRefusal::OverSprites,   ImportRefusal::None         },
        {{1, 2},     true,  ImportRefusal::NotARectangle, ImportRefusal::NotARectangle},
        {{0, 1},     true,  ImportRefusal::OtherDepth,    ImportRefusal::OtherDepth   },
        {{200, 200}, false, ImportRefusal::OtherDepth,    ImportRefusal::OtherDepth   },
        {{2, -1},    false, ImportRefusal::NotARectangle, ImportRefusal::NotARectangle},
    };
    // clang-format on
    for (const Case &c : cases) {
        EXPECT_EQ(checkImportRectangle(project, c.rectangle, c.depth256, false), c.keep) << c.rectangle.start;
        EXPECT_EQ(checkImportRectangle(project, c.rectangle, c.depth256, true), c.overwrite) << c.rectangle.start;
    }
}

// A job over sprite 0 with bank 5: the creation depth and the bank are set,
// sprite 0 moves to bank 5, and the four colours take entries 0x51..0x54 in
// descending 15-bit order (white, blue, green, red), each pixel its slot + 1.
TEST(ImportJob, SelectsTheBankAndWritesThePicture)
{
    SpriteProject project = startProject();
    // Set opposite to the job's depth, so the check below shows that the job, not the project,
    // chooses the depth.
    project.setCreationDepth256(true); // the job's depth decides
    ImportJob job = jobOf({0, 1}, false, fourColours());
    job.bank = 5;
    job.overwrite = true;
    // Four colours fit well within 15, so the limit does not reduce them here.
    job.settings.colours = 15;
    const ImportJobResult result = runImportJob(project, job);
    ASSERT_TRUE(result.outcome) << result.text;
    EXPECT_EQ(result.refusal, ImportRefusal::None);
    EXPECT_TRUE(result.text.empty());
    EXPECT_FALSE(project.creationDepth256());
    // The job moves the selection to bank 5 and keeps its slot 7 from 0x37, giving 0x57.
    EXPECT_EQ(project.selectedColour(), 5 * 16 + 7);
    EXPECT_EQ(project.entry(0).paletteBank, 5);
    // Only sprite 0, under the rectangle, changes bank; the 256-colour sprite 1 keeps bank 0.
    EXPECT_EQ(project.entry(1).paletteBank, 0);
    EXPECT_EQ(result.outcome->written.entries, (std::vector<int>{0x51, 0x52, 0x53, 0x54}));
    EXPECT_EQ(project.palette()[0x51], 32767);
    EXPECT_EQ(project.palette()[0x52], 31744);
    EXPECT_EQ(project.palette()[0x53], 992);
    EXPECT_EQ(project.palette()[0x54], 31);
    // Entries past the four written ones keep their start-up values.
    EXPECT_EQ(project.palette()[0x55], startProject().palette()[0x55]);
    // Sprite 0's first row: transparent, red twice, green three times, blue
    // four times, white six times.
    const int expected[16] = {0, 4, 4, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1};
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(project.spritePixelIndex(0, x, 0), expected[x]) << x;
    // The preview shows the colours as stored in 15 bits. That is why white comes back as 248 = 31
    // << 3 in each channel and not 255.
    const mason::Image &preview = result.outcome->rendering.preview;
    ASSERT_EQ(preview.width, 16);
    ASSERT_EQ(preview.height, 8);
    EXPECT_EQ(preview.pixel(0, 7), qRgb(0, 0, 0));
    EXPECT_EQ(preview.pixel(1, 7), qRgb(248, 0, 0));
    EXPECT_EQ(preview.pixel(15, 0), qRgb(248, 248, 248));
}
