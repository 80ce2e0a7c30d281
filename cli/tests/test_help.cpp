// The command-line convention every program of the tool set shares, over
// mason, each of its commands (as mason --help lists them), filterhost and
// pnmfilter: --help on standard output with status 0 (usage line with the
// bare program name, a one-line summary, arguments, options with -h, --help
// and --version, and the exit statuses), --version printing the project's
// version, usage errors as one line naming the problem and pointing at --help
// with status 2, and a file of another known kind named as such.
#include "cli/tests/masonrun.h"

#include "map_editor/core/mapfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Any of the programs, run as a build script would.
MasonRun runProgram(const QString &program, const QStringList &args, const QString &workingDirectory)
{
    const QString executable = program == u"mason" ? QStringLiteral(MASON_EXECUTABLE)
        : program == u"filterhost"                 ? QStringLiteral(FILTERHOST_EXECUTABLE)
                                                   : QStringLiteral(PNMFILTER_EXECUTABLE);
    return testsupport::runProgram(executable, args, workingDirectory);
}

QList<QByteArray> lines(const QByteArray &text)
{
    return text.split('\n');
}

// The names mason --help lists under "Commands:".
QStringList masonCommands(const QString &workingDirectory)
{
    const MasonRun help = runMason({"--help"}, workingDirectory);
    QStringList names;
    bool inCommands = false;
    for (const QByteArray &line : lines(help.out)) {
        if (line == "Commands:") {
            inCommands = true;
        } else if (inCommands && line.isEmpty()) {
            break;
        } else if (inCommands) {
            names << QString::fromUtf8(line.trimmed().split(' ').first());
        }
    }
    return names;
}

// A program or a mason command: how it is run and what it is called.
struct Program {
    QString program;     // mason, filterhost or pnmfilter
    QStringList command; // {"map-to-c"} for a mason command
    QString name() const { return (QStringList{program} + command).join(u' '); }
};

QList<Program> everyProgram(const QString &workingDirectory)
{
    QList<Program> programs{{"mason", {}}, {"filterhost", {}}, {"pnmfilter", {}}};
    for (const QString &command : masonCommands(workingDirectory))
        programs.append({"mason", {command}});
    return programs;
}

} // namespace

TEST(CommandLineConvention, MasonListsItsCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList commands = masonCommands(dir.path());
    for (const char *command : {"map-to-c", "sprite-new", "sprite-to-c", "sprite-info", "sprite-import", "gba-bg",
                                "gba-obj", "map-to-tmx", "tmx-to-map"})
        EXPECT_TRUE(commands.contains(command)) << command << ": " << qPrintable(commands.join(' '));
}

// Each program and command describes itself in the one layout, whatever else
// stands on the line; nothing is read or written.
TEST(CommandLineConvention, EveryHelpHasTheSameLayout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<Program> programs = everyProgram(dir.path());
    ASSERT_GE(programs.size(), 10);
    // What each one writes: every writer names its output with -o, --output.
    const QStringList writers{"mason map-to-c", "mason sprite-new", "mason sprite-to-c", "mason sprite-import",
                              "mason gba-bg",   "mason gba-obj",    "mason map-to-tmx",  "mason tmx-to-map",
                              "filterhost",     "pnmfilter"};
    for (const Program &p : programs) {
        SCOPED_TRACE(p.name().toStdString());
        // A command's --help wins over whatever else stands on the line;
        // mason's own options come before the command.
        QList<QStringList> extras{{"--help"}, {"-h"}};
        if (p.name() != u"mason")
            extras.append(QStringList{"x.velk", "--help"});
        for (const QStringList &extra : extras) {
            const MasonRun run = runProgram(p.program, p.command + extra, dir.path());
            EXPECT_EQ(run.status, 0) << qPrintable(extra.join(' '));
            EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
            const QList<QByteArray> text = lines(run.out);
            ASSERT_GE(text.size(), 4) << run.out.constData();
            EXPECT_TRUE(text[0].startsWith("Usage: " + p.name().toUtf8() + ' ')) << text[0].constData();
            // The summary: one sentence on the line after the usage, which
            // may go on over indented lines (the man page's NAME).
            qsizetype summary = 1;
            while (summary + 1 < text.size() && text[summary].startsWith(' '))
                ++summary;
            EXPECT_TRUE(!text[summary].isEmpty() && text[summary].endsWith('.')) << run.out.constData();
            EXPECT_TRUE(text[summary + 1].isEmpty()) << run.out.constData();
            EXPECT_TRUE(run.out.contains("\nOptions:\n")) << run.out.constData();
            EXPECT_TRUE(run.out.contains("\n  -h, --help ")) << run.out.constData();
            EXPECT_TRUE(run.out.contains("\n  --version ")) << run.out.constData();
            EXPECT_TRUE(run.out.contains("\nExit status:\n  0  ")) << run.out.constData();
            EXPECT_TRUE(run.out.contains("\n  2  usage error\n")) << run.out.constData();
            if (!p.command.isEmpty() || p.program != u"mason") {
                EXPECT_TRUE(run.out.contains("\nArguments:\n")) << run.out.constData();
            }
            if (writers.contains(p.name())) {
                EXPECT_TRUE(run.out.contains("\n  -o, --output ")) << run.out.constData();
            }
        }
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(CommandLineConvention, VersionIsTheProjectsVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Program &p : everyProgram(dir.path())) {
        const MasonRun run = runProgram(p.program, p.command + QStringList{"--version"}, dir.path());
        EXPECT_EQ(run.status, 0) << qPrintable(p.name());
        EXPECT_EQ(run.out, p.program.toUtf8() + " " MASON_VERSION "\n") << qPrintable(p.name());
        EXPECT_TRUE(run.err.isEmpty()) << qPrintable(p.name());
    }
}

// A usage error is one line on standard error: the program, the problem and
// where help is; status 2 and nothing on standard output.
TEST(CommandLineConvention, UsageErrorsAreOneLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *program;
        QStringList args;
        const char *line; // without the " (try '... --help')" that every one ends with
    } cases[] = {
        {"mason", {}, "mason: missing command"},
        {"mason", {"--frobnicate"}, "mason: Unknown option 'frobnicate'"},
        {"mason", {"no-such-command"}, "mason: unknown command 'no-such-command'"},
        {"mason", {"map-to-c"}, "mason map-to-c: missing argument"},
        {"mason", {"map-to-c", "a.map", "b.map"}, "mason map-to-c: too many arguments"},
        {"mason", {"map-to-c", "a.map", "-o"}, "mason map-to-c: Missing value after '-o'"},
        {"mason",
         {"map-to-c", "a.map", "-o", "a.c", "--output", "b.c"},
         "mason map-to-c: option 'o' given more than once"},
        {"mason", {"sprite-new"}, "mason sprite-new: missing argument OUT.velk"},
        {"mason", {"sprite-new", "a.velk", "-o", "b.velk"}, "mason sprite-new: OUT.velk given twice (-o and argument)"},
        {"mason",
         {"sprite-to-c", "a.velk", "-o", "x/y", "--name", "z"},
         "mason sprite-to-c: -o gives the folder and the name; leave out --name and --folder"},
        {"mason", {"sprite-info", "--bogus", "a.velk"}, "mason sprite-info: Unknown option 'bogus'"},
        {"mason", {"sprite-import", "a.velk", "p.png"}, "mason sprite-import: --area FIRST:LAST is required"},
        {"mason", {"gba-bg", "a.png"}, "mason gba-bg: missing -o OUTBASE"},
        {"mason", {"gba-obj", "a.png", "-o", "out"}, "mason gba-obj: a picture needs --frame WxH"},
        {"filterhost", {}, "filterhost: missing command"},
        {"filterhost", {"import", "rasread"}, "filterhost: wrong number of arguments for import"},
        {"filterhost", {"--bogus"}, "filterhost: unknown option --bogus"},
        {"pnmfilter", {}, "pnmfilter: missing command"},
        {"pnmfilter", {"convert", "a", "b"}, "pnmfilter: unknown command convert"},
        {"pnmfilter", {"import", "rasread", "a.ras"}, "pnmfilter: wrong number of arguments for import"},
        {"pnmfilter", {"--bits", "3", "export", "raswrite", "a.ppm", "b.ras"}, "pnmfilter: --bits takes 1, 4, 8 or 24"},
        {"pnmfilter", {"-o", "a", "--output", "b", "import", "rasread", "a.ras"}, "pnmfilter: -o given more than once"},
        {"pnmfilter", {"-q"}, "pnmfilter: unknown option -q"},
    };
    for (const auto &c : cases) {
        const MasonRun run = runProgram(c.program, c.args, dir.path());
        const QString program = QString::fromUtf8(c.line).section(u':', 0, 0);
        EXPECT_EQ(run.status, 2) << c.line;
        EXPECT_EQ(QString::fromUtf8(run.err), QStringLiteral("%1 (try '%2 --help')\n").arg(c.line, program));
        EXPECT_TRUE(run.out.isEmpty()) << c.line;
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A command given a file of another kind it knows says what the file is,
// instead of the reason its reader gives up.
TEST(CommandLineConvention, AFileOfAnotherKindIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    ASSERT_EQ(runMason({"sprite-new", "game.velk"}, dir.path()).status, 0);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(d.filePath("tiles.png")));
    ASSERT_TRUE(picture.save(d.filePath("tiles.bmp")));
    ASSERT_TRUE(picture.save(d.filePath("tiles.velk"), "PNG"));
    tilemason::MapDocument map;
    map.name = "castle";
    ASSERT_TRUE(writeAll(d.filePath("castle.map"), QByteArray::fromStdString(tilemason::formatMapFile(map))));
    ASSERT_TRUE(tilemason::loadMapFileData(d.filePath("castle.map").toStdString(), nullptr));
    const struct {
        QStringList args;
        const char *says;
    } cases[] = {
        {{"map-to-c", "game.velk"}, "mason: game.velk is a sprite project, not a map\n"},
        {{"map-to-c", "tiles.png"}, "mason: tiles.png is a PNG picture, not a map\n"},
        {{"sprite-info", "castle.map"}, "mason: castle.map is a tilemason map, not a sprite project\n"},
        {{"sprite-to-c", "tiles.bmp"}, "mason: tiles.bmp is a BMP picture, not a sprite project\n"},
        {{"sprite-import", "tiles.png", "game.velk", "--area", "0:0"},
         "mason: tiles.png is a PNG picture, not a sprite project\n"},
        {{"sprite-import", "game.velk", "game.velk", "--area", "0:0", "-o", "out.velk"},
         "mason: game.velk is a sprite project, not a picture\n"},
        {{"gba-bg", "game.velk", "-o", "out"}, "mason: game.velk is a sprite project, not a picture\n"},
        {{"gba-obj", "castle.map", "--frame", "8x8", "-o", "out"},
         "mason: castle.map is a tilemason map, not a picture\n"},
        {{"gba-obj", "tiles.velk", "-o", "out"}, "mason: tiles.velk is a PNG picture, not a sprite project\n"},
    };
    for (const auto &c : cases) {
        const MasonRun run = runMason(c.args, dir.path());
        EXPECT_EQ(run.status, 1) << qPrintable(c.args.join(' '));
        EXPECT_EQ(run.err, c.says) << qPrintable(c.args.join(' '));
    }
    EXPECT_EQ(d.entryList(QDir::Files),
              (QStringList{"castle.map", "game.velk", "tiles.bmp", "tiles.png", "tiles.velk"}));
}

// -o, --output names the file of the commands that took it as an argument.
TEST(CommandLineConvention, OutputOptionOfTheWritersThatTookAnArgument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    ASSERT_EQ(runMason({"sprite-new", "-o", "a.velk"}, dir.path()).status, 0);
    ASSERT_EQ(runMason({"sprite-new", "--output", "b.velk"}, dir.path()).status, 0);
    EXPECT_EQ(readAll(d.filePath("a.velk")).size(), 35866);
    EXPECT_EQ(readAll(d.filePath("a.velk")), readAll(d.filePath("b.velk")));
    ASSERT_TRUE(d.mkdir("src"));
    const MasonRun toC = runMason({"sprite-to-c", "a.velk", "-o", "src/sprites"}, dir.path());
    EXPECT_EQ(toC.status, 0) << toC.err.constData();
    EXPECT_EQ(toC.out, "wrote src/sprites.h and src/sprites.c\n");
    const MasonRun same = runMason({"sprite-to-c", "a.velk", "--folder", "src", "--name", "other"}, dir.path());
    EXPECT_EQ(same.status, 0) << same.err.constData();
    EXPECT_EQ(QDir(d.filePath("src")).entryList(QDir::Files),
              (QStringList{"other.c", "other.h", "sprites.c", "sprites.h"}));
}

// The man pages and the shell completion are made from --help: each text is
// the one they were made from, byte for byte (fixtures/help, one file a
// program or command; see its README).
TEST(CommandLineConvention, EveryHelpIsTheTextTheManPagesAreMadeFrom)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList commands = masonCommands(dir.path());
    ASSERT_EQ(commands.size(), 9);
    for (const QString &command : QStringList{QString()} + commands) {
        SCOPED_TRACE(command.toStdString());
        const QString name = command.isEmpty() ? QStringLiteral("mason") : QStringLiteral("mason-") + command;
        const QByteArray expected = readAll(QStringLiteral(MASON_FIXTURES "/help/") + name + ".txt");
        ASSERT_FALSE(expected.isEmpty()) << "missing fixture " << qPrintable(name);
        const MasonRun run
            = runMason(command.isEmpty() ? QStringList{"--help"} : QStringList{command, "--help"}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expected);
    }
}
