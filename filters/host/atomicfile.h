#pragma once

#include <sys/uio.h>

#include <string>
#include <vector>

namespace filterhost {

/// Writes a file through a temporary file in the same directory and renames it
/// over the target on Commit, so readers never see a partial file and a
/// failed write leaves an existing file as it was. It does not force the data
/// to disk before the rename, which would cost more time than the conversion
/// itself for big pictures.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// Creates the temporary file; false with ErrorString() on failure.
    bool Open();
    /// The temporary file's descriptor while open.
    int Descriptor() const { return fd_; }
    /// Writes all of `data`; false (with ErrorString()) when the file takes less.
    bool WriteAll(const void* data, size_t size);
    /// Writes all the pieces in order, as few system calls as the sizes allow.
    bool WriteAll(std::vector<iovec> pieces);
    /// Closes the temporary file and renames it to the target.
    bool Commit();
    /// What failed, as the system says it ("No space left on device").
    const std::string& ErrorString() const { return error_; }
    /// Records a failure of a write made through Descriptor(): errno's text.
    void SetWriteError(int errnoValue);

private:
    void Discard();

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    std::string error_;
};

}  // namespace filterhost
