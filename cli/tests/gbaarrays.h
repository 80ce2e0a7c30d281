#pragma once

// What the tests of mason's Game Boy Advance commands share: pictures saved
// as inputs, and the arrays the commands write read back (the accounts of the
// summary line, compressed arrays unpacked).

#include "common/qtpicture.h"
#include "gba/compress/tests/biosdecoders.h"
#include "testsupport/filecontents.h"
#include "testsupport/gbadecode.h"
#include "testsupport/gbapictures.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QList>
#include <QString>

#include <map>
#include <optional>

// The test pictures and the console's decoder as QImage, which these tests
// draw and save with: an Argb32 picture without transparency becomes
// Format_RGB32, one with it Format_ARGB32, an indexed one Format_Indexed8.
inline QImage qtImage(const mason::Image &image)
{
    const QImage converted = mason::toQImage(image);
    if (image.indexed())
        return converted;
    const bool opaque = std::all_of(image.pixels.begin(), image.pixels.end(),
                                    [](mason::Argb pixel) { return mason::alphaOf(pixel) == 255; });
    return opaque ? converted.convertToFormat(QImage::Format_RGB32) : converted;
}

inline QImage repeatedTilesPicture(int columns, int rows, int banks, int baseTiles, int colours, unsigned seed)
{
    return qtImage(testsupport::repeatedTilesPicture(columns, rows, banks, baseTiles, colours, seed));
}

inline QImage distinctTilesPicture(int count, int columns, int minimumRows = 1)
{
    return qtImage(testsupport::distinctTilesPicture(count, columns, minimumRows));
}

inline QImage hiddenBankPicture(int k, int columns, int rows, int fewest, int most, unsigned seed)
{
    return qtImage(testsupport::hiddenBankPicture(k, columns, rows, fewest, most, seed));
}

// What the console shows of the arrays, as Format_ARGB32.
inline std::optional<QImage> decodeGbaBackground(const QByteArray &tiles, const QByteArray &palette,
                                                 const QByteArray &map, const testsupport::GbaScreen &screen,
                                                 QString *error)
{
    mason::Error reason;
    const std::optional<mason::Image> shown = testsupport::decodeGbaBackground(
        testsupport::viewOf(tiles), testsupport::viewOf(palette), testsupport::viewOf(map), screen, &reason);
    if (!shown) {
        if (error)
            *error = QString::fromStdString(reason);
        return std::nullopt;
    }
    return mason::toQImage(*shown);
}

// A picture as the console can show it, as Format_ARGB32.
inline QImage reducedTo15Bits(const QImage &picture)
{
    return mason::toQImage(testsupport::reducedTo15Bits(mason::fromQImage(picture)));
}

// Saves a picture and names it as an input.
inline QString savePicture(const QDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path)) << qPrintable(path);
    return path;
}

// What the summary line says of one array.
struct ArrayAccount {
    qint64 raw = -1;
    qint64 written = -1;
    QString compression;
};

// The per-array accounts of a summary line: "(tiles 64 -> 40 lz77, pal ...)".
inline std::map<QString, ArrayAccount> accountsOf(const QByteArray &summary)
{
    std::map<QString, ArrayAccount> accounts;
    const qsizetype open = summary.indexOf('(');
    const qsizetype close = summary.lastIndexOf(')');
    if (open < 0 || close < open)
        return accounts;
    for (const QByteArray &part : summary.mid(open + 1, close - open - 1).split(',')) {
        const QList<QByteArray> words = part.trimmed().split(' ');
        if (words.size() == 5 && words[2] == "->")
            accounts[QString::fromLatin1(words[0])]
                = {words[1].toLongLong(), words[3].toLongLong(), QString::fromLatin1(words[4])};
    }
    return accounts;
}

// An array as written, back to the bytes the console reads: unpacked by the
// decoders written from the formats' description when it is compressed (LZ77
// as the video memory routine unpacks it, since tiles and maps go there).
inline QByteArray unpacked(const QByteArray &written, const QString &compression)
{
    if (compression == "none")
        return written;
    std::string error;
    const std::optional<gbatest::Bytes> bytes
        = gbatest::decodeAny(std::span(reinterpret_cast<const std::uint8_t *>(written.constData()),
                                       static_cast<std::size_t>(written.size())),
                             gbatest::Lz77Target::Vram, error);
    EXPECT_TRUE(bytes) << error;
    if (!bytes)
        return {};
    const std::uint8_t expectedType = compression == "lz77" ? 0x10
        : compression == "rle"                              ? 0x30
        : compression == "huff4"                            ? 0x24
                                                            : 0x28;
    EXPECT_EQ(static_cast<std::uint8_t>(written[0]), expectedType) << qPrintable(compression);
    return QByteArray(reinterpret_cast<const char *>(bytes->data()), static_cast<qsizetype>(bytes->size()));
}
