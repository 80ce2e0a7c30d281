#include "atomicfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace filterhost {
namespace {

// The name of the one named temporary file that exists at a time, for the
// signal handlers. Written only while the handled signals are blocked.
char gTemporaryName[PATH_MAX];
volatile sig_atomic_t gTemporaryNamed = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnTerminatingSignal(int signal)
{
    if (gTemporaryNamed)
        ::unlink(gTemporaryName);
    // SA_RESETHAND restored the default action: the signal, delivered again
    // once this handler returns, ends the process as it would have.
    ::raise(signal);
}

// Blocks the cleanup signals while a temporary name comes or goes, so that a
// handler sees either no name or the name of a file that exists.
class BlockedSignals {
public:
    BlockedSignals()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kCleanupSignals)
            sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, &m_previous);
    }
    ~BlockedSignals() { sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    BlockedSignals(const BlockedSignals &) = delete;
    BlockedSignals &operator=(const BlockedSignals &) = delete;

private:
    sigset_t m_previous;
};

void RememberName(const std::string &name)
{
    const size_t n = std::min(name.size(), sizeof gTemporaryName - 1);
    std::memcpy(gTemporaryName, name.data(), n);
    gTemporaryName[n] = '\0';
    gTemporaryNamed = 1;
}

void ForgetName()
{
    gTemporaryNamed = 0;
}

// The file a path finally names: symbolic links followed, relative targets
// taken from the link's directory. A dangling link gives the missing target,
// which the output then creates.
std::string FollowLinks(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<size_t>(n));
        if (target[0] != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    return path;
}

std::string DirectoryOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A short name in `directory` that no file has yet: the final name plus a
// suffix could pass the 255-byte limit of a name.
std::string CandidateName(const std::string &directory, unsigned attempt)
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char name[64];
    std::snprintf(name, sizeof name, "/.filterhost-%ld-%lx-%u", static_cast<long>(::getpid()),
                  static_cast<unsigned long>(now.tv_nsec), attempt);
    return directory + name;
}

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// An unnamed file for collected bytes: nothing is left whatever ends the process.
int OpenScratchFile()
{
    const char *dir = std::getenv("TMPDIR");
    std::string directory = dir && *dir ? dir : "/tmp";
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string pattern = directory + "/.filterhost-XXXXXX";
    BlockedSignals blocked;
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.c_str());
    return fd;
}

bool WriteFully(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void InstallTemporaryFileCleanup()
{
    for (int signal : kCleanupSignals) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue; // started to ignore it: keep so
        struct sigaction action {};
        action.sa_handler = &OnTerminatingSignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

bool IsDirectOutput(const std::string &path)
{
    if (path == "-")
        return true;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

AtomicFile::AtomicFile(std::string path, Temporary temporary) : m_path(std::move(path)), m_temporary(temporary)
{}

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Fail(int errnoValue)
{
    SetWriteError(errnoValue);
    Discard();
    return false;
}

bool AtomicFile::Open()
{
    if (IsDirectOutput(m_path))
        return OpenDirect();
    m_target = FollowLinks(m_path);
    struct stat st {};
    mode_t mode = NewFileMode();
    if (::stat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR);
        // Root may write anything, so the permission bits decide: a file that
        // nobody may write is one the user protected.
        if ((st.st_mode & 0222) == 0 || ::access(m_target.c_str(), W_OK) != 0) {
            m_error = "the file is read-only";
            return false;
        }
        // The new file gets the mode the existing target has.
        mode = st.st_mode & 07777;
    }
    if (!OpenTemporary(DirectoryOf(m_target)))
        return false;
    fchmod(m_fd, mode);
    return true;
}

bool AtomicFile::OpenTemporary(const std::string &directory)
{
    // Linking an unnamed file needs /proc to name its descriptor.
    if (m_temporary == Temporary::Unnamed && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return Fail(errno);
    }
    BlockedSignals blocked;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = CandidateName(directory, attempt);
        m_fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            m_tempPath = name;
            RememberName(name);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return Fail(errno);
}

bool AtomicFile::OpenDirect()
{
    m_direct = true;
    int device = STDOUT_FILENO;
    m_ownsDevice = m_path != "-";
    if (m_ownsDevice) {
        device = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (device < 0)
            return Fail(errno);
    }
    // Writers seek back (the RAS length field), so an output that cannot seek
    // or does not start at its beginning gets the bytes once they are complete.
    const int flags = ::fcntl(device, F_GETFL);
    if (::lseek(device, 0, SEEK_CUR) == 0 && flags >= 0 && !(flags & O_APPEND)) {
        m_fd = device;
        return true;
    }
    m_deviceFd = device;
    m_fd = OpenScratchFile();
    if (m_fd < 0)
        return Fail(errno);
    return true;
}

void AtomicFile::SetWriteError(int errnoValue)
{
    m_error = errnoValue ? std::strerror(errnoValue) : "write failed";
}

bool AtomicFile::WriteAll(const void *data, size_t size)
{
    return WriteAll(std::vector<iovec>{{const_cast<void *>(data), size}});
}

bool AtomicFile::WriteAll(std::vector<iovec> pieces)
{
    size_t next = 0;
    while (next < pieces.size()) {
        if (pieces[next].iov_len == 0) {
            ++next;
            continue;
        }
        const int count = static_cast<int>(std::min<size_t>(pieces.size() - next, IOV_MAX));
        const ssize_t n = ::writev(m_fd, pieces.data() + next, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SetWriteError(n < 0 ? errno : 0);
            return false;
        }
        // Drop what the file took: whole pieces, then the start of one.
        for (size_t taken = static_cast<size_t>(n); taken > 0;) {
            iovec &piece = pieces[next];
            const size_t part = std::min(taken, piece.iov_len);
            piece.iov_base = static_cast<char *>(piece.iov_base) + part;
            piece.iov_len -= part;
            taken -= part;
            if (piece.iov_len == 0)
                ++next;
        }
    }
    return true;
}

bool AtomicFile::CommitDirect()
{
    if (m_deviceFd >= 0) {
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            return Fail(errno);
        std::vector<char> buffer(size_t{1} << 18);
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Fail(errno);
            if (n == 0)
                break;
            if (!WriteFully(m_deviceFd, buffer.data(), static_cast<size_t>(n)))
                return Fail(errno);
        }
        ::close(m_fd);
        m_fd = m_deviceFd;
        m_deviceFd = -1;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (m_ownsDevice && ::close(fd) != 0)
        return Fail(errno);
    return true;
}

bool AtomicFile::Commit()
{
    if (m_fd < 0)
        return false;
    if (m_direct)
        return CommitDirect();
    BlockedSignals blocked;
    if (m_tempPath.empty()) {
        // An unnamed file gets a short name first (a file cannot be linked
        // over another), which the rename then moves to the target.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        const std::string directory = DirectoryOf(m_target);
        for (unsigned attempt = 0; attempt < 100 && m_tempPath.empty(); ++attempt) {
            const std::string name = CandidateName(directory, attempt);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_tempPath = name;
                RememberName(name);
            } else if (errno != EEXIST) {
                return Fail(errno);
            }
        }
        if (m_tempPath.empty())
            return Fail(EEXIST);
    }
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0 || std::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        return Fail(errno);
    m_tempPath.clear();
    ForgetName();
    return true;
}

void AtomicFile::Discard()
{
    if (m_fd >= 0 && (!m_direct || m_ownsDevice || m_deviceFd >= 0))
        ::close(m_fd);
    m_fd = -1;
    if (m_deviceFd >= 0 && m_ownsDevice)
        ::close(m_deviceFd);
    m_deviceFd = -1;
    if (!m_tempPath.empty()) {
        BlockedSignals blocked;
        ::unlink(m_tempPath.c_str());
        ForgetName();
    }
    m_tempPath.clear();
}

} // namespace filterhost
