#include "filters/host/pictureio.h"

#include "common/atomicfile.h"
#include "common/inputfile.h"
#include "filters/host/bitmapaccess.h"
#include "filters/host/bmpfile.h"
#include "filters/host/fileread.h"
#include "filters/host/picturemodule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace filterhost {
namespace {

// Hands the rows of a 24-bit bitmap to `io` in runs of rows that follow each
// other in the store, up to a few MiB each, so binary PPM pixels move in big
// reads and writes straight from and into the bitmap. Stops when `io` fails.
template <typename Access, typename Io> bool ForRowRuns(Access &access, Io io, size_t chunkBytes = size_t{4} << 20)
{
    const size_t rowBytes = static_cast<size_t>(access.Width()) * 3;
    const int64_t height = access.Height();
    for (int64_t y = 0; y < height;) {
        auto *first = access.GetScanline(y);
        size_t bytes = rowBytes;
        ++y;
        while (y < height && bytes < chunkBytes && access.GetScanline(y) == first + bytes) {
            bytes += rowBytes;
            ++y;
        }
        if (!io(first, bytes))
            return false;
    }
    return true;
}

// Reads "P6 width height 255" and the pixels straight into a bitmap. Returns
// false with `handled` false when the file is no such PPM, so the caller can
// hand it to the picture module.
bool ReadBinaryPpm(int fd, const std::string &path, Graphic &graphic, std::string &error, bool &handled)
{
    handled = false;
    char head[512];
    const size_t size = ReadFileAt(fd, head, sizeof head, 0);
    if (size < 2 || head[0] != 'P' || head[1] != '6')
        return false;
    size_t pos = 2;
    uint64_t values[3] = {0, 0, 0};
    for (uint64_t &value : values) {
        // Blanks and comments, then decimal digits.
        while (pos < size) {
            if (head[pos] == '#') {
                while (pos < size && head[pos] != '\n')
                    ++pos;
            } else if (head[pos] != '\0' && std::strchr(" \t\r\n\v\f", head[pos])) {
                ++pos;
            } else {
                break;
            }
        }
        bool digits = false;
        while (pos < size && head[pos] >= '0' && head[pos] <= '9') {
            value = value * 10 + static_cast<uint64_t>(head[pos] - '0');
            if (value > 0xFFFFFFFFu)
                return false;
            digits = true;
            ++pos;
        }
        if (!digits)
            return false;
    }
    if (pos >= size || values[2] != 255)
        return false; // 16-bit samples go to the module
    ++pos;            // the single blank after the maximum value
    handled = true;
    Bitmap bitmap(Size(static_cast<int64_t>(values[0]), static_cast<int64_t>(values[1])), 24);
    auto access = WriteAccess(bitmap);
    if (!access) {
        error = values[0] && values[1] ? "picture too large" : "empty picture";
        return false;
    }
    off_t offset = static_cast<off_t>(pos);
    const bool complete = ForRowRuns(*access, [fd, &offset](uint8_t *rows, size_t bytes) {
        const bool whole = ReadFileAt(fd, rows, bytes, offset) == bytes;
        offset += static_cast<off_t>(bytes);
        return whole;
    });
    if (!complete) {
        error = path + " is cut short";
        return false;
    }
    access.reset();
    graphic = Graphic(bitmap);
    return true;
}

bool WriteBinaryPpm(const Graphic &graphic, mason::AtomicFile &file)
{
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    auto access = ReadAccess(bitmap);
    if (!access)
        return false;
    const int64_t width = access->Width();
    const int64_t height = access->Height();
    char header[64];
    const int headerBytes = std::snprintf(header, sizeof header, "P6\n%lld %lld\n255\n", static_cast<long long>(width),
                                          static_cast<long long>(height));
    if (access->GetBitCount() == 24) {
        // The header and the rows in as few pieces as the store allows (one
        // when the rows follow each other), handed over in one call.
        std::vector<iovec> pieces{{header, static_cast<size_t>(headerBytes)}};
        ForRowRuns(
            *access,
            [&pieces](const uint8_t *rows, size_t bytes) {
                pieces.push_back({const_cast<uint8_t *>(rows), bytes});
                return true;
            },
            SIZE_MAX);
        return file.writeAll(pieces);
    }
    if (!file.writeAll(header, static_cast<size_t>(headerBytes)))
        return false;
    // Palette bitmaps: colours gathered into pieces of about 1 MiB, a row
    // split where it is longer, so the working memory stays small whatever
    // the picture's shape.
    std::vector<uint8_t> piece(size_t{3} << 18);
    size_t used = 0;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t *in = access->GetScanline(y);
        for (int64_t x = 0; x < width; ++x) {
            const BitmapColor &c = access->GetPaletteColor(in[x]);
            piece[used] = c.GetRed();
            piece[used + 1] = c.GetGreen();
            piece[used + 2] = c.GetBlue();
            used += 3;
            if (used == piece.size()) {
                if (!file.writeAll(piece.data(), used))
                    return false;
                used = 0;
            }
        }
    }
    return file.writeAll(piece.data(), used);
}

} // namespace

std::string Extension(const std::string &path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string ext = name.substr(dot + 1);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::string OutputType(const std::string &path)
{
    const std::string ext = Extension(path);
    if (ext.empty() && mason::decideOutput(path).kind == mason::OutputKind::Direct)
        return "ppm";
    return ext;
}

bool ReadPictureFile(const std::string &path, PictureModule &module, Graphic &graphic, std::string &error)
{
    // Standard input is read where the command line names it (`-` or
    // /dev/stdin); any other FIFO or device is refused without waiting.
    std::string reason;
    const int fd = mason::openInput(path, &reason, mason::StandardInput::Allowed);
    if (fd < 0) {
        error = reason == mason::notRegularFileMessage(path) ? reason : "cannot open: " + reason;
        return false;
    }
    bool handled = false;
    bool ok = ReadBinaryPpm(fd, path, graphic, error, handled);
    struct stat st {};
    if (!handled && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // BMP rows go straight into the bitmap; the kinds this reader leaves
        // alone go to the picture module.
        const BmpRead bmp = ReadBmp(fd, static_cast<uint64_t>(st.st_size), path, graphic, error);
        handled = bmp != BmpRead::Other;
        ok = bmp == BmpRead::Read;
    }
    ::close(fd);
    if (ok)
        return true;
    if (handled)
        return false;
    return module.Read(path, graphic, error);
}

bool WritePictureFile(const Graphic &graphic, const std::string &path, PictureModule &module, std::string &error)
{
    mason::AtomicFile file(path);
    if (!file.open()) {
        error = "cannot write: " + file.errorString();
        return false;
    }
    const std::string ext = OutputType(path);
    if (ext == "ppm") {
        if (!WriteBinaryPpm(graphic, file)) {
            error = file.errorString().empty() ? "empty picture" : "cannot write: " + file.errorString();
            return false;
        }
    } else if (ext == "bmp") {
        if (!WriteBmp(graphic, file, error))
            return false;
    } else if (!module.Write(graphic, ext, file.descriptor(), error)) {
        return false;
    }
    if (!file.commit()) {
        error = "cannot write: " + file.errorString();
        return false;
    }
    return true;
}

} // namespace filterhost
