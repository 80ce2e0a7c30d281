#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

namespace testsupport {

/// A FIFO made at `path` and held open for reading and writing, so that a
/// program opens it for writing without waiting and whatever it writes (up to
/// the pipe's buffer, 64 KiB) can be taken afterwards without blocking. Should
/// the program replace the FIFO by a file instead, takeBytes() is empty. The
/// path is a QString or, as the house's libraries take it, a std::string.
class FifoCatcher {
public:
    explicit FifoCatcher(const std::string &path) : m_path(path)
    {
        if (::mkfifo(path.c_str(), 0600) == 0)
            m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    explicit FifoCatcher(const QString &path) : FifoCatcher(QFile::encodeName(path).toStdString()) {}
    ~FifoCatcher()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FifoCatcher(const FifoCatcher &) = delete;
    FifoCatcher &operator=(const FifoCatcher &) = delete;

    bool valid() const { return m_fd >= 0; }

    /// What was written into the FIFO so far.
    QByteArray takeBytes()
    {
        QByteArray bytes;
        char buffer[4096];
        ssize_t n = 0;
        while (m_fd >= 0 && (n = ::read(m_fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        return bytes;
    }

    /// True while the path still names a FIFO.
    bool stillAFifo() const { return isType(m_path, S_IFIFO); }

private:
    static bool isType(const std::string &path, mode_t type)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
    }

    std::string m_path;
    int m_fd = -1;
};

/// Makes a character device node at `path` like /dev/null (minor 3) or
/// /dev/full (minor 7, where every write fails with "No space left on
/// device"). False when the process may not (only root may make device nodes).
inline bool makeMemoryDevice(const std::string &path, unsigned minor)
{
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

inline bool makeMemoryDevice(const QString &path, unsigned minor)
{
    return makeMemoryDevice(QFile::encodeName(path).toStdString(), minor);
}

/// True while the path names a character device.
inline bool isCharacterDevice(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

inline bool isCharacterDevice(const QString &path)
{
    return isCharacterDevice(QFile::encodeName(path).toStdString());
}

} // namespace testsupport
