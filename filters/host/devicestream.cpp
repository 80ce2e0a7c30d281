/*
 * Puts a Qt device behind the host stream: reads, writes, seeks and sizes go straight to the
 * device, and the destructor calls FlushBeforeClose while the device is still held.
 */
#include "devicestream.h"

#include <QIODevice>

namespace filterhost {

DeviceStream::DeviceStream(QIODevice& device) : device_(device) {}

DeviceStream::~DeviceStream() { FlushBeforeClose(); }

size_t DeviceStream::DevRead(void* buffer, size_t count) {
    const qint64 n = device_.read(static_cast<char*>(buffer), static_cast<qint64>(count));
    // Both a device error (-1) and no data come back as 0 bytes.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t DeviceStream::DevWrite(const void* buffer, size_t count) {
    const qint64 n = device_.write(static_cast<const char*>(buffer), static_cast<qint64>(count));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

bool DeviceStream::DevSeek(uint64_t position) {
    // A position above INT64_MAX would turn negative as qint64, so it fails without reaching the
    // device.
    return position <= static_cast<uint64_t>(INT64_MAX) && device_.seek(static_cast<qint64>(position));
}

uint64_t DeviceStream::DevSize() {
    const qint64 size = device_.size();
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

}  // namespace filterhost
