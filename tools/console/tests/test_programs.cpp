// gbaframecheck and gbarun run as processes: what they print, their exit
// status and the pictures they write.

#include "tools/console/sceneframe.h"

#include "testsupport/programrun.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::ProgramRun;
using testsupport::runProgram;

// HELLO_GBA_DIR is a macro set at build time; both the scene drawn in this process and the command
// lines given to the programs read their files from it.
const QString exampleDir = QStringLiteral(HELLO_GBA_DIR);

// The same scene that sceneArguments gives on a command line; the two must stay in step, since the
// frame check compares a frame drawn from this one against the program's judgement of the other.
// On the 512 x 256 example map a scroll of 300,200 wraps both ways: screen row 56 shows map row 0
// (200 + 56 = 256), and screen column 212 shows map column 0 (300 + 212 = 512).
console::Scene exampleScene()
{
    console::Scene scene;
    scene.map = exampleDir + "/scene.map";
    scene.scroll = QPoint(300, 200);
    scene.picture = exampleDir + "/banner.png";
    scene.pictureScroll = QPoint(4, 2);
    scene.sprites = exampleDir + "/sprites.velk";
    scene.spritePositions = {{10, 20}, {100, 120}, {230, 150}};
    return scene;
}

QStringList sceneArguments(const QString &frame, const QString &failures)
{
    // The frame path goes last, as the one argument without an option; --failures names the
    // directory that receives the pictures when the frame differs.
    return {"--map",
            exampleDir + "/scene.map",
            "--scroll",
            "300,200",
            "--picture",
            exampleDir + "/banner.png",
            "--picture-scroll",
            "4,2",
            "--sprites",
            exampleDir + "/sprites.velk",
            "--sprite-at",
            "10,20",
            "--sprite-at",
            "100,120",
            "--sprite-at",
            "230,150",
            "--failures",
            failures,
            frame};
}

// A run that a program refuses: its exit status, a line on standard error
// that says why, and nothing on standard output.
struct Refusal {
    // Names the case in failure messages.
    const char *name;
    QStringList arguments;
    // The expected exit status: 2 where the command line itself is wrong, 1 where a named file
    // cannot be read or used.
    int status;
    // Only a part of the line on standard error, matched with contains, so a case such as "zoom"
    // holds whatever words surround the option's name.
    const char *message;
};

void expectRefused(const QString &program, const Refusal &refusal)
{
    const ProgramRun run = runProgram(program, refusal.arguments);
    EXPECT_EQ(run.status, refusal.status) << refusal.name;
    EXPECT_TRUE(run.err.contains(refusal.message)) << refusal.name << ": " << run.err.constData();
    EXPECT_TRUE(run.out.isEmpty()) << refusal.name;
}

TEST(Programs, HelpGoesToStandardOutput)
{
    // gbarun is checked only when the build defines GBARUN; gbaframecheck is always there.
    QStringList programs = {GBAFRAMECHECK};
#ifdef GBARUN
    programs.append(GBARUN);
#endif
    for (const QString &program : programs) {
        const ProgramRun run = runProgram(program, {"--help"});
        EXPECT_EQ(run.status, 0) << qPrintable(program);
        EXPECT_TRUE(run.out.startsWith("Usage: ")) << qPrintable(program) << ": " << run.out.constData();
        EXPECT_TRUE(run.err.isEmpty()) << qPrintable(program);
    }
}

TEST(FrameCheck, CountsTheDifferingPixelsAndWritesThePicturesOnlyThen)
{
    // The expected frame is drawn in this process, saved with some pixels changed, and
    // gbaframecheck must count exactly those pixels.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    mason::Error error;
    const std::optional<QImage> expected = console::drawSceneFrame(exampleScene(), &error);
    ASSERT_TRUE(expected) << error;

    struct Case {
        const char *name;
        std::vector<QPoint> changed;
        int status;
        QByteArray firstLine;
    };
    const Case cases[] = {
        {"the same frame", {}, 0, "0 differing pixels"},
        {"three pixels off", {{0, 0}, {120, 80}, {239, 159}}, 1, "3 differing pixels"},
    };
    for (const Case &c : cases) {
        // Each case gets its own failures directory, made before the run, so an empty directory
        // after a passing run shows that nothing was written.
        const QString failures = dir.filePath(c.name);
        ASSERT_TRUE(QDir().mkpath(failures));
        QImage frame = *expected;
        for (const QPoint &p : c.changed)
            frame.setPixel(p, frame.pixel(p) ^ 0x000100);
        const QString framePath = dir.filePath(QString(c.name) + ".png");
        ASSERT_TRUE(frame.save(framePath));

        const ProgramRun run = runProgram(GBAFRAMECHECK, sceneArguments(framePath, failures));
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err.constData();
        // Only the first line of standard output is checked: the count, as "N differing pixels".
        EXPECT_EQ(run.out.split('\n').first(), c.firstLine) << c.name;
        const QStringList written = QDir(failures).entryList(QDir::Files, QDir::Name);
        if (c.changed.empty()) {
            EXPECT_TRUE(written.isEmpty()) << c.name;
            continue;
        }
        // entryList sorts by name, so the three pictures come in alphabetical order.
        EXPECT_EQ(written, QStringList({"actual.png", "difference.png", "expected.png"})) << c.name;
        // The saved picture is converted to RGB32 before the comparison, since a PNG may load in
        // another format.
        EXPECT_EQ(QImage(failures + "/expected.png").convertToFormat(QImage::Format_RGB32), *expected) << c.name;
        const QImage difference(failures + "/difference.png");
        for (const QPoint &p : c.changed)
            EXPECT_EQ(difference.pixel(p), qRgb(255, 0, 0)) << c.name;
    }
}

TEST(FrameCheck, RefusesWhatItCannotJudge)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString frame = dir.filePath("frame.png");
    // A valid frame of the screen's size, so that each case fails only for the reason it names.
    QImage blank(240, 160, QImage::Format_RGB32);
    blank.fill(qRgb(0, 0, 0));
    ASSERT_TRUE(blank.save(frame));
    const QString map = exampleDir + "/scene.map";
    // An unreadable or absent frame, map or project is refused with status 1, after the command
    // line has been accepted.
    const Refusal refusals[] = {
        {"no frame", {"--map", map}, 2, "a frame and --map are needed"},
        {"no map", {frame}, 2, "a frame and --map are needed"},
        {"a scroll without its y", {"--map", map, "--scroll", "3", frame}, 2, "--scroll takes X,Y"},
        {"a sprite position that is no number",
         {"--map", map, "--sprite-at", "a,b", frame},
         2,
         "--sprite-at takes X,Y"},
        {"a position out of the registers' range",
         {"--map", map, "--scroll", "9000,0", frame},
         2,
         "--scroll takes X,Y"},
        {"an unknown option", {"--map", map, "--zoom", frame}, 2, "zoom"},
        {"a missing frame", {"--map", map, dir.filePath("gone.png")}, 1, "gone.png"},
        {"a missing map", {"--map", dir.filePath("gone.map"), frame}, 1, "cannot read map"},
        {"a missing project", {"--map", map, "--sprites", dir.filePath("gone.velk"), frame}, 1, "cannot read sprites"},
    };
    for (const Refusal &refusal : refusals)
        expectRefused(GBAFRAMECHECK, refusal);
}

#ifdef GBARUN
TEST(Runner, RefusesWhatItCannotRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A readable regular file that is not a cartridge: the command-line cases are refused before
    // it is opened, and the last case refuses it by name.
    const QString text = dir.filePath("notes.txt");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a cartridge\n");
    }
    const QString out = dir.filePath("frame.png");
    const Refusal refusals[] = {
        {"no ROM", {"-o", out}, 2, "a ROM and -o FRAME are needed"},
        {"no output", {text}, 2, "a ROM and -o FRAME are needed"},
        {"an unknown option", {text, "-o", out, "--zoom"}, 2, "zoom"},
        {"one frame only, the blank one", {text, "-o", out, "--frames", "1"}, 2, "--frames takes 2 to 100000"},
        {"a missing ROM", {dir.filePath("gone.gba"), "-o", out}, 1, "gone.gba"},
        {"a directory", {dir.path(), "-o", out}, 1, "not a regular file"},
        {"no ROM at all", {text, "-o", out}, 1, "notes.txt"},
    };
    for (const Refusal &refusal : refusals) {
        expectRefused(GBARUN, refusal);
        // A refused run must leave no output picture; out is never created beforehand, so any file
        // there came from the run.
        EXPECT_FALSE(QFile::exists(out)) << refusal.name;
    }
}
#endif

#if defined(GBARUN) && defined(GBA_UNPACK_ROM)
// A ROM that shows nothing: the emulator's log stays off standard output and
// the frame is the screen's size.
TEST(Runner, SavesTheLastFrameAndPrintsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("frame.png");
    // GBA_UNPACK_ROM is a macro naming a ROM; three frames are run.
    const ProgramRun run = runProgram(GBARUN, {GBA_UNPACK_ROM, "-o", out, "--frames", "3"});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    EXPECT_EQ(QImage(out).size(), QSize(240, 160));
}
#endif

} // namespace
