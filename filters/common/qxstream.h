#pragma once

#include "filters/common/qxexport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Error codes of a stream. A code with its top bit set is only a warning and
/// counts as no error.
using QxErrCode = uint32_t;
inline constexpr QxErrCode QXERRCODE_NONE = 0;
inline constexpr QxErrCode QXERRCODE_WARNING_MASK = 0x80000000u;
/// Set by the writers when the progress callback asks to cancel.
inline constexpr QxErrCode QXERRCODE_IO_ABORT = 0xF15;
/// A read reached the end of the data (or the device failed); the missing
/// bytes were delivered as 0.
inline constexpr QxErrCode QXERRCODE_IO_CANTREAD = 0x20D;
inline constexpr QxErrCode QXERRCODE_IO_CANTWRITE = 0x20E;
inline constexpr QxErrCode QXERRCODE_IO_CANTSEEK = 0x20F;
inline constexpr QxErrCode QXERRCODE_IO_OUTOFMEMORY = 0x210;

/// Integer byte order of `operator>>` / `operator<<` on 32-bit values.
inline constexpr uint16_t QX_NUMBERFORMAT_INT_BIGENDIAN = 0x0000;
inline constexpr uint16_t QX_NUMBERFORMAT_INT_LITTLEENDIAN = 0xFFFF;

/// `Seek(QX_STREAM_SEEK_TO_END)` moves to the end of the data.
inline constexpr uint64_t QX_STREAM_SEEK_TO_END = UINT64_MAX;

/// The host's byte stream. A concrete stream (memory or file) supplies the
/// device; this class buffers it, so single-byte reads and writes are cheap.
///
/// Reads past the end deliver 0 bytes and set QXERRCODE_IO_CANTREAD, so a
/// reader that tests the stream sees a truncated file, and one that does not
/// still terminates. A new stream is little-endian (the machine's own order);
/// plug-ins set the order they need with `SetNumberFormatInt`.
class QXHOST_API QxStream {
public:
    QxStream(const QxStream &) = delete;
    QxStream &operator=(const QxStream &) = delete;
    virtual ~QxStream();

    QxStream &operator>>(uint8_t &value)
    {
        if (m_readPos < m_readEnd)
            value = *m_readPos++;
        else
            value = ReadByteSlow();
        return *this;
    }
    /// Reads four bytes in the current integer byte order.
    QxStream &operator>>(uint32_t &value);

    QxStream &operator<<(uint8_t value)
    {
        if (m_writePos < m_writeEnd)
            *m_writePos++ = value;
        else
            WriteByteSlow(value);
        return *this;
    }
    QxStream &operator<<(char value) { return *this << static_cast<uint8_t>(value); }
    /// Writes four bytes in the current integer byte order.
    QxStream &operator<<(uint32_t value);
    /// Writes the text without its terminating zero.
    QxStream &operator<<(const char *text);

    /// Reads up to `count` bytes; returns how many came from the data. The rest
    /// of the buffer is zero-filled and a short read sets QXERRCODE_IO_CANTREAD.
    size_t Read(void *buffer, size_t count);
    /// Steps over the next `count` bytes and returns where they stand when the
    /// stream holds them together (in its buffer or a mapped window), valid
    /// until the next call on the stream; null otherwise, with nothing
    /// consumed, so that the caller reads them with Read.
    const uint8_t *ReadInPlace(size_t count);
    /// Writes `count` bytes; returns how many were accepted.
    size_t Write(const void *buffer, size_t count);

    /// Moves to an absolute position (QX_STREAM_SEEK_TO_END for the end) and
    /// returns the new position. Seeking beyond the end is allowed: reads there
    /// deliver nothing, writes there fill the gap with zeros.
    uint64_t Seek(uint64_t position);
    uint64_t Tell() const;

    /// The pending error; a warning (top bit set) is reported as QXERRCODE_NONE.
    QxErrCode GetError() const { return (m_error & QXERRCODE_WARNING_MASK) ? QXERRCODE_NONE : m_error; }
    /// The pending code as it was set, warnings included.
    QxErrCode GetErrorCode() const { return m_error; }
    /// Sets `code` unless a real error is already pending (the first one wins).
    void SetError(QxErrCode code);
    void ResetError();
    /// True once a read has run past the end of the data.
    bool IsEof() const { return m_eof; }

    void SetNumberFormatInt(uint16_t format) { m_numberFormat = format; }
    uint16_t GetNumberFormatInt() const { return m_numberFormat; }

    /// Hands buffered writes to the device; false when an error is pending.
    bool Flush();

protected:
    QxStream();

    /// Device interface of a concrete stream. The device has its own position,
    /// which this class keeps in step with the buffer.
    virtual size_t DevRead(void *buffer, size_t count) = 0;
    virtual size_t DevWrite(const void *buffer, size_t count) = 0;
    virtual bool DevSeek(uint64_t position) = 0;
    virtual uint64_t DevSize() = 0;
    /// A device that can show its bytes in place (a mapped file) returns up to
    /// `size` bytes from `position` on without copying, valid until the next
    /// call, and leaves its position after them. Null (the default) makes the
    /// stream read through its buffer.
    virtual const uint8_t *DevView(uint64_t /*position*/, size_t &size)
    {
        size = 0;
        return nullptr;
    }

    /// For destructors of concrete streams: writes what is buffered while the
    /// device still exists.
    void FlushBeforeClose() { Flush(); }
    /// Forgets the bytes read ahead (for a device about to drop its view); the
    /// position stays.
    void DropReadAhead();

private:
    uint8_t ReadByteSlow();
    void WriteByteSlow(uint8_t value);
    bool FillBuffer();
    bool FlushWrites();
    void EnterWriteMode();

    static constexpr size_t kBufferSize = 64 * 1024;
    std::vector<uint8_t> m_buffer;
    uint64_t m_bufferStart = 0; // device position of m_buffer[0]
    // Read mode: [m_readBase, m_readEnd) holds the bytes from m_bufferStart on (in
    // m_buffer or in the device's view), [m_readPos, m_readEnd) those not yet
    // consumed, and the device stands at m_bufferStart + (m_readEnd - m_readBase).
    // Write mode: [m_buffer,
    // m_writePos) is pending and the device stands at m_bufferStart.
    const uint8_t *m_readBase = nullptr;
    const uint8_t *m_readPos = nullptr;
    const uint8_t *m_readEnd = nullptr;
    uint8_t *m_writePos = nullptr;
    uint8_t *m_writeEnd = nullptr;
    QxErrCode m_error = QXERRCODE_NONE;
    uint16_t m_numberFormat = QX_NUMBERFORMAT_INT_LITTLEENDIAN;
    bool m_eof = false;
    bool m_atEnd = false; // the device delivered nothing at the current position
};

/// A stream over memory: either its own growable buffer (read-write) or a
/// borrowed constant buffer (read-only; writes fail with QXERRCODE_IO_CANTWRITE).
class QXHOST_API QxMemoryStream final : public QxStream {
public:
    QxMemoryStream();
    QxMemoryStream(const void *data, size_t size);
    ~QxMemoryStream() override;

    /// Everything written so far (flushes first).
    const std::vector<uint8_t> &GetData();

protected:
    size_t DevRead(void *buffer, size_t count) override;
    size_t DevWrite(const void *buffer, size_t count) override;
    bool DevSeek(uint64_t position) override;
    uint64_t DevSize() override;

private:
    std::vector<uint8_t> m_own;
    const uint8_t *m_borrowed = nullptr;
    size_t m_borrowedSize = 0;
    bool m_readOnly = false;
    uint64_t m_position = 0;
};

/// A stream over a file. On request (UseMappedReads) a regular file opened for
/// reading is read through windows of a few MiB mapped in turn, so its bytes
/// are not copied into the stream's buffer first and only one window is in
/// memory at a time.
class QXHOST_API QxFileStream final : public QxStream {
public:
    enum class Mode { Read, Write, ReadWrite };
    /// Write creates or truncates the file.
    QxFileStream(const std::string &path, Mode mode);
    /// A stream over a descriptor the caller opened and keeps: Close() flushes
    /// but leaves it open.
    explicit QxFileStream(int borrowedFd);
    /// A stream that takes over a descriptor the caller opened in MODE (an
    /// input already checked to be a regular file, say) and closes it.
    QxFileStream(int ownedFd, Mode mode);
    ~QxFileStream() override;

    bool IsOpen() const { return m_fd >= 0; }
    /// Reads a regular file opened for reading through mapped windows from now
    /// on. Only for callers that handle SIGBUS: should another program cut the
    /// file short while a window is being read, the system raises it. Without
    /// this call the file is read with read(2) and a shrinking file simply ends.
    void UseMappedReads() { m_viewable = m_mappable; }
    /// errno of a failed open, 0 otherwise.
    int GetOpenErrno() const { return m_openErrno; }
    /// errno of the last failed write, 0 when none failed or the file took
    /// fewer bytes without one.
    int GetWriteErrno() const { return m_writeErrno; }
    /// Flushes and closes; false when any write failed.
    bool Close();

protected:
    size_t DevRead(void *buffer, size_t count) override;
    size_t DevWrite(const void *buffer, size_t count) override;
    bool DevSeek(uint64_t position) override;
    uint64_t DevSize() override;
    const uint8_t *DevView(uint64_t position, size_t &size) override;

private:
    void ReleaseView();

    int m_fd = -1;
    bool m_mappable = false;
    bool m_viewable = false;
    void *m_view = nullptr;
    size_t m_viewBytes = 0;
    int m_openErrno = 0;
    int m_writeErrno = 0;
    bool m_ownsFd = true;
};
