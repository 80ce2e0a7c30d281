// The picture reader's GIF decoder: giflib reads the blocks and the LZW
// data; the first frame is drawn on the logical screen as Qt's reader drew
// it, so that the colours and the transparency every caller saw stay.
#include "common/picturedecoding.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace mason::decoding {

namespace {

// Qt's colour for an index past the table, and the colour bits a
// transparent index keeps: white, or the entry's colour, with alpha 0.
constexpr Argb Transparent = 0x00FFFFFFu;

// True when a GIF's blocks end before its trailer: the walk follows the
// colour tables, extensions and image data sub-blocks without decoding them.
bool gifCutShort(ByteView bytes)
{
    const std::uint8_t *data = bytes.data();
    const std::uint64_t size = bytes.size();
    if (size < 13)
        return true;
    std::uint64_t at = 13;
    if (data[10] & 0x80)
        at += 3 * (std::uint64_t(2) << (data[10] & 7));
    const auto skipSubBlocks = [&]() {
        while (at < size) {
            const int length = data[at++];
            if (length == 0)
                return true;
            at += std::uint64_t(length);
        }
        return false;
    };
    while (at < size) {
        switch (data[at]) {
        case 0x3B: return false;
        case 0x21:
            at += 2;
            if (!skipSubBlocks())
                return true;
            break;
        case 0x2C: {
            if (size - at < 11)
                return true;
            const int flags = data[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3 * (std::uint64_t(2) << (flags & 7));
            ++at; // the LZW code size
            if (!skipSubBlocks())
                return true;
            break;
        }
        default: return false; // a stray byte the decoder judges
        }
    }
    return true;
}

struct GifInput {
    ByteView bytes;
    std::size_t at = 0;
};

int readGif(GifFileType *gif, GifByteType *out, int count)
{
    auto *input = static_cast<GifInput *>(gif->UserData);
    const std::size_t n
        = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), input->bytes.size() - input->at);
    std::memcpy(out, input->bytes.data() + input->at, n);
    input->at += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType *gif) const
    {
        int code = 0;
        DGifCloseFile(gif, &code);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

std::string gifError(int code)
{
    const char *text = GifErrorString(code);
    return text ? text : "the GIF cannot be decoded";
}

std::vector<Argb> coloursOf(const ColorMapObject *map)
{
    std::vector<Argb> colours;
    if (!map || !map->Colors)
        return colours;
    for (int i = 0; i < map->ColorCount; ++i)
        colours.push_back(argb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    return colours;
}

// The first frame on its canvas, pixel by pixel in the order the LZW data
// gives them, as Qt's reader placed them: rows past the canvas are dropped,
// interlaced rows follow its passes (and, without transparency, are copied
// down over the rows a later pass fills, as a progressive display shows
// them).
class Canvas {
public:
    Canvas(Image &image, const GifImageDesc &frame, int transparent)
        : m_image(image), m_width(image.width), m_height(image.height), m_left(frame.Left), m_top(frame.Top),
          m_frameWidth(frame.Width), m_transparent(transparent), m_interlace(frame.Interlace ? 1 : 0)
    {
        m_right = std::max(0, std::min(m_left + frame.Width, m_width) - 1);
        m_bottom = std::max(0, std::min(m_top + frame.Height, m_height) - 1);
        m_x = m_left;
        m_y = m_top;
        m_outside = m_left >= m_width || m_y >= m_height;
    }

    /// True once no later pixel can land on the canvas.
    bool done() const { return m_outside && (m_left >= m_width || m_y >= m_height); }

    void put(Argb colour)
    {
        if (!m_outside && m_y < m_height)
            m_image.pixels[at(m_x, m_y)] = colour;
        ++m_x;
        if (m_x >= m_width)
            m_outside = true;
        if (m_x >= m_left + m_frameWidth) {
            m_x = m_left;
            m_outside = m_left >= m_width || m_y >= m_height;
            nextRow();
        }
    }

private:
    std::size_t at(int x, int y) const { return std::size_t(y) * std::size_t(m_width) + std::size_t(x); }

    void copyDown(int rows)
    {
        if (m_transparent >= 0)
            return;
        for (int i = 1; i <= rows; ++i)
            std::copy_n(m_image.pixels.begin() + std::ptrdiff_t(at(m_left, m_y)), m_right - m_left + 1,
                        m_image.pixels.begin() + std::ptrdiff_t(at(m_left, m_y + i)));
    }

    void nextRow()
    {
        if (m_outside)
            return;
        switch (m_interlace) {
        case 0: ++m_y; break;
        case 1:
            copyDown(std::min(7, m_bottom - m_y));
            m_y += 8;
            if (m_y > m_bottom) {
                m_interlace = 2;
                m_y = m_top + 4;
                if (m_y > m_bottom) { // a frame of fewer than 5 rows
                    m_interlace = 2;
                    m_y = m_top + 2;
                    if (m_y > m_bottom) {
                        m_interlace = 0;
                        m_y = m_top + 1;
                    }
                }
            }
            break;
        case 2:
            copyDown(std::min(3, m_bottom - m_y));
            m_y += 8;
            if (m_y > m_bottom) {
                m_interlace = 3;
                m_y = m_top + 2;
                if (m_y > m_bottom) {
                    m_interlace = 3;
                    m_y = m_top + 1;
                }
            }
            break;
        case 3:
            copyDown(std::min(1, m_bottom - m_y));
            m_y += 4;
            if (m_y > m_bottom) {
                m_interlace = 4;
                m_y = m_top + 1;
            }
            break;
        default: m_y += 2; break;
        }
        if (m_y >= m_height)
            m_outside = true;
    }

    Image &m_image;
    int m_width, m_height;
    int m_left, m_top, m_frameWidth;
    int m_right = 0, m_bottom = 0;
    int m_transparent;
    int m_interlace;
    int m_x = 0, m_y = 0;
    bool m_outside = false;
};

} // namespace

Picture decodeGif(ByteView bytes, const std::string &name, const PictureLimits &limits)
{
    if (gifCutShort(bytes))
        return cutShort(name);
    GifInput input{bytes, 0};
    int code = 0;
    GifFile gif(DGifOpen(&input, readGif, &code));
    if (!gif)
        return failed(PictureFault::Format, gifError(code));
    const int screenFlags = bytes[10];
    const int background = bytes[11];
    const bool globalMap = screenFlags & 0x80;
    const int globalCount = 2 << (screenFlags & 7);
    const std::vector<Argb> globalColours = coloursOf(gif->SColorMap);

    // Extensions up to the first image: the last graphic control extension
    // names its transparent index.
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return failed(PictureFault::Format, gifError(gif->Error));
        if (type == TERMINATE_RECORD_TYPE)
            return failed(PictureFault::Format, "the GIF holds no picture");
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        if (type != EXTENSION_RECORD_TYPE)
            return failed(PictureFault::Format, gifError(D_GIF_ERR_WRONG_RECORD));
        int label = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(gif.get(), &label, &block) == GIF_ERROR)
            return failed(PictureFault::Format, gifError(gif->Error));
        if (label == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
            transparent = block[1] & 1 ? block[4] : -1;
        while (block)
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                return failed(PictureFault::Format, gifError(gif->Error));
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return failed(PictureFault::Format, gifError(gif->Error));
    const GifImageDesc frame = gif->Image;

    // The canvas is the logical screen, or the frame's extent where the
    // screen has no size.
    int width = gif->SWidth;
    int height = gif->SHeight;
    if (width / 10 > std::max(frame.Width, 16384))
        width = -1;
    if (height / 10 > std::max(frame.Height, 16384))
        height = -1;
    if (width <= 0)
        width = frame.Left + frame.Width;
    if (height <= 0)
        height = frame.Top + frame.Height;
    if (width <= 0 || height <= 0)
        return failed(PictureFault::Format, "the GIF's picture is empty");
    if (const auto tooMuch = declaresTooMuch(width, height, limits))
        return failed(PictureFault::Format, *tooMuch);
    if (std::int64_t(width) * height >= std::int64_t(16384) * 16384)
        return failed(PictureFault::Format, "the GIF's screen is too large");
    if (const auto tooMuch = needsTooMuch(width, height, 32, limits))
        return failed(PictureFault::Format, *tooMuch);

    const bool localMap = frame.ColorMap != nullptr;
    const std::vector<Argb> localColours = coloursOf(frame.ColorMap);
    const std::vector<Argb> &colours = localMap ? localColours : globalColours;
    const int count = localMap ? static_cast<int>(localColours.size()) : globalCount;
    const bool anyMap = localMap || globalMap;
    const auto colourOf = [&](int index) -> Argb {
        if (index > count)
            return Transparent;
        const Argb colour = !anyMap ? 0 : index < int(colours.size()) ? colours[std::size_t(index)] : Transparent;
        return index == transparent ? colour & Transparent : colour;
    };

    Picture picture;
    try {
        picture.image = Image::argb32(width, height);
        Image &image = picture.image;
        // A frame that leaves part of the screen shows the transparent colour
        // there, or else the background colour of the global table.
        if (frame.Left || frame.Top || frame.Width < width || frame.Height < height) {
            if (transparent >= 0)
                std::fill(image.pixels.begin(), image.pixels.end(), colourOf(transparent));
            else if (globalMap)
                std::fill(image.pixels.begin(), image.pixels.end(), colourOf(background));
        }
        Canvas canvas(image, frame, transparent);
        if (frame.Width > 0 && frame.Height > 0) {
            std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
            for (int row = 0; row < frame.Height && !canvas.done(); ++row) {
                if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                    return failed(PictureFault::Format, gifError(gif->Error));
                for (const GifPixelType index : line)
                    canvas.put(colourOf(index));
            }
        }
        // Without a transparent index the picture is opaque whatever its
        // colours say.
        if (transparent < 0)
            for (Argb &pixel : image.pixels)
                pixel |= 0xFF000000u;
    } catch (const std::bad_alloc &) {
        return outOfMemory(width, height);
    }
    picture.hasAlpha = transparent >= 0;
    return picture;
}

} // namespace mason::decoding
