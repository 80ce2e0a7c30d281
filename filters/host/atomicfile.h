#pragma once

#include <sys/uio.h>

#include <string>
#include <vector>

namespace filterhost {

/// Removes a named temporary file of an AtomicFile when SIGINT, SIGTERM, SIGHUP
/// or SIGQUIT ends the process, and ignores SIGXFSZ so that a write past the
/// file size limit fails (and is reported) instead of killing the process.
/// Call once at start-up, before any AtomicFile is opened.
void InstallTemporaryFileCleanup();

/// True when `path` names an output that is written directly rather than
/// replaced: "-" (standard output), or an existing character device, FIFO or
/// socket (symbolic links followed).
bool IsDirectOutput(const std::string &path);

/// Writes an output file. A regular file is written to a temporary file in the
/// same directory and renamed over the target on Commit, so readers never see a
/// partial file and a failed write leaves an existing file as it was. The
/// temporary file has no name until Commit where the file system allows
/// (O_TMPFILE), so it vanishes with the process whatever ends it; elsewhere it
/// has a short name that InstallTemporaryFileCleanup's handlers remove. A
/// symbolic link is followed: its target is replaced, the link stays. "-" and
/// existing devices, FIFOs and sockets are written directly; when such an
/// output cannot seek, the bytes are first collected in an unnamed file in the
/// temporary directory and copied out on Commit, so writers that seek back work
/// there too. An existing file that nobody may write is refused. It does not
/// force the data to disk before the rename, which would cost more time than
/// the conversion itself for big pictures.
class AtomicFile {
public:
    /// How the temporary file of a regular output is made.
    enum class Temporary { Unnamed, Named };

    explicit AtomicFile(std::string path, Temporary temporary = Temporary::Unnamed);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    /// Creates the temporary file (or opens the device); false with
    /// ErrorString() on failure.
    bool Open();
    /// The descriptor to write to while open.
    int Descriptor() const { return m_fd; }
    /// Writes all of `data`; false (with ErrorString()) when the file takes less.
    bool WriteAll(const void *data, size_t size);
    /// Writes all the pieces in order, as few system calls as the sizes allow.
    bool WriteAll(std::vector<iovec> pieces);
    /// Closes the temporary file and gives it the target's name (or copies the
    /// collected bytes to the device).
    bool Commit();
    /// What failed, as the system says it ("No space left on device").
    const std::string &ErrorString() const { return m_error; }
    /// Records a failure of a write made through Descriptor(): errno's text.
    void SetWriteError(int errnoValue);

private:
    bool OpenDirect();
    bool OpenTemporary(const std::string &directory);
    bool CommitDirect();
    bool Fail(int errnoValue);
    void Discard();

    std::string m_path;
    Temporary m_temporary;
    std::string m_target;   // the file replaced on Commit (links followed)
    std::string m_tempPath; // the temporary file's name while it has one
    int m_fd = -1;
    int m_deviceFd = -1; // a direct output that cannot seek, filled on Commit
    bool m_direct = false;
    bool m_ownsDevice = true;
    std::string m_error;
};

} // namespace filterhost
