#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace testsupport {

/// A 64 x 64 picture of noise, so that every encoder has rows of real data
/// to cut in half.
inline QImage noisePicture()
{
    QImage image(64, 64, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1103515245u + 12345u;
            image.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    return image;
}

/// IMAGE as Qt writes it in FORMAT ("bmp", "jpeg", "png").
inline QByteArray encodedWithQt(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

/// A GIF of IMAGE's grey levels (Qt reads GIF but does not write it): a grey
/// ramp as colour table and 9-bit LZW codes that are all literals, with a
/// clear code every 200 codes so that the code size never grows.
inline QByteArray gifPicture(const QImage &image)
{
    const int width = image.width(), height = image.height();
    QByteArray gif("GIF89a");
    auto little16 = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char(value >> 8));
    };
    little16(width);
    little16(height);
    gif.append(char(0xF7)); // a global table of 256 colours
    gif.append(char(0));
    gif.append(char(0));
    for (int i = 0; i < 256; ++i)
        gif.append(QByteArray(3, char(i)));
    gif.append(char(0x2C));
    little16(0);
    little16(0);
    little16(width);
    little16(height);
    gif.append(char(0));
    gif.append(char(8)); // LZW minimum code size

    QByteArray codes;
    quint32 bits = 0;
    int bitCount = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            codes.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int sinceClear = 0;
    put(256);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (++sinceClear == 200) {
                put(256);
                sinceClear = 1;
            }
            put(qGray(image.pixel(x, y)));
        }
    put(257);
    if (bitCount > 0)
        codes.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(char(0x3B));
    return gif;
}

/// One PNG chunk: length, type, data and CRC.
inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    const quint32 length = static_cast<quint32>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((length >> shift) & 0xFF));
    chunk.append(type, 4);
    chunk.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(chunk.constData() + 4), uInt(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((crc >> shift) & 0xFF));
    return chunk;
}

/// The signature and IHDR of an 8-bit RGB PNG of WIDTH x HEIGHT.
inline QByteArray pngStart(quint32 width, quint32 height)
{
    QByteArray header;
    for (quint32 value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((value >> shift) & 0xFF));
    header.append(QByteArray("\x08\x02\x00\x00\x00", 5));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
}

inline QByteArray zlibCompressed(const QByteArray &bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.constData()),
              uLong(bytes.size()), 9);
    out.resize(qsizetype(size));
    return out;
}

/// An 8 x 8 black PNG that carries CHUNKS compressed text chunks of 5 MiB
/// each once decompressed (about 5 KiB each in the file).
inline QByteArray textBombPng(int chunks)
{
    QByteArray text("Comment");
    text.append('\0');
    text.append('\0'); // compression method 0
    text.append(zlibCompressed(QByteArray(5 << 20, 'a')));
    QByteArray png = pngStart(8, 8);
    for (int i = 0; i < chunks; ++i)
        png.append(pngChunk("zTXt", text));
    png.append(pngChunk("IDAT", zlibCompressed(QByteArray(8 * 25, '\0'))));
    png.append(pngChunk("IEND", {}));
    return png;
}

/// An 8 x 8 black PNG whose image data decompresses to GIB GiB of zero
/// bytes (about 1 MiB of file a GiB). The zlib stream is made of one
/// compressed MiB repeated: a full flush ends each MiB's blocks and empties
/// the dictionary, so the same bytes follow each other, and the checksum of
/// the whole is combined from the MiB's.
inline QByteArray imageDataBombPng(int gib)
{
    const QByteArray zeros(1 << 20, '\0');
    z_stream stream{};
    deflateInit(&stream, 9);
    QByteArray unit(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
    stream.avail_in = uInt(zeros.size());
    stream.next_out = reinterpret_cast<Bytef *>(unit.data());
    stream.avail_out = uInt(unit.size());
    deflate(&stream, Z_FULL_FLUSH);
    unit.resize(unit.size() - qsizetype(stream.avail_out));
    QByteArray end(64, '\0');
    stream.next_out = reinterpret_cast<Bytef *>(end.data());
    stream.avail_out = uInt(end.size());
    deflate(&stream, Z_FINISH);
    end.resize(end.size() - qsizetype(stream.avail_out) - 4); // the final block, without the checksum
    deflateEnd(&stream);

    const uLong mib
        = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    uLong checksum = adler32(0, nullptr, 0);
    const qint64 units = qint64(gib) << 10;
    QByteArray data = unit.left(2); // the zlib header
    const QByteArray blocks = unit.mid(2);
    data.reserve(qsizetype(blocks.size() * units + 64));
    for (qint64 i = 0; i < units; ++i) {
        data.append(blocks);
        checksum = adler32_combine(checksum, mib, zeros.size());
    }
    data.append(end);
    for (int shift = 24; shift >= 0; shift -= 8)
        data.append(char((checksum >> shift) & 0xFF));
    return pngStart(8, 8) + pngChunk("IDAT", data) + pngChunk("IEND", {});
}

/// A BMP file made field by field, for the readers' tests: any header size
/// (12 bytes: the core header with 16-bit sides; below 40: 16-bit sides
/// padded to the size; 40 and more: 32-bit fields, the masks inside headers
/// of 52 bytes and more), the colour table and pixels as given.
struct BmpPlan {
    std::uint32_t headerBytes = 40;
    std::int32_t width = 0;
    /// Negative: the rows run top-down.
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageBytes = 0;
    std::int32_t colorsUsed = 0;
    /// Red, green, blue and alpha masks.
    std::array<std::uint32_t, 4> masks{};
    /// The three colour masks right after a 40- or 64-byte header.
    bool masksAfterHeader = false;
    /// The colour table's bytes (blue, green, red and a fourth byte, or three
    /// bytes an entry after a core header).
    QByteArray table{};
    QByteArray pixels{};
    /// Where the header says the pixels start (right after the table if not given).
    std::optional<std::uint32_t> pixelsAt{};
};

inline QByteArray bmpFile(const BmpPlan &plan)
{
    QByteArray info;
    auto put = [&info](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            info.append(char((value >> (8 * i)) & 0xFF));
    };
    put(plan.headerBytes, 4);
    if (plan.headerBytes < 40) {
        put(std::uint16_t(plan.width), 2);
        put(std::uint16_t(plan.height), 2);
        put(plan.planes, 2);
        put(plan.bits, 2);
    } else {
        put(std::uint32_t(plan.width), 4);
        put(std::uint32_t(plan.height), 4);
        put(plan.planes, 2);
        put(plan.bits, 2);
        put(plan.compression, 4);
        put(plan.imageBytes, 4);
        put(2835, 4);
        put(2835, 4);
        put(std::uint32_t(plan.colorsUsed), 4);
        put(0, 4);
        if (plan.headerBytes >= 52)
            for (std::uint32_t mask : plan.masks)
                put(mask, 4);
        if (plan.headerBytes >= 108)
            info.append("BGRs", 4);
    }
    info = info.leftJustified(plan.headerBytes, '\0', true);
    if (plan.masksAfterHeader)
        for (int i = 0; i < 3; ++i)
            put(plan.masks[std::size_t(i)], 4);
    const std::uint32_t at = plan.pixelsAt.value_or(std::uint32_t(14 + info.size() + plan.table.size()));
    QByteArray file("BM");
    const std::uint64_t size = 14 + info.size() + plan.table.size() + plan.pixels.size();
    for (std::uint64_t value : {size, std::uint64_t(0), std::uint64_t(at)})
        for (int i = 0; i < 4; ++i)
            file.append(char((value >> (8 * i)) & 0xFF));
    return file + info + plan.table + plan.pixels;
}

/// A GIF made block by block, for the readers' tests: a logical screen with
/// or without a global colour table, a graphic control extension naming a
/// transparent index (when one is given), and one frame (or two, the second
/// one all index 0) whose pixels are written as 9-bit literal codes.
struct GifPlan {
    int screenWidth = 0;
    int screenHeight = 0;
    /// Empty: no global table. Padded with black to a power of two.
    std::vector<QRgb> globalColours{};
    int background = 0;
    int transparent = -1;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<QRgb> localColours{};
    bool interlaced = false;
    /// width x height indices, the top row first.
    std::vector<std::uint8_t> indices{};
    bool secondFrame = false;
};

inline QByteArray gifFile(const GifPlan &plan)
{
    QByteArray gif("GIF89a");
    auto little16 = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char((value >> 8) & 0xFF));
    };
    // The size field of a table of COLOURS entries, and the table padded to it.
    auto tableField = [](const std::vector<QRgb> &colours) {
        int field = 0;
        while ((2 << field) < int(colours.size()))
            ++field;
        return field;
    };
    auto appendTable = [&gif](const std::vector<QRgb> &colours, int field) {
        for (int i = 0; i < (2 << field); ++i) {
            const QRgb c = i < int(colours.size()) ? colours[std::size_t(i)] : qRgb(0, 0, 0);
            gif.append(char(qRed(c)));
            gif.append(char(qGreen(c)));
            gif.append(char(qBlue(c)));
        }
    };
    auto appendFrame = [&](const std::vector<std::uint8_t> &indices, bool interlaced, const std::vector<QRgb> &local) {
        gif.append(char(0x2C));
        little16(plan.left);
        little16(plan.top);
        little16(plan.width);
        little16(plan.height);
        const int localField = tableField(local);
        gif.append(char((local.empty() ? 0 : 0x80 | localField) | (interlaced ? 0x40 : 0)));
        if (!local.empty())
            appendTable(local, localField);
        gif.append(char(8)); // LZW minimum code size
        std::vector<int> rows;
        if (interlaced) {
            for (const auto &[first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = first; y < plan.height; y += step)
                    rows.push_back(y);
        } else {
            for (int y = 0; y < plan.height; ++y)
                rows.push_back(y);
        }
        QByteArray codes;
        quint32 bits = 0;
        int bitCount = 0;
        auto code = [&](int value) {
            bits |= quint32(value) << bitCount;
            bitCount += 9;
            while (bitCount >= 8) {
                codes.append(char(bits & 0xFF));
                bits >>= 8;
                bitCount -= 8;
            }
        };
        int sinceClear = 0;
        code(256);
        for (int y : rows)
            for (int x = 0; x < plan.width; ++x) {
                if (++sinceClear == 200) {
                    code(256);
                    sinceClear = 1;
                }
                code(indices[std::size_t(y) * std::size_t(plan.width) + std::size_t(x)]);
            }
        code(257);
        if (bitCount > 0)
            codes.append(char(bits & 0xFF));
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            gif.append(char(block.size()));
            gif.append(block);
        }
        gif.append(char(0));
    };
    little16(plan.screenWidth);
    little16(plan.screenHeight);
    const int globalField = tableField(plan.globalColours);
    gif.append(char(plan.globalColours.empty() ? 0 : 0x80 | globalField));
    gif.append(char(plan.background));
    gif.append(char(0));
    if (!plan.globalColours.empty())
        appendTable(plan.globalColours, globalField);
    if (plan.transparent >= 0)
        gif.append(QByteArray("\x21\xF9\x04\x01\x00\x00", 6) + char(plan.transparent) + char(0));
    appendFrame(plan.indices, plan.interlaced, plan.localColours);
    if (plan.secondFrame)
        appendFrame(std::vector<std::uint8_t>(plan.indices.size(), 0), false, {});
    gif.append(char(0x3B));
    return gif;
}

} // namespace testsupport
