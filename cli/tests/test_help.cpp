// The command-line conventions every mason command shares: --help on standard
// output with status 0, --version, usage errors with status 2.
#include "masonrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

QByteArray firstLine(const QByteArray &text)
{
    return text.left(text.indexOf('\n'));
}

} // namespace

TEST(MasonHelp, TheProgramsHelpAndVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *option : {"--help", "-h"}) {
        const MasonRun run = runMason({option}, dir.path());
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(firstLine(run.out), "usage: mason COMMAND [ARGS]    (mason COMMAND --help describes one command)");
        EXPECT_TRUE(run.out.contains("  map-to-c MAP [-o OUT.c]"));
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    }
    const MasonRun version = runMason({"--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QByteArray("mason " MASON_VERSION "\n"));

    const QStringList wrong[] = {{}, {"--frobnicate"}, {"no-such-command"}};
    for (const QStringList &args : wrong) {
        const MasonRun run = runMason(args, dir.path());
        EXPECT_EQ(run.status, 2) << qPrintable(args.join(' '));
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains("usage: mason COMMAND")) << run.err.constData();
    }
}

// Each command describes itself, whatever else stands on the line; nothing
// is read or written.
TEST(MasonHelp, EveryCommandHasItsOwnHelp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QStringList args;
        const char *firstLine;
        const char *mentions;
    } cases[] = {
        {{"map-to-c", "--help"}, "usage: mason map-to-c MAP [-o OUT.c]", "-o, --output <OUT.c>"},
        {{"map-to-c", "missing.map", "-h"}, "usage: mason map-to-c MAP [-o OUT.c]", "MAP"},
        {{"sprite-new", "--help"}, "usage: mason sprite-new OUT.velk", "OUT.velk"},
        {{"sprite-to-c", "x.velk", "--help", "--no-comments"},
         "usage: mason sprite-to-c PROJECT [--name NAME] [--folder DIR] [--no-comments]",
         "--name <NAME>"},
        {{"sprite-info", "-h"}, "usage: mason sprite-info PROJECT", "PROJECT"},
        {{"sprite-import", "x.velk", "--area", "0:0", "--help"},
         "usage: mason sprite-import PROJECT PICTURE --area FIRST:LAST [--depth 16|256] [--bank B]",
         "--keep-aspect"},
        {{"gba-bg", "a.png", "--help"}, "usage: mason gba-bg INPUT... [options] -o OUTBASE", "--depfile <FILE>"},
        {{"gba-obj", "a.velk", "--help"}, "usage: mason gba-obj INPUT [options] -o OUTBASE", "--dedup-frames"},
    };
    for (const auto &c : cases) {
        const MasonRun run = runMason(c.args, dir.path());
        EXPECT_EQ(run.status, 0) << qPrintable(c.args.join(' '));
        EXPECT_EQ(firstLine(run.out), c.firstLine);
        EXPECT_TRUE(run.out.contains(c.mentions)) << run.out.constData();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
