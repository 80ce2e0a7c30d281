// Feeds the Photo CD reader. A pack is far larger than a fuzzer input, so the
// first bytes steer how one is built: the "Resolution" value, the orientation
// byte, the file length (cut anywhere up to a whole pack), whether the
// signature is there, and when a progress callback cancels. The remaining
// bytes are repeated over the file body.

#include "filters/pcdread/pcdreader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kPackSize = 196608 + 768 * 512 * 3 / 2;

struct Cancel {
    uint16_t at;
    static uint8_t Callback(void *data, uint16_t percent) { return percent >= static_cast<Cancel *>(data)->at ? 1 : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    const uint8_t steer = data[0];
    const uint8_t orientation = data[1];
    const size_t length = (size_t(data[2]) << 16 | size_t(data[3]) << 8 | data[4]) % (kPackSize + 4096);
    const uint8_t cancelAt = data[5];
    data += 6;
    size -= 6;

    std::vector<uint8_t> file;
    if (steer & 0x80) {
        // The bytes as they are, for the signature and the short files.
        file.assign(data, data + size);
    } else {
        file.resize(length);
        for (size_t i = 0; size && i < length; ++i)
            file[i] = data[i % size];
        if ((steer & 0x40) == 0 && length >= 2048 + 7)
            std::memcpy(&file[2048], "PCD_IPI", 7);
        if (length > 194635)
            file[194635] = orientation;
    }

    QxMemoryStream stream(file.data(), file.size());
    FilterConfigItem config;
    config.WriteInt32("Resolution", int32_t(steer & 0x0F) - 4);
    Cancel cancel{cancelAt};
    Graphic graphic;
    PCDReader reader;
    reader.ReadPCD(stream, graphic, (steer & 0x20) ? &Cancel::Callback : nullptr, &cancel,
                   (steer & 0x10) ? &config : nullptr);
    return 0;
}
