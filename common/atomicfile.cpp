#include "common/atomicfile.h"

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
#include <mutex>

namespace mason {
namespace {

// The names of the named temporary files that exist, for the signal
// handlers: a set of outputs written together may hold several at once. A slot
// is written only while the handled signals are blocked.
constexpr int kNameSlots = 32;
char gTemporaryNames[kNameSlots][PATH_MAX];
volatile sig_atomic_t gTemporaryNamed[kNameSlots] = {};

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void onTerminatingSignal(int signal)
{
    for (int slot = 0; slot < kNameSlots; ++slot) {
        if (gTemporaryNamed[slot])
            ::unlink(gTemporaryNames[slot]);
    }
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

// Records a temporary name for the handlers. Names are short (see
// candidateName), so they fit; when every slot is taken the file is still
// removed on every other way out.
void rememberName(const std::string &name)
{
    for (int slot = 0; slot < kNameSlots; ++slot) {
        if (gTemporaryNamed[slot])
            continue;
        const size_t n = std::min(name.size(), sizeof gTemporaryNames[slot] - 1);
        std::memcpy(gTemporaryNames[slot], name.data(), n);
        gTemporaryNames[slot][n] = '\0';
        gTemporaryNamed[slot] = 1;
        return;
    }
}

void forgetName(const std::string &name)
{
    for (int slot = 0; slot < kNameSlots; ++slot) {
        if (gTemporaryNamed[slot] && name == gTemporaryNames[slot]) {
            gTemporaryNamed[slot] = 0;
            return;
        }
    }
}

// The file a path finally names: symbolic links followed, relative targets
// taken from the link's directory. A dangling link gives the missing target,
// which the output then creates. False (errno ELOOP) for a loop.
bool followLinks(std::string &path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size())
            return true;
        target.resize(static_cast<size_t>(n));
        if (target[0] != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    errno = ELOOP;
    return false;
}

std::string directoryOf(const std::string &path)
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
std::string candidateName(const std::string &directory, unsigned attempt)
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char name[64];
    std::snprintf(name, sizeof name, "/.mason-%ld-%lx-%u", static_cast<long>(::getpid()),
                  static_cast<unsigned long>(now.tv_nsec), attempt);
    return directory + name;
}

mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// An unnamed file for collected bytes: nothing is left whatever ends the process.
int openScratchFile()
{
    const char *dir = std::getenv("TMPDIR");
    std::string directory = dir && *dir ? dir : "/tmp";
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string pattern = directory + "/.mason-XXXXXX";
    BlockedSignals blocked;
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.c_str());
    return fd;
}

bool writeFully(int fd, const char *data, size_t size)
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

OutputDecision refuse(std::string reason)
{
    return {OutputKind::Refuse, {}, std::move(reason)};
}

} // namespace

void installTemporaryFileCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : kCleanupSignals) {
            struct sigaction previous {};
            sigaction(signal, nullptr, &previous);
            if (previous.sa_handler == SIG_IGN)
                continue; // started to ignore it: keep so
            if (previous.sa_handler != SIG_DFL)
                continue; // the program handles it itself
            struct sigaction action {};
            action.sa_handler = &onTerminatingSignal;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, nullptr);
    });
}

OutputDecision decideOutput(const std::string &path)
{
    if (path.empty())
        return refuse(std::strerror(ENOENT));
    if (path == "-")
        return {OutputKind::Direct, path, {}};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return refuse(std::strerror(errno)); // a link loop among them
        // A new file, or a dangling link whose missing target the output creates.
        std::string target = path;
        if (!followLinks(target))
            return refuse(std::strerror(errno));
        return {OutputKind::Replace, target, {}};
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return {OutputKind::Direct, path, {}};
    if (S_ISDIR(st.st_mode))
        return refuse(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode))
        return refuse("it is not a regular file");
    // Root may write anything, so the permission bits decide: a file that
    // nobody may write is one the user protected.
    if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
        return refuse("the file is read-only");
    // The file the links finally name (the kernel's own links under /proc included).
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return refuse(std::strerror(errno));
    return {OutputKind::Replace, resolved, {}};
}

AtomicFile::AtomicFile(std::string path, Temporary temporary) : m_path(std::move(path)), m_temporary(temporary)
{}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::fail(int errnoValue)
{
    setWriteError(errnoValue);
    discard();
    return false;
}

bool AtomicFile::open()
{
    installTemporaryFileCleanup();
    const OutputDecision decision = decideOutput(m_path);
    if (decision.kind == OutputKind::Refuse) {
        m_error = decision.reason;
        return false;
    }
    if (decision.kind == OutputKind::Direct)
        return openDirect();
    m_target = decision.target;
    struct stat st {};
    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (!openTemporary(directoryOf(m_target)))
        return false;
    if (!exists) {
        ::fchmod(m_fd, newFileMode());
        return true;
    }
    // The new file takes the place of the old one: its owner and group first
    // (only root may give a file away; a group the user is in works for all),
    // then its mode, which a change of owner may clear set-id bits of.
    if (::fchown(m_fd, st.st_uid, st.st_gid) != 0)
        (void)!::fchown(m_fd, static_cast<uid_t>(-1), st.st_gid);
    ::fchmod(m_fd, st.st_mode & 07777);
    return true;
}

bool AtomicFile::openTemporary(const std::string &directory)
{
    // Linking an unnamed file needs /proc to name its descriptor.
    if (m_temporary == Temporary::Unnamed && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fail(errno);
    }
    BlockedSignals blocked;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = candidateName(directory, attempt);
        m_fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            m_tempPath = name;
            rememberName(name);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return fail(errno);
}

bool AtomicFile::openDirect()
{
    m_direct = true;
    int device = STDOUT_FILENO;
    m_ownsDevice = m_path != "-";
    if (m_ownsDevice) {
        // A FIFO without a reader would block the open; a reader that comes
        // later is what a FIFO output is for, so wait for it as a shell would.
        device = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (device < 0)
            return fail(errno);
    }
    // Writers seek back (the RAS length field), so an output that cannot seek
    // or does not start at its beginning gets the bytes once they are complete.
    const int flags = ::fcntl(device, F_GETFL);
    if (::lseek(device, 0, SEEK_CUR) == 0 && flags >= 0 && !(flags & O_APPEND)) {
        m_fd = device;
        return true;
    }
    m_deviceFd = device;
    m_fd = openScratchFile();
    if (m_fd < 0)
        return fail(errno);
    return true;
}

void AtomicFile::setWriteError(int errnoValue)
{
    m_error = errnoValue ? std::strerror(errnoValue) : "write failed";
}

bool AtomicFile::writeAll(const void *data, size_t size)
{
    return writeAll(std::vector<iovec>{{const_cast<void *>(data), size}});
}

bool AtomicFile::writeAll(std::vector<iovec> pieces)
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
            setWriteError(n < 0 ? errno : 0);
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

bool AtomicFile::commitDirect()
{
    if (m_deviceFd >= 0) {
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            return fail(errno);
        std::vector<char> buffer(size_t{1} << 18);
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errno);
            if (n == 0)
                break;
            if (!writeFully(m_deviceFd, buffer.data(), static_cast<size_t>(n)))
                return fail(errno);
        }
        ::close(m_fd);
        m_fd = m_deviceFd;
        m_deviceFd = -1;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (m_ownsDevice && ::close(fd) != 0)
        return fail(errno);
    return true;
}

bool AtomicFile::commit()
{
    if (m_fd < 0)
        return false;
    if (m_direct)
        return commitDirect();
    BlockedSignals blocked;
    if (m_tempPath.empty()) {
        // An unnamed file gets a short name first (a file cannot be linked
        // over another), which the rename then moves to the target.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        const std::string directory = directoryOf(m_target);
        for (unsigned attempt = 0; attempt < 100 && m_tempPath.empty(); ++attempt) {
            const std::string name = candidateName(directory, attempt);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_tempPath = name;
                rememberName(name);
            } else if (errno != EEXIST) {
                return fail(errno);
            }
        }
        if (m_tempPath.empty())
            return fail(EEXIST);
    }
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0 || std::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        return fail(errno);
    forgetName(m_tempPath);
    m_tempPath.clear();
    return true;
}

void AtomicFile::discard()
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
        forgetName(m_tempPath);
    }
    m_tempPath.clear();
}

} // namespace mason
