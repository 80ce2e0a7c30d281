#include "common/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mason {

namespace {

// True when the open file is the one standard input leads to (a pipe or a
// terminal reached through /dev/stdin is opened again, not duplicated).
bool isStandardInput(const struct stat &st)
{
    struct stat in {};
    return ::fstat(STDIN_FILENO, &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino;
}

} // namespace

std::string notRegularFileMessage(const std::string &path)
{
    return path + " is not a regular file";
}

int openInput(const std::string &path, Error *error, StandardInput standardInput)
{
    const bool allowStandardInput = standardInput == StandardInput::Allowed;
    // O_NONBLOCK: opening a FIFO nobody writes to returns at once instead
    // of waiting for a writer.
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail(error, std::strerror(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fail(error, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode) && !(allowStandardInput && isStandardInput(st))) {
        ::close(fd);
        fail(error, notRegularFileMessage(path));
        return -1;
    }
    // Reads wait for their bytes as usual; only the open must not wait.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace mason
