#pragma once

#include "qxbitmap.h"

#include <string>

namespace filterhost {

class PictureModule;

/// The file name's extension in lower case, without the dot ("" when none).
std::string Extension(const std::string& path);

/// Reads a picture file: binary PPM with 8-bit samples directly, everything
/// else through the picture module. On failure returns false with `error`.
bool ReadPictureFile(const std::string& path, PictureModule& module, Graphic& graphic, std::string& error);

/// Writes the graphic by the file name's extension: .ppm directly as binary
/// P6, other types through the picture module. The file is replaced
/// atomically: on failure an existing file stays as it was and no partial file
/// is left.
bool WritePictureFile(const Graphic& graphic, const std::string& path, PictureModule& module, std::string& error);

}  // namespace filterhost
