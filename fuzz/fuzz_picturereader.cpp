// Feeds arbitrary bytes to the house's picture reader with the sprite
// import's caps: PNG through libpng, BMP, GIF and JPEG through Qt after the
// reader's own checks. A picture comes back within the caps, a refusal as
// one line.
#include "common/picturereader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const mason::PictureLimits limits;
    const mason::Picture picture = mason::decodePicture(bytes, QStringLiteral("fuzz.pic"), limits);
    if (picture.fault == mason::PictureFault::None
        && (picture.image.isNull() || picture.image.width() > limits.maxSide || picture.image.height() > limits.maxSide
            || qint64(picture.image.width()) * picture.image.height() > limits.maxPixels))
        std::abort();
    if (picture.fault != mason::PictureFault::None && (picture.error.isEmpty() || picture.error.contains('\n')))
        std::abort();
    return 0;
}
