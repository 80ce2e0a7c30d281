#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

/// A program run as its own process, as a build script would run it.
struct ProgramRun {
    int status = -1; // -1: did not start, crashed or hung
    QByteArray out;
    QByteArray err;
};

/// Runs PROGRAM with ARGUMENTS in WORKINGDIRECTORY (the test's when empty),
/// waiting up to a minute, in ENVIRONMENT (the test's own by default). With
/// `standardOutput`, what it prints goes to that file (such as /dev/full).
inline ProgramRun runProgram(const QString &program, const QStringList &arguments,
                             const QString &workingDirectory = QString(), const QString &standardOutput = QString(),
                             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput, QIODevice::Append);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The process's environment without a display: no Qt platform chosen, no X11
// and no Wayland display.
inline QProcessEnvironment environmentWithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

} // namespace testsupport
