#include "map_editor/core/mapfile.h"

#include "common/filebytes.h"
#include "common/savefile.h"
#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tilemason {

namespace {

// Larger map files are refused before reading: the biggest grid written by
// the editor takes about 8 MB.
constexpr std::int64_t MaxMapFileBytes = 64 * 1024 * 1024;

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
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    // The rest of the current line, consuming its end. False at end of file.
    bool line(std::string_view *out)
    {
        if (atEnd())
            return false;
        std::size_t end = m_pos;
        while (end < m_bytes.size() && m_bytes[end] != '\r' && m_bytes[end] != '\n')
            ++end;
        *out = m_bytes.substr(m_pos, end - m_pos);
        m_pos = end;
        skipLineEnd();
        return true;
    }

    // One number field: blanks and line ends before it are skipped, the field
    // runs to the next blank, comma or line end, and the blanks, one comma and
    // one line end after it are consumed.
    std::string_view field()
    {
        while (!atEnd() && (isBlank(at()) || at() == '\r' || at() == '\n'))
            ++m_pos;
        const std::size_t start = m_pos;
        while (!atEnd() && !isBlank(at()) && at() != ',' && at() != '\r' && at() != '\n')
            ++m_pos;
        const std::string_view text = m_bytes.substr(start, m_pos - start);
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

    std::string_view m_bytes;
    std::size_t m_pos = 0;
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
std::optional<Integer> lastIndex(std::string_view field, const char *what, mason::Error *error)
{
    const char *stop = nullptr;
    const double value = leadingNumber(field.data(), field.data() + field.size(), &stop);
    if (field.empty() || stop != field.data() + field.size()) {
        mason::fail(error, mason::concat("the ", what, " line is not a number"));
        return std::nullopt;
    }
    const std::optional<Integer> index = toInteger(value);
    if (!index || *index < 0 || *index >= MaxGridCells) {
        mason::fail(error, mason::concat("the ", what, " is outside 1..", MaxGridCells, " cells"));
        return std::nullopt;
    }
    return index;
}

void appendNumber(std::string &out, int value)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void appendSizeLine(std::string &out, Integer value)
{
    // One character for the sign (a space when positive), the digits, a space.
    if (value >= 0)
        out += ' ';
    appendNumber(out, value);
    out += ' ';
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0:
// no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

bool isUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

// Lines are UTF-8, where a byte order mark at the start is no part of the
// text; files written by older programs carry 8-bit Latin-1 paths and names,
// which are not valid UTF-8 and are read as Latin-1 instead.
std::string decodeLine(std::string_view line)
{
    if (isUtf8(line)) {
        constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
        if (line.substr(0, byteOrderMark.size()) == byteOrderMark)
            line.remove_prefix(byteOrderMark.size());
        return std::string(line);
    }
    std::string text;
    text.reserve(line.size() * 2);
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

} // namespace

std::string fileNameOfPath(std::string_view path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string mapNameFromPath(std::string_view path)
{
    std::string name = fileNameOfPath(path);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string formatMapFile(const MapDocument &map)
{
    constexpr std::string_view crlf = "\r\n";
    const MapGrid &grid = map.grid;
    const int columns = grid.columns();
    const int rows = grid.rows();
    std::string out;
    // A cell takes at most seven characters ("-32768,").
    out.reserve(map.tileSheetPath.size() + map.name.size() + 32
                + static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 7);
    out += map.tileSheetPath;
    out += crlf;
    appendSizeLine(out, static_cast<Integer>(columns - 1));
    out += crlf;
    appendSizeLine(out, static_cast<Integer>(rows - 1));
    out += crlf;
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            appendNumber(out, grid(x, y).Tile);
            out += ',';
        }
    }
    out += crlf;
    out += map.name;
    out += crlf;
    return out;
}

std::optional<MapFileData> parseMapFile(mason::ByteView bytes, mason::Error *error)
{
    Reader reader(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    MapFileData data;
    std::string_view text;
    if (!reader.line(&text)) {
        mason::fail(error, "the file is empty");
        return std::nullopt;
    }
    data.tileSheetPath = decodeLine(text);
    const std::optional<Integer> maxX = lastIndex(reader.field(), "width", error);
    if (!maxX)
        return std::nullopt;
    const std::optional<Integer> maxY = lastIndex(reader.field(), "height", error);
    if (!maxY)
        return std::nullopt;
    data.maxX = *maxX;
    data.maxY = *maxY;
    if (!reader.line(&text)) {
        mason::fail(error, "the tile list is missing");
        return std::nullopt;
    }
    data.tileList = text;
    if (reader.line(&text))
        data.name = decodeLine(text);
    return data;
}

std::optional<MapGrid> buildGrid(const MapFileData &data, int sheetWidth, mason::Error *error)
{
    if (tilesPerRow(sheetWidth, 8) <= 0) {
        mason::fail(error, "the tile bitmap is narrower than 8 pixels");
        return std::nullopt;
    }
    if (data.maxX < 0 || data.maxY < 0 || data.maxX >= MaxGridCells || data.maxY >= MaxGridCells) {
        mason::fail(error, "the map size is outside the grid limits");
        return std::nullopt;
    }
    MapGrid grid(data.maxX + 1, data.maxY + 1);
    const char *rest = data.tileList.data();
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
                mason::fail(error, mason::concat("the tile of cell (", x, ", ", y, ") is outside the 16-bit range"));
                return std::nullopt;
            }
            MapCell &cell = grid(x, y);
            cell.Tile = *tile;
            try {
                cell.SrcX = tileSrcX(*tile, sheetWidth);
                cell.SrcY = tileSrcY(*tile, sheetWidth);
            } catch (const OverflowError &) {
                mason::fail(
                    error,
                    mason::concat("tile ", *tile, " of cell (", x, ", ", y, ") lies beyond the 16-bit pixel range"));
                return std::nullopt;
            }
            if (comma)
                rest = comma + 1;
        }
    }
    return grid;
}

std::optional<MapFileData> loadMapFileData(const std::string &path, mason::Error *error)
{
    const std::optional<mason::Bytes> bytes = mason::loadFileBytes(path, MaxMapFileBytes, error);
    if (!bytes)
        return std::nullopt;
    return parseMapFile(*bytes, error);
}

std::optional<MapDocument> loadMapDocument(const std::string &path, const TileSheetReader &readSheet,
                                           mason::Error *error)
{
    std::optional<MapFileData> data = loadMapFileData(path, error);
    if (!data)
        return std::nullopt;
    mason::Error reason;
    const std::optional<int> sheetWidth = readSheet(data->tileSheetPath, &reason);
    if (!sheetWidth) {
        mason::fail(error, mason::concat("the tile bitmap ", data->tileSheetPath, " could not be loaded: ", reason));
        return std::nullopt;
    }
    std::optional<MapGrid> grid = buildGrid(*data, *sheetWidth, error);
    if (!grid)
        return std::nullopt;
    MapDocument map;
    map.name = data->name ? std::move(*data->name) : mapNameFromPath(path);
    map.tileSheetPath = std::move(data->tileSheetPath);
    map.grid = std::move(*grid);
    return map;
}

bool saveMapFile(const std::string &path, const MapDocument &map, mason::Error *error)
{
    return mason::saveBytes(path, std::string_view(formatMapFile(map)), error);
}

} // namespace tilemason
