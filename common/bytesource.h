#pragma once
#include "common/bytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mason {

/// Bytes a decoder reads by offset: a file read in pieces (so that a picture
/// as large as its cap is never held twice), or bytes already in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// The number of bytes in all.
    virtual std::uint64_t size() const = 0;
    /// Copies up to `count` bytes from `offset` on into `out`: the number
    /// copied, fewer at the end and 0 past it (or when the file cannot be read).
    virtual std::size_t read(std::uint64_t offset, void *out, std::size_t count) const = 0;
};

/// Bytes in memory as a ByteSource.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(ByteView bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    std::size_t read(std::uint64_t offset, void *out, std::size_t count) const override
    {
        if (offset >= m_bytes.size())
            return 0;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_bytes.size() - offset));
        std::memcpy(out, m_bytes.data() + offset, n);
        return n;
    }

private:
    ByteView m_bytes;
};

/// An open regular file of a known size as a ByteSource, read where asked
/// (the descriptor stays the caller's).
class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    std::size_t read(std::uint64_t offset, void *out, std::size_t count) const override
    {
        if (offset >= m_size)
            return 0;
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - offset));
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n
                = ::pread(m_fd, static_cast<char *>(out) + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

private:
    int m_fd;
    std::uint64_t m_size;
};

} // namespace mason
