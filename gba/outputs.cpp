/*
 * Turns converted data into what a game build takes. Tiles, palettes and halfwords become
 * little-endian bytes, which can then be compressed. Each DataArray becomes a C array, an
 * assembler block or a header declaration, all through one hexadecimal formatter. The element
 * width of 1, 2 or 4 bytes picks the C type, the directive and the number of hex digits.
 * cIdentifier makes symbol names from arbitrary text, and formatDepfile writes a make dependency
 * rule from the targets and the files read.
 */
#include "gba/outputs.h"

#include "common/text.h"

#include <utility>

namespace gba {

namespace {

// Any width other than 2 or 4 falls back to bytes; asmDirective below does the same.
const char *cType(int elementBytes)
{
    switch (elementBytes) {
    case 4: return "unsigned int";
    case 2: return "unsigned short";
    default: return "unsigned char";
    }
}

const char *asmDirective(int elementBytes)
{
    switch (elementBytes) {
    case 4: return ".4byte";
    case 2: return ".2byte";
    default: return ".byte";
    }
}

std::size_t elementCount(const DataArray &array)
{
    // A width of zero or less gives zero elements. Trailing bytes that don't fill an element are
    // dropped, so 7 bytes of halfwords give 3 elements.
    if (array.elementBytes <= 0)
        return 0;
    return array.bytes.size() / static_cast<std::size_t>(array.elementBytes);
}

// The elements as hexadecimal numbers, `perLine` to a line, each line started
// by `lead` and, in C, ended by a comma.
void formatElements(std::string &out, const DataArray &array, std::string_view lead, bool trailingComma)
{
    constexpr char hexDigits[] = "0123456789ABCDEF";
    const int digits = array.elementBytes * 2;
    const std::size_t count = elementCount(array);
    // Lines hold 16 one-byte elements or 8 wider ones.
    const std::size_t perLine = array.elementBytes == 1 ? 16 : 8;
    const std::size_t elementBytes = static_cast<std::size_t>(array.elementBytes);
    const std::uint8_t *bytes = array.bytes.data();
    out.reserve(out.size() + count * (static_cast<std::size_t>(digits) + 4) + count / perLine * (lead.size() + 2));
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        // Bytes are read little-endian: the halfword bytes 0x34, 0x12 give 0x1234.
        for (int b = array.elementBytes - 1; b >= 0; --b)
            value = (value << 8) | bytes[i * elementBytes + static_cast<std::size_t>(b)];
        if (i % perLine == 0)
            out += lead;
        out += "0x";
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            out += hexDigits[(value >> shift) & 0xF];
        // A line ends after perLine elements or at the last element. Inside the loop count is at
        // least 1, so count - 1 cannot wrap.
        const bool lineEnd = i % perLine == perLine - 1 || i == count - 1;
        // C keeps a comma after every element, the last included. The assembler form puts commas
        // only between the elements of a line, for example "    .2byte 0x0001, 0x0002".
        if (trailingComma || !lineEnd)
            out += lineEnd ? "," : ", ";
        if (lineEnd)
            out += '\n';
    }
}

std::string escapeForMake(std::string_view path)
{
    std::string out;
    for (const char c : path) {
        if (c == ' ' || c == '#')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

// The UTF-8 sequence at the start of `text`: its length and the number of
// UTF-16 units of its character, or {0, 0} when no valid sequence (shortest
// form, no surrogate, at most U+10FFFF) starts there.
std::pair<std::size_t, int> utf8Sequence(std::string_view text)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The text must not be empty, since byte 0 is read unchecked; cIdentifier calls this only with
    // text left.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {1, 1};
    std::size_t length = 0;
    char32_t code = 0;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above are rejected at once, because they could only start
    // overlong or out-of-range sequences.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return {0, 0};
    }
    if (text.size() < length)
        return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {0, 0};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Catches overlong forms by the least code each length may hold: three bytes that encode
    // U+0041 fall below 0x800.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return {0, 0};
    // Characters above U+FFFF take a surrogate pair, hence two units: F0 9F 98 80 gives {4, 2},
    // and C3 A9 gives {2, 1}.
    return {length, code >= 0x10000 ? 2 : 1};
}

} // namespace

mason::Bytes encodeTiles(const std::vector<IndexedTile> &tiles, int bpp)
{
    mason::Bytes bytes;
    // At 4 bpp two pixels share a byte, 32 bytes a tile. Any other bpp copies the 64 pixel bytes
    // unchanged.
    bytes.reserve(tiles.size() * (bpp == 4 ? 32 : 64));
    for (const IndexedTile &tile : tiles) {
        if (bpp == 4) {
            // The even pixel goes in the low nibble and the odd one in the high nibble.
            for (std::size_t i = 0; i < 64; i += 2)
                bytes.push_back(static_cast<std::uint8_t>((tile[i] & 0x0F) | ((tile[i + 1] & 0x0F) << 4)));
        } else {
            bytes.insert(bytes.end(), tile.begin(), tile.end());
        }
    }
    return bytes;
}

mason::Bytes encodePalette(const std::vector<Colour> &colours)
{
    mason::Bytes bytes;
    bytes.reserve(colours.size() * 2);
    for (const Colour colour : colours) {
        bytes.push_back(static_cast<std::uint8_t>(colour & 0xFF));
        // Masking with 0x7F keeps bit 15 of the stored halfword clear, leaving the 15 colour bits.
        bytes.push_back(static_cast<std::uint8_t>((colour >> 8) & 0x7F));
    }
    return bytes;
}

mason::Bytes encodeHalfwords(const std::vector<std::uint16_t> &values)
{
    mason::Bytes bytes;
    bytes.reserve(values.size() * 2);
    for (const std::uint16_t value : values) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

std::string cIdentifier(std::string_view text)
{
    // The names come from the command line and from file names, which used
    // to be read as UTF-16 text: each UTF-16 unit that is no ASCII letter,
    // digit or underscore stands for one '_', and so does each byte that no
    // valid UTF-8 sequence covers (it was read as U+FFFD).
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::string out;
    out.reserve(text.size() + 1);
    // For example, "my-tile 1.png" becomes "my_tile_1_png". "é" gives one '_', a four-byte
    // character gives two, and a stray 0xFF byte gives one.
    while (!text.empty()) {
        const char c = text.front();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            out += c;
            text.remove_prefix(1);
            continue;
        }
        const auto [length, units] = utf8Sequence(text);
        out.append(length ? static_cast<std::size_t>(units) : 1, '_');
        text.remove_prefix(length ? length : 1);
    }
    // A leading digit or an empty result gets a '_' in front, so "2d" gives "_2d" and "" gives
    // "_".
    if (out.empty() || (out.front() >= '0' && out.front() <= '9'))
        out.insert(out.begin(), '_');
    return out;
}

std::optional<ArrayBytes> compressArray(mason::ByteView raw, Compression compression, mason::Error *error)
{
    std::string reason;
    std::optional<Encoded> encoded = encodeAs(raw, compression, &reason);
    // encodeAs's reason is passed on unchanged.
    if (!encoded) {
        mason::fail(error, std::move(reason));
        return std::nullopt;
    }
    // Without compression the bytes are the data as it is.
    return ArrayBytes{encoded->compression, std::move(encoded->bytes)};
}

std::string formatCSource(std::string_view headerName, const std::vector<DataArray> &arrays, std::string_view origin)
{
    std::string out = mason::concat("/* Game Boy Advance ", origin, ". */\n\n#include \"", headerName, "\"\n");
    for (const DataArray &array : arrays) {
        // The length is elementCount, so the declared size matches the elements that
        // formatElements writes below it.
        out += mason::concat("\nconst ", cType(array.elementBytes), ' ', array.symbol, '[', elementCount(array),
                             "] __attribute__((aligned(4))) = {\n");
        formatElements(out, array, "    ", true);
        out += "};\n";
    }
    return out;
}

std::string formatAsmSource(const std::vector<DataArray> &arrays, std::string_view origin)
{
    std::string out = mason::concat("/* Game Boy Advance ", origin, ". */\n\n    .section .rodata\n");
    for (const DataArray &array : arrays) {
        // .balign 4 gives the same alignment as the C form's attribute, and .global exports the
        // label that the header's extern declaration names.
        out += mason::concat("\n    .balign 4\n    .global ", array.symbol, '\n', array.symbol, ":\n");
        formatElements(out, array, mason::concat("    ", asmDirective(array.elementBytes), ' '), false);
    }
    return out;
}

std::string formatHeader(std::string_view guard, const std::vector<DataArray> &arrays, std::string_view origin)
{
    std::string out
        = mason::concat("/* Game Boy Advance ", origin, ". */\n\n#ifndef ", guard, "\n#define ", guard, "\n\n");
    // The _size macros count bytes, while the extern arrays count elements: a 64-byte halfword
    // array gives _size 64 and [32].
    for (const DataArray &array : arrays)
        out += mason::concat("#define ", array.symbol, "_size ", array.bytes.size(), '\n');
    out += '\n';
    for (const DataArray &array : arrays)
        out += mason::concat("extern const ", cType(array.elementBytes), ' ', array.symbol, '[', elementCount(array),
                             "];\n");
    out += "\n#endif\n";
    return out;
}

std::string formatDepfile(const std::vector<std::string> &targets, const std::vector<std::string> &prerequisites)
{
    std::string out;
    for (std::size_t i = 0; i < targets.size(); ++i)
        out += (i ? " " : "") + escapeForMake(targets[i]);
    out += ':';
    // Each prerequisite goes on its own backslash-continued line.
    for (const std::string &prerequisite : prerequisites)
        out += " \\\n  " + escapeForMake(prerequisite);
    out += '\n';
    // An empty rule for each prerequisite stops make from failing with no rule to make it when
    // that file is deleted or renamed.
    for (const std::string &prerequisite : prerequisites)
        out += '\n' + escapeForMake(prerequisite) + ":\n";
    return out;
}

} // namespace gba
