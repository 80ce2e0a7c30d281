/*
 * Builds the fixtures shared by the filter tests: big-endian RAS headers through ByteWriter,
 * plug-ins loaded by name and driven through in-memory streams, bitmaps filled from per-pixel
 * callbacks and read back as flat RGB, and scratch files in a temporary directory. Each bitmap
 * helper acquires one access, fills or reads it row by row, and releases it before returning.
 */
#include "filters/tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace test {

// The file order differs from the parameter order: length is written fifth, right after depth,
// although it is the last parameter and defaults to 0. Each field is a big-endian 32-bit word, so
// the header is 32 bytes.
Bytes RasHeader(uint32_t width, uint32_t height, uint32_t depth, uint32_t type, uint32_t mapType, uint32_t mapLength,
                uint32_t length)
{
    return ByteWriter{}
        .U32(0x59A66A95)
        .U32(width)
        .U32(height)
        .U32(depth)
        .U32(length)
        .U32(type)
        .U32(mapType)
        .U32(mapLength)
        .bytes;
}

Plugin::Plugin(const std::string &name)
{
    std::string error;
    // A load failure is only recorded as a non-fatal failure, so the test goes on holding an
    // unloaded library.
    if (!m_library.Load(name, {FILTER_PLUGIN_DIR}, error))
        ADD_FAILURE() << error;
}

bool Plugin::Import(const Bytes &file, Graphic &graphic, ProgressCallback callback, void *data)
{
    if (!m_library.Import())
        return false;
    QxMemoryStream stream(file.data(), file.size());
    return m_library.Import()(stream, graphic, callback, data, nullptr);
}

bool Plugin::Export(const Graphic &graphic, Bytes &out, ProgressCallback callback, void *data, QxMemoryStream *stream)
{
    if (!m_library.Export())
        return false;
    QxMemoryStream own;
    // A stream passed in by the caller stays inspectable after the call; otherwise the local one
    // is used and dropped on return.
    QxMemoryStream &target = stream ? *stream : own;
    const bool ok = m_library.Export()(target, graphic, callback, data, nullptr);
    // out receives whatever the stream holds even when the export reports failure.
    out = target.GetData();
    return ok;
}

Rgb RgbOf(const Graphic &graphic)
{
    Rgb rgb;
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    if (!access)
        return rgb;
    rgb.width = access->Width();
    rgb.height = access->Height();
    // Rows outer and columns inner give row-major bytes, three per pixel: a 2 x 1 picture yields R
    // G B of the pixel at x 0, then of the pixel at x 1, six bytes in all.
    for (int64_t y = 0; y < rgb.height; ++y)
        for (int64_t x = 0; x < rgb.width; ++x) {
            const BitmapColor c = access->GetColor(y, x);
            rgb.pixels.insert(rgb.pixels.end(), {c.GetRed(), c.GetGreen(), c.GetBlue()});
        }
    bitmap.ReleaseAccess(access);
    return rgb;
}

Bitmap MakeIndexed(int width, int height, uint16_t bitCount, const std::vector<BitmapColor> &palette,
                   uint8_t (*index)(int x, int y))
{
    BitmapPalette pal(static_cast<uint16_t>(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i)
        pal.SetEntry(static_cast<uint16_t>(i), palette[i]);
    Bitmap bitmap(Size(width, height), bitCount, &pal);
    BitmapWriteAccess *access = bitmap.AcquireWriteAccess();
    EXPECT_NE(access, nullptr);
    if (!access)
        return bitmap;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            access->SetPixel(y, x, BitmapColor(index(x, y)));
    bitmap.ReleaseAccess(access);
    return bitmap;
}

Bitmap MakeRgb(int width, int height, BitmapColor (*colour)(int x, int y))
{
    Bitmap bitmap(Size(width, height), 24);
    BitmapWriteAccess *access = bitmap.AcquireWriteAccess();
    EXPECT_NE(access, nullptr);
    if (!access)
        return bitmap;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            access->SetPixel(y, x, colour(x, y));
    bitmap.ReleaseAccess(access);
    return bitmap;
}

Bytes ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const Bytes &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Checking after close also catches a failed flush; as an ASSERT in a void helper it ends only
    // this function, not the calling test.
    ASSERT_TRUE(file.good()) << path;
}

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/filters_tests.XXXXXX";
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
    else
        ADD_FAILURE() << "cannot create a directory like " << pattern;
}

TempDir::~TempDir()
{
    if (m_path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace test
