/*
 * Finds the picture module in the given directories in order, loads it once with dlopen and binds
 * its four entries by name. Read, Write, CanWrite and WritableTypes each call Load first, and
 * after the first attempt Load only repeats the stored outcome. The handle is never closed. Load
 * reports success exactly when m_read is non-null, so clearing m_read is enough to mark a failed
 * load.
 */
#include "filters/host/picturemodule.h"

#include <dlfcn.h>
#include <unistd.h>

namespace filterhost {

bool PictureModule::Load(std::string &error)
{
    // m_tried makes the search and the dlopen happen once per object; a module that appears in a
    // directory later is not seen, and later calls report the same m_loadError.
    if (!m_tried) {
        m_tried = true;
        std::string path;
        for (const std::string &dir : m_directories) {
            const std::string candidate = dir + "/" + kPictureModuleFile;
            // Only the file's existence is tested, so a file that is found but cannot be loaded
            // ends the search without trying later directories.
            if (access(candidate.c_str(), F_OK) == 0) {
                path = candidate;
                break;
            }
        }
        if (path.empty()) {
            std::string searched;
            for (const std::string &dir : m_directories)
                searched += (searched.empty() ? "" : ", ") + dir;
            m_loadError = std::string("the picture module ") + kPictureModuleFile + ", which was not found in "
                + (searched.empty() ? "any directory" : searched);
        } else if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            m_read = reinterpret_cast<PFilterhostReadPicture>(dlsym(handle, "FilterhostReadPicture"));
            m_write = reinterpret_cast<PFilterhostWritePicture>(dlsym(handle, "FilterhostWritePicture"));
            m_canWrite = reinterpret_cast<PFilterhostCanWritePicture>(dlsym(handle, "FilterhostCanWritePicture"));
            m_writableTypes
                = reinterpret_cast<PFilterhostWritablePictureTypes>(dlsym(handle, "FilterhostWritablePictureTypes"));
            if (!m_read || !m_write || !m_canWrite || !m_writableTypes) {
                // The other pointers may stay set, but they are called only after Load succeeds,
                // which depends on m_read alone.
                m_read = nullptr;
                m_loadError = "the picture module " + path + ", which lacks its entries";
            }
        } else {
            const char *message = dlerror();
            m_loadError = "the picture module " + path + ", which cannot be loaded: " + (message ? message : "?");
        }
    }
    // On success m_loadError was never set, so error comes back empty.
    error = m_loadError;
    return m_read != nullptr;
}

bool PictureModule::Read(const std::string &path, Graphic &graphic, std::string &error)
{
    if (!Load(error)) {
        error = "reading this picture needs " + error;
        return false;
    }
    // Starting empty means a module failure that writes no message gives an empty error.
    char message[512] = "";
    if (m_read(path.c_str(), &graphic, message, sizeof message))
        return true;
    error = message;
    return false;
}

bool PictureModule::Write(const Graphic &graphic, const std::string &format, int fd, std::string &error)
{
    if (!Load(error)) {
        error = "." + format + " files need " + error;
        return false;
    }
    char message[512] = "";
    if (m_write(&graphic, format.c_str(), fd, message, sizeof message))
        return true;
    error = message;
    return false;
}

bool PictureModule::CanWrite(const std::string &format)
{
    std::string error;
    // Short-circuit evaluation calls m_canWrite only once the module is loaded.
    return Load(error) && m_canWrite(format.c_str());
}

std::vector<std::string> PictureModule::WritableTypes()
{
    std::vector<std::string> types;
    std::string error;
    if (!Load(error))
        return types;
    char list[1024] = "";
    // The module fills at most 1024 bytes including the terminating NUL, so a longer list arrives
    // cut short.
    m_writableTypes(list, sizeof list);
    std::string rest = list;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        // A comma at the front is an empty item and is skipped; for example, "png,,jpg" gives png
        // and jpg, and "png," ends once the rest is empty.
        if (comma != 0)
            types.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return types;
}

} // namespace filterhost
