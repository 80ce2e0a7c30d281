#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace filterhost {

/// Reads `size` bytes at `offset` of the file; the count actually read (short
/// at the end of the file, 0 when the file cannot be read there).
inline size_t ReadFileAt(int fd, void *buffer, size_t size, uint64_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n
            = ::pread(fd, static_cast<char *>(buffer) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

/// Reads a file's bytes in order from an offset up to an end, through a
/// buffer of 64 KiB.
class FileBytes {
public:
    FileBytes(int fd, uint64_t offset, uint64_t end) : m_fd(fd), m_offset(offset), m_end(end) {}
    /// False when the file (or the range) ends first.
    bool Next(uint8_t &byte) { return Read(&byte, 1); }
    /// All `size` bytes, or false when the file (or the range) ends first.
    bool Read(void *out, size_t size)
    {
        auto *to = static_cast<uint8_t *>(out);
        while (size) {
            if (m_at == m_filled && !Fill())
                return false;
            const size_t n = m_filled - m_at < size ? m_filled - m_at : size;
            std::memcpy(to, m_buffer.data() + m_at, n);
            m_at += n;
            to += n;
            size -= n;
        }
        return true;
    }

private:
    bool Fill()
    {
        const uint64_t left = m_end > m_offset ? m_end - m_offset : 0;
        m_buffer.resize(left < kBufferBytes ? static_cast<size_t>(left) : kBufferBytes);
        m_filled = ReadFileAt(m_fd, m_buffer.data(), m_buffer.size(), m_offset);
        m_offset += m_filled;
        m_at = 0;
        return m_filled != 0;
    }

    static constexpr size_t kBufferBytes = size_t{64} << 10;
    int m_fd;
    uint64_t m_offset;
    uint64_t m_end;
    std::vector<uint8_t> m_buffer;
    size_t m_filled = 0;
    size_t m_at = 0;
};

} // namespace filterhost
