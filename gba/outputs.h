#pragma once

#include "gba/compress/compression.h"
#include "gba/dedup.h"
#include "gba/tiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace gba {

// Tiles as the console reads them: at 4bpp 32 bytes a tile, four a row, the
// low nibble the left pixel of each pair; at 8bpp 64 bytes, one a pixel.
QByteArray encodeTiles(const std::vector<IndexedTile> &tiles, int bpp);

// Palette entries as little-endian 16-bit words, red in bits 0-4.
QByteArray encodePalette(const std::vector<Colour> &colours);

// 16-bit values (object attributes, frame tables) as little-endian bytes.
QByteArray encodeHalfwords(const std::vector<std::uint16_t> &values);

// `text` made into a C identifier: every character that may not appear in
// one becomes '_', and a leading digit (or nothing at all) gets a '_' before it.
QString cIdentifier(const QString &text);

// One array of the output: its symbol, the size of its elements in bytes (1,
// 2 or 4; the bytes are read as little-endian elements) and its bytes.
struct DataArray {
    QString symbol;
    int elementBytes = 1;
    QByteArray bytes;
};

// An array's bytes as `compression` encodes them (Auto: the smallest form,
// the bytes as they are included), with the compression used. A compressed
// stream is a whole number of words, so that the C and assembler outputs
// write it as 32-bit elements. Nothing, with `error`, for data larger than a
// stream's 24-bit size field.
struct ArrayBytes {
    Compression compression = Compression::None;
    QByteArray bytes;
};
std::optional<ArrayBytes> compressArray(const QByteArray &raw, Compression compression, QString *error);

// What the first line of each source says wrote it: "Game Boy Advance
// <origin>."
inline const QByteArray BackgroundOrigin = "background data written by mason gba-bg";

// The C source: `#include "header"` and a const array a DataArray, aligned to
// four bytes.
QByteArray formatCSource(const QString &headerName, const QList<DataArray> &arrays,
                         const QByteArray &origin = BackgroundOrigin);

// Assembler source for GNU as: read-only data, each array aligned to four
// bytes and global.
QByteArray formatAsmSource(const QList<DataArray> &arrays, const QByteArray &origin = BackgroundOrigin);

// The header both declare: the byte size of each array as a constant
// (SYMBOL_size) and its extern declaration, inside an include guard.
QByteArray formatHeader(const QString &guard, const QList<DataArray> &arrays,
                        const QByteArray &origin = BackgroundOrigin);

// A Make rule: every target depends on every prerequisite; each prerequisite
// also gets an empty rule of its own, so that a deleted input makes Make run
// the rule again instead of failing. Spaces and "#" are escaped with a backslash, "$" as "$$".
QByteArray formatDepfile(const QStringList &targets, const QStringList &prerequisites);

} // namespace gba
