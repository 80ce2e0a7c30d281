#pragma once

#include "qxstream.h"

class QIODevice;

namespace filterhost {

/// A host stream over a Qt device (a QSaveFile for atomic output).
class DeviceStream final : public QxStream {
public:
    explicit DeviceStream(QIODevice& device);
    ~DeviceStream() override;

protected:
    size_t DevRead(void* buffer, size_t count) override;
    size_t DevWrite(const void* buffer, size_t count) override;
    bool DevSeek(uint64_t position) override;
    uint64_t DevSize() override;

private:
    QIODevice& device_;
};

}  // namespace filterhost
