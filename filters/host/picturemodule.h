#pragma once

// The picture module, a library of the filter host (libfilterhost_qtimage.so
// beside the plug-ins) that reads and writes every picture type except binary
// PPM through Qt. filterhost loads it only when such a file is involved, so
// RAS, Photo CD, XPM and PPM conversions start without Qt.

#include "filters/common/qxbitmap.h"

#include <cstddef>
#include <string>
#include <vector>

/// Declares an entry of the module so that dlsym finds it by name.
#define FILTERHOST_MODULE_API extern "C" __attribute__((visibility("default")))

// The entries, by name: FilterhostReadPicture, FilterhostWritePicture,
// FilterhostCanWritePicture and FilterhostWritablePictureTypes, with these types.
extern "C" {
/// Reads the picture file into `graphic`. On failure false, with one line for
/// the user in `error` (NUL-terminated, cut to `errorSize` bytes).
using PFilterhostReadPicture = bool (*)(const char *path, Graphic *graphic, char *error, size_t errorSize);
/// Writes the graphic to the open file `fd` in `format` (a lower-case
/// extension such as "png"). On failure false with `error` as above.
using PFilterhostWritePicture
    = bool (*)(const Graphic *graphic, const char *format, int fd, char *error, size_t errorSize);
/// True when `format` (a lower-case extension) can be written.
using PFilterhostCanWritePicture = bool (*)(const char *format);
/// The types that can be written, lower-case extensions separated by commas
/// (NUL-terminated, cut to `listSize` bytes).
using PFilterhostWritablePictureTypes = void (*)(char *list, size_t listSize);
}

namespace filterhost {

inline constexpr const char *kPictureModuleFile = "libfilterhost_qtimage.so";

/// Finds and loads the picture module on first use, in the first of the given
/// directories that has the file. The module stays loaded until the process
/// ends (Qt does not expect to be unloaded).
class PictureModule {
public:
    explicit PictureModule(std::vector<std::string> directories) : m_directories(std::move(directories)) {}

    /// False with `error` ("the picture module libfilterhost_qtimage.so, which
    /// was not found in ...") when the module is missing or cannot be loaded.
    bool Load(std::string &error);

    bool Read(const std::string &path, Graphic &graphic, std::string &error);
    bool Write(const Graphic &graphic, const std::string &format, int fd, std::string &error);
    bool CanWrite(const std::string &format);
    /// The types CanWrite accepts, empty when the module cannot be loaded.
    std::vector<std::string> WritableTypes();

private:
    std::vector<std::string> m_directories;
    bool m_tried = false;
    std::string m_loadError;
    PFilterhostReadPicture m_read = nullptr;
    PFilterhostWritePicture m_write = nullptr;
    PFilterhostCanWritePicture m_canWrite = nullptr;
    PFilterhostWritablePictureTypes m_writableTypes = nullptr;
};

} // namespace filterhost
