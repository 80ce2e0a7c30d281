#include "map_editor/core/mapfile.h"

#include "common/filebytes.h"
#include "common/picturereader.h"
#include "common/savefile.h"
#include "map_editor/core/tileset.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tilemason {

namespace {

// Larger map files are refused before reading: the biggest grid written by
// the editor takes about 8 MB.
constexpr qint64 MaxMapFileBytes = 64 * 1024 * 1024;

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads text lines and numbers from the file's bytes. A line ends at CR LF,
// and for files edited elsewhere at a lone LF or CR.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    // The rest of the current line, consuming its end. False at end of file.
    bool line(QByteArray *out)
    {
        if (atEnd())
            return false;
        qsizetype end = m_pos;
        while (end < m_bytes.size() && m_bytes[end] != '\r' && m_bytes[end] != '\n')
            ++end;
        *out = m_bytes.mid(m_pos, end - m_pos);
        m_pos = end;
        skipLineEnd();
        return true;
    }

    // One number field: blanks and line ends before it are skipped, the field
    // runs to the next blank, comma or line end, and the blanks, one comma and
    // one line end after it are consumed.
    QByteArray field()
    {
        while (!atEnd() && (isBlank(at()) || at() == '\r' || at() == '\n'))
            ++m_pos;
        const qsizetype start = m_pos;
        while (!atEnd() && !isBlank(at()) && at() != ',' && at() != '\r' && at() != '\n')
            ++m_pos;
        const QByteArray text = m_bytes.mid(start, m_pos - start);
        while (!atEnd() && isBlank(at()))
            ++m_pos;
        if (!atEnd() && at() == ',')
            ++m_pos;
        skipLineEnd();
        return text;
    }

private:
    char at() const { return m_bytes[m_pos]; }
    void skipLineEnd()
    {
        if (!atEnd() && at() == '\r')
            ++m_pos;
        if (!atEnd() && at() == '\n')
            ++m_pos;
    }

    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

// Nearest whole number, halves to even, if it fits a signed 16-bit integer.
std::optional<Integer> toInteger(double value)
{
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<Integer>(rounded);
}

// The decimal number at the start of [begin, end): optional blanks and sign,
// digits with an optional fraction, an optional exponent (E or D). Returns the
// value and where the number ended; no digits at all give 0 at `begin`.
double leadingNumber(const char *begin, const char *end, const char **stop)
{
    const char *p = begin;
    while (p < end && isBlank(*p))
        ++p;
    std::string text;
    if (p < end && (*p == '+' || *p == '-'))
        text += *p++;
    bool digits = false;
    while (p < end && isDigit(*p)) {
        text += *p++;
        digits = true;
    }
    if (p < end && *p == '.') {
        text += *p++;
        while (p < end && isDigit(*p)) {
            text += *p++;
            digits = true;
        }
    }
    if (!digits) {
        *stop = begin;
        return 0.0;
    }
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
        const char *q = p + 1;
        std::string exponent = "e";
        if (q < end && (*q == '+' || *q == '-'))
            exponent += *q++;
        if (q < end && isDigit(*q)) {
            while (q < end && isDigit(*q))
                exponent += *q++;
            text += exponent;
            p = q;
        }
    }
    *stop = p;
    return std::strtod(text.c_str(), nullptr);
}

// A size line: the whole field must be one number that names a last index
// inside the grid limits.
std::optional<Integer> lastIndex(const QByteArray &field, const char *what, QString *error)
{
    const char *stop = nullptr;
    const double value = leadingNumber(field.constData(), field.constData() + field.size(), &stop);
    if (field.isEmpty() || stop != field.constData() + field.size()) {
        fail(error, QStringLiteral("the %1 line is not a number").arg(QLatin1String(what)));
        return std::nullopt;
    }
    const std::optional<Integer> index = toInteger(value);
    if (!index || *index < 0 || *index >= MaxGridCells) {
        fail(error, QStringLiteral("the %1 is outside 1..%2 cells").arg(QLatin1String(what)).arg(MaxGridCells));
        return std::nullopt;
    }
    return index;
}

QByteArray sizeLine(Integer value)
{
    // One character for the sign (a space when positive), the digits, a space.
    QByteArray text = QByteArray::number(value);
    if (value >= 0)
        text.prepend(' ');
    return text + ' ';
}

} // namespace

QString fileNameOfPath(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString mapNameFromPath(const QString &path)
{
    const QString name = fileNameOfPath(path);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QByteArray formatMapFile(const MapDefines &state, const QString &name)
{
    const QByteArray crlf("\r\n");
    QByteArray out;
    const int columns = state.grid.columns();
    const int rows = state.grid.rows();
    out.reserve(64 + columns * rows * 4);
    out += state.TileFile.toUtf8() + crlf;
    out += sizeLine(state.MaxX()) + crlf;
    out += sizeLine(state.MaxY()) + crlf;
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            out += QByteArray::number(state.grid(x, y).Tile);
            out += ',';
        }
    }
    out += crlf;
    out += name.toUtf8() + crlf;
    return out;
}

namespace {

// Lines are UTF-8; files written by older programs carry 8-bit Latin-1 paths
// and names, which are not valid UTF-8 and are read as Latin-1 instead.
QString decodeLine(const QByteArray &text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(text);
    return utf8.hasError() ? QString::fromLatin1(text) : decoded;
}

} // namespace

std::optional<MapFileData> parseMapFile(const QByteArray &bytes, QString *error)
{
    Reader reader(bytes);
    MapFileData data;
    QByteArray text;
    if (!reader.line(&text)) {
        fail(error, QStringLiteral("the file is empty"));
        return std::nullopt;
    }
    data.tileFile = decodeLine(text);
    const std::optional<Integer> maxX = lastIndex(reader.field(), "width", error);
    if (!maxX)
        return std::nullopt;
    const std::optional<Integer> maxY = lastIndex(reader.field(), "height", error);
    if (!maxY)
        return std::nullopt;
    data.maxX = *maxX;
    data.maxY = *maxY;
    if (!reader.line(&data.tileList)) {
        fail(error, QStringLiteral("the tile list is missing"));
        return std::nullopt;
    }
    if (reader.line(&text))
        data.name = decodeLine(text);
    return data;
}

std::optional<MapGrid> buildGrid(const MapFileData &data, int sheetWidth, QString *error)
{
    if (tilesPerRow(sheetWidth, 8) <= 0) {
        fail(error, QStringLiteral("the tile bitmap is narrower than 8 pixels"));
        return std::nullopt;
    }
    if (data.maxX < 0 || data.maxY < 0 || data.maxX >= MaxGridCells || data.maxY >= MaxGridCells) {
        fail(error, QStringLiteral("the map size is outside the grid limits"));
        return std::nullopt;
    }
    MapGrid grid;
    grid.resize(data.maxX + 1, data.maxY + 1);
    const char *rest = data.tileList.constData();
    const char *const end = rest + data.tileList.size();
    // Once no comma is left, the remainder is every further cell's entry; it
    // is read once, not once per cell.
    std::optional<std::optional<Integer>> remainder;
    for (int x = 0; x <= data.maxX; ++x) {
        for (int y = 0; y <= data.maxY; ++y) {
            // The entry runs to the next comma, which is consumed; without one
            // the whole remainder is the entry and stays for the next cell.
            const char *comma = remainder
                ? nullptr
                : static_cast<const char *>(std::memchr(rest, ',', static_cast<std::size_t>(end - rest)));
            std::optional<Integer> tile;
            const char *stop = nullptr;
            if (comma) {
                tile = toInteger(leadingNumber(rest, comma, &stop));
            } else {
                if (!remainder)
                    remainder = toInteger(leadingNumber(rest, end, &stop));
                tile = *remainder;
            }
            if (!tile) {
                fail(error, QStringLiteral("the tile of cell (%1, %2) is outside the 16-bit range").arg(x).arg(y));
                return std::nullopt;
            }
            MapCell &cell = grid(x, y);
            cell.Tile = *tile;
            try {
                cell.SrcX = tileSrcX(*tile, sheetWidth);
                cell.SrcY = tileSrcY(*tile, sheetWidth);
            } catch (const OverflowError &) {
                fail(error,
                     QStringLiteral("tile %1 of cell (%2, %3) lies beyond the 16-bit pixel range")
                         .arg(*tile)
                         .arg(x)
                         .arg(y));
                return std::nullopt;
            }
            if (comma)
                rest = comma + 1;
        }
    }
    return grid;
}

std::optional<MapFileData> loadMapFileData(const QString &path, QString *error)
{
    const std::optional<QByteArray> bytes = mason::loadFileBytes(path, MaxMapFileBytes, error);
    if (!bytes)
        return std::nullopt;
    return parseMapFile(*bytes, error);
}

std::optional<LoadedMap> loadMapFile(const QString &path, QString *error)
{
    std::optional<MapFileData> data = loadMapFileData(path, error);
    if (!data)
        return std::nullopt;
    std::optional<QImage> tiles = loadTileBitmap(data->tileFile, error);
    if (!tiles) {
        if (error)
            *error = QStringLiteral("the tile bitmap %1 could not be loaded: %2").arg(data->tileFile, *error);
        return std::nullopt;
    }
    std::optional<MapGrid> grid = buildGrid(*data, tiles->width(), error);
    if (!grid)
        return std::nullopt;
    LoadedMap map{std::move(*data), std::move(*grid), QString(), std::move(*tiles)};
    map.name = map.file.name ? *map.file.name : mapNameFromPath(path);
    return map;
}

void applyLoadedMap(MapDefines &state, const LoadedMap &map)
{
    state.TileFile = map.file.tileFile;
    state.grid = map.grid;
    state.MapName = map.name;
    state.tileBitmap = map.tiles;
    state.SheetWidth = static_cast<Integer>(map.tiles.width());
    state.SheetHeight = static_cast<Integer>(map.tiles.height());
}

bool saveMapFile(const QString &path, const MapDefines &state, const QString &name, QString *error)
{
    return mason::saveBytes(path, formatMapFile(state, name), error);
}

} // namespace tilemason
