#pragma once

#include "filters/common/qxbitmap.h"

#include <string>

namespace filterhost {

class PictureModule;

/// The file name's extension in lower case, without the dot ("" when none).
std::string Extension(const std::string &path);

/// The type an output is written in: its extension, or "ppm" for standard
/// output ("-") and for a device or FIFO whose name has no extension.
std::string OutputType(const std::string &path);

/// Reads a picture file: binary PPM with 8-bit samples and the common kinds of
/// BMP directly, everything else through the picture module. On failure returns false with `error`.
bool ReadPictureFile(const std::string &path, PictureModule &module, Graphic &graphic, std::string &error);

/// Writes the graphic by OutputType: .ppm directly as binary P6, .bmp directly
/// (see WriteBmp), other types through the picture module. A regular file is replaced atomically: on
/// failure an existing file stays as it was and no partial file is left (see
/// AtomicFile for devices, FIFOs and "-").
bool WritePictureFile(const Graphic &graphic, const std::string &path, PictureModule &module, std::string &error);

} // namespace filterhost
