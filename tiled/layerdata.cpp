#include "tiled/layerdata.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <limits>

namespace tiled {

namespace {

bool failLayerData(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QString cellCountText(qint64 held, qint64 cells)
{
    return QStringLiteral("the layer's data holds %1 of its %2 cells").arg(held).arg(cells);
}

bool isDataSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// GIDs from little-endian words; the caller has checked the size.
std::vector<std::uint32_t> wordsOf(const unsigned char *bytes, qint64 cells)
{
    std::vector<std::uint32_t> gids(static_cast<std::size_t>(cells));
    for (std::size_t i = 0; i < gids.size(); ++i) {
        const unsigned char *p = bytes + i * 4;
        gids[i]
            = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    return gids;
}

// The output of a decompression grows as the stream yields bytes, doubling
// up to what the layer needs, so that a small stream that ends early never
// costs the memory of a large layer.
void growOutput(std::vector<unsigned char> &out, std::size_t needed)
{
    const std::size_t next = out.empty() ? std::size_t(64) * 1024 : out.size() * 2;
    out.resize(std::min(next, needed));
}

// zlib and gzip streams (zlib tells them apart by their first bytes) into
// exactly `needed` bytes. One byte more is asked for at the end, to tell a
// stream that goes on from one that ends where the layer does.
bool inflateExactly(const QByteArray &in, std::vector<unsigned char> &out, std::size_t needed, const char *what,
                    qint64 cells, QString *error)
{
    if (in.size() > std::numeric_limits<uInt>::max() || needed > std::numeric_limits<uInt>::max())
        return failLayerData(error, QStringLiteral("the layer's data is too large"));
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return failLayerData(error, QStringLiteral("cannot start the %1 decoder").arg(QLatin1String(what)));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    stream.avail_in = static_cast<uInt>(in.size());
    QString message;
    for (;;) {
        if (stream.total_out == out.size()) {
            if (out.size() == needed) {
                // The layer is full: the stream must end here.
                unsigned char extra = 0;
                stream.next_out = &extra;
                stream.avail_out = 1;
                const int status = inflate(&stream, Z_NO_FLUSH);
                if (stream.avail_out == 0)
                    message = QStringLiteral("the %1 data holds more than the layer's %2 cells")
                                  .arg(QLatin1String(what))
                                  .arg(cells);
                else if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR)
                    message = QStringLiteral("the %1 data is corrupt").arg(QLatin1String(what));
                else if (status != Z_STREAM_END)
                    message = QStringLiteral("the %1 data is cut short").arg(QLatin1String(what));
                break;
            }
            growOutput(out, needed);
        }
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            if (stream.total_out != needed)
                message = cellCountText(static_cast<qint64>(stream.total_out / 4), cells);
            break;
        }
        if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR) {
            message = QStringLiteral("the %1 data is corrupt").arg(QLatin1String(what));
            break;
        }
        if (stream.avail_out != 0 && (stream.avail_in == 0 || status == Z_BUF_ERROR)) {
            message = QStringLiteral("the %1 data is cut short").arg(QLatin1String(what));
            break;
        }
    }
    inflateEnd(&stream);
    if (!message.isEmpty())
        return failLayerData(error, message);
    return true;
}

int windowLogFor(std::size_t bytes)
{
    int log = 10;
    while (log < 27 && (std::size_t(1) << log) < bytes)
        ++log;
    // Streams written without their size declare the window of their level
    // (up to 8 MiB at the usual ones); larger windows are only needed by
    // larger layers.
    return std::max(log + 1, 23);
}

bool zstdExactly(const QByteArray &in, std::vector<unsigned char> &out, std::size_t needed, qint64 cells,
                 QString *error)
{
    ZSTD_DCtx *context = ZSTD_createDCtx();
    if (!context)
        return failLayerData(error, QStringLiteral("cannot start the zstd decoder"));
    ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, windowLogFor(needed));
    ZSTD_inBuffer input{in.constData(), static_cast<std::size_t>(in.size()), 0};
    std::size_t produced = 0;
    QString message;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() == needed) {
                // The layer is full but the frame is not over: one byte
                // more tells whether it holds more.
                unsigned char extra = 0;
                ZSTD_outBuffer one{&extra, 1, 0};
                const std::size_t more = ZSTD_decompressStream(context, &one, &input);
                if (ZSTD_isError(more))
                    message
                        = QStringLiteral("the zstd data is corrupt (%1)").arg(QLatin1String(ZSTD_getErrorName(more)));
                else if (one.pos != 0)
                    message = QStringLiteral("the zstd data holds more than the layer's %1 cells").arg(cells);
                else if (more != 0)
                    message = QStringLiteral("the zstd data is cut short");
                else if (input.pos != input.size)
                    message = QStringLiteral("the zstd data goes on after its end");
                break;
            }
            growOutput(out, needed);
        }
        ZSTD_outBuffer output{out.data(), out.size(), produced};
        const std::size_t consumed = input.pos;
        const std::size_t before = produced;
        const std::size_t status = ZSTD_decompressStream(context, &output, &input);
        produced = output.pos;
        if (ZSTD_isError(status)) {
            message = QStringLiteral("the zstd data is corrupt (%1)").arg(QLatin1String(ZSTD_getErrorName(status)));
            break;
        }
        if (status == 0) {
            // One frame ended; the data is one frame.
            if (input.pos != input.size)
                message = QStringLiteral("the zstd data goes on after its end");
            else if (produced != needed)
                message = cellCountText(static_cast<qint64>(produced / 4), cells);
            break;
        }
        if (produced < out.size() && (input.pos == input.size || (input.pos == consumed && produced == before))) {
            message = QStringLiteral("the zstd data is cut short");
            break;
        }
    }
    ZSTD_freeDCtx(context);
    if (!message.isEmpty())
        return failLayerData(error, message);
    return true;
}

std::optional<std::vector<std::uint32_t>> decodeCsv(const QByteArray &text, qint64 cells, QString *error)
{
    // The cells are counted as they come: a short text costs little
    // whatever size the layer declares.
    std::vector<std::uint32_t> gids;
    const char *p = text.constData();
    const char *const end = p + text.size();
    for (;;) {
        while (p < end && isDataSpace(*p))
            ++p;
        if (p == end)
            break;
        if (*p < '0' || *p > '9') {
            failLayerData(error,
                          QStringLiteral("the layer's CSV data holds \"%1\", not a tile number")
                              .arg(QString::fromLatin1(p, std::min<qsizetype>(end - p, 12))));
            return std::nullopt;
        }
        std::uint64_t value = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(*p - '0');
            if (value > 0xFFFFFFFFu) {
                failLayerData(error, QStringLiteral("a tile number of the layer's CSV data passes 32 bits"));
                return std::nullopt;
            }
            ++p;
        }
        if (static_cast<qint64>(gids.size()) == cells) {
            failLayerData(error, QStringLiteral("the layer's CSV data holds more than its %1 cells").arg(cells));
            return std::nullopt;
        }
        gids.push_back(static_cast<std::uint32_t>(value));
        while (p < end && isDataSpace(*p))
            ++p;
        if (p < end) {
            if (*p != ',') {
                failLayerData(error,
                              QStringLiteral("the layer's CSV data has \"%1\" where a comma belongs")
                                  .arg(QString::fromLatin1(p, 1)));
                return std::nullopt;
            }
            ++p;
        }
    }
    if (static_cast<qint64>(gids.size()) != cells) {
        failLayerData(error, cellCountText(static_cast<qint64>(gids.size()), cells));
        return std::nullopt;
    }
    return gids;
}

} // namespace

std::optional<DataCompression> parseCompression(const QString &text)
{
    if (text.isEmpty())
        return DataCompression::None;
    if (text == QLatin1String("zlib"))
        return DataCompression::Zlib;
    if (text == QLatin1String("gzip"))
        return DataCompression::Gzip;
    if (text == QLatin1String("zstd"))
        return DataCompression::Zstd;
    return std::nullopt;
}

std::optional<std::vector<std::uint32_t>> decodeLayerBytes(const QByteArray &bytes, DataCompression compression,
                                                           qint64 cells, QString *error)
{
    if (cells < 0 || cells > std::numeric_limits<qint64>::max() / 4) {
        failLayerData(error, QStringLiteral("the layer's size is out of range"));
        return std::nullopt;
    }
    const qint64 needed = cells * 4;
    if (compression == DataCompression::None) {
        if (bytes.size() != needed) {
            if (bytes.size() > needed)
                failLayerData(error, QStringLiteral("the layer's data holds more than its %1 cells").arg(cells));
            else
                failLayerData(error, cellCountText(bytes.size() / 4, cells));
            return std::nullopt;
        }
        return wordsOf(reinterpret_cast<const unsigned char *>(bytes.constData()), cells);
    }
    std::vector<unsigned char> out;
    const std::size_t size = static_cast<std::size_t>(needed);
    const bool done = compression == DataCompression::Zstd
        ? zstdExactly(bytes, out, size, cells, error)
        : inflateExactly(bytes, out, size, compression == DataCompression::Zlib ? "zlib" : "gzip", cells, error);
    if (!done)
        return std::nullopt;
    return wordsOf(out.data(), cells);
}

std::optional<std::vector<std::uint32_t>> decodeLayerData(const QByteArray &text, DataEncoding encoding,
                                                          DataCompression compression, qint64 cells, QString *error)
{
    if (encoding == DataEncoding::Csv) {
        if (compression != DataCompression::None) {
            failLayerData(error, QStringLiteral("CSV layer data cannot be compressed"));
            return std::nullopt;
        }
        return decodeCsv(text, cells, error);
    }
    QByteArray compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (!isDataSpace(c))
            compact.append(c);
    }
    // Uncompressed data can be judged by its length before it is decoded.
    if (compression == DataCompression::None && cells <= std::numeric_limits<qint64>::max() / 8
        && compact.size() / 4 * 3 > cells * 4 + 3) {
        failLayerData(error, QStringLiteral("the layer's data holds more than its %1 cells").arg(cells));
        return std::nullopt;
    }
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(compact, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        failLayerData(error, QStringLiteral("the layer's base64 data does not decode"));
        return std::nullopt;
    }
    return decodeLayerBytes(decoded.decoded, compression, cells, error);
}

} // namespace tiled
