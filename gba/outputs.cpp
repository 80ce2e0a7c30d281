#include "gba/outputs.h"

namespace gba {

namespace {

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

qsizetype elementCount(const DataArray &array)
{
    return array.bytes.size() / array.elementBytes;
}

// The elements as hexadecimal numbers, `perLine` to a line, each line started
// by `lead` and, in C, ended by a comma.
QByteArray formatElements(const DataArray &array, const QByteArray &lead, bool trailingComma)
{
    const int digits = array.elementBytes * 2;
    const qsizetype count = elementCount(array);
    const qsizetype perLine = array.elementBytes == 1 ? 16 : 8;
    const auto *bytes = reinterpret_cast<const unsigned char *>(array.bytes.constData());
    QByteArray out;
    out.reserve(count * (digits + 4) + count / perLine * (lead.size() + 2));
    for (qsizetype i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        for (int b = array.elementBytes - 1; b >= 0; --b)
            value = (value << 8) | bytes[i * array.elementBytes + b];
        if (i % perLine == 0)
            out += lead;
        out += "0x";
        out += QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
        const bool lineEnd = i % perLine == perLine - 1 || i == count - 1;
        if (trailingComma || !lineEnd)
            out += lineEnd ? "," : ", ";
        if (lineEnd)
            out += '\n';
    }
    return out;
}

QByteArray escapeForMake(const QString &path)
{
    QByteArray out;
    for (const char c : path.toUtf8()) {
        if (c == ' ' || c == '#')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

} // namespace

QByteArray encodeTiles(const std::vector<IndexedTile> &tiles, int bpp)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(tiles.size()) * (bpp == 4 ? 32 : 64));
    for (const IndexedTile &tile : tiles) {
        if (bpp == 4) {
            for (std::size_t i = 0; i < 64; i += 2)
                bytes += static_cast<char>((tile[i] & 0x0F) | ((tile[i + 1] & 0x0F) << 4));
        } else {
            bytes.append(reinterpret_cast<const char *>(tile.data()), 64);
        }
    }
    return bytes;
}

QByteArray encodePalette(const std::vector<Colour> &colours)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(colours.size()) * 2);
    for (const Colour colour : colours) {
        bytes += static_cast<char>(colour & 0xFF);
        bytes += static_cast<char>((colour >> 8) & 0x7F);
    }
    return bytes;
}

QByteArray encodeHalfwords(const std::vector<std::uint16_t> &values)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(values.size()) * 2);
    for (const std::uint16_t value : values) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    }
    return bytes;
}

QString cIdentifier(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool word = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        out += word ? c : QChar(u'_');
    }
    if (out.isEmpty() || out.front().isDigit())
        out.prepend(u'_');
    return out;
}

std::optional<ArrayBytes> compressArray(const QByteArray &raw, Compression compression, QString *error)
{
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t *>(raw.constData()),
                                             static_cast<std::size_t>(raw.size()));
    std::string reason;
    const std::optional<Encoded> encoded = encodeAs(data, compression, &reason);
    if (!encoded) {
        *error = QString::fromStdString(reason);
        return std::nullopt;
    }
    ArrayBytes out;
    out.compression = encoded->compression;
    out.bytes = encoded->compression == Compression::None
        ? raw
        : QByteArray(reinterpret_cast<const char *>(encoded->bytes.data()),
                     static_cast<qsizetype>(encoded->bytes.size()));
    return out;
}

QByteArray formatCSource(const QString &headerName, const QList<DataArray> &arrays, const QByteArray &origin)
{
    QByteArray out = "/* Game Boy Advance " + origin + ". */\n\n#include \"";
    out += headerName.toUtf8() + "\"\n";
    for (const DataArray &array : arrays) {
        out += "\nconst ";
        out += cType(array.elementBytes);
        out += ' ' + array.symbol.toUtf8() + '[' + QByteArray::number(elementCount(array))
            + "] __attribute__((aligned(4))) = {\n";
        out += formatElements(array, "    ", true);
        out += "};\n";
    }
    return out;
}

QByteArray formatAsmSource(const QList<DataArray> &arrays, const QByteArray &origin)
{
    QByteArray out = "/* Game Boy Advance " + origin + ". */\n\n    .section .rodata\n";
    for (const DataArray &array : arrays) {
        const QByteArray symbol = array.symbol.toUtf8();
        out += "\n    .balign 4\n    .global " + symbol + '\n' + symbol + ":\n";
        out += formatElements(array, QByteArray("    ") + asmDirective(array.elementBytes) + ' ', false);
    }
    return out;
}

QByteArray formatHeader(const QString &guard, const QList<DataArray> &arrays, const QByteArray &origin)
{
    const QByteArray g = guard.toUtf8();
    QByteArray out = "/* Game Boy Advance " + origin + ". */\n\n#ifndef " + g + "\n#define " + g + "\n\n";
    for (const DataArray &array : arrays)
        out += "#define " + array.symbol.toUtf8() + "_size " + QByteArray::number(array.bytes.size()) + '\n';
    out += '\n';
    for (const DataArray &array : arrays) {
        out += "extern const ";
        out += cType(array.elementBytes);
        out += ' ' + array.symbol.toUtf8() + '[' + QByteArray::number(elementCount(array)) + "];\n";
    }
    out += "\n#endif\n";
    return out;
}

QByteArray formatDepfile(const QStringList &targets, const QStringList &prerequisites)
{
    QByteArray out;
    for (qsizetype i = 0; i < targets.size(); ++i)
        out += (i ? " " : "") + escapeForMake(targets[i]);
    out += ':';
    for (const QString &prerequisite : prerequisites)
        out += " \\\n  " + escapeForMake(prerequisite);
    out += '\n';
    for (const QString &prerequisite : prerequisites)
        out += '\n' + escapeForMake(prerequisite) + ":\n";
    return out;
}

} // namespace gba
