#pragma once

#include <sys/uio.h>

#include <string>
#include <vector>

namespace mason {

/// Removes the named temporary files of open AtomicFiles when SIGINT, SIGTERM,
/// SIGHUP or SIGQUIT ends the process, and ignores SIGXFSZ so that a write past
/// the file size limit fails (and is reported) instead of killing the process.
/// AtomicFile::open calls it once; programs may call it earlier at start-up.
void installTemporaryFileCleanup();

/// What writing to a path means, decided before anything is written.
enum class OutputKind {
    Replace, ///< a regular file, new or existing: replaced atomically
    Direct,  ///< "-" (standard output), a character device, a FIFO or a socket: written as it is
    Refuse,  ///< a read-only file, a directory, a block device, a link loop: not written
};

struct OutputDecision {
    OutputKind kind = OutputKind::Refuse;
    /// The file a Replace output finally names (symbolic links followed, a
    /// dangling link giving the missing target that the output creates).
    std::string target;
    /// Why an output is refused, in words for the user ("the file is read-only").
    std::string reason;
};

/// The one place that decides how every program treats an output path: refuse
/// it, replace it atomically, or write it directly. Symbolic links are
/// followed; a file nobody may write is one the user protected, even for root.
OutputDecision decideOutput(const std::string &path);

/// Writes an output file. A regular file is written to a temporary file in the
/// same directory and renamed over the target on commit, so readers never see a
/// partial file and a failed write leaves an existing file as it was; the new
/// file keeps the mode, owner and group of the one it replaces (as far as the
/// process may set them). The temporary file has no name until commit where the
/// file system allows (O_TMPFILE), so it vanishes with the process whatever ends
/// it; elsewhere it has a short name that the cleanup handlers remove. A
/// symbolic link is followed: its target is replaced, the link stays. Direct
/// outputs (see decideOutput) are written as they are; when such an output
/// cannot seek, the bytes are first collected in an unnamed file in the
/// temporary directory and copied out on commit, so writers that seek back work
/// there too. It does not force the data to disk before the rename, which would
/// cost more time than the conversion itself for big pictures.
class AtomicFile {
public:
    /// How the temporary file of a regular output is made.
    enum class Temporary { Unnamed, Named };

    explicit AtomicFile(std::string path, Temporary temporary = Temporary::Unnamed);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    /// Creates the temporary file (or opens the device); false with
    /// errorString() on failure or when the output is refused.
    bool open();
    /// The descriptor to write to while open.
    int descriptor() const { return m_fd; }
    /// Writes all of `data`; false (with errorString()) when the file takes less.
    bool writeAll(const void *data, size_t size);
    /// Writes all the pieces in order, as few system calls as the sizes allow.
    bool writeAll(std::vector<iovec> pieces);
    /// Closes the temporary file and gives it the target's name (or copies the
    /// collected bytes to the device).
    bool commit();
    /// Drops what was written: the target stays as it was, no temporary file is left.
    void discard();
    /// What failed, as the system says it ("No space left on device").
    const std::string &errorString() const { return m_error; }
    /// Records a failure of a write made through descriptor(): errno's text.
    void setWriteError(int errnoValue);

private:
    bool openDirect();
    bool openTemporary(const std::string &directory);
    bool commitDirect();
    bool fail(int errnoValue);

    std::string m_path;
    Temporary m_temporary;
    std::string m_target;   // the file replaced on commit (links followed)
    std::string m_tempPath; // the temporary file's name while it has one
    int m_fd = -1;
    int m_deviceFd = -1; // a direct output that cannot seek, filled on commit
    bool m_direct = false;
    bool m_ownsDevice = true;
    std::string m_error;
};

} // namespace mason
