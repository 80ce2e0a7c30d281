/*
 * Turns map names into C array and file names, and writes the map's tile numbers as C text in
 * hexadecimal. formatCExport takes the array name from exportBaseName and each entry from cEntry,
 * walking the grid row by row. saveCExport writes that text in one piece through saveBytes.
 */
#include "map_editor/core/cexport.h"

#include "common/savefile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace tilemason {

namespace {

void appendSpaced(std::string &out, int value)
{
    // Sixteen characters hold any int with its sign.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out += ' ';
    out.append(digits, end);
    out += ' ';
}

bool endsWithMapIgnoringCase(std::string_view name)
{
    constexpr std::string_view suffix = ".map";
    if (name.size() < suffix.size())
        return false;
    const std::string_view end = name.substr(name.size() - suffix.size());
    // ASCII only, whatever the locale: the suffix has no other letters.
    return std::equal(end.begin(), end.end(), suffix.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

} // namespace

std::string exportBaseName(std::string_view mapName)
{
    if (endsWithMapIgnoringCase(mapName))
        mapName.remove_suffix(4);
    return std::string(mapName);
}

std::string exportFileBaseName(std::string_view mapName)
{
    const std::string base = exportBaseName(mapName);
    // Both separators count on every platform.
    const std::size_t slash = base.find_last_of("/\\");
    std::string last = slash == std::string::npos ? base : base.substr(slash + 1);
    if (last.empty() || last == "." || last == ".." || last.find('\0') != std::string::npos)
        return {};
    return last;
}

std::string cEntry(Integer tile)
{
    char digits[8];
    // The cast gives 16-bit two's complement, so -1 becomes 65535 and "ffff". Eight characters
    // hold the at most four digits.
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint16_t>(tile), 16).ptr;
    // Every negative tile is below 16 and gets "0x0", so negatives always show five hexadecimal
    // digits.
    std::string entry = tile < 16 ? "0x0" : "0x";
    for (const char *p = digits; p != end; ++p)
        entry += *p >= 'a' && *p <= 'f' ? char(*p - 'a' + 'A') : *p;
    return entry;
}

std::string formatCExport(const MapDocument &map)
{
    constexpr std::string_view crlf = "\r\n";
    const MapGrid &grid = map.grid;
    const int columns = grid.columns();
    const int rows = grid.rows();
    std::string out;
    // An entry takes at most eight characters ("0x0FFFF,").
    out.reserve(map.name.size() + 64 + static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 8
                + static_cast<std::size_t>(rows) * 2);
    out += "const u8 ";
    out += exportBaseName(map.name);
    out += '[';
    // The sizes are written as "[ 32 * 32 ]".
    appendSpaced(out, columns);
    out += '*';
    appendSpaced(out, rows);
    out += "] = {";
    out += crlf;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            out += cEntry(grid(x, y).Tile);
            // Every entry, including the last of a row and of the map, is followed by a comma.
            out += ',';
        }
        out += crlf;
    }
    out += crlf;
    out += "};";
    out += crlf;
    return out;
}

bool saveCExport(const std::string &path, const MapDocument &map, mason::Error *error)
{
    return mason::saveBytes(path, std::string_view(formatCExport(map)), error);
}

} // namespace tilemason
