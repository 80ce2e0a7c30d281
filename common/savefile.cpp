/*
 * Writes byte buffers to disk through AtomicFile, which opens, writes and then commits each file.
 * saveBytes() does this for one file, and saveAllBytes() opens and writes the whole set before it
 * commits any of them.
 */
#include "common/savefile.h"

#include "common/atomicfile.h"
#include "common/samefile.h"

#include <memory>
#include <vector>

namespace mason {

bool saveAllBytes(const std::vector<FileBytes> &files, Error *error, std::string *failedPath)
{
    // Every file is opened and written before any is committed; a file that is
    // never committed leaves nothing behind.
    std::vector<std::unique_ptr<AtomicFile>> pending;
    auto failed = [&](const std::string &path, const AtomicFile &file) {
        if (failedPath)
            *failedPath = path;
        return fail(error, file.errorString());
    };
    for (const FileBytes &file : files) {
        pending.push_back(std::make_unique<AtomicFile>(file.path));
        AtomicFile &out = *pending.back();
        if (!out.open() || !out.writeAll(file.bytes.data(), file.bytes.size()))
            return failed(file.path, out);
    }
    // Commits run in the order of `files`; if one fails, the files before it have already taken
    // their final names.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!pending[i]->commit())
            return failed(files[i].path, *pending[i]);
    }
    return true;
}

bool saveBytes(const std::string &path, ByteView bytes, Error *error)
{
    AtomicFile out(path);
    // Short-circuit order: the file is committed only after the full write succeeded, and
    // errorString() then tells which step failed.
    if (!out.open() || !out.writeAll(bytes.data(), bytes.size()) || !out.commit())
        return fail(error, out.errorString());
    return true;
}

bool saveBytes(const std::string &path, std::string_view text, Error *error)
{
    return saveBytes(path, asBytes(text), error);
}

} // namespace mason
