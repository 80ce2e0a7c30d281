#pragma once
// The picture reader's decoders and what they share; for common/ only.
#include "common/bytesource.h"
#include "common/picturereader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mason::decoding {

Picture failed(PictureFault fault, std::string error);
/// "NAME is cut short".
Picture cutShort(const std::string &name);

/// The refusal of a picture whose header declares more pixels than the
/// limits take, or nothing.
std::optional<std::string> declaresTooMuch(std::int64_t width, std::int64_t height, const PictureLimits &limits);

/// The refusal of a picture whose pixels, at `bitsPerPixel` in rows padded to
/// four bytes (the layout of the Qt image it used to be), need more than the
/// limits' allocation cap, or nothing.
std::optional<std::string> needsTooMuch(std::int64_t width, std::int64_t height, int bitsPerPixel,
                                        const PictureLimits &limits);

/// "not enough memory for WxH pixels".
Picture outOfMemory(std::int64_t width, std::int64_t height);

/// Extends an Indexed8 picture's colour table with `fill` up to the highest
/// index its pixels use (at least up to `atLeast` entries).
void coverAllIndexes(Image &image, Argb fill, std::size_t atLeast = 0);

/// Whether any entry of a colour table is not opaque.
bool anyTransparent(const std::vector<Argb> &colours);

Picture decodePng(const ByteSource &source, const std::string &name, const PictureLimits &limits);
Picture decodeBmp(const ByteSource &source, const std::string &name, const PictureLimits &limits);
Picture decodeGif(ByteView bytes, const std::string &name, const PictureLimits &limits);
Picture decodeJpeg(ByteView bytes, const std::string &name, const PictureLimits &limits);

} // namespace mason::decoding
