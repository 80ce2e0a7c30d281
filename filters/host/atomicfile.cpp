#include "atomicfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace filterhost {

AtomicFile::AtomicFile(const QString& path) : path_(path) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open() {
    const std::string target = path_.toStdString();
    std::string pattern = target + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The new file gets the mode an existing target has, else the usual one.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    tempPath_ = pattern;
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error_ = file_.errorString();
        Discard();
        return false;
    }
    open_ = true;
    return true;
}

bool AtomicFile::Commit() {
    if (!open_) return false;
    const bool flushed = file_.flush() && file_.error() == QFileDevice::NoError;
    if (!flushed) error_ = file_.errorString();
    file_.close();
    if (!flushed) {
        Discard();
        return false;
    }
    if (std::rename(tempPath_.c_str(), path_.toStdString().c_str()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        Discard();
        return false;
    }
    open_ = false;
    tempPath_.clear();
    return true;
}

void AtomicFile::Discard() {
    if (file_.isOpen()) file_.close();
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    open_ = false;
}

}  // namespace filterhost
