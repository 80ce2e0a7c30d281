#pragma once
#include "common/bytes.h"
#include "common/error.h"
#include "common/samefile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mason {

// The one place the programs write files, over AtomicFile: a regular file is
// replaced atomically (a temporary file in the same directory, written and
// checked before it takes the final name, with the owner, group and mode of the
// file it replaces), so a failed save (a full disk included) leaves any
// previous file byte for byte as it was and no temporary file behind. A
// symbolic link keeps pointing where it did: its target is replaced. "-",
// a character device, a FIFO or a socket is written directly. An existing file
// without any write permission, a directory, a block device or a symbolic-link
// loop is refused (see decideOutput).

/// Writes bytes to path; false with the reason in *error on failure.
bool saveBytes(const std::string &path, ByteView bytes, Error *error);
/// The same for text.
bool saveBytes(const std::string &path, std::string_view text, Error *error);

/// One file of a set written together.
struct FileBytes {
    std::string path;
    Bytes bytes;
};

/// Writes several files so that none replaces its final name before all of them
/// are complete on disk. On failure returns false with the reason in *error and
/// the path that failed in *failedPath (either may be null).
bool saveAllBytes(const std::vector<FileBytes> &files, Error *error, std::string *failedPath = nullptr);

} // namespace mason
