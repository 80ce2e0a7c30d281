/*
 * Converts between BMP files and Graphic objects. ReadBmpFrom gets a verdict and layout from
 * mason::judgeBmp and refuses pictures whose pixel and mask stores pass the bitmap byte cap. It
 * then builds the palette from the colour table and lets readBmpPixels fill the bitmap through
 * GraphicRows, which also fills a 1-bit mask when the layout has alpha. WriteBmp picks 1, 4, 8 or
 * 24 bits and writes the 14-byte file header, the 40-byte info header and the colour table as one
 * write. It then writes the rows, bottom first, in batches of about 1 MiB.
 */
#include "filters/host/bmpfile.h"

#include "common/atomicfile.h"
#include "filters/host/bitmapaccess.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace filterhost {
namespace {

// The value written into the info header's compression field for uncompressed rows.
constexpr uint32_t kRgb = 0;

// Rows are written in pieces of about this size.
constexpr size_t kPieceBytes = size_t{1} << 20;

// Low byte first: 0x12345678 with 4 bytes gives 78 56 34 12.
void PutLittle(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Bytes of one stored row: whole 32-bit words.
uint64_t RowBytes(uint64_t width, uint32_t bits)
{
    // Rounds the row's bits up to a multiple of 32: width 5 at 24 bits is 120 bits, so (120 + 31)
    // / 32 * 4 = 16 bytes.
    return (width * bits + 31) / 32 * 4;
}

// The decoder's rows, straight into the bitmap (and the mask, set where
// alpha is below 128).
class GraphicRows final : public mason::BmpRows {
public:
    GraphicRows(BitmapWriteAccess &access, BitmapWriteAccess *mask) : m_access(access), m_mask(mask) {}
    // Indexed rows go straight into the bitmap's scanline, with no conversion.
    uint8_t *indexRow(int64_t y) override { return m_access.GetScanline(y); }
    void colourRow(int64_t y, int64_t x, const mason::Argb *colours, int64_t count) override
    {
        // Three bytes per pixel, red first; WriteBmp reverses this order when it writes.
        uint8_t *out = m_access.GetScanline(y) + x * 3;
        // A null m_mask means the layout has no alpha, and only the colour bytes are written.
        uint8_t *transparent = m_mask ? m_mask->GetScanline(y) + x : nullptr;
        for (int64_t i = 0; i < count; ++i, out += 3) {
            out[0] = static_cast<uint8_t>(mason::redOf(colours[i]));
            out[1] = static_cast<uint8_t>(mason::greenOf(colours[i]));
            out[2] = static_cast<uint8_t>(mason::blueOf(colours[i]));
            if (transparent)
                transparent[i] = mason::alphaOf(colours[i]) < 128 ? 1 : 0;
        }
    }

private:
    BitmapWriteAccess &m_access;
    BitmapWriteAccess *m_mask;
};

} // namespace

BmpRead ReadBmpFrom(const mason::ByteSource &source, const std::string &path, Graphic &graphic, std::string &error,
                    mason::BmpScope scope)
{
    const std::string cutShort = path + " is cut short";
    const mason::BmpJudgement judged = mason::judgeBmp(source, scope);
    // NotBmp and Other return without setting error; only refusals and short files get a message.
    switch (judged.verdict) {
    case mason::BmpVerdict::Taken: break;
    case mason::BmpVerdict::NotBmp:
    case mason::BmpVerdict::Other: return BmpRead::Other;
    case mason::BmpVerdict::CutShort: error = cutShort; return BmpRead::Refused;
    case mason::BmpVerdict::Refused:
        error = scope == mason::BmpScope::Host
            ? "cannot read the picture: " + judged.reason
            : "cannot read the picture: a BMP with " + judged.reason + " is not taken";
        return BmpRead::Refused;
    }
    const mason::BmpLayout &layout = judged.layout;
    // The pixels and the mask together stay within the cap.
    const uint16_t bitCount = layout.bits == 1 ? 1 : layout.indexed() ? 8 : 24;
    uint64_t pixelBytes = 0;
    uint64_t maskBytes = 0;
    if (!qxhost::BitmapStoreBytes(layout.width, layout.height, bitCount, pixelBytes)
        || (layout.hasAlpha && !qxhost::BitmapStoreBytes(layout.width, layout.height, 1, maskBytes))
        || pixelBytes > qxhost::GetBitmapByteCap() || maskBytes > qxhost::GetBitmapByteCap() - pixelBytes) {
        error = "picture too large";
        return BmpRead::Refused;
    }
    // filterhost's own kinds have all their rows in the file before anything
    // is allocated.
    if (scope == mason::BmpScope::Host && !layout.runLength()
        && (source.size() - layout.dataAt) / layout.rowBytes() < static_cast<uint64_t>(layout.height)) {
        error = cutShort;
        return BmpRead::Refused;
    }
    std::vector<mason::Argb> colours;
    if (!mason::readBmpColourTable(source, layout, colours)) {
        error = cutShort;
        return BmpRead::Refused;
    }
    // The palette has exactly as many entries as the file's colour table.
    BitmapPalette palette(static_cast<uint16_t>(colours.size()));
    for (size_t i = 0; i < colours.size(); ++i)
        palette.SetEntry(static_cast<uint16_t>(i),
                         BitmapColor(static_cast<uint8_t>(mason::redOf(colours[i])),
                                     static_cast<uint8_t>(mason::greenOf(colours[i])),
                                     static_cast<uint8_t>(mason::blueOf(colours[i]))));
    const Size pictureSize(layout.width, layout.height);
    Bitmap bitmap(pictureSize, bitCount, bitCount == 24 ? nullptr : &palette);
    Bitmap mask;
    if (layout.hasAlpha) {
        // Index 0 is black by default and index 1 is set to white, the value GraphicRows writes
        // for a transparent pixel.
        BitmapPalette blackWhite(2);
        blackWhite.SetEntry(1, BitmapColor(255, 255, 255));
        mask = Bitmap(pictureSize, 1, &blackWhite);
    }
    {
        auto access = WriteAccess(bitmap);
        // Without alpha, a null pointer stands in for the mask access; its deleter is never
        // called.
        auto maskAccess = layout.hasAlpha ? WriteAccess(mask) : WriteAccessPtr(nullptr, AccessDeleter{&mask});
        if (!access || (layout.hasAlpha && !maskAccess)) {
            error = "picture too large";
            return BmpRead::Refused;
        }
        GraphicRows rows(*access, maskAccess.get());
        // Any result other than Read is reported as a short file.
        if (mason::readBmpPixels(source, layout, rows) != mason::BmpPixels::Read) {
            error = cutShort;
            return BmpRead::Refused;
        }
    }
    graphic = layout.hasAlpha ? Graphic(BitmapEx(bitmap, mask)) : Graphic(bitmap);
    return BmpRead::Read;
}

BmpRead ReadBmp(int fd, uint64_t fileSize, const std::string &path, Graphic &graphic, std::string &error)
{
    return ReadBmpFrom(mason::FileSource(fd, fileSize), path, graphic, error, mason::BmpScope::Host);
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
    // 24-bit bitmaps and transparent graphics are written at 24 bits. The mask itself is not
    // written, so indexed transparent pictures are expanded through their palette.
    if (access->GetBitCount() != 24 && !graphic.IsTransparent()) {
        if (access->GetBitCount() == 1) {
            bits = 1;
            entries = 2;
        } else {
            // Entries up to the highest index used, so that any index has a
            // colour (black beyond the palette).
            entries = std::max<uint32_t>(access->GetPaletteEntryCount(), 1);
            // The scan stops once 256 entries are reached. For example, a 4-entry palette with a
            // pixel of index 9 gives 10 entries and so 4 bits.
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
    // The 14-byte file header plus the 40-byte info header plus 4 bytes per entry: 16 entries put
    // the pixels at byte 118.
    const uint64_t dataAt = 14 + 40 + uint64_t{entries} * 4;
    // Every size field is 32 bits. The division tests rowBytes × height + dataAt ≤ UINT32_MAX
    // without computing a product that could overflow.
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
    // A positive height tells readers that the rows are stored bottom first.
    PutLittle(head, static_cast<uint32_t>(height), 4);
    PutLittle(head, 1, 2);
    PutLittle(head, bits, 2);
    PutLittle(head, kRgb, 4);
    PutLittle(head, static_cast<uint32_t>(imageBytes), 4);
    // 100 dots per inch is 100 / 0.0254, or about 3937 pixels per metre.
    PutLittle(head, 3937, 4);
    PutLittle(head, 3937, 4);
    PutLittle(head, entries, 4);
    PutLittle(head, entries, 4);
    for (uint32_t i = 0; i < entries; ++i) {
        const BitmapColor &c = access->GetPaletteColor(static_cast<uint16_t>(i));
        // Each table entry is blue, green, red and then a zero byte.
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
        // Zeroing is needed because the 4- and 1-bit paths OR bits into place, and every row's
        // padding must be zero.
        std::fill(rows.begin(), rows.end(), 0);
        for (int64_t i = 0; i < count; ++i) {
            // When done + i is 0, this reads scanline height − 1, the bitmap's last row.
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
                // An even x fills the high nibble: x = 3 lands in the low nibble of byte 1.
                for (int64_t x = 0; x < width; ++x)
                    out[x >> 1] |= static_cast<uint8_t>((in[x] & 15) << (x & 1 ? 0 : 4));
            } else {
                // The leftmost pixel takes the top bit: x = 9 sets bit 6 of byte 1.
                for (int64_t x = 0; x < width; ++x)
                    out[x >> 3] |= static_cast<uint8_t>((in[x] & 1) << (7 - (x & 7)));
            }
        }
        // Only count rows are written, so a last batch shorter than the buffer sends no stale
        // rows.
        if (!file.writeAll(rows.data(), static_cast<size_t>(count * static_cast<int64_t>(rowBytes)))) {
            error = "cannot write: " + file.errorString();
            return false;
        }
        done += count;
    }
    return true;
}

} // namespace filterhost
