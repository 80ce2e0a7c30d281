#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <zlib.h>

#include <cstring>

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

} // namespace testsupport
