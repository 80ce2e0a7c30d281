// Feeds arbitrary bytes to the house's picture reader with the sprite
// import's caps: PNG through libpng, BMP through the house's decoder, GIF
// through giflib and JPEG through libjpeg, each after the reader's own
// checks. A picture comes back within the caps and whole (every index inside
// its colour table), a refusal as one line.
#include "common/picturereader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const mason::PictureLimits limits;
    const mason::Picture picture = mason::decodePicture(mason::ByteView(data, size), "fuzz.pic", limits);
    if (picture.fault != mason::PictureFault::None) {
        if (picture.error.empty() || picture.error.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    const mason::Image &image = picture.image;
    if (image.isNull() || image.width > limits.maxSide || image.height > limits.maxSide
        || std::int64_t(image.width) * image.height > limits.maxPixels)
        std::abort();
    const auto pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.indexed()) {
        if (image.indices.size() != pixels || !image.pixels.empty())
            std::abort();
        for (const std::uint8_t index : image.indices)
            if (index >= image.colours.size())
                std::abort();
    } else if (image.pixels.size() != pixels || !image.indices.empty()) {
        std::abort();
    }
    return 0;
}
