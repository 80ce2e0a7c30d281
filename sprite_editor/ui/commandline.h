#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace spritemason {

// spritemason's command line: -h/--help prints the usage to standard output
// and --version the program's name and version, both ending the program with
// status 0; an optional FILE is a project loaded at start as Load loads one.
struct CommandLine {
    QString file; // empty: none given
};

// True when the arguments ask only for the usage or the version, which the
// program prints without opening a display.
bool AsksOnlyForText(int argc, const char *const *argv);

// Sets the application's name and version, parses the arguments and handles
// --help and --version (which exit).
CommandLine ParseCommandLine(QCoreApplication &application);

} // namespace spritemason
