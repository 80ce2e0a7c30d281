#include "filters/host/bmpfile.h"

#include "common/atomicfile.h"
#include "filters/host/bitmapaccess.h"
#include "filters/host/fileread.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace filterhost {
namespace {

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitfields = 3;

// Rows are read and written in pieces of about this size.
constexpr size_t kPieceBytes = size_t{1} << 20;

uint32_t Little16(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t Little32(const uint8_t *p)
{
    return Little16(p) | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLittle(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Bytes of one stored row: whole 32-bit words.
uint64_t RowBytes(uint64_t width, uint32_t bits)
{
    return (width * bits + 31) / 32 * 4;
}

// What the headers say, once judged.
struct BmpLayout {
    int64_t width = 0;
    int64_t height = 0;
    bool topDown = false;
    uint32_t bits = 0;
    uint32_t compression = kRgb;
    bool alpha = false;
    uint64_t tableAt = 0;
    uint32_t entryBytes = 4;
    uint32_t entries = 0;
    uint64_t dataAt = 0;
};

// Reads the file and info headers. Other for what the picture module reads
// instead; Refused with `error` for a BMP of a kind taken here whose sizes
// cannot be.
BmpRead ParseHeaders(const uint8_t *head, size_t size, uint64_t fileSize, BmpLayout &layout, std::string &error)
{
    if (size < 2 || head[0] != 'B' || head[1] != 'M')
        return BmpRead::Other;
    if (size < 18) {
        error.clear(); // cut short
        return BmpRead::Refused;
    }
    const uint32_t headerBytes = Little32(head + 14);
    layout.dataAt = Little32(head + 10);
    if (headerBytes == 12) {
        // The core header: 16-bit sizes, 3-byte colour table entries.
        if (size < 26) {
            error.clear(); // cut short
            return BmpRead::Refused;
        }
        layout.width = Little16(head + 18);
        layout.height = Little16(head + 20);
        if (Little16(head + 22) != 1)
            return BmpRead::Other;
        layout.bits = Little16(head + 24);
        layout.entryBytes = 3;
        layout.tableAt = 26;
        if (layout.bits != 1 && layout.bits != 4 && layout.bits != 8 && layout.bits != 24)
            return BmpRead::Other;
        if (layout.bits <= 8)
            layout.entries = 1u << layout.bits;
    } else if (headerBytes == 40 || headerBytes == 52 || headerBytes == 56 || headerBytes == 108
               || headerBytes == 124) {
        if (size < 14 + headerBytes) {
            error.clear(); // cut short
            return BmpRead::Refused;
        }
        const int32_t width = static_cast<int32_t>(Little32(head + 18));
        const int32_t height = static_cast<int32_t>(Little32(head + 22));
        if (width <= 0 || height == 0 || height == INT32_MIN || Little16(head + 26) != 1)
            return BmpRead::Other;
        layout.width = width;
        layout.height = height < 0 ? -static_cast<int64_t>(height) : height;
        layout.topDown = height < 0;
        layout.bits = Little16(head + 28);
        layout.compression = Little32(head + 30);
        const uint32_t colorsUsed = Little32(head + 46);
        layout.tableAt = 14 + headerBytes;
        const bool palette = layout.bits == 1 || layout.bits == 4 || layout.bits == 8;
        const bool taken = (palette && layout.compression == kRgb) || (layout.bits == 8 && layout.compression == kRle8)
            || (layout.bits == 4 && layout.compression == kRle4) || (layout.bits == 24 && layout.compression == kRgb)
            || (layout.bits == 32 && (layout.compression == kRgb || layout.compression == kBitfields));
        // Run-length data is stored bottom-up only.
        if (!taken || (layout.topDown && layout.compression != kRgb && layout.compression != kBitfields))
            return BmpRead::Other;
        if (layout.compression == kBitfields) {
            // The masks follow a 40-byte header and are part of the later ones;
            // only the usual byte order is read here.
            if (headerBytes == 40)
                layout.tableAt += 12;
            const uint32_t alphaMask = headerBytes >= 56 ? Little32(head + 66) : 0;
            if (Little32(head + 54) != 0x00FF0000u || Little32(head + 58) != 0x0000FF00u
                || Little32(head + 62) != 0x000000FFu || (alphaMask != 0 && alphaMask != 0xFF000000u))
                return BmpRead::Other;
            layout.alpha = alphaMask != 0;
        }
        if (palette) {
            if (colorsUsed > 256) {
                error = "cannot read the picture: a colour table of " + std::to_string(colorsUsed) + " entries";
                return BmpRead::Refused;
            }
            layout.entries = colorsUsed ? colorsUsed : 1u << layout.bits;
        }
    } else {
        return BmpRead::Other;
    }
    if (layout.dataAt < layout.tableAt) {
        error = "cannot read the picture: the pixel data would start inside the headers (offset "
            + std::to_string(layout.dataAt) + ")";
        return BmpRead::Refused;
    }
    if (layout.tableAt + uint64_t{layout.entries} * layout.entryBytes > fileSize || layout.dataAt > fileSize) {
        error.clear(); // cut short
        return BmpRead::Refused;
    }
    return BmpRead::Read;
}

// Decodes 8- or 4-bit run-length data into the bitmap's index rows. Pixels the
// data skips stay 0, runs past a row's end are cut there. False when the data
// ends before the end-of-picture code or the last row.
bool DecodeRunLengths(FileBytes &source, const BmpLayout &layout, BitmapWriteAccess &access)
{
    const bool four = layout.compression == kRle4;
    int64_t x = 0;
    int64_t line = 0; // counted from the bottom
    uint8_t *row = access.GetScanline(layout.height - 1);
    const auto put = [&](uint8_t index) {
        if (row && x < layout.width)
            row[x] = index;
        ++x;
    };
    const auto moveTo = [&](int64_t newLine) {
        line = newLine;
        row = line < layout.height ? access.GetScanline(layout.height - 1 - line) : nullptr;
    };
    while (line < layout.height) {
        uint8_t count = 0;
        uint8_t value = 0;
        if (!source.Next(count) || !source.Next(value))
            return false;
        if (count) {
            for (int i = 0; i < count && x < layout.width; ++i)
                put(four ? static_cast<uint8_t>(i & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            moveTo(line + 1);
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            uint8_t dx = 0;
            uint8_t dy = 0;
            if (!source.Next(dx) || !source.Next(dy))
                return false;
            x += dx;
            if (dy)
                moveTo(line + dy);
        } else {
            // Literal pixels, padded to a whole 16-bit word.
            const int bytes = four ? (value + 1) / 2 : value;
            uint8_t byte = 0;
            for (int i = 0; i < bytes; ++i) {
                if (!source.Next(byte))
                    return false;
                if (four) {
                    put(byte >> 4);
                    if (2 * i + 1 < value)
                        put(byte & 15);
                } else {
                    put(byte);
                }
            }
            if (bytes & 1 && !source.Next(byte))
                return false;
        }
    }
    return true;
}

// Unpacks one stored row into the bitmap's row (and the mask's).
void UnpackRow(const uint8_t *in, const BmpLayout &layout, uint8_t *out, uint8_t *mask)
{
    const int64_t width = layout.width;
    switch (layout.bits) {
    case 1:
        for (int64_t x = 0; x < width; ++x)
            out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    case 4:
        for (int64_t x = 0; x < width; ++x)
            out[x] = x & 1 ? in[x >> 1] & 15 : in[x >> 1] >> 4;
        break;
    case 8: std::memcpy(out, in, static_cast<size_t>(width)); break;
    default: {
        const size_t step = layout.bits / 8;
        for (int64_t x = 0; x < width; ++x, in += step, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (mask)
                mask[x] = in[3] < 128 ? 1 : 0;
        }
    }
    }
}

} // namespace

BmpRead ReadBmp(int fd, uint64_t fileSize, const std::string &path, Graphic &graphic, std::string &error)
{
    const std::string cutShort = path + " is cut short";
    uint8_t head[14 + 124];
    const size_t size = ReadFileAt(fd, head, sizeof head, 0);
    BmpLayout layout;
    const BmpRead judged = ParseHeaders(head, size, fileSize, layout, error);
    if (judged != BmpRead::Read) {
        if (judged == BmpRead::Refused && error.empty())
            error = cutShort;
        return judged;
    }
    // The pixels and the mask together stay within the cap.
    const uint16_t bitCount = layout.bits == 1 ? 1 : layout.bits <= 8 ? 8 : 24;
    uint64_t pixelBytes = 0;
    uint64_t maskBytes = 0;
    if (!qxhost::BitmapStoreBytes(layout.width, layout.height, bitCount, pixelBytes)
        || (layout.alpha && !qxhost::BitmapStoreBytes(layout.width, layout.height, 1, maskBytes))
        || pixelBytes > qxhost::GetBitmapByteCap() || maskBytes > qxhost::GetBitmapByteCap() - pixelBytes) {
        error = "picture too large";
        return BmpRead::Refused;
    }
    const bool runLengths = layout.compression == kRle8 || layout.compression == kRle4;
    const uint64_t rowBytes = RowBytes(static_cast<uint64_t>(layout.width), layout.bits);
    if (!runLengths && (fileSize - layout.dataAt) / rowBytes < static_cast<uint64_t>(layout.height)) {
        error = cutShort;
        return BmpRead::Refused;
    }
    BitmapPalette palette(static_cast<uint16_t>(layout.entries));
    if (layout.entries) {
        std::vector<uint8_t> table(size_t{layout.entries} * layout.entryBytes);
        if (ReadFileAt(fd, table.data(), table.size(), layout.tableAt) != table.size()) {
            error = cutShort;
            return BmpRead::Refused;
        }
        for (uint32_t i = 0; i < layout.entries; ++i) {
            const uint8_t *entry = table.data() + size_t{i} * layout.entryBytes;
            palette.SetEntry(static_cast<uint16_t>(i), BitmapColor(entry[2], entry[1], entry[0]));
        }
    }
    const Size pictureSize(layout.width, layout.height);
    Bitmap bitmap(pictureSize, bitCount, bitCount == 24 ? nullptr : &palette);
    Bitmap mask;
    if (layout.alpha) {
        BitmapPalette blackWhite(2);
        blackWhite.SetEntry(1, BitmapColor(255, 255, 255));
        mask = Bitmap(pictureSize, 1, &blackWhite);
    }
    {
        auto access = WriteAccess(bitmap);
        auto maskAccess = layout.alpha ? WriteAccess(mask) : WriteAccessPtr(nullptr, AccessDeleter{&mask});
        if (!access || (layout.alpha && !maskAccess)) {
            error = "picture too large";
            return BmpRead::Refused;
        }
        if (runLengths) {
            FileBytes source(fd, layout.dataAt, fileSize);
            if (!DecodeRunLengths(source, layout, *access)) {
                error = cutShort;
                return BmpRead::Refused;
            }
        } else {
            const int64_t piece = static_cast<int64_t>(std::max<uint64_t>(1, kPieceBytes / rowBytes));
            std::vector<uint8_t> rows(static_cast<size_t>(std::min<int64_t>(piece, layout.height) * rowBytes));
            for (int64_t first = 0; first < layout.height; first += piece) {
                const int64_t count = std::min(piece, layout.height - first);
                const size_t bytes = static_cast<size_t>(count * static_cast<int64_t>(rowBytes));
                if (ReadFileAt(fd, rows.data(), bytes, layout.dataAt + static_cast<uint64_t>(first) * rowBytes)
                    != bytes) {
                    error = cutShort;
                    return BmpRead::Refused;
                }
                for (int64_t i = 0; i < count; ++i) {
                    const int64_t stored = first + i;
                    const int64_t y = layout.topDown ? stored : layout.height - 1 - stored;
                    UnpackRow(rows.data() + static_cast<size_t>(i) * rowBytes, layout, access->GetScanline(y),
                              maskAccess ? maskAccess->GetScanline(y) : nullptr);
                }
            }
        }
    }
    graphic = layout.alpha ? Graphic(BitmapEx(bitmap, mask)) : Graphic(bitmap);
    return BmpRead::Read;
}

bool WriteBmp(const Graphic &graphic, mason::AtomicFile &file, std::string &error)
{
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    auto access = ReadAccess(bitmap);
    if (!access) {
        error = "empty picture";
        return false;
    }
    const int64_t width = access->Width();
    const int64_t height = access->Height();
    uint32_t bits = 24;
    uint32_t entries = 0;
    if (access->GetBitCount() != 24 && !graphic.IsTransparent()) {
        if (access->GetBitCount() == 1) {
            bits = 1;
            entries = 2;
        } else {
            // Entries up to the highest index used, so that any index has a
            // colour (black beyond the palette).
            entries = std::max<uint32_t>(access->GetPaletteEntryCount(), 1);
            for (int64_t y = 0; y < height && entries < 256; ++y) {
                const uint8_t *in = access->GetScanline(y);
                for (int64_t x = 0; x < width; ++x)
                    entries = std::max<uint32_t>(entries, in[x] + 1u);
            }
            entries = std::min<uint32_t>(entries, 256);
            bits = entries <= 16 ? 4 : 8;
        }
    }
    const uint64_t rowBytes = RowBytes(static_cast<uint64_t>(width), bits);
    const uint64_t dataAt = 14 + 40 + uint64_t{entries} * 4;
    if (width > INT32_MAX || height > INT32_MAX || rowBytes > (UINT32_MAX - dataAt) / static_cast<uint64_t>(height)) {
        error = "picture too large for a BMP file";
        return false;
    }
    const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(height);

    // The headers and colour table. The resolution is 100 dots per inch, as
    // Qt's writer gave it.
    std::vector<uint8_t> head{'B', 'M'};
    PutLittle(head, static_cast<uint32_t>(dataAt + imageBytes), 4);
    PutLittle(head, 0, 4);
    PutLittle(head, static_cast<uint32_t>(dataAt), 4);
    PutLittle(head, 40, 4);
    PutLittle(head, static_cast<uint32_t>(width), 4);
    PutLittle(head, static_cast<uint32_t>(height), 4);
    PutLittle(head, 1, 2);
    PutLittle(head, bits, 2);
    PutLittle(head, kRgb, 4);
    PutLittle(head, static_cast<uint32_t>(imageBytes), 4);
    PutLittle(head, 3937, 4);
    PutLittle(head, 3937, 4);
    PutLittle(head, entries, 4);
    PutLittle(head, entries, 4);
    for (uint32_t i = 0; i < entries; ++i) {
        const BitmapColor &c = access->GetPaletteColor(static_cast<uint16_t>(i));
        head.insert(head.end(), {c.GetBlue(), c.GetGreen(), c.GetRed(), 0});
    }
    if (!file.writeAll(head.data(), head.size())) {
        error = "cannot write: " + file.errorString();
        return false;
    }

    // The rows, bottom first, gathered into pieces of about 1 MiB.
    const int64_t piece = static_cast<int64_t>(std::max<uint64_t>(1, kPieceBytes / rowBytes));
    std::vector<uint8_t> rows(static_cast<size_t>(std::min<int64_t>(piece, height) * rowBytes));
    const bool rgb = access->GetBitCount() == 24;
    for (int64_t done = 0; done < height;) {
        const int64_t count = std::min(piece, height - done);
        std::fill(rows.begin(), rows.end(), 0);
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t *in = access->GetScanline(height - 1 - (done + i));
            uint8_t *out = rows.data() + static_cast<size_t>(i) * rowBytes;
            if (rgb) {
                for (int64_t x = 0; x < width; ++x, in += 3, out += 3) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                }
            } else if (bits == 24) {
                for (int64_t x = 0; x < width; ++x, out += 3) {
                    const BitmapColor &c = access->GetPaletteColor(in[x]);
                    out[0] = c.GetBlue();
                    out[1] = c.GetGreen();
                    out[2] = c.GetRed();
                }
            } else if (bits == 8) {
                std::memcpy(out, in, static_cast<size_t>(width));
            } else if (bits == 4) {
                for (int64_t x = 0; x < width; ++x)
                    out[x >> 1] |= static_cast<uint8_t>((in[x] & 15) << (x & 1 ? 0 : 4));
            } else {
                for (int64_t x = 0; x < width; ++x)
                    out[x >> 3] |= static_cast<uint8_t>((in[x] & 1) << (7 - (x & 7)));
            }
        }
        if (!file.writeAll(rows.data(), static_cast<size_t>(count * static_cast<int64_t>(rowBytes)))) {
            error = "cannot write: " + file.errorString();
            return false;
        }
        done += count;
    }
    return true;
}

} // namespace filterhost
