#pragma once

#include <QStringList>

namespace mason {

// Each runs one subcommand with the arguments after its name and returns the
// process exit status: 0 done, 1 a file could not be read or written, 2 usage.
int runMapToC(const QStringList &args);
int runSpriteNew(const QStringList &args);
int runSpriteToC(const QStringList &args);
int runSpriteInfo(const QStringList &args);
int runSpriteImport(const QStringList &args);
int runGbaBg(const QStringList &args);
int runGbaObj(const QStringList &args);
int runMapToTmx(const QStringList &args);
int runTmxToMap(const QStringList &args);

} // namespace mason
