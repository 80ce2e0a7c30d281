#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace mason {

// What an editor's command line says, worked out before the application
// object exists: the help, the version and a usage error need no display,
// and a missing display is reported in one line instead of Qt's abort.
struct EditorCommandLine {
    enum class Action { Run, Help, Version, UsageError, NoDisplay };
    Action action = Action::Run;
    // The file to open once the window is up; empty: none.
    QString file;
    // What to print: Help and Version on standard output, UsageError and
    // NoDisplay on standard error.
    QString text;

    // 0 for Run, Help and Version; 1 without a display; 2 for a usage error.
    int exitStatus() const;
    bool printsToStandardOutput() const { return action == Action::Help || action == Action::Version; }
};

// The words an editor's --help is made of.
struct EditorProgram {
    const char *name;        // "tilemason"
    const char *summary;     // the one line under the usage line
    const char *description; // the paragraph after it
    const char *file;        // what FILE is
};

// Parses the program's arguments (the first is the program itself): -h and
// --help, --version, at most one FILE, and "--" before a FILE that starts with
// a dash. Qt's own options (-platform NAME, -display NAME, -style NAME, ...)
// are left to Qt. `environment` tells whether there is a display: a Qt
// platform chosen (QT_QPA_PLATFORM or -platform), or DISPLAY or
// WAYLAND_DISPLAY set.
EditorCommandLine parseEditorCommandLine(const EditorProgram &program, const QStringList &arguments,
                                         const QProcessEnvironment &environment);
// The same for main()'s arguments and the process's environment.
EditorCommandLine parseEditorCommandLine(const EditorProgram &program, int argc, const char *const *argv);

// Prints the line's text where it belongs and returns its exit status.
int printEditorCommandLine(const EditorCommandLine &line);

} // namespace mason
