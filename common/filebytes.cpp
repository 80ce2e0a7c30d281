/*
 * Reads a descriptor's whole content into Bytes under a byte cap; loadFileBytes opens the path
 * through openInput, reads, and closes the descriptor whether or not the read succeeded. A regular
 * file whose fstat size already exceeds the cap is refused before any read; otherwise the buffer
 * doubles from 64 KiB up to cap + 1 bytes, and one byte past the cap marks the input too large.
 */
#include "common/filebytes.h"

#include "common/text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mason {

std::optional<Bytes> readAllBytes(int fd, std::int64_t maxBytes, Error *error)
{
    const std::string tooLarge = concat("the file is larger than ", maxBytes, " bytes");
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > maxBytes) {
        fail(error, tooLarge);
        return std::nullopt;
    }
    // Reserving the cap up front would make every small file pay for it:
    // the buffer grows with what arrives.
    Bytes bytes;
    std::size_t filled = 0;
    // A negative cap counts as 0: the buffer is then one byte long, an empty input passes, and any
    // byte at all is refused.
    const auto cap = static_cast<std::size_t>(std::max<std::int64_t>(maxBytes, 0));
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(std::min<std::size_t>(std::max<std::size_t>(bytes.size() * 2, 64 * 1024), cap + 1));
        if (filled == bytes.size())
            break;
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        // A read interrupted by a signal is tried again rather than reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(error, std::strerror(errno));
            return std::nullopt;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
        if (filled > cap)
            break;
    }
    if (filled > cap) {
        fail(error, tooLarge);
        return std::nullopt;
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<Bytes> loadFileBytes(const std::string &path, std::int64_t maxBytes, Error *error,
                                   StandardInput standardInput)
{
    std::string reason;
    const int fd = openInput(path, &reason, standardInput);
    if (fd < 0) {
        fail(error, reason);
        return std::nullopt;
    }
    std::optional<Bytes> bytes = readAllBytes(fd, maxBytes, error);
    ::close(fd);
    return bytes;
}

} // namespace mason
