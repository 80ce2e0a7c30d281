#include "qxstream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

QxStream::QxStream() : buffer_(kBufferSize) {}

QxStream::~QxStream() = default;

void QxStream::SetError(QxErrCode code) {
    if (error_ == QXERRCODE_NONE || (error_ & QXERRCODE_WARNING_MASK)) error_ = code;
}

void QxStream::ResetError() {
    error_ = QXERRCODE_NONE;
    eof_ = false;
}

uint64_t QxStream::Tell() const {
    if (readEnd_) return bufferStart_ + static_cast<uint64_t>(readPos_ - readBase_);
    if (writeEnd_) return bufferStart_ + static_cast<uint64_t>(writePos_ - buffer_.data());
    return bufferStart_;
}

bool QxStream::FlushWrites() {
    if (!writeEnd_) return true;
    const size_t pending = static_cast<size_t>(writePos_ - buffer_.data());
    writePos_ = writeEnd_ = nullptr;
    if (pending == 0) return true;
    const size_t written = DevWrite(buffer_.data(), pending);
    bufferStart_ += written;
    if (written != pending) {
        SetError(QXERRCODE_IO_CANTWRITE);
        return false;
    }
    return true;
}

bool QxStream::Flush() {
    FlushWrites();
    return GetError() == QXERRCODE_NONE;
}

void QxStream::DropReadAhead() {
    if (!readEnd_) return;
    bufferStart_ = Tell();
    readBase_ = readPos_ = readEnd_ = nullptr;
    atEnd_ = false;
    DevSeek(bufferStart_);
}

bool QxStream::FillBuffer() {
    // Called in read mode with the buffer used up, or in neutral/write mode.
    if (writeEnd_) FlushWrites();
    if (atEnd_) return false;
    // At the end of the data the bytes already in the buffer stay there, so
    // that a seek back into them still works on a device that cannot seek (a
    // pipe): the host reads a refused file's header again that way.
    const uint8_t* const lastBase = readBase_;
    const uint8_t* const lastEnd = readEnd_;
    const uint64_t lastStart = bufferStart_;
    if (readEnd_) {
        bufferStart_ += static_cast<uint64_t>(readEnd_ - readBase_);
        readBase_ = readPos_ = readEnd_ = nullptr;
    }
    size_t got = 0;
    const uint8_t* view = DevView(bufferStart_, got);
    if (!view) {
        got = DevRead(buffer_.data(), buffer_.size());
        view = buffer_.data();
    }
    if (got == 0) {
        atEnd_ = true;
        if (lastEnd && lastBase == buffer_.data()) {
            readBase_ = lastBase;
            readPos_ = readEnd_ = lastEnd;
            bufferStart_ = lastStart;
        }
        return false;
    }
    readBase_ = readPos_ = view;
    readEnd_ = view + got;
    return true;
}

uint8_t QxStream::ReadByteSlow() {
    if (!FillBuffer()) {
        eof_ = true;
        SetError(QXERRCODE_IO_CANTREAD);
        return 0;
    }
    return *readPos_++;
}

QxStream& QxStream::operator>>(uint32_t& value) {
    uint8_t b[4];
    if (readEnd_ - readPos_ >= 4) {
        std::memcpy(b, readPos_, 4);
        readPos_ += 4;
    } else {
        for (uint8_t& byte : b) *this >> byte;
    }
    if (numberFormat_ == QX_NUMBERFORMAT_INT_BIGENDIAN)
        value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    else
        value = (uint32_t{b[3]} << 24) | (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
    return *this;
}

size_t QxStream::Read(void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (readPos_ < readEnd_) {
            const size_t n = std::min(count - done, static_cast<size_t>(readEnd_ - readPos_));
            std::memcpy(out + done, readPos_, n);
            readPos_ += n;
            done += n;
        } else if (!FillBuffer()) {
            break;
        }
    }
    if (done < count) {
        std::memset(out + done, 0, count - done);
        eof_ = true;
        SetError(QXERRCODE_IO_CANTREAD);
    }
    return done;
}

const uint8_t* QxStream::ReadInPlace(size_t count) {
    if (readPos_ == readEnd_ && !FillBuffer()) return nullptr;
    if (static_cast<size_t>(readEnd_ - readPos_) < count) return nullptr;
    const uint8_t* bytes = readPos_;
    readPos_ += count;
    return bytes;
}

void QxStream::EnterWriteMode() {
    if (readEnd_) {
        // The device has read ahead; put it back where the reader stands.
        const uint64_t position = Tell();
        readBase_ = readPos_ = readEnd_ = nullptr;
        bufferStart_ = position;
        if (!DevSeek(position)) SetError(QXERRCODE_IO_CANTSEEK);
    }
    atEnd_ = false;
    writePos_ = buffer_.data();
    writeEnd_ = buffer_.data() + buffer_.size();
}

void QxStream::WriteByteSlow(uint8_t value) {
    if (writeEnd_)
        FlushWrites();
    EnterWriteMode();
    *writePos_++ = value;
}

QxStream& QxStream::operator<<(uint32_t value) {
    uint8_t b[4];
    if (numberFormat_ == QX_NUMBERFORMAT_INT_BIGENDIAN) {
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

QxStream& QxStream::operator<<(const char* text) {
    if (text) Write(text, std::strlen(text));
    return *this;
}

size_t QxStream::Write(const void* buffer, size_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    if (!writeEnd_) EnterWriteMode();
    while (done < count) {
        if (writePos_ == writeEnd_) {
            if (!FlushWrites()) return done;
            EnterWriteMode();
        }
        const size_t n = std::min(count - done, static_cast<size_t>(writeEnd_ - writePos_));
        std::memcpy(writePos_, in + done, n);
        writePos_ += n;
        done += n;
    }
    return done;
}

uint64_t QxStream::Seek(uint64_t position) {
    if (position == QX_STREAM_SEEK_TO_END) {
        FlushWrites();
        position = DevSize();
    } else if (readEnd_ && position >= bufferStart_ &&
               position - bufferStart_ <= static_cast<uint64_t>(readEnd_ - readBase_)) {
        readPos_ = readBase_ + (position - bufferStart_);
        return position;
    }
    const uint64_t here = Tell();
    FlushWrites();
    readBase_ = readPos_ = readEnd_ = nullptr;
    atEnd_ = false;
    if (DevSeek(position)) {
        bufferStart_ = position;
    } else {
        SetError(QXERRCODE_IO_CANTSEEK);
        DevSeek(here);
        bufferStart_ = here;
    }
    return bufferStart_;
}

// ---------------------------------------------------------------- memory

QxMemoryStream::QxMemoryStream() = default;

QxMemoryStream::QxMemoryStream(const void* data, size_t size)
    : borrowed_(static_cast<const uint8_t*>(data)), borrowedSize_(size), readOnly_(true) {}

QxMemoryStream::~QxMemoryStream() { FlushBeforeClose(); }

const std::vector<uint8_t>& QxMemoryStream::GetData() {
    Flush();
    return own_;
}

uint64_t QxMemoryStream::DevSize() { return readOnly_ ? borrowedSize_ : own_.size(); }

size_t QxMemoryStream::DevRead(void* buffer, size_t count) {
    const uint64_t size = DevSize();
    if (position_ >= size) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, size - position_));
    const uint8_t* base = readOnly_ ? borrowed_ : own_.data();
    std::memcpy(buffer, base + position_, n);
    position_ += n;
    return n;
}

size_t QxMemoryStream::DevWrite(const void* buffer, size_t count) {
    if (readOnly_) return 0;
    uint64_t end = 0;
    if (__builtin_add_overflow(position_, count, &end) || end > own_.max_size()) return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    try {
        if (position_ > own_.size()) own_.resize(static_cast<size_t>(position_));  // a gap after a seek
        const size_t overlap = static_cast<size_t>(std::min<uint64_t>(count, own_.size() - position_));
        if (overlap) std::memcpy(own_.data() + position_, bytes, overlap);
        own_.insert(own_.end(), bytes + overlap, bytes + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    position_ = end;
    return count;
}

bool QxMemoryStream::DevSeek(uint64_t position) {
    position_ = position;
    return true;
}

// ------------------------------------------------------------------ file

QxFileStream::QxFileStream(const std::string& path, Mode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    }
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) {
        openErrno_ = errno;
        SetError(mode == Mode::Read ? QXERRCODE_IO_CANTREAD : QXERRCODE_IO_CANTWRITE);
        return;
    }
    struct stat st {};
    const bool known = ::fstat(fd_, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        openErrno_ = EISDIR;
        SetError(QXERRCODE_IO_CANTREAD);
        return;
    }
    mappable_ = known && mode == Mode::Read && S_ISREG(st.st_mode);
}

QxFileStream::QxFileStream(int borrowedFd) : fd_(borrowedFd), ownsFd_(false) {}

QxFileStream::~QxFileStream() { Close(); }

bool QxFileStream::Close() {
    DropReadAhead();
    ReleaseView();
    if (fd_ < 0) return false;
    const bool flushed = Flush();
    const bool closed = !ownsFd_ || ::close(fd_) == 0;
    fd_ = -1;
    return flushed && closed;
}

size_t QxFileStream::DevRead(void* buffer, size_t count) {
    if (fd_ < 0) return 0;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<uint8_t*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t QxFileStream::DevWrite(const void* buffer, size_t count) {
    if (fd_ < 0) return 0;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const uint8_t*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            writeErrno_ = n < 0 ? errno : 0;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

void QxFileStream::ReleaseView() {
    if (view_) ::munmap(view_, viewBytes_);
    view_ = nullptr;
    viewBytes_ = 0;
}

const uint8_t* QxFileStream::DevView(uint64_t position, size_t& size) {
    // Windows of 2 MiB, mapped with their pages filled in at once. The file's
    // size is asked again for every window, so a file that shrinks while it is
    // read ends the data there. Whenever a window cannot be had, the stream
    // reads the rest through its buffer.
    constexpr uint64_t kWindowBytes = uint64_t{2} << 20;
    size = 0;
    ReleaseView();
    if (!viewable_) return nullptr;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size < 0 || position >= static_cast<uint64_t>(st.st_size)) return nullptr;
    const uint64_t pageBytes = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t start = position - position % pageBytes;
    const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(st.st_size), start + kWindowBytes);
    void* view = ::mmap(nullptr, static_cast<size_t>(end - start), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_,
                        static_cast<off_t>(start));
    if (view == MAP_FAILED) {
        viewable_ = false;
        return nullptr;
    }
    view_ = view;
    viewBytes_ = static_cast<size_t>(end - start);
    // The device stands after the window, as after a read of it.
    if (::lseek(fd_, static_cast<off_t>(end), SEEK_SET) < 0) {
        ReleaseView();
        viewable_ = false;
        return nullptr;
    }
    size = static_cast<size_t>(end - position);
    return static_cast<const uint8_t*>(view) + (position - start);
}

bool QxFileStream::DevSeek(uint64_t position) {
    if (fd_ < 0 || position > static_cast<uint64_t>(INT64_MAX)) return false;
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

uint64_t QxFileStream::DevSize() {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}
