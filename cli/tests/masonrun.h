#pragma once

#include "filecontents.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>

using testsupport::readAll;
using testsupport::writeAll;

// Runs the built mason as its own process, as a build script would.
struct MasonRun {
    int status = -1; // -1: did not start, crashed or hung
    QByteArray out;
    QByteArray err;
};

// With `standardOutput`, what mason prints goes to that file (such as /dev/full).
inline MasonRun runMason(const QStringList &args, const QString &workingDirectory,
                         const QString &standardOutput = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput, QIODevice::Append);
    process.start(MASON_EXECUTABLE, args);
    MasonRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
