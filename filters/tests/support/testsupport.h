#pragma once

// Shared helpers of the filter tests that need no Qt: RAS files built byte by
// byte, the built plug-ins loaded by name, pictures compared as RGB rows, and
// files in a temporary directory. The cross builds for big-endian machines run
// the tests that use only these; qttestsupport.h adds what needs Qt.

#include "filters/common/qxhost.h"
#include "filters/host/pluginloader.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

/// The platform tag the version records of the plug-ins built here must carry,
/// from a fixed table keyed by the machine the test program itself was built
/// for, as its own ELF header says (under qemu-user too).
inline std::string ExpectedPlatformTag()
{
    std::ifstream self("/proc/self/exe", std::ios::binary);
    unsigned char header[20] = {};
    if (!self.read(reinterpret_cast<char *>(header), sizeof header))
        return "unreadable ELF header";
    const bool bigEndian = header[5] == 2;
    const unsigned machine = bigEndian ? (header[18] << 8 | header[19]) : (header[19] << 8 | header[18]);
    static const struct {
        unsigned machine;
        const char *tag;
    } table[] = {
        {3, "unxlngi4.pro"},    // i386
        {62, "unxlngi4.pro"},   // x86-64
        {2, "unxlngs4.pro"},    // SPARC
        {18, "unxlngs4.pro"},   // SPARC V8+ (32-bit)
        {43, "unxlngs4.pro"},   // SPARC V9
        {20, "unxlngppc4.pro"}, // PowerPC
        {21, "unxlngppc4.pro"}, // PowerPC 64
    };
    for (const auto &row : table)
        if (row.machine == machine)
            return row.tag;
    return "unknown machine " + std::to_string(machine);
}

/// Appends big-endian 32-bit values and raw bytes.
struct ByteWriter {
    Bytes bytes;
    ByteWriter &U32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    ByteWriter &Raw(std::initializer_list<uint8_t> list)
    {
        bytes.insert(bytes.end(), list);
        return *this;
    }
    ByteWriter &Raw(const Bytes &more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

/// A RAS header (magic and the seven fields).
Bytes RasHeader(uint32_t width, uint32_t height, uint32_t depth, uint32_t type, uint32_t mapType, uint32_t mapLength,
                uint32_t length = 0);

/// The built plug-ins, loaded from the build tree's library directory.
class Plugin {
public:
    explicit Plugin(const std::string &name);
    bool Import(const Bytes &file, Graphic &graphic, ProgressCallback callback = nullptr, void *data = nullptr);
    /// Runs the export into a memory stream; `stream` may be passed in to check
    /// its state afterwards.
    bool Export(const Graphic &graphic, Bytes &out, ProgressCallback callback = nullptr, void *data = nullptr,
                QxMemoryStream *stream = nullptr);
    filterhost::PluginLibrary &Library() { return m_library; }

private:
    filterhost::PluginLibrary m_library;
};

/// The graphic's picture as RGB rows (palette resolved, black beyond it).
struct Rgb {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> pixels;
    bool operator==(const Rgb &) const = default;
};
Rgb RgbOf(const Graphic &graphic);

/// A bitmap of the given bit count with a palette and pixels from `index(x, y)`
/// (palette bitmaps) or `colour(x, y)` (24 bits).
Bitmap MakeIndexed(int width, int height, uint16_t bitCount, const std::vector<BitmapColor> &palette,
                   uint8_t (*index)(int x, int y));
Bitmap MakeRgb(int width, int height, BitmapColor (*colour)(int x, int y));

Bytes ReadFile(const std::string &path);
void WriteFile(const std::string &path, const Bytes &bytes);

/// A new empty directory under the system's temporary directory, removed with
/// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    bool IsValid() const { return !m_path.empty(); }
    const std::string &Path() const { return m_path; }
    std::string FilePath(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace test
