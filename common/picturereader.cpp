/*
 * Holds the helpers every decoder shares, the BMP decoder and the reader's entry points.
 * loadPicture opens the path and hands the descriptor to loadOpenFile; for a regular file, a BMP
 * or PNG is decoded straight from a FileSource, and anything else is read whole and passed to
 * decodeBytes, which decodePicture also calls for bytes already in memory. decodeBytes tells the
 * format from its first bytes with kindOf and calls that format's decoder. Every decoder checks
 * declaresTooMuch and needsTooMuch before it allocates pixels. A std::bad_alloc that no decoder
 * catches is turned into a Format failure by the two entry points.
 */
#include "common/picturereader.h"

#include "common/bmpreader.h"
#include "common/filebytes.h"
#include "common/picturedecoding.h"
#include "common/text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace mason {

namespace decoding {

Picture failed(PictureFault fault, std::string error)
{
    Picture picture;
    picture.fault = fault;
    picture.error = std::move(error);
    return picture;
}

Picture cutShort(const std::string &name)
{
    return failed(PictureFault::Format, name + " is cut short");
}

std::optional<std::string> declaresTooMuch(std::int64_t width, std::int64_t height, const PictureLimits &limits)
{
    // The product is only computed once both sides are within maxSide, so it cannot overflow. With
    // the defaults, 16384x2048 is exactly 2^25 pixels and is taken, while 16384x2049 is refused.
    if (width <= limits.maxSide && height <= limits.maxSide && width * height <= limits.maxPixels)
        return std::nullopt;
    return concat("the picture declares ", width, "x", height, " pixels, more than is taken (at most ", limits.maxSide,
                  " a side and ", limits.maxPixels, " in all)");
}

std::optional<std::string> needsTooMuch(std::int64_t width, std::int64_t height, int bitsPerPixel,
                                        const PictureLimits &limits)
{
    // A cap of 0 or less means no cap.
    if (limits.allocationLimitMiB <= 0)
        return std::nullopt;
    // Each row's bits are rounded up to whole 32-bit words. At 1 bit, a width of 100 gives
    // (100+31)/32 = 4 words, so 16 bytes a row; at 32 bits it gives 100 words, so 400 bytes a row.
    const std::int64_t bytes = (width * bitsPerPixel + 31) / 32 * 4 * height;
    // The cap is widened to 64 bits before the shift so that a large MiB count cannot overflow an
    // int.
    if (bytes <= std::int64_t(limits.allocationLimitMiB) << 20)
        return std::nullopt;
    return concat("the picture's ", width, "x", height, " pixels need more than ", limits.allocationLimitMiB, " MiB");
}

Picture outOfMemory(std::int64_t width, std::int64_t height)
{
    return failed(PictureFault::Format, concat("not enough memory for ", width, "x", height, " pixels"));
}

void coverAllIndexes(Image &image, Argb fill, std::size_t atLeast)
{
    // The highest index as a byte, which the compiler keeps in a vector
    // register: the loop runs over every pixel of a large picture.
    std::uint8_t highest = 0;
    for (const std::uint8_t index : image.indices)
        highest = std::max(highest, index);
    // With no indices, only atLeast counts. If the highest index is 5 and atLeast is 2, six
    // entries are needed, so a four-entry table gets two entries of fill. The table is only ever
    // grown, never cut.
    const std::size_t needed = image.indices.empty() ? atLeast : std::max<std::size_t>(atLeast, highest + 1u);
    if (image.colours.size() < needed)
        image.colours.resize(needed, fill);
}

bool anyTransparent(const std::vector<Argb> &colours)
{
    return std::any_of(colours.begin(), colours.end(), [](Argb c) { return alphaOf(c) != 255; });
}

namespace {

// The rows of the shared BMP reader, into the picture's own pixels.
class ImageRows final : public BmpRows {
public:
    // The row stride is the image's width, so the image must already have its final size before
    // the BMP reader writes any rows.
    explicit ImageRows(Image &image) : m_image(image) {}
    std::uint8_t *indexRow(std::int64_t y) override
    {
        return m_image.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_image.width);
    }
    void colourRow(std::int64_t y, std::int64_t x, const Argb *colours, std::int64_t count) override
    {
        // Writes count colours starting at column x of row y.
        std::copy_n(colours, count, m_image.pixels.begin() + static_cast<std::ptrdiff_t>(y * m_image.width + x));
    }

private:
    Image &m_image;
};

// The weights 11, 16 and 5 add up to 32, so white (255, 255, 255) gives 255*32/32 = 255.
int greyOf(Argb c)
{
    return (redOf(c) * 11 + greenOf(c) * 16 + blueOf(c) * 5) / 32;
}

} // namespace

Picture decodeBmp(const ByteSource &source, const std::string &name, const PictureLimits &limits)
{
    // The size the header declares is judged before anything else, from the
    // info header's fields (or the old core header's 16-bit ones).
    std::uint8_t head[26];
    // A file shorter than 26 bytes skips this early check and is left to judgeBmp.
    if (source.read(0, head, sizeof head) == sizeof head) {
        // Reads a little-endian value; the bytes 0C 00 00 00 at offset 14 give 12, the size of a
        // core header.
        const auto little = [&head](int at, int bytes) {
            std::uint32_t value = 0;
            for (int i = bytes - 1; i >= 0; --i)
                value = value << 8 | head[at + i];
            return value;
        };
        std::int64_t width = 0;
        std::int64_t height = 0;
        if (little(14, 4) == 12) {
            width = little(18, 2);
            height = little(20, 2);
        } else {
            // The 32-bit fields are signed. They go through int32 and then int64 before abs, so
            // -2^31 gives 2^31 and does not overflow.
            width = std::abs(std::int64_t(std::int32_t(little(18, 4))));
            height = std::abs(std::int64_t(std::int32_t(little(22, 4))));
        }
        if (const auto tooMuch = declaresTooMuch(width, height, limits))
            return failed(PictureFault::Format, *tooMuch);
    }
    const BmpJudgement judged = judgeBmp(source, BmpScope::Pictures);
    switch (judged.verdict) {
    case BmpVerdict::Taken: break;
    case BmpVerdict::CutShort: return cutShort(name);
    case BmpVerdict::Refused: return failed(PictureFault::Format, "a BMP with " + judged.reason + " is not taken");
    case BmpVerdict::NotBmp:
    case BmpVerdict::Other: return failed(PictureFault::Format, "not a BMP picture the reader takes");
    }
    const BmpLayout &layout = judged.layout;
    // Checked again on the layout judgeBmp settled on, which the early read may not have covered.
    if (const auto tooMuch = declaresTooMuch(layout.width, layout.height, limits))
        return failed(PictureFault::Format, *tooMuch);
    // Sizes the pixels the way PictureLimits counts them: 1 bit for one-bit pictures, 8 for other
    // indexed ones, 32 for the rest.
    const int qtBits = layout.bits == 1 ? 1 : layout.indexed() ? 8 : 32;
    if (const auto tooMuch = needsTooMuch(layout.width, layout.height, qtBits, limits))
        return failed(PictureFault::Format, *tooMuch);

    Picture picture;
    // A bad_alloc raised while the table or the pixels are built is reported with the layout's
    // size.
    try {
        std::vector<Argb> colours;
        if (!readBmpColourTable(source, layout, colours))
            return cutShort(name);
        const int width = static_cast<int>(layout.width);
        const int height = static_cast<int>(layout.height);
        picture.image
            = layout.indexed() ? Image::indexed8(width, height, std::move(colours)) : Image::argb32(width, height);
        ImageRows rows(picture.image);
        if (readBmpPixels(source, layout, rows) != BmpPixels::Read)
            return cutShort(name);
    } catch (const std::bad_alloc &) {
        return outOfMemory(layout.width, layout.height);
    }
    Image &image = picture.image;
    if (layout.bits == 1) {
        // One-bit pictures are white on black: with the darker colour first,
        // the two entries change places and every bit is inverted.
        if (image.colours.size() == 2 && greyOf(image.colours[0]) < greyOf(image.colours[1])) {
            std::swap(image.colours[0], image.colours[1]);
            for (std::uint8_t &index : image.indices)
                index ^= 1;
        }
        // A table of one colour reads its second as white.
        if (image.colours.size() == 1)
            image.colours.push_back(argb(255, 255, 255));
    }
    // A fill of 0 makes indices past the table read as transparent black.
    if (image.indexed())
        coverAllIndexes(image, 0);
    // An indexed BMP never reports alpha, even if its layout does.
    picture.hasAlpha = !layout.indexed() && layout.hasAlpha;
    picture.oneBit = layout.bits == 1;
    return picture;
}

} // namespace decoding

namespace {

using decoding::failed;

// Rounds down to whole MiB; the default 256 << 20 bytes gives 256.
std::string tooLong(const PictureLimits &limits)
{
    return concat("the file is larger than ", limits.maxFileBytes >> 20, " MiB");
}

enum class Kind { None, Png, Bmp, Gif, Jpeg };

// A head shorter than a signature does not match it, so a short or empty input gives None.
Kind kindOf(ByteView head)
{
    const auto startsWith = [&head](std::string_view start) {
        return head.size() >= start.size() && std::memcmp(head.data(), start.data(), start.size()) == 0;
    };
    if (startsWith("\x89PNG\r\n\x1a\n"))
        return Kind::Png;
    if (startsWith("BM"))
        return Kind::Bmp;
    if (startsWith("GIF87a") || startsWith("GIF89a"))
        return Kind::Gif;
    if (startsWith("\xFF\xD8\xFF"))
        return Kind::Jpeg;
    return Kind::None;
}

Picture decodeBytes(ByteView bytes, const std::string &name, const PictureLimits &limits)
{
    // The size is judged before any decoder sees the bytes.
    if (std::int64_t(bytes.size()) > limits.maxFileBytes)
        return failed(PictureFault::Format, tooLong(limits));
    const MemorySource source(bytes);
    switch (kindOf(bytes)) {
    case Kind::Png: return decoding::decodePng(source, name, limits);
    case Kind::Bmp: return decoding::decodeBmp(source, name, limits);
    case Kind::Gif: return decoding::decodeGif(bytes, name, limits);
    case Kind::Jpeg: return decoding::decodeJpeg(bytes, name, limits);
    case Kind::None: break;
    }
    return failed(PictureFault::Format, "not a BMP, JPEG, GIF or PNG picture");
}

Picture loadOpenFile(int fd, const std::string &path, const PictureLimits &limits)
{
    struct stat info {};
    // If fstat fails or the descriptor is not a regular file, the code goes on to read the whole
    // file.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size > limits.maxFileBytes)
            return failed(PictureFault::Format, tooLong(limits));
        // BMP and PNG are decoded from the file where their bytes lie: a
        // BMP's pixels are held once, and a PNG's chunks that are skipped or
        // refused are never read. GIF and JPEG are read whole first.
        const FileSource file(fd, static_cast<std::uint64_t>(info.st_size));
        // The head is zeroed and only the bytes actually read are passed, so a file of fewer than
        // 8 bytes cannot match on stale bytes.
        std::uint8_t head[8] = {};
        const Kind kind = kindOf(ByteView(head, file.read(0, head, sizeof head)));
        if (kind == Kind::Bmp)
            return decoding::decodeBmp(file, path, limits);
        if (kind == Kind::Png)
            return decoding::decodePng(file, path, limits);
    }
    Error error;
    const std::optional<Bytes> bytes = readAllBytes(fd, limits.maxFileBytes, &error);
    if (!bytes) {
        // The over-limit error from readAllBytes is recognised by its exact text and replaced with
        // the MiB wording used elsewhere; every other read error stays a File fault.
        if (error == concat("the file is larger than ", limits.maxFileBytes, " bytes"))
            error = tooLong(limits);
        return failed(PictureFault::File, error);
    }
    return decodeBytes(*bytes, path, limits);
}

} // namespace

Picture loadPicture(const std::string &path, const PictureLimits &limits, StandardInput standardInput)
{
    std::string reason;
    const int fd = openInput(path, &reason, standardInput);
    if (fd < 0)
        return failed(PictureFault::File, reason);
    // The descriptor is closed on every path after a successful open, because bad_alloc is caught
    // before the close.
    Picture picture;
    try {
        picture = loadOpenFile(fd, path, limits);
    } catch (const std::bad_alloc &) {
        picture = failed(PictureFault::Format, "not enough memory to decode the picture");
    }
    ::close(fd);
    return picture;
}

Picture decodePicture(ByteView bytes, const std::string &name, const PictureLimits &limits)
{
    try {
        return decodeBytes(bytes, name, limits);
    } catch (const std::bad_alloc &) {
        return failed(PictureFault::Format, "not enough memory to decode the picture");
    }
}

// Checks only the signature, never the rest of the file.
bool isKnownPicture(ByteView firstBytes)
{
    return kindOf(firstBytes) != Kind::None;
}

} // namespace mason
