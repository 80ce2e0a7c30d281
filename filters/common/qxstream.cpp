/*
 * Buffers a device for byte-level reads and writes and supplies two devices, a memory vector and a
 * POSIX file descriptor. QxStream holds one 64 KiB buffer that is either in read mode (read
 * pointers set) or in write mode (write pointers set), never both; switching flushes pending
 * writes or seeks the device back to where the reader stands. m_bufferStart ties the buffer to the
 * device position, so Tell, Seek and the refill logic all depend on it. A file device can also
 * show a mapped window instead of filling the buffer, and the read pointers then point into that
 * window.
 */
#include "filters/common/qxstream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

QxStream::QxStream() : m_buffer(kBufferSize)
{}

QxStream::~QxStream() = default;

void QxStream::SetError(QxErrCode code)
{
    // The first real error stays; a warning (top bit set) may be replaced by a later code.
    if (m_error == QXERRCODE_NONE || (m_error & QXERRCODE_WARNING_MASK))
        m_error = code;
}

void QxStream::ResetError()
{
    m_error = QXERRCODE_NONE;
    m_eof = false;
}

uint64_t QxStream::Tell() const
{
    // In read mode the device stands past the read-ahead, so the position is the buffer start plus
    // the bytes consumed.
    if (m_readEnd)
        return m_bufferStart + static_cast<uint64_t>(m_readPos - m_readBase);
    if (m_writeEnd)
        return m_bufferStart + static_cast<uint64_t>(m_writePos - m_buffer.data());
    return m_bufferStart;
}

bool QxStream::FlushWrites()
{
    if (!m_writeEnd)
        return true;
    const size_t pending = static_cast<size_t>(m_writePos - m_buffer.data());
    // Write mode ends before the device call, so even after a failed write the unwritten bytes are
    // dropped rather than retried.
    m_writePos = m_writeEnd = nullptr;
    if (pending == 0)
        return true;
    const size_t written = DevWrite(m_buffer.data(), pending);
    // The start advances by what the device took, keeping Tell in step. For example, with 100
    // bytes pending and 60 written, the start moves 60 and the error is set.
    m_bufferStart += written;
    if (written != pending) {
        SetError(QXERRCODE_IO_CANTWRITE);
        return false;
    }
    return true;
}

bool QxStream::Flush()
{
    FlushWrites();
    // Any pending real error, including an earlier read error, makes this false, not just a failed
    // flush.
    return GetError() == QXERRCODE_NONE;
}

void QxStream::DropReadAhead()
{
    if (!m_readEnd)
        return;
    // Tell must be taken before the pointers are cleared; the seek then moves the device back from
    // the end of the read-ahead to the reader.
    m_bufferStart = Tell();
    m_readBase = m_readPos = m_readEnd = nullptr;
    m_atEnd = false;
    DevSeek(m_bufferStart);
}

bool QxStream::FillBuffer()
{
    // Called in read mode with the buffer used up, or in neutral/write mode.
    if (m_writeEnd)
        FlushWrites();
    if (m_atEnd)
        return false;
    // At the end of the data the bytes already in the buffer stay there, so
    // that a seek back into them still works on a device that cannot seek (a
    // pipe): the host reads a refused file's header again that way.
    const uint8_t *const lastBase = m_readBase;
    const uint8_t *const lastEnd = m_readEnd;
    const uint64_t lastStart = m_bufferStart;
    if (m_readEnd) {
        m_bufferStart += static_cast<uint64_t>(m_readEnd - m_readBase);
        m_readBase = m_readPos = m_readEnd = nullptr;
    }
    size_t got = 0;
    const uint8_t *view = DevView(m_bufferStart, got);
    if (!view) {
        got = DevRead(m_buffer.data(), m_buffer.size());
        view = m_buffer.data();
    }
    if (got == 0) {
        m_atEnd = true;
        // The bytes are restored only when they sit in m_buffer, because a mapped window is
        // already unmapped by the DevView call. For example, a pipe delivers 100 bytes and they
        // are consumed: the start moves to 100, the device gives 0, the start goes back to 0 with
        // the position at buffer+100. Tell still says 100, and Seek(0) lands inside the buffer.
        // m_atEnd then stops further device reads until a seek or a write.
        if (lastEnd && lastBase == m_buffer.data()) {
            m_readBase = lastBase;
            m_readPos = m_readEnd = lastEnd;
            m_bufferStart = lastStart;
        }
        return false;
    }
    m_readBase = m_readPos = view;
    m_readEnd = view + got;
    return true;
}

uint8_t QxStream::ReadByteSlow()
{
    if (!FillBuffer()) {
        m_eof = true;
        // The caller gets a 0 byte, so a reader that ignores errors still sees defined data.
        SetError(QXERRCODE_IO_CANTREAD);
        return 0;
    }
    return *m_readPos++;
}

QxStream &QxStream::operator>>(uint32_t &value)
{
    uint8_t b[4];
    // Fast path when four bytes are already buffered; otherwise each byte goes through the
    // single-byte path, which may refill or zero-fill. For 01 02 03 04, big-endian gives
    // 0x01020304 and little-endian gives 0x04030201.
    if (m_readEnd - m_readPos >= 4) {
        std::memcpy(b, m_readPos, 4);
        m_readPos += 4;
    } else {
        for (uint8_t &byte : b)
            *this >> byte;
    }
    if (m_numberFormat == QX_NUMBERFORMAT_INT_BIGENDIAN)
        value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    else
        value = (uint32_t{b[3]} << 24) | (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
    return *this;
}

size_t QxStream::Read(void *buffer, size_t count)
{
    auto *out = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < count) {
        if (m_readPos < m_readEnd) {
            const size_t n = std::min(count - done, static_cast<size_t>(m_readEnd - m_readPos));
            std::memcpy(out + done, m_readPos, n);
            m_readPos += n;
            done += n;
        } else if (!FillBuffer()) {
            break;
        }
    }
    // The tail is zeroed so the caller never sees stale buffer contents after a short read.
    if (done < count) {
        std::memset(out + done, 0, count - done);
        m_eof = true;
        SetError(QXERRCODE_IO_CANTREAD);
    }
    return done;
}

const uint8_t *QxStream::ReadInPlace(size_t count)
{
    if (m_readPos == m_readEnd && !FillBuffer())
        return nullptr;
    // Nothing is consumed here, because the refill above only moves the window. A request longer
    // than what remains in the buffer or the window, such as anything over 64 KiB when the buffer
    // is used, returns null.
    if (static_cast<size_t>(m_readEnd - m_readPos) < count)
        return nullptr;
    const uint8_t *bytes = m_readPos;
    m_readPos += count;
    return bytes;
}

void QxStream::EnterWriteMode()
{
    if (m_readEnd) {
        // The device has read ahead; put it back where the reader stands.
        const uint64_t position = Tell();
        m_readBase = m_readPos = m_readEnd = nullptr;
        m_bufferStart = position;
        if (!DevSeek(position))
            SetError(QXERRCODE_IO_CANTSEEK);
    }
    // Writing may extend the data, so the end reached by earlier reads no longer holds.
    m_atEnd = false;
    m_writePos = m_buffer.data();
    m_writeEnd = m_buffer.data() + m_buffer.size();
}

void QxStream::WriteByteSlow(uint8_t value)
{
    if (m_writeEnd)
        FlushWrites();
    // Reached when the buffer is full or the stream is not in write mode; after the flush the
    // whole buffer is free again at the new start.
    EnterWriteMode();
    *m_writePos++ = value;
}

QxStream &QxStream::operator<<(uint32_t value)
{
    uint8_t b[4];
    if (m_numberFormat == QX_NUMBERFORMAT_INT_BIGENDIAN) {
        b[0] = static_cast<uint8_t>(value >> 24);
        b[1] = static_cast<uint8_t>(value >> 16);
        b[2] = static_cast<uint8_t>(value >> 8);
        b[3] = static_cast<uint8_t>(value);
    } else {
        b[3] = static_cast<uint8_t>(value >> 24);
        b[2] = static_cast<uint8_t>(value >> 16);
        b[1] = static_cast<uint8_t>(value >> 8);
        b[0] = static_cast<uint8_t>(value);
    }
    Write(b, 4);
    return *this;
}

QxStream &QxStream::operator<<(const char *text)
{
    if (text)
        Write(text, std::strlen(text));
    return *this;
}

size_t QxStream::Write(const void *buffer, size_t count)
{
    const auto *in = static_cast<const uint8_t *>(buffer);
    size_t done = 0;
    if (!m_writeEnd)
        EnterWriteMode();
    while (done < count) {
        if (m_writePos == m_writeEnd) {
            // On a device failure only the bytes accepted so far are reported.
            if (!FlushWrites())
                return done;
            EnterWriteMode();
        }
        const size_t n = std::min(count - done, static_cast<size_t>(m_writeEnd - m_writePos));
        std::memcpy(m_writePos, in + done, n);
        m_writePos += n;
        done += n;
    }
    return done;
}

uint64_t QxStream::Seek(uint64_t position)
{
    if (position == QX_STREAM_SEEK_TO_END) {
        // Pending writes must reach the device before its size is asked, or the end would miss
        // them.
        FlushWrites();
        position = DevSize();
    } else if (m_readEnd && position >= m_bufferStart
               && position - m_bufferStart <= static_cast<uint64_t>(m_readEnd - m_readBase)) {
        m_readPos = m_readBase + (position - m_bufferStart);
        return position;
    }
    const uint64_t here = Tell();
    FlushWrites();
    m_readBase = m_readPos = m_readEnd = nullptr;
    m_atEnd = false;
    if (DevSeek(position)) {
        m_bufferStart = position;
    } else {
        SetError(QXERRCODE_IO_CANTSEEK);
        // On failure the device is put back at the old position so buffer and device stay
        // consistent.
        DevSeek(here);
        m_bufferStart = here;
    }
    return m_bufferStart;
}

// ---------------------------------------------------------------- memory

QxMemoryStream::QxMemoryStream() = default;

QxMemoryStream::QxMemoryStream(const void *data, size_t size)
    : m_borrowed(static_cast<const uint8_t *>(data)), m_borrowedSize(size), m_readOnly(true)
{}

QxMemoryStream::~QxMemoryStream()
{
    // This is done here because the base destructor runs after this object's part is gone and
    // could no longer reach DevWrite.
    FlushBeforeClose();
}

const std::vector<uint8_t> &QxMemoryStream::GetData()
{
    // Buffered bytes reach m_own only through a flush.
    Flush();
    return m_own;
}

uint64_t QxMemoryStream::DevSize()
{
    return m_readOnly ? m_borrowedSize : m_own.size();
}

size_t QxMemoryStream::DevRead(void *buffer, size_t count)
{
    const uint64_t size = DevSize();
    // A position left beyond the end by a seek reads as empty.
    if (m_position >= size)
        return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, size - m_position));
    const uint8_t *base = m_readOnly ? m_borrowed : m_own.data();
    std::memcpy(buffer, base + m_position, n);
    m_position += n;
    return n;
}

size_t QxMemoryStream::DevWrite(const void *buffer, size_t count)
{
    if (m_readOnly)
        return 0;
    uint64_t end = 0;
    // A write whose end overflows or exceeds the vector's limit is refused; FlushWrites then
    // reports QXERRCODE_IO_CANTWRITE.
    if (__builtin_add_overflow(m_position, count, &end) || end > m_own.max_size())
        return 0;
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    try {
        if (m_position > m_own.size())
            m_own.resize(static_cast<size_t>(m_position)); // a gap after a seek
        // Existing bytes are overwritten and the rest is appended. For example, with size 10,
        // position 8 and count 5, two bytes are overwritten and three appended, giving size 13. At
        // position 12 the resize first adds two zeros.
        const size_t overlap = static_cast<size_t>(std::min<uint64_t>(count, m_own.size() - m_position));
        if (overlap)
            std::memcpy(m_own.data() + m_position, bytes, overlap);
        m_own.insert(m_own.end(), bytes + overlap, bytes + count);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    m_position = end;
    return count;
}

bool QxMemoryStream::DevSeek(uint64_t position)
{
    // Any position is accepted; the gap is filled when something is written there.
    m_position = position;
    return true;
}

// ------------------------------------------------------------------ file

QxFileStream::QxFileStream(const std::string &path, Mode mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    }
    // The file's mode is 0666 as reduced by the process umask.
    m_fd = ::open(path.c_str(), flags, 0666);
    if (m_fd < 0) {
        m_openErrno = errno;
        SetError(mode == Mode::Read ? QXERRCODE_IO_CANTREAD : QXERRCODE_IO_CANTWRITE);
        return;
    }
    struct stat st {};
    const bool known = ::fstat(m_fd, &st) == 0;
    // Opening a directory read-only succeeds on POSIX, so fstat is what rejects it.
    if (known && S_ISDIR(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        m_openErrno = EISDIR;
        SetError(QXERRCODE_IO_CANTREAD);
        return;
    }
    // Only regular files opened read-only may be mapped, and even then only after UseMappedReads.
    m_mappable = known && mode == Mode::Read && S_ISREG(st.st_mode);
}

QxFileStream::QxFileStream(int borrowedFd) : m_fd(borrowedFd), m_ownsFd(false)
{}

QxFileStream::QxFileStream(int ownedFd, Mode mode) : m_fd(ownedFd)
{
    struct stat st {};
    m_mappable = m_fd >= 0 && mode == Mode::Read && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
}

QxFileStream::~QxFileStream()
{
    Close();
}

bool QxFileStream::Close()
{
    // The read pointers may point into the mapped window, so they are dropped before it is
    // unmapped. This also leaves a borrowed descriptor at the reader's position.
    DropReadAhead();
    ReleaseView();
    if (m_fd < 0)
        return false;
    const bool flushed = Flush();
    const bool closed = !m_ownsFd || ::close(m_fd) == 0;
    m_fd = -1;
    return flushed && closed;
}

size_t QxFileStream::DevRead(void *buffer, size_t count)
{
    if (m_fd < 0)
        return 0;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, static_cast<uint8_t *>(buffer) + done, count - done);
        // A read interrupted by a signal is retried; end of file or an error ends the loop, and
        // the short count is how FillBuffer learns of the end.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t QxFileStream::DevWrite(const void *buffer, size_t count)
{
    if (m_fd < 0)
        return 0;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, static_cast<const uint8_t *>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 leaves no errno to report, hence 0.
            m_writeErrno = n < 0 ? errno : 0;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

void QxFileStream::ReleaseView()
{
    if (m_view)
        ::munmap(m_view, m_viewBytes);
    m_view = nullptr;
    m_viewBytes = 0;
}

const uint8_t *QxFileStream::DevView(uint64_t position, size_t &size)
{
    // Windows of 2 MiB, mapped with their pages filled in at once. The file's
    // size is asked again for every window, so a file that shrinks while it is
    // read ends the data there. Whenever a window cannot be had, the stream
    // reads the rest through its buffer.
    constexpr uint64_t kWindowBytes = uint64_t{2} << 20;
    size = 0;
    ReleaseView();
    if (!m_viewable)
        return nullptr;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || st.st_size < 0 || position >= static_cast<uint64_t>(st.st_size))
        return nullptr;
    const uint64_t pageBytes = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap offsets must be page multiples. For example, with 4096-byte pages and position 10000,
    // the window starts at 8192, the pointer returned is view+1808 and the size is end−10000.
    const uint64_t start = position - position % pageBytes;
    const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(st.st_size), start + kWindowBytes);
    void *view = ::mmap(nullptr, static_cast<size_t>(end - start), PROT_READ, MAP_PRIVATE | MAP_POPULATE, m_fd,
                        static_cast<off_t>(start));
    if (view == MAP_FAILED) {
        // After one failed mapping every later read goes through read(2).
        m_viewable = false;
        return nullptr;
    }
    m_view = view;
    m_viewBytes = static_cast<size_t>(end - start);
    // The device stands after the window, as after a read of it.
    if (::lseek(m_fd, static_cast<off_t>(end), SEEK_SET) < 0) {
        ReleaseView();
        m_viewable = false;
        return nullptr;
    }
    size = static_cast<size_t>(end - position);
    return static_cast<const uint8_t *>(view) + (position - start);
}

bool QxFileStream::DevSeek(uint64_t position)
{
    // Positions that would turn negative as off_t are refused.
    if (m_fd < 0 || position > static_cast<uint64_t>(INT64_MAX))
        return false;
    return ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) >= 0;
}

uint64_t QxFileStream::DevSize()
{
    struct stat st {};
    // A closed descriptor or a failed fstat counts as empty.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}
