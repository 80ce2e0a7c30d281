#include "gba/tiled/layerdata.h"
#include "testsupport/tiledlayerdata.h"

#include <gtest/gtest.h>

namespace {

using testsupport::littleEndianGids;
using testsupport::packed;
using testsupport::Packing;
using tiled::DataCompression;
using tiled::DataEncoding;

// Four cells with every flag bit somewhere, and a GID past 16 bits.
const std::vector<std::uint32_t> FourGids = {1, 0x80000002u, 0, 0x60010000u};

TEST(LayerData, EveryEncodingGivesTheCells)
{
    const QByteArray raw = littleEndianGids(FourGids);
    struct Case {
        const char *name;
        QByteArray text;
        DataEncoding encoding;
        DataCompression compression;
    };
    const Case cases[] = {
        {"csv over lines", "1,2147483650,\n0,\n  1610678272\n", DataEncoding::Csv, DataCompression::None},
        {"base64", raw.toBase64(), DataEncoding::Base64, DataCompression::None},
        {"base64 with the blanks Tiled writes", "\n   " + raw.toBase64() + "\n  ", DataEncoding::Base64,
         DataCompression::None},
        {"zlib", packed(raw, Packing::Zlib).toBase64(), DataEncoding::Base64, DataCompression::Zlib},
        {"gzip", packed(raw, Packing::Gzip).toBase64(), DataEncoding::Base64, DataCompression::Gzip},
        {"zstd", packed(raw, Packing::Zstd).toBase64(), DataEncoding::Base64, DataCompression::Zstd},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto gids = tiled::decodeLayerData(c.text, c.encoding, c.compression, 4, &error);
        ASSERT_TRUE(gids) << error.toStdString();
        EXPECT_EQ(*gids, FourGids);
    }
}

TEST(LayerData, BadDataIsOneLineThatSaysWhy)
{
    const QByteArray raw = littleEndianGids(FourGids);
    const QByteArray zlib = packed(raw, Packing::Zlib);
    const QByteArray zstd = packed(raw, Packing::Zstd);
    const QByteArray gzip = packed(raw, Packing::Gzip);
    const QByteArray fiveCells = littleEndianGids({1, 2, 3, 4, 5});
    struct Case {
        const char *name;
        QByteArray text;
        DataEncoding encoding;
        DataCompression compression;
        const char *message;
    };
    const Case cases[] = {
        {"csv too short", "1,2,3", DataEncoding::Csv, DataCompression::None, "holds 3 of its 4 cells"},
        {"csv too long", "1,2,3,4,5", DataEncoding::Csv, DataCompression::None, "more than its 4 cells"},
        {"csv with a word", "1,2,x,4", DataEncoding::Csv, DataCompression::None, "not a tile number"},
        {"csv past 32 bits", "1,2,4294967296,4", DataEncoding::Csv, DataCompression::None, "passes 32 bits"},
        {"csv without commas", "1 2 3 4", DataEncoding::Csv, DataCompression::None, "where a comma belongs"},
        {"csv compressed", "1,2,3,4", DataEncoding::Csv, DataCompression::Zlib, "cannot be compressed"},
        {"base64 that does not decode", "AQAA*AAC", DataEncoding::Base64, DataCompression::None, "does not decode"},
        {"base64 too short", raw.left(12).toBase64(), DataEncoding::Base64, DataCompression::None,
         "holds 3 of its 4 cells"},
        {"base64 too long", fiveCells.toBase64(), DataEncoding::Base64, DataCompression::None, "more than its 4"},
        {"zlib cut short", zlib.left(zlib.size() - 6).toBase64(), DataEncoding::Base64, DataCompression::Zlib,
         "zlib data is cut short"},
        {"zlib corrupt", QByteArray("\x78\x9c\xff\xff\xff\xff\xff", 7).toBase64(), DataEncoding::Base64,
         DataCompression::Zlib, "zlib data is corrupt"},
        {"zlib of five cells", packed(fiveCells, Packing::Zlib).toBase64(), DataEncoding::Base64, DataCompression::Zlib,
         "more than the layer's 4 cells"},
        {"zlib of three cells", packed(raw.left(12), Packing::Zlib).toBase64(), DataEncoding::Base64,
         DataCompression::Zlib, "holds 3 of its 4 cells"},
        {"gzip cut short", gzip.left(gzip.size() - 9).toBase64(), DataEncoding::Base64, DataCompression::Gzip,
         "gzip data is cut short"},
        {"zstd cut short", zstd.left(zstd.size() - 3).toBase64(), DataEncoding::Base64, DataCompression::Zstd,
         "zstd data is cut short"},
        {"zstd corrupt", QByteArray("\x28\xb5\x2f\xfd\x08\x00\x00\x00", 8).toBase64(), DataEncoding::Base64,
         DataCompression::Zstd, "zstd data is corrupt"},
        {"zstd of five cells", packed(fiveCells, Packing::Zstd).toBase64(), DataEncoding::Base64, DataCompression::Zstd,
         "more than the layer's 4 cells"},
        {"zstd with bytes after it", (zstd + "junk").toBase64(), DataEncoding::Base64, DataCompression::Zstd,
         "goes on after its end"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto gids = tiled::decodeLayerData(c.text, c.encoding, c.compression, 4, &error);
        EXPECT_FALSE(gids);
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        EXPECT_FALSE(error.contains(u'\n'));
    }
}

TEST(LayerData, AStreamThatGrowsPastTheLayerIsStoppedThere)
{
    // 64 MiB of zeros in a few kilobytes: only the layer's 16 bytes and one
    // more are ever decompressed.
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    for (const Packing packing : {Packing::Zlib, Packing::Zstd}) {
        const QByteArray bomb = packed(zeros, packing);
        ASSERT_LT(bomb.size(), 1 << 20);
        QString error;
        EXPECT_FALSE(tiled::decodeLayerBytes(
            bomb, packing == Packing::Zlib ? DataCompression::Zlib : DataCompression::Zstd, 4, &error));
        EXPECT_TRUE(error.contains(QLatin1String("more than the layer's 4 cells"))) << error.toStdString();
    }
}

} // namespace
