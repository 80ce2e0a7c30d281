// gbarun: runs a Game Boy Advance ROM headless in the emulator library mGBA
// for a fixed number of frames and saves the last frame as a picture. No
// window is opened, no user configuration is read, and the emulator's log is
// dropped, so standard output holds only what this program prints.

extern "C" {
#include <mgba/flags.h> // before every other mGBA header, or mCore has the wrong layout

#include <mgba-util/vfs.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
}

#include "common/qtpicture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr int ScreenWidth = 240;
constexpr int ScreenHeight = 160;
// The largest cartridge the console addresses.
constexpr qint64 MaxRomBytes = qint64(32) << 20;

void dropLogMessage(mLogger *, int, mLogLevel, const char *, va_list)
{}

int fail(const QString &message)
{
    std::fprintf(stderr, "gbarun: %s\n", qPrintable(message));
    return 1;
}

// The emulator's pixel is a 32-bit word whose bytes in memory are red, green,
// blue and a flag byte, which is not part of the colour.
QImage frameImage(const std::vector<color_t> &video)
{
    QImage image(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
    for (int y = 0; y < ScreenHeight; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < ScreenWidth; ++x) {
            const auto *bytes = reinterpret_cast<const unsigned char *>(&video[std::size_t(y * ScreenWidth + x)]);
            row[x] = qRgb(bytes[0], bytes[1], bytes[2]);
        }
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Runs a Game Boy Advance ROM headless in mGBA and saves its last frame (240 x 160) as a picture.");
    parser.addHelpOption();
    const QCommandLineOption output(QStringList{"o", "output"}, "The frame's picture (PNG or BMP, by the extension).",
                                    "FRAME");
    const QCommandLineOption frames("frames", "How many frames to run (default 60; the first is blank).", "N", "60");
    parser.addOptions({output, frames});
    parser.addPositionalArgument("ROM", "The ROM to run.");
    const bool parsed = parser.parse(app.arguments());
    if (parsed && parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!parsed || parser.positionalArguments().size() != 1 || !parser.isSet(output)) {
        const QString reason = parsed ? QStringLiteral("a ROM and -o FRAME are needed") : parser.errorText();
        std::fprintf(stderr, "gbarun: %s\n%s", qPrintable(reason), qPrintable(parser.helpText()));
        return 2;
    }
    bool numeric = false;
    const int frameCount = parser.value(frames).toInt(&numeric);
    if (!numeric || frameCount < 2 || frameCount > 100000) {
        std::fprintf(stderr, "gbarun: --frames takes 2 to 100000\n");
        return 2;
    }
    const QString romPath = parser.positionalArguments().first();
    const QString framePath = parser.value(output);
    const QByteArray format = framePath.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP" : "PNG";

    QFile file;
    mason::Error error;
    if (!mason::openInputFile(file, romPath, &error)) {
        const QString reason = QFile::decodeName(QByteArray::fromStdString(error));
        return fail(reason.contains(romPath) ? reason : QStringLiteral("%1: %2").arg(romPath, reason));
    }
    if (file.size() > MaxRomBytes)
        return fail(QStringLiteral("%1: larger than a cartridge (32 MiB)").arg(romPath));
    const QByteArray rom = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("%1: %2").arg(romPath, file.errorString()));

    static mLogger logger{dropLogMessage, nullptr};
    mLogSetDefaultLogger(&logger);
    // The core owns the memory file once loadROM takes it.
    VFile *romFile = VFileFromConstMemory(rom.constData(), std::size_t(rom.size()));
    mCore *core = romFile ? mCoreFindVF(romFile) : nullptr;
    if (!core) {
        if (romFile)
            romFile->close(romFile);
        return fail(QStringLiteral("%1: not a ROM the emulator knows").arg(romPath));
    }
    if (!core->init(core)) {
        romFile->close(romFile);
        return fail(QStringLiteral("the emulator could not start"));
    }
    // No configuration file is read: the core's defaults alone.
    mCoreInitConfig(core, nullptr);
    unsigned width = 0, height = 0;
    core->desiredVideoDimensions(core, &width, &height);
    std::vector<color_t> video(std::size_t(ScreenWidth) * ScreenHeight);
    core->setVideoBuffer(core, video.data(), ScreenWidth);
    const bool loaded = width == ScreenWidth && height == ScreenHeight && core->loadROM(core, romFile);
    if (loaded) {
        core->reset(core);
        for (int frame = 0; frame < frameCount; ++frame)
            core->runFrame(core);
    } else {
        romFile->close(romFile);
    }
    mCoreConfigDeinit(&core->config);
    core->deinit(core);
    if (!loaded)
        return fail(QStringLiteral("%1: the emulator did not load it as a Game Boy Advance ROM").arg(romPath));

    if (!mason::saveImage(QFile::encodeName(framePath).toStdString(), frameImage(video), format.constData(), &error))
        return fail(
            QStringLiteral("cannot write %1: %2").arg(framePath, QFile::decodeName(QByteArray::fromStdString(error))));
    return 0;
}
