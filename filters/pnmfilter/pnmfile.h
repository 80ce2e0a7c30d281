#pragma once

// Binary PGM (P5) and PPM (P6) pictures with 8-bit samples as host graphics,
// for pnmfilter: the one picture type every build has, Qt or not.

#include "filters/common/qxbitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pnmfilter {

/// A decoded P5 or P6 picture: red, green, blue per pixel, rows top down.
struct PnmPicture {
    int64_t width = 0;
    int64_t height = 0;
    bool grey = false; ///< read from a PGM
    std::vector<uint8_t> rgb;
};

/// Decodes the bytes of a P5 or P6 file (comments allowed, maximum value 255).
/// False with `error` when they are no such picture, are cut short, or the
/// picture would pass the bitmap byte cap.
bool DecodePnm(const std::vector<uint8_t> &file, PnmPicture &picture, std::string &error);

/// The graphic handed to an export plug-in. `bits` 24 gives a 24-bit bitmap;
/// 1, 4 or 8 give a palette bitmap whose entries are the picture's colours in
/// the order they first appear (false with `error` when there are more than
/// 2^bits); 0 means 24 for a PPM and, for a PGM, 8 bits with the 256 greys as
/// the palette (the index is the grey level).
bool GraphicFromPnm(const PnmPicture &picture, int bits, Graphic &graphic, std::string &error);

/// The graphic as a P6 file, or as a P5 file when `grey` is set; a P5 needs
/// every pixel grey (false with `error` otherwise).
bool EncodePnm(const Graphic &graphic, bool grey, std::vector<uint8_t> &file, std::string &error);

} // namespace pnmfilter
