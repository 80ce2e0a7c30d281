#pragma once

#include "testsupport/programrun.h"

#include <gtest/gtest.h>

namespace mason::testing {

namespace editorcommandline {

// The lines of standard error that start with "NAME:" (Qt may warn before
// them).
inline QStringList ownLines(const QByteArray &err, const QString &name)
{
    QStringList own;
    for (const QString &line : QString::fromLocal8Bit(err).split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(name + u':'))
            own << line;
    return own;
}

} // namespace editorcommandline

// Runs an editor's program as a user would and checks the command line both
// editors share: the help and the version on standard output with status 0
// (no display needed), one line naming a usage error with status 2, and one
// line saying that a display is needed with status 1.
inline void checkEditorCommandLine(const QString &executable, const QString &name)
{
    const QProcessEnvironment noDisplay = testsupport::environmentWithoutDisplay();
    const QString tryHelp = QStringLiteral(" (try '%1 --help')").arg(name);
    const struct {
        QStringList arguments;
        int status;
        QString outFirstLine;
        QString errLine;
    } cases[] = {
        {{"--help"}, 0, "Usage: " + name + " [options] [FILE]", ""},
        {{"-h"}, 0, "Usage: " + name + " [options] [FILE]", ""},
        {{"--version"}, 0, name + " " MASON_VERSION, ""},
        {{"--bogus"}, 2, "", name + ": Unknown option 'bogus'" + tryHelp},
        {{"-v"}, 2, "", name + ": Unknown option 'v'" + tryHelp},
        {{"first.file", "second.file"}, 2, "", name + ": one file at most, 2 given" + tryHelp},
        {{}, 1, "", name + ": needs a display (X11 or Wayland): neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{"some.file"}, 1, "", name + ": needs a display (X11 or Wayland): neither DISPLAY nor WAYLAND_DISPLAY is set"},
    };
    for (const auto &c : cases) {
        const QString label = name + u' ' + c.arguments.join(u' ');
        const testsupport::ProgramRun run = testsupport::runProgram(executable, c.arguments, {}, {}, noDisplay);
        EXPECT_EQ(run.status, c.status) << qPrintable(label) << ": " << run.err.constData();
        EXPECT_EQ(QString::fromLocal8Bit(run.out).section(u'\n', 0, 0), c.outFirstLine) << qPrintable(label);
        EXPECT_EQ(editorcommandline::ownLines(run.err, name),
                  c.errLine.isEmpty() ? QStringList() : QStringList{c.errLine})
            << qPrintable(label) << ": " << run.err.constData();
        if (c.status != 0) {
            EXPECT_TRUE(run.out.isEmpty()) << qPrintable(label);
            EXPECT_EQ(run.err.count('\n'), 1) << qPrintable(label) << ": one line, nothing from Qt";
        }
    }
    // The help names every part of the convention.
    const QString help = QString::fromLocal8Bit(
        testsupport::runProgram(executable, {QStringLiteral("--help")}, {}, {}, noDisplay).out);
    for (const char *section : {"\nArguments:\n  FILE", "\nOptions:\n  -h, --help", "  --version", "\nExit status:\n"})
        EXPECT_TRUE(help.contains(QString::fromLatin1(section))) << section << " in\n" << qPrintable(help);
}

} // namespace mason::testing
