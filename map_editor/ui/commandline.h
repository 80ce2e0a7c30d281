#pragma once

#include <QString>
#include <QStringList>

namespace tilemason {

// What tilemason's command line asks for.
struct CommandLineRequest {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    // The map file to load once the windows are up; empty for a new map.
    QString mapFile;
    // What to print for Help and Version (standard output) and UsageError
    // (standard error, with exit status 2).
    QString text;
};

// Parses the program's arguments, the first being the program itself:
// -h/--help, --version and at most one map file.
CommandLineRequest ParseCommandLine(const QStringList &arguments);

} // namespace tilemason
