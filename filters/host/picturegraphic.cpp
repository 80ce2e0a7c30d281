/*
 * Converts a decoded picture into a host graphic. An indexed picture becomes an 8-bit bitmap whose
 * palette holds up to 256 of its colours, with its index rows copied directly. Any other picture
 * becomes a 24-bit bitmap filled pixel by pixel in red, green, blue byte order. With hasAlpha, a
 * 1-bit mask is added that marks pixels whose alpha is below 128. The size of the pixels and the
 * mask is checked against the host's byte cap before any bitmap is made, and every failure returns
 * an empty Graphic.
 */
#include "filters/host/picturegraphic.h"

#include "filters/host/bitmapaccess.h"

#include <algorithm>
#include <cstring>

namespace filterhost {

Graphic GraphicFromPicture(const mason::Image &image, bool hasAlpha)
{
    if (image.isNull())
        return Graphic();
    const int64_t width = image.width;
    const int64_t height = image.height;
    const bool indexed = image.indexed();
    // The pixels and the mask together stay within the host's cap.
    uint64_t pixelBytes = 0;
    uint64_t maskBytes = 0;
    // The mask is compared with the cap minus the pixel bytes rather than added to them, so the
    // sum cannot wrap; the subtraction is safe because pixelBytes has already been checked against
    // the cap. For example, with a cap of 100, 60 pixel bytes and 50 mask bytes, 50 > 40 refuses
    // the picture.
    if (!qxhost::BitmapStoreBytes(width, height, indexed ? 8 : 24, pixelBytes)
        || (hasAlpha && !qxhost::BitmapStoreBytes(width, height, 1, maskBytes))
        || pixelBytes > qxhost::GetBitmapByteCap() || maskBytes > qxhost::GetBitmapByteCap() - pixelBytes)
        return Graphic();
    // The colour of pixel (x, y) in row order.
    const auto colourAt = [&image, width](int64_t x, int64_t y) -> mason::Argb {
        const auto at = static_cast<size_t>(y * width + x);
        if (!image.indexed())
            return image.pixels[at];
        // An index past the colour table yields the colour value 0 instead of reading outside the
        // table.
        return image.indices[at] < image.colours.size() ? image.colours[image.indices[at]] : 0;
    };
    Bitmap bitmap;
    if (indexed) {
        // The palette keeps at most the first 256 colours, the most an 8-bit bitmap can index.
        BitmapPalette palette(static_cast<uint16_t>(std::min<size_t>(image.colours.size(), 256)));
        for (uint16_t i = 0; i < palette.GetEntryCount(); ++i) {
            const mason::Argb c = image.colours[i];
            palette.SetEntry(i,
                             BitmapColor(static_cast<uint8_t>(mason::redOf(c)), static_cast<uint8_t>(mason::greenOf(c)),
                                         static_cast<uint8_t>(mason::blueOf(c))));
        }
        bitmap = Bitmap(Size(width, height), 8, &palette);
        auto access = WriteAccess(bitmap);
        if (!access)
            return Graphic();
        // Each row is copied as width bytes, one index per pixel, starting at row y times width in
        // the index array.
        for (int64_t y = 0; y < height; ++y)
            std::memcpy(access->GetScanline(y), image.indices.data() + static_cast<size_t>(y * width),
                        static_cast<size_t>(width));
    } else {
        bitmap = Bitmap(Size(width, height), 24);
        auto access = WriteAccess(bitmap);
        if (!access)
            return Graphic();
        for (int64_t y = 0; y < height; ++y) {
            uint8_t *out = access->GetScanline(y);
            for (int64_t x = 0; x < width; ++x, out += 3) {
                const mason::Argb c = colourAt(x, y);
                out[0] = static_cast<uint8_t>(mason::redOf(c));
                out[1] = static_cast<uint8_t>(mason::greenOf(c));
                out[2] = static_cast<uint8_t>(mason::blueOf(c));
            }
        }
    }
    if (!hasAlpha)
        return Graphic(bitmap);
    BitmapPalette blackWhite(2);
    blackWhite.SetEntry(1, BitmapColor(255, 255, 255));
    Bitmap mask(Size(width, height), 1, &blackWhite);
    auto maskAccess = WriteAccess(mask);
    if (!maskAccess)
        return Graphic();
    for (int64_t y = 0; y < height; ++y) {
        uint8_t *out = maskAccess->GetScanline(y);
        for (int64_t x = 0; x < width; ++x)
            out[x] = mason::alphaOf(colourAt(x, y)) < 128 ? 1 : 0;
    }
    // Ends the mask's write access before BitmapEx takes the mask, just as the pixel bitmap's
    // access ended with its block above.
    maskAccess.reset();
    return Graphic(BitmapEx(bitmap, mask));
}

} // namespace filterhost
