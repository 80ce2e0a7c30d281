#pragma once

// The filter tests' helpers that need Qt: pictures from QImage, processes run,
// files named by QString. Only the native build has them.

#include "filters/tests/support/testsupport.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace test {

Rgb RgbOf(const QImage &image);

/// Result of running a program.
struct RunResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
RunResult Run(const QString &program, const QStringList &arguments, const QByteArray &input = {});
/// Runs a program with standard error on a pseudo-terminal in raw mode (no
/// line-end translation), as a user at a terminal sees it; what it wrote there
/// is in `err`, standard output is discarded.
RunResult RunOnTerminal(const QString &program, const QStringList &arguments);
/// Path of a peer program on PATH, empty when it is not installed.
QString FindPeer(const QString &name);

Bytes ReadFile(const QString &path);
void WriteFile(const QString &path, const Bytes &bytes);

} // namespace test
