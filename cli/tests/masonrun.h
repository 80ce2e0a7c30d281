#pragma once

#include "testsupport/filecontents.h"
#include "testsupport/programrun.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

using testsupport::readAll;
using testsupport::writeAll;

// Runs the built mason as its own process, as a build script would.
using MasonRun = testsupport::ProgramRun;

// With `standardOutput`, what mason prints goes to that file (such as /dev/full).
inline MasonRun runMason(const QStringList &args, const QString &workingDirectory,
                         const QString &standardOutput = QString())
{
    return testsupport::runProgram(MASON_EXECUTABLE, args, workingDirectory, standardOutput);
}
