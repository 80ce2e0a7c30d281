#pragma once

// Shared helpers of the filter tests: RAS files built byte by byte, the built
// plug-ins loaded by name, pictures compared as RGB rows, and processes run.

#include "pluginloader.h"
#include "qxhost.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

/// Appends big-endian 32-bit values and raw bytes.
struct ByteWriter {
    Bytes bytes;
    ByteWriter& U32(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    ByteWriter& Raw(std::initializer_list<uint8_t> list) {
        bytes.insert(bytes.end(), list);
        return *this;
    }
    ByteWriter& Raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

/// A RAS header (magic and the seven fields).
Bytes RasHeader(uint32_t width, uint32_t height, uint32_t depth, uint32_t type, uint32_t mapType,
                uint32_t mapLength, uint32_t length = 0);

/// The built plug-ins, loaded from the build tree's library directory.
class Plugin {
public:
    explicit Plugin(const std::string& name);
    bool Import(const Bytes& file, Graphic& graphic, ProgressCallback callback = nullptr, void* data = nullptr);
    /// Runs the export into a memory stream; `stream` may be passed in to check
    /// its state afterwards.
    bool Export(const Graphic& graphic, Bytes& out, ProgressCallback callback = nullptr, void* data = nullptr,
                QxMemoryStream* stream = nullptr);
    filterhost::PluginLibrary& Library() { return library_; }

private:
    filterhost::PluginLibrary library_;
};

/// The graphic's picture as RGB rows (palette resolved, black beyond it).
struct Rgb {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> pixels;
    bool operator==(const Rgb&) const = default;
};
Rgb RgbOf(const Graphic& graphic);
Rgb RgbOf(const QImage& image);

/// A bitmap of the given bit count with a palette and pixels from `index(x, y)`
/// (palette bitmaps) or `colour(x, y)` (24 bits).
Bitmap MakeIndexed(int width, int height, uint16_t bitCount, const std::vector<BitmapColor>& palette,
                   uint8_t (*index)(int x, int y));
Bitmap MakeRgb(int width, int height, BitmapColor (*colour)(int x, int y));

/// Result of running a program.
struct RunResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
RunResult Run(const QString& program, const QStringList& arguments, const QByteArray& input = {});
/// Runs a program with standard error on a pseudo-terminal in raw mode (no
/// line-end translation), as a user at a terminal sees it; what it wrote there
/// is in `err`, standard output is discarded.
RunResult RunOnTerminal(const QString& program, const QStringList& arguments);
/// Path of a peer program on PATH, empty when it is not installed.
QString FindPeer(const QString& name);

Bytes ReadFile(const QString& path);
void WriteFile(const QString& path, const Bytes& bytes);

}  // namespace test
