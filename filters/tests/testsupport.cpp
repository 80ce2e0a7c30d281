/*
 * Supplies the shared helpers for the filter plug-in tests. It encodes RAS headers as big-endian
 * words and loads a plug-in by name, then runs its import or export entry over in-memory streams.
 * It flattens bitmaps or QImages into packed row-major R,G,B bytes, builds palette or 24-bit
 * bitmaps from per-pixel callbacks, and runs external programs either through QProcess or with
 * standard error on a pseudo-terminal. Failures go through gtest's ADD_FAILURE or EXPECT macros,
 * so the calling test keeps running and gets an empty or default result rather than a crash.
 */
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test {

// Writes eight big-endian words: the magic first, then the fields. `length` is the last parameter
// but is written fifth, between depth and type. For example, width 2 gives bytes 00 00 00 02 at
// offsets 4 to 7, and length goes to offsets 16 to 19.
Bytes RasHeader(uint32_t width, uint32_t height, uint32_t depth, uint32_t type, uint32_t mapType,
                uint32_t mapLength, uint32_t length) {
    return ByteWriter{}.U32(0x59A66A95).U32(width).U32(height).U32(depth).U32(length).U32(type).U32(mapType)
        .U32(mapLength).bytes;
}

// A load failure is only recorded as a test failure and nothing is thrown, so Import and Export
// later return false because their entry is null.
Plugin::Plugin(const std::string& name) {
    std::string error;
    if (!library_.Load(name, {FILTER_PLUGIN_DIR}, error)) ADD_FAILURE() << error;
}

// Returns false without calling anything when the library has no import entry; otherwise the
// plug-in reads the whole byte vector through a memory stream over it.
bool Plugin::Import(const Bytes& file, Graphic& graphic, ProgressCallback callback, void* data) {
    if (!library_.Import()) return false;
    QxMemoryStream stream(file.data(), file.size());
    return library_.Import()(stream, graphic, callback, data, nullptr);
}

// When the caller passes `stream`, the export runs into it so the caller can inspect its state
// afterwards. `out` receives the stream's whole data even when the export failed, including
// anything the caller put in the stream beforehand.
bool Plugin::Export(const Graphic& graphic, Bytes& out, ProgressCallback callback, void* data,
                    QxMemoryStream* stream) {
    if (!library_.Export()) return false;
    QxMemoryStream own;
    QxMemoryStream& target = stream ? *stream : own;
    const bool ok = library_.Export()(target, graphic, callback, data, nullptr);
    out = target.GetData();
    return ok;
}

// Colours come through GetColor, so palette indexes are resolved to RGB. Without read access, the
// result stays 0 x 0 with no pixels.
Rgb RgbOf(const Graphic& graphic) {
    Rgb rgb;
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    BitmapReadAccess* access = bitmap.AcquireReadAccess();
    if (!access) return rgb;
    rgb.width = access->Width();
    rgb.height = access->Height();
    for (int64_t y = 0; y < rgb.height; ++y)
        for (int64_t x = 0; x < rgb.width; ++x) {
            const BitmapColor c = access->GetColor(y, x);
            rgb.pixels.insert(rgb.pixels.end(), {c.GetRed(), c.GetGreen(), c.GetBlue()});
        }
    bitmap.ReleaseAccess(access);
    return rgb;
}

// Converting to RGB888 gives every row as R,G,B bytes. Only width * 3 bytes of each scanline are
// copied, which drops the padding that aligns QImage scanlines to 4 bytes. For example, width 5
// uses 15 of a 16-byte scanline.
Rgb RgbOf(const QImage& image) {
    Rgb rgb;
    if (image.isNull()) return rgb;
    const QImage converted = image.convertToFormat(QImage::Format_RGB888);
    rgb.width = converted.width();
    rgb.height = converted.height();
    for (int y = 0; y < converted.height(); ++y) {
        const uint8_t* line = converted.constScanLine(y);
        rgb.pixels.insert(rgb.pixels.end(), line, line + converted.width() * 3);
    }
    return rgb;
}

// The `index` callback is called as (x, y) while SetPixel takes (y, x). If write access fails, the
// failure is recorded and the bitmap comes back unfilled.
Bitmap MakeIndexed(int width, int height, uint16_t bitCount, const std::vector<BitmapColor>& palette,
                   uint8_t (*index)(int x, int y)) {
    BitmapPalette pal(static_cast<uint16_t>(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) pal.SetEntry(static_cast<uint16_t>(i), palette[i]);
    Bitmap bitmap(Size(width, height), bitCount, &pal);
    BitmapWriteAccess* access = bitmap.AcquireWriteAccess();
    EXPECT_NE(access, nullptr);
    if (!access) return bitmap;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) access->SetPixel(y, x, BitmapColor(index(x, y)));
    bitmap.ReleaseAccess(access);
    return bitmap;
}

// Same scheme as MakeIndexed, but 24 bits with no palette, each pixel taken directly from
// `colour(x, y)`.
Bitmap MakeRgb(int width, int height, BitmapColor (*colour)(int x, int y)) {
    Bitmap bitmap(Size(width, height), 24);
    BitmapWriteAccess* access = bitmap.AcquireWriteAccess();
    EXPECT_NE(access, nullptr);
    if (!access) return bitmap;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) access->SetPixel(y, x, colour(x, y));
    bitmap.ReleaseAccess(access);
    return bitmap;
}

// Waits up to 30 s for the start and 120 s for the exit. On either timeout it returns exit code -1
// with empty output.
RunResult Run(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    RunResult result;
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return result;
    }
    if (!input.isEmpty()) process.write(input);
    // Closing standard input even when nothing was written lets a program that reads it see end of
    // input instead of waiting until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash counts as exit code -1, the same value as the start and finish failures.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Raw mode on the slave side keeps the program's bytes untranslated, so for example a "\n" is not
// turned into "\r\n".
RunResult RunOnTerminal(const QString& program, const QStringList& arguments) {
    RunResult result;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return result;
    }
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // The QByteArrays in `args` must outlive `argv`, whose pointers point into them. The list is
    // built before fork so the child only has to exec. execv does not search PATH, so `program`
    // must be a path.
    std::vector<QByteArray> args{program.toLocal8Bit()};
    for (const QString& argument : arguments) args.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    // In the child, standard input and output go to /dev/null and only standard error goes to the
    // terminal. Exit code 127 marks a failed exec.
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        close(master);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must close its copy of the slave. Otherwise the terminal stays open after the
    // child exits and the read below blocks instead of ending.
    close(slave);
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the child's side is closed
        result.err.append(buffer, n);
    }
    close(master);
    int status = 0;
    // The exit code is set only for a normal exit. A failed fork (child -1) or a signal leaves it
    // at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// Returns an empty string when the name is not found on PATH.
QString FindPeer(const QString& name) { return QStandardPaths::findExecutable(name); }

// A file that cannot be opened gives an empty vector, which is indistinguishable from an empty
// file.
Bytes ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// An ASSERT failure here returns only from this helper; the calling test carries on after it.
void WriteFile(const QString& path, const Bytes& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())), qint64(bytes.size()));
}

}  // namespace test
