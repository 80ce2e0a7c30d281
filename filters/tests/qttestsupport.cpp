/*
 * Qt-backed test helpers. RgbOf flattens a QImage into packed 8-bit RGB rows, Run drives a child
 * process with optional standard input under start and finish timeouts, and the QString overloads
 * convert the path with QFile::encodeName before handing it to the byte-string versions.
 */
#include "qttestsupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace test {

Rgb RgbOf(const QImage& image) {
    Rgb rgb;
    if (image.isNull()) return rgb;
    // RGB888 gives three bytes per pixel in red, green, blue order; copying width * 3 bytes per
    // line leaves out the padding that aligns each QImage scanline.
    const QImage converted = image.convertToFormat(QImage::Format_RGB888);
    rgb.width = converted.width();
    rgb.height = converted.height();
    for (int y = 0; y < converted.height(); ++y) {
        const uint8_t* line = converted.constScanLine(y);
        rgb.pixels.insert(rgb.pixels.end(), line, line + converted.width() * 3);
    }
    return rgb;
}

RunResult Run(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    RunResult result;
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return result;
    }
    if (!input.isEmpty()) process.write(input);
    // Closing the write channel gives the child end of input, so a program reading standard input
    // stops instead of waiting out the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        // A process that overruns is killed and reaped before returning, and exitCode keeps its
        // -1.
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash also reports -1, the same as a start failure or a timeout.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString FindPeer(const QString& name) { return QStandardPaths::findExecutable(name); }

Bytes ReadFile(const QString& path) { return ReadFile(QFile::encodeName(path).toStdString()); }

void WriteFile(const QString& path, const Bytes& bytes) { WriteFile(QFile::encodeName(path).toStdString(), bytes); }

}  // namespace test
