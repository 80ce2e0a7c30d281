#pragma once

// Builds Photo CD image packs for the tests from the file layout alone: the
// signature at 2048, the orientation byte at 194635 and the three smallest
// pictures at 8192, 47104 and 196608, each stored as row pairs of
// upper luma, lower luma, blue-difference and red-difference chroma.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace pcdpack {

struct Plane {
    uint32_t width, height, offset;
};
inline constexpr Plane kPlanes[3] = {{192, 128, 8192}, {384, 256, 47104}, {768, 512, 196608}};
inline constexpr uint32_t kSignaturePos = 2048;
inline constexpr uint32_t kOrientationPos = 194635;
inline constexpr uint32_t kFullSize = 196608 + 768 * 512 * 3 / 2;

/// Sample values of one stored picture: luma at (x, y), chroma at (k, pair).
struct Content {
    std::function<uint8_t(uint32_t x, uint32_t y)> luma = [](uint32_t, uint32_t) { return 100; };
    std::function<uint8_t(uint32_t k, uint32_t pair)> chroma1 = [](uint32_t, uint32_t) { return 156; };
    std::function<uint8_t(uint32_t k, uint32_t pair)> chroma2 = [](uint32_t, uint32_t) { return 137; };
};

/// Writes one stored picture into the pack at its offset (the pack must be
/// long enough).
inline void fillPlane(std::string &pack, int resolution, const Content &c)
{
    const Plane &p = kPlanes[resolution];
    uint8_t *out = reinterpret_cast<uint8_t *>(pack.data()) + p.offset;
    for (uint32_t pair = 0; pair < p.height / 2; ++pair) {
        for (uint32_t line = 0; line < 2; ++line)
            for (uint32_t x = 0; x < p.width; ++x)
                *out++ = c.luma(x, 2 * pair + line);
        for (uint32_t k = 0; k < p.width / 2; ++k)
            *out++ = c.chroma1(k, pair);
        for (uint32_t k = 0; k < p.width / 2; ++k)
            *out++ = c.chroma2(k, pair);
    }
}

/// A whole pack with the same content in all three pictures.
inline std::string makePack(uint8_t orientationByte, const Content &c = {})
{
    std::string pack(kFullSize, '\0');
    std::memcpy(pack.data() + kSignaturePos, "PCD_IPI", 7);
    pack[kOrientationPos] = char(orientationByte);
    for (int r = 0; r < 3; ++r)
        fillPlane(pack, r, c);
    return pack;
}

} // namespace pcdpack
