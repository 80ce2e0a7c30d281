/*
 * Converts between binary PGM/PPM bytes and host graphics in two stages. DecodePnm parses the
 * header and expands the samples into a PnmPicture that holds three bytes per pixel even for a
 * PGM. GraphicFromPnm turns that picture into a 24-bit or palette Bitmap wrapped in a Graphic, and
 * EncodePnm reads a Graphic's bitmap back out as P5 or P6 bytes. GraphicFromPnm relies on a
 * picture shaped by DecodePnm, because it takes the pixel count from rgb.size() / 3 and the row
 * length from width. Bitmap accesses are held through Held so that every return path releases
 * them.
 */
#include "filters/pnmfilter/pnmfile.h"

#include "filters/common/qxchecked.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace pnmfilter {
namespace {

bool IsBlank(uint8_t c)
{
    // These are the six ASCII whitespace bytes that separate PNM header values, tested directly so
    // the result never depends on the locale.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The next decimal header value after blanks and comments; false when there is
// none or it does not fit 32 bits.
bool HeaderValue(const std::vector<uint8_t> &file, size_t &pos, uint64_t &value)
{
    while (pos < file.size()) {
        if (file[pos] == '#') {
            // A comment runs up to its newline, and the newline is then skipped as a blank on the
            // next pass. A file that ends inside a comment leaves pos at the end, so no digits are
            // read and the call returns false.
            while (pos < file.size() && file[pos] != '\n')
                ++pos;
        } else if (IsBlank(file[pos])) {
            ++pos;
        } else {
            break;
        }
    }
    value = 0;
    const size_t start = pos;
    while (pos < file.size() && file[pos] >= '0' && file[pos] <= '9') {
        value = value * 10 + (file[pos] - '0');
        // The check runs after each digit, so value never exceeds 10 * 0xFFFFFFFF + 9 and cannot
        // wrap 64 bits. For example, "99999999999" is refused at its tenth digit, when 9999999999
        // passes 4294967295.
        if (value > 0xFFFFFFFFu)
            return false;
        ++pos;
    }
    // When no digit follows, as with a letter or the end of the file, the result is false and
    // value is 0.
    return pos > start;
}

// Bitmap accesses that go back when they leave scope.
template <typename Access> struct Held {
    const Bitmap &bitmap;
    Access *access;
    ~Held() { bitmap.ReleaseAccess(access); }
};

} // namespace

bool DecodePnm(const std::vector<uint8_t> &file, PnmPicture &picture, std::string &error)
{
    // The ASCII forms such as P3 fail here. Only P5 (grey) and P6 (colour) pass.
    if (file.size() < 2 || file[0] != 'P' || (file[1] != '5' && file[1] != '6')) {
        error = "not a binary PGM or PPM file";
        return false;
    }
    picture.grey = file[1] == '5';
    size_t pos = 2;
    uint64_t width = 0, height = 0, maximum = 0;
    // The values are read in the order width, height, maximum. Exactly one blank must follow the
    // maximum, because the sample bytes start right after it and may themselves be blank or '#'
    // bytes. "P5\n1 1\n255" with nothing after the maximum fails the pos check.
    if (!HeaderValue(file, pos, width) || !HeaderValue(file, pos, height) || !HeaderValue(file, pos, maximum)
        || pos >= file.size() || !IsBlank(file[pos])) {
        error = "damaged header";
        return false;
    }
    ++pos; // the one blank after the maximum value
    if (maximum != 255) {
        error = "only 8-bit samples (maximum value 255)";
        return false;
    }
    const uint64_t channels = picture.grey ? 1 : 3;
    uint64_t samples = 0, rgbBytes = 0;
    // samples is the byte count the file must hold (width * height * channels). rgbBytes is the
    // size of the expanded buffer, and that is what is held against the cap, since a PGM grows
    // threefold. For example, 100000 x 100000 gives 3e10 RGB bytes.
    if (width == 0 || height == 0 || !qxhost::CheckedMul3(width, height, channels, samples)
        || !qxhost::CheckedMul3(width, height, 3, rgbBytes) || rgbBytes > qxhost::GetBitmapByteCap()) {
        error = "picture empty or too large";
        return false;
    }
    // pos is at most file.size() here, so the subtraction cannot wrap. Any bytes after the samples
    // are ignored.
    if (file.size() - pos < samples) {
        error = "the file ends before the picture is complete";
        return false;
    }
    picture.width = static_cast<int64_t>(width);
    picture.height = static_cast<int64_t>(height);
    picture.rgb.resize(static_cast<size_t>(rgbBytes));
    const uint8_t *in = file.data() + pos;
    if (picture.grey) {
        // Each grey sample fills all three channels: 0x80 becomes 80 80 80.
        for (size_t i = 0; i < static_cast<size_t>(samples); ++i)
            picture.rgb[3 * i] = picture.rgb[3 * i + 1] = picture.rgb[3 * i + 2] = in[i];
    } else {
        std::copy(in, in + samples, picture.rgb.begin());
    }
    return true;
}

bool GraphicFromPnm(const PnmPicture &picture, int bits, Graphic &graphic, std::string &error)
{
    // A value of 0 picks the default: 24 for a PPM and 8 for a PGM.
    if (bits == 0)
        bits = picture.grey ? 8 : 24;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        error = "bits must be 1, 4, 8 or 24";
        return false;
    }
    const size_t pixels = picture.rgb.size() / 3;
    const Size size(picture.width, picture.height);
    if (bits == 24) {
        Bitmap bitmap(size, 24);
        const Held<BitmapWriteAccess> held{bitmap, bitmap.AcquireWriteAccess()};
        if (!held.access) {
            error = "picture too large";
            return false;
        }
        // Row y starts at byte y * width * 3 of rgb, and exactly one row of RGB bytes is copied
        // into each scanline.
        for (int64_t y = 0; y < picture.height; ++y)
            std::copy_n(picture.rgb.begin() + static_cast<ptrdiff_t>(y * picture.width * 3), picture.width * 3,
                        held.access->GetScanline(y));
        graphic = Graphic(bitmap);
        return true;
    }
    // The palette: the 256 greys for a PGM at 8 bits, else the colours in the
    // order they first appear.
    std::vector<uint8_t> indexes(pixels);
    BitmapPalette palette;
    // In a grey picture the three channels are equal, so the red byte is the grey level, and
    // palette entry i is grey i.
    if (picture.grey && bits == 8) {
        palette = BitmapPalette(256);
        for (int i = 0; i < 256; ++i)
            palette.SetEntry(static_cast<uint16_t>(i), BitmapColor(uint8_t(i), uint8_t(i), uint8_t(i)));
        for (size_t i = 0; i < pixels; ++i)
            indexes[i] = picture.rgb[3 * i];
    } else {
        // limit is 2, 16 or 256 entries for 1, 4 or 8 bits.
        const size_t limit = size_t{1} << bits;
        std::map<uint32_t, uint8_t> seen;
        std::vector<BitmapColor> colours;
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t *p = &picture.rgb[3 * i];
            // Packing R, G and B into 24 bits gives each colour one map key.
            const uint32_t key = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            // For a colour already seen, emplace keeps the index given at its first appearance.
            // For example, pixels 9,9,9 / 1,2,3 / 9,9,9 get indexes 0, 1, 0.
            auto [it, added] = seen.emplace(key, static_cast<uint8_t>(colours.size()));
            if (added) {
                // A new colour that would be entry number limit is refused before it is stored.
                // This keeps colours.size() at 255 or below when it is cast to uint8_t.
                if (colours.size() == limit) {
                    error = "more than " + std::to_string(limit) + " colours for " + std::to_string(bits) + " bits";
                    return false;
                }
                colours.emplace_back(p[0], p[1], p[2]);
            }
            indexes[i] = it->second;
        }
        palette = BitmapPalette(static_cast<uint16_t>(colours.size()));
        for (size_t i = 0; i < colours.size(); ++i)
            palette.SetEntry(static_cast<uint16_t>(i), colours[i]);
    }
    Bitmap bitmap(size, static_cast<uint16_t>(bits), &palette);
    const Held<BitmapWriteAccess> held{bitmap, bitmap.AcquireWriteAccess()};
    if (!held.access) {
        error = "picture too large";
        return false;
    }
    // Row y's indexes start at y * width in indexes.
    for (int64_t y = 0; y < picture.height; ++y)
        std::copy_n(indexes.begin() + static_cast<ptrdiff_t>(y * picture.width), picture.width,
                    held.access->GetScanline(y));
    graphic = Graphic(bitmap);
    return true;
}

bool EncodePnm(const Graphic &graphic, bool grey, std::vector<uint8_t> &file, std::string &error)
{
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    // The read access is released when held leaves scope, on every return below.
    const Held<BitmapReadAccess> held{bitmap, bitmap.AcquireReadAccess()};
    if (!held.access) {
        error = "empty picture";
        return false;
    }
    const int64_t width = held.access->Width(), height = held.access->Height();
    char header[64];
    // The 64-byte buffer holds the letter, two decimal 64-bit values and "255" with room to spare.
    // A 2 x 1 picture gives "P6\n2 1\n255\n".
    const int headerBytes = std::snprintf(header, sizeof header, "P%c\n%lld %lld\n255\n", grey ? '5' : '6',
                                          static_cast<long long>(width), static_cast<long long>(height));
    file.assign(header, header + headerBytes);
    file.reserve(file.size() + static_cast<size_t>(width * height) * (grey ? 1 : 3));
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            // GetColor takes the row first, then the column.
            const BitmapColor c = held.access->GetColor(y, x);
            if (!grey) {
                file.insert(file.end(), {c.GetRed(), c.GetGreen(), c.GetBlue()});
            } else if (c.GetRed() == c.GetGreen() && c.GetGreen() == c.GetBlue()) {
                file.push_back(c.GetRed());
            } else {
                error = "the picture is not grey; write a .ppm";
                return false;
            }
        }
    return true;
}

} // namespace pnmfilter
