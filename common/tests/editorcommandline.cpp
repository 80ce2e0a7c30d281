// The editors' shared command line, parsed as main() parses it before the
// application object exists.
#include "common/editorcommandline.h"

#include <gtest/gtest.h>

using mason::EditorCommandLine;
using Action = EditorCommandLine::Action;

namespace {

// The four texts are what the help is expected to show: the name in the usage line, the summary,
// the description and the text for FILE.
const mason::EditorProgram Program{"tilemason", "The summary line.", "The description.", "What FILE is."};

// An environment holding one variable only; the cases write an empty one as {}, which has no
// display.
QProcessEnvironment environment(const char *name, const char *value)
{
    QProcessEnvironment e;
    if (name)
        e.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return e;
}

} // namespace

TEST(EditorCommandLine, HelpVersionUsageErrorsAndTheDisplay)
{
    // Cases that expect a usage error are given a display, and the one with two files is given
    // none, so the display does not decide a usage error. Help and version need no display at all.
    const QProcessEnvironment x11 = environment("DISPLAY", ":0");
    const struct {
        QStringList arguments;
        QProcessEnvironment environment;
        Action action;
        int status;
        QString file;
        QString textStart;
    } cases[] = {
        {{"tilemason"}, x11, Action::Run, 0, "", ""},
        {{"tilemason", "levels/castle.map"}, x11, Action::Run, 0, "levels/castle.map", ""},
        {{"tilemason", "--", "-odd.map"}, x11, Action::Run, 0, "-odd.map", ""},
        {{"tilemason", "a.map"}, environment("WAYLAND_DISPLAY", "wayland-0"), Action::Run, 0, "a.map", ""},
        {{"tilemason", "a.map"}, environment("QT_QPA_PLATFORM", "offscreen"), Action::Run, 0, "a.map", ""},
        // Qt's own options are Qt's: neither unknown options nor files.
        {{"tilemason", "-platform", "offscreen", "a.map"}, {}, Action::Run, 0, "a.map", ""},
        {{"tilemason", "-style", "fusion", "--reverse", "a.map"}, x11, Action::Run, 0, "a.map", ""},
        {{"tilemason", "--help"}, {}, Action::Help, 0, "", "Usage: tilemason [options] [FILE]\nThe summary line.\n"},
        {{"tilemason", "a.map", "-h"}, {}, Action::Help, 0, "", "Usage: tilemason [options] [FILE]\n"},
        {{"tilemason", "--version"}, {}, Action::Version, 0, "", "tilemason " MASON_VERSION "\n"},
        {{"tilemason", "--bogus"},
         x11,
         Action::UsageError,
         2,
         "",
         "tilemason: Unknown option 'bogus' (try 'tilemason --help')\n"},
        {{"tilemason", "-v"},
         x11,
         Action::UsageError,
         2,
         "",
         "tilemason: Unknown option 'v' (try 'tilemason --help')\n"},
        {{"tilemason", "a.map", "b.map"},
         {},
         Action::UsageError,
         2,
         "",
         "tilemason: one file at most, 2 given (try 'tilemason --help')\n"},
        {{"tilemason", "a.map"},
         {},
         Action::NoDisplay,
         1,
         "",
         "tilemason: needs a display (X11 or Wayland): neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
        {{"tilemason"}, environment("DISPLAY", ""), Action::NoDisplay, 1, "", "tilemason: needs a display"},
    };
    // Each case is checked for its action, exit status, file and the start of its text; an empty
    // textStart matches any text.
    for (const auto &c : cases) {
        const EditorCommandLine line = mason::parseEditorCommandLine(Program, c.arguments, c.environment);
        const QString label = c.arguments.join(u' ');
        EXPECT_EQ(line.action, c.action) << qPrintable(label);
        EXPECT_EQ(line.exitStatus(), c.status) << qPrintable(label);
        EXPECT_EQ(line.file, c.file) << qPrintable(label);
        EXPECT_EQ(line.text.left(c.textStart.size()), c.textStart) << qPrintable(label);
        // Only help and the version are printed on standard output.
        EXPECT_EQ(line.printsToStandardOutput(), c.action == Action::Help || c.action == Action::Version);
        // Every error is one line.
        if (c.status != 0) {
            // One newline, at the end of the message.
            EXPECT_EQ(line.text.count(u'\n'), 1) << qPrintable(label);
        }
    }
}

// The help follows the house's layout: usage, summary, description,
// arguments, options and the exit statuses.
TEST(EditorCommandLine, TheHelpHasEverySection)
{
    const QString help = mason::parseEditorCommandLine(Program, {"tilemason", "-h"}, {}).text;
    // The search position only moves forward, so the parts must appear in the order listed.
    qsizetype at = 0;
    for (const char *part : {"Usage: tilemason [options] [FILE]\n", "The summary line.\n", "\nThe description.\n",
                             "\nArguments:\n  FILE", "What FILE is.", "\nOptions:\n  -h, --help", "--version",
                             "\nExit status:\n  0 ", "\n  1  no display", "\n  2  usage error\n"}) {
        const qsizetype found = help.indexOf(QString::fromLatin1(part), at);
        EXPECT_GE(found, at) << part << " in\n" << qPrintable(help);
        // std::max keeps the position when a part is missing (indexOf gives -1), so one failure
        // does not restart the search from the start.
        at = std::max(at, found);
    }
}
