/*
 * Turns an editor's arguments into one EditorCommandLine before any QApplication exists.
 * parseEditorCommandLine first drops Qt's own options, then lets QCommandLineParser judge -h,
 * --help, --version and the files, and only then checks the environment for a display; the first
 * step that decides sets the action and its text. The argc/argv overload converts the arguments
 * and passes the process environment, and printEditorCommandLine writes the text to the matching
 * stream and returns the exit status for main().
 */
#include "common/editorcommandline.h"

#include <QCommandLineParser>

#include <cstdio>

namespace mason {

namespace {

// Qt's own options that take a value in the next argument, and those that
// take none; QApplication takes them out of the list itself.
const QStringList QtOptionsWithValue = {
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("session"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("display"),
    QStringLiteral("geometry"),
    QStringLiteral("title"),
    QStringLiteral("name"),
    QStringLiteral("visual"),
    QStringLiteral("ncols"),
    QStringLiteral("cmap"),
    QStringLiteral("im"),
};
const QStringList QtOptionsAlone = {QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                    QStringLiteral("dograb"), QStringLiteral("sync")};

// The option's name without its one or two dashes, or an empty string.
QString optionName(const QString &argument)
{
    // A lone dash is no option, so "-" stays a file name; "--" is left to the caller, which treats
    // it as the end of options.
    if (!argument.startsWith(u'-') || argument == QStringLiteral("-") || argument == QStringLiteral("--"))
        return {};
    // Both "-platform" and "--platform" give "platform", so Qt's options are recognised with
    // either prefix.
    return argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
}

const char *const ExitStatusHelp
    = "Exit status:\n"
      "  0  the editor was closed (or the help or version was shown)\n"
      "  1  no display to show the editor on\n"
      "  2  usage error\n";

QString helpText(const EditorProgram &program)
{
    const QString name = QString::fromUtf8(program.name);
    return QStringLiteral(
               "Usage: %1 [options] [FILE]\n%2\n\n%3\n\n"
               "Arguments:\n  FILE        %4\n\n"
               "Options:\n  -h, --help  Shows this help and exits.\n  --version   Shows the version and exits.\n\n")
               .arg(name, QString::fromUtf8(program.summary), QString::fromUtf8(program.description),
                    QString::fromUtf8(program.file))
        + QString::fromUtf8(ExitStatusHelp);
}

EditorCommandLine usageError(const EditorProgram &program, QString reason)
{
    // Qt's reasons end with a full stop; the line goes on after them.
    if (reason.endsWith(u'.'))
        reason.chop(1);
    EditorCommandLine line;
    line.action = EditorCommandLine::Action::UsageError;
    // With name "tilemason" and Qt's reason "Unknown option 'x'.", the text is "tilemason: Unknown
    // option 'x' (try 'tilemason --help')".
    line.text = QStringLiteral("%1: %2 (try '%1 --help')\n").arg(QString::fromUtf8(program.name), reason);
    return line;
}

} // namespace

int EditorCommandLine::exitStatus() const
{
    switch (action) {
    case Action::UsageError: return 2;
    case Action::NoDisplay: return 1;
    default: return 0;
    }
}

EditorCommandLine parseEditorCommandLine(const EditorProgram &program, const QStringList &arguments,
                                         const QProcessEnvironment &environment)
{
    // Qt's options are taken out first, as QApplication will, so that they
    // are neither unknown options nor files; -platform also names a display.
    QStringList own;
    bool platformGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Argument 0 is the program itself and is never taken for an option, even when its path
        // starts with a dash.
        const QString name = i == 0 ? QString() : optionName(arguments[i]);
        // Everything from "--" on, the marker included, goes to the parser unfiltered, so a file
        // named -style after it is kept as a file.
        if (arguments[i] == QStringLiteral("--")) {
            own += arguments.mid(i);
            break;
        }
        // For "-style fusion a.png" both -style and fusion are dropped, leaving a.png; a value
        // option given last has no value to skip, so it stays in the list and the parser rejects
        // it.
        if (QtOptionsWithValue.contains(name) && i + 1 < arguments.size()) {
            platformGiven = platformGiven || name == QStringLiteral("platform");
            ++i;
        } else if (!QtOptionsAlone.contains(name) && !name.startsWith(QStringLiteral("qmljsdebugger="))) {
            own << arguments[i];
        }
    }

    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({help, version});
    // Unknown options make the parse fail, and Qt's error text becomes the usage error.
    if (!parser.parse(own))
        return usageError(program, parser.errorText());
    EditorCommandLine line;
    // Help is checked before version, and both before the file count and the display, so --help
    // works without a display and even with two files.
    if (parser.isSet(help)) {
        line.action = EditorCommandLine::Action::Help;
        line.text = helpText(program);
        return line;
    }
    if (parser.isSet(version)) {
        line.action = EditorCommandLine::Action::Version;
        line.text = QStringLiteral("%1 %2\n").arg(QString::fromUtf8(program.name), QStringLiteral(MASON_VERSION));
        return line;
    }
    const QStringList files = parser.positionalArguments();
    // Three files give "one file at most, 3 given".
    if (files.size() > 1)
        return usageError(program, QStringLiteral("one file at most, %1 given").arg(files.size()));
    // Any one of these suffices: "-platform offscreen" counts as a display even with DISPLAY and
    // WAYLAND_DISPLAY unset.
    const bool display = platformGiven || !environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()
        || !environment.value(QStringLiteral("DISPLAY")).isEmpty()
        || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (!display) {
        line.action = EditorCommandLine::Action::NoDisplay;
        line.text = QStringLiteral("%1: needs a display (X11 or Wayland): neither DISPLAY nor WAYLAND_DISPLAY is set\n")
                        .arg(QString::fromUtf8(program.name));
        return line;
    }
    if (!files.isEmpty())
        line.file = files.first();
    return line;
}

EditorCommandLine parseEditorCommandLine(const EditorProgram &program, int argc, const char *const *argv)
{
    QStringList arguments;
    // Arguments arrive in the locale's encoding, as main() receives them.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return parseEditorCommandLine(program, arguments, QProcessEnvironment::systemEnvironment());
}

int printEditorCommandLine(const EditorCommandLine &line)
{
    // Run leaves the text empty, so nothing is printed and 0 is returned.
    std::fputs(line.text.toLocal8Bit().constData(), line.printsToStandardOutput() ? stdout : stderr);
    return line.exitStatus();
}

} // namespace mason
