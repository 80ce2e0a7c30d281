#include "atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace filterhost {

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open() {
    std::string pattern = path_ + ".XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    // The new file gets the mode an existing target has, else the usual one.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(path_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    fd_ = fd;
    tempPath_ = pattern;
    return true;
}

void AtomicFile::SetWriteError(int errnoValue) {
    error_ = errnoValue ? std::strerror(errnoValue) : "write failed";
}

bool AtomicFile::WriteAll(const void* data, size_t size) {
    return WriteAll(std::vector<iovec>{{const_cast<void*>(data), size}});
}

bool AtomicFile::WriteAll(std::vector<iovec> pieces) {
    size_t next = 0;
    while (next < pieces.size()) {
        if (pieces[next].iov_len == 0) {
            ++next;
            continue;
        }
        const int count = static_cast<int>(std::min<size_t>(pieces.size() - next, IOV_MAX));
        const ssize_t n = ::writev(fd_, pieces.data() + next, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetWriteError(n < 0 ? errno : 0);
            return false;
        }
        // Drop what the file took: whole pieces, then the start of one.
        for (size_t taken = static_cast<size_t>(n); taken > 0;) {
            iovec& piece = pieces[next];
            const size_t part = std::min(taken, piece.iov_len);
            piece.iov_base = static_cast<char*>(piece.iov_base) + part;
            piece.iov_len -= part;
            taken -= part;
            if (piece.iov_len == 0) ++next;
        }
    }
    return true;
}

bool AtomicFile::Commit() {
    if (fd_ < 0) return false;
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 || std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        error_ = std::strerror(errno);
        Discard();
        return false;
    }
    tempPath_.clear();
    return true;
}

void AtomicFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

}  // namespace filterhost
