/*
 * Checks tiled::decodeLayerData, decodeLayerBytes and decodeBase64, which turn a layer's text into
 * its 32-bit cell GIDs. The text can be CSV, or base64 with no compression, zlib, gzip or zstd.
 * Inputs are built from the expected GIDs: littleEndianGids packs them into bytes, packed
 * compresses them and base64 encodes them. Each decode must then return those GIDs. Bad inputs
 * must return no value and a one-line error holding a given phrase. An expanding stream must stop
 * just past the layer's size, and base64 acceptance must agree with Qt's strict decoder.
 */
#include "testsupport/filecontents.h"
#include "testsupport/tiledlayerdata.h"
#include "tiled/layerdata.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <random>
#include <string>

namespace {

using testsupport::byteArrayOf;
using testsupport::littleEndianGids;
using testsupport::packed;
using testsupport::Packing;
using tiled::DataCompression;
using tiled::DataEncoding;

// Four cells with every flag bit somewhere, and a GID past 16 bits.
const std::vector<std::uint32_t> FourGids = {1, 0x80000002u, 0, 0x60010000u};

// Encodes through QByteArray::toBase64: the standard alphabet with '=' padding.
std::string base64(mason::ByteView bytes)
{
    return byteArrayOf(bytes).toBase64().toStdString();
}

TEST(LayerData, EveryEncodingGivesTheCells)
{
    // 16 bytes: four cells of four bytes each.
    const mason::Bytes raw = littleEndianGids(FourGids);
    struct Case {
        const char *name;
        std::string text;
        DataEncoding encoding;
        DataCompression compression;
    };
    // In decimal, 0x80000002 is 2147483650 and 0x60010000 is 1610678272. The CSV case also spreads
    // fields over lines with leading blanks.
    const Case cases[] = {
        {"csv over lines", "1,2147483650,\n0,\n  1610678272\n", DataEncoding::Csv, DataCompression::None},
        {"base64", base64(raw), DataEncoding::Base64, DataCompression::None},
        {"base64 with the blanks Tiled writes", "\n   " + base64(raw) + "\n  ", DataEncoding::Base64,
         DataCompression::None},
        {"zlib", base64(packed(raw, Packing::Zlib)), DataEncoding::Base64, DataCompression::Zlib},
        {"gzip", base64(packed(raw, Packing::Gzip)), DataEncoding::Base64, DataCompression::Gzip},
        {"zstd", base64(packed(raw, Packing::Zstd)), DataEncoding::Base64, DataCompression::Zstd},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Error error;
        // 4 is the layer's cell count, and the data must hold exactly that many.
        const auto gids = tiled::decodeLayerData(c.text, c.encoding, c.compression, 4, &error);
        ASSERT_TRUE(gids) << error;
        EXPECT_EQ(*gids, FourGids);
    }
}

TEST(LayerData, BadDataIsOneLineThatSaysWhy)
{
    const mason::Bytes raw = littleEndianGids(FourGids);
    const mason::Bytes zlib = packed(raw, Packing::Zlib);
    const mason::Bytes zstd = packed(raw, Packing::Zstd);
    const mason::Bytes gzip = packed(raw, Packing::Gzip);
    const mason::Bytes fiveCells = littleEndianGids({1, 2, 3, 4, 5});
    // Keeps the first count bytes; count must not pass bytes.size().
    const auto first = [](const mason::Bytes &bytes, std::size_t count) {
        return mason::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
    };
    // Bytes after a complete zstd frame.
    mason::Bytes zstdAndJunk = zstd;
    mason::append(zstdAndJunk, mason::asBytes("junk"));
    struct Case {
        const char *name;
        std::string text;
        DataEncoding encoding;
        DataCompression compression;
        const char *message;
    };
    // Each message is a fragment found with find, so the wording around it may vary. first(raw,
    // 12) is three whole cells. The gzip cut of 9 bytes passes its 8-byte trailer. The zlib cut of
    // 6 passes its 4-byte checksum.
    const Case cases[] = {
        {"csv too short", "1,2,3", DataEncoding::Csv, DataCompression::None, "holds 3 of its 4 cells"},
        {"csv too long", "1,2,3,4,5", DataEncoding::Csv, DataCompression::None, "more than its 4 cells"},
        {"csv with a word", "1,2,x,4", DataEncoding::Csv, DataCompression::None, "not a tile number"},
        {"csv past 32 bits", "1,2,4294967296,4", DataEncoding::Csv, DataCompression::None, "passes 32 bits"},
        {"csv without commas", "1 2 3 4", DataEncoding::Csv, DataCompression::None, "where a comma belongs"},
        {"csv compressed", "1,2,3,4", DataEncoding::Csv, DataCompression::Zlib, "cannot be compressed"},
        {"base64 that does not decode", "AQAA*AAC", DataEncoding::Base64, DataCompression::None, "does not decode"},
        {"base64 too short", base64(first(raw, 12)), DataEncoding::Base64, DataCompression::None,
         "holds 3 of its 4 cells"},
        {"base64 too long", base64(fiveCells), DataEncoding::Base64, DataCompression::None, "more than its 4"},
        {"zlib cut short", base64(first(zlib, zlib.size() - 6)), DataEncoding::Base64, DataCompression::Zlib,
         "zlib data is cut short"},
        {"zlib corrupt", base64(mason::asBytes(std::string_view("\x78\x9c\xff\xff\xff\xff\xff", 7))),
         DataEncoding::Base64, DataCompression::Zlib, "zlib data is corrupt"},
        {"zlib of five cells", base64(packed(fiveCells, Packing::Zlib)), DataEncoding::Base64, DataCompression::Zlib,
         "more than the layer's 4 cells"},
        {"zlib of three cells", base64(packed(first(raw, 12), Packing::Zlib)), DataEncoding::Base64,
         DataCompression::Zlib, "holds 3 of its 4 cells"},
        {"gzip cut short", base64(first(gzip, gzip.size() - 9)), DataEncoding::Base64, DataCompression::Gzip,
         "gzip data is cut short"},
        {"zstd cut short", base64(first(zstd, zstd.size() - 3)), DataEncoding::Base64, DataCompression::Zstd,
         "zstd data is cut short"},
        {"zstd corrupt", base64(mason::asBytes(std::string_view("\x28\xb5\x2f\xfd\x08\x00\x00\x00", 8))),
         DataEncoding::Base64, DataCompression::Zstd, "zstd data is corrupt"},
        {"zstd of five cells", base64(packed(fiveCells, Packing::Zstd)), DataEncoding::Base64, DataCompression::Zstd,
         "more than the layer's 4 cells"},
        {"zstd with bytes after it", base64(zstdAndJunk), DataEncoding::Base64, DataCompression::Zstd,
         "goes on after its end"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Error error;
        const auto gids = tiled::decodeLayerData(c.text, c.encoding, c.compression, 4, &error);
        EXPECT_FALSE(gids);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Every error must fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(LayerData, CsvQuotesTheBytesItStoppedAt)
{
    // The bytes are quoted one character a byte, as the reader always did,
    // so that a message about a file in any encoding is one line of UTF-8.
    struct Case {
        std::string text;
        const char *message;
    };
    // The quote stops after twelve bytes, so "abcdefghijklmnopq" shows as "abcdefghijkl". Each
    // input byte, even inside a UTF-8 sequence, becomes one character of the message. Whole
    // messages are compared here, not fragments.
    const Case cases[] = {
        {"1,2,abcdefghijklmnopq", "the layer's CSV data holds \"abcdefghijkl\", not a tile number"},
        {"1,\xe9t\xc3\xa9", "the layer's CSV data holds \"\xc3\xa9t\xc3\x83\xc2\xa9\", not a tile number"},
        {"1;2", "the layer's CSV data has \";\" where a comma belongs"},
        {"1\xff", "the layer's CSV data has \"\xc3\xbf\" where a comma belongs"},
    };
    for (const Case &c : cases) {
        mason::Error error;
        EXPECT_FALSE(tiled::decodeLayerData(c.text, DataEncoding::Csv, DataCompression::None, 4, &error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(LayerData, AStreamThatGrowsPastTheLayerIsStoppedThere)
{
    // 64 MiB of zeros in a few kilobytes: only the layer's 16 bytes and one
    // more are ever decompressed.
    const mason::Bytes zeros(64 * 1024 * 1024, 0);
    for (const Packing packing : {Packing::Zlib, Packing::Zstd}) {
        const mason::Bytes bomb = packed(zeros, packing);
        // Keeps the case honest: a compressed input under 1 MiB that expands to 64 MiB.
        ASSERT_LT(bomb.size(), 1u << 20);
        mason::Error error;
        // decodeLayerBytes takes the bytes directly, with no base64 step.
        EXPECT_FALSE(tiled::decodeLayerBytes(
            bomb, packing == Packing::Zlib ? DataCompression::Zlib : DataCompression::Zstd, 4, &error));
        EXPECT_NE(error.find("more than the layer's 4 cells"), std::string::npos) << error;
    }
}

TEST(LayerData, Base64IsReadAsItAlwaysWas)
{
    // Padding only completes the last group; a lone last character is
    // dropped; anything else is refused. Qt's strict decoder is the judge,
    // over a table of edge cases and random strings of a small alphabet.
    std::vector<std::string> texts
        = {"",     "A",        "AQ",    "AQA",   "AQAA",   "AQ==",  "AQ=",         "AQA=", "AQ==AQ",
           "A===", "AQAA====", "=",     "AQ=A",  "AQ==A",  "AQ-_",  "AQ+/",        "AR==", "AQB=",
           "====", "AQAAAQ==", "AQA==", "AAAA=", "ab\ncd", "ab cd", "QUJD\xc3\xa9"};
    std::mt19937 random(7);
    // Holds '=', plus '*' and '-', which are outside the standard alphabet.
    const std::string alphabet = "AQab09+/=*-";
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 13);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    for (const std::string &text : texts) {
        // AbortOnBase64DecodingErrors makes Qt fail on a bad character instead of skipping it, and
        // the result then converts to false.
        const QByteArray::FromBase64Result expected = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(text), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        const std::optional<mason::Bytes> decoded = tiled::decodeBase64(text);
        ASSERT_EQ(decoded.has_value(), static_cast<bool>(expected)) << text;
        if (decoded) {
            EXPECT_EQ(byteArrayOf(*decoded), expected.decoded) << text;
        }
    }
}

} // namespace
