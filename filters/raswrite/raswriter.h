#pragma once

#include "filters/common/qxhost.h"

/// Writes a bitmap as a run-length encoded RAS file (type 2) at 1, 8 or 24 bits.
class RASWriter {
public:
    RASWriter();
    ~RASWriter();
    RASWriter(const RASWriter &) = delete;
    RASWriter &operator=(const RASWriter &) = delete;

    /// The whole export, at the stream's current position. Transparency is
    /// dropped; a 4-bit picture is written at 8 bits. A callback answer of 1 sets
    /// QXERRCODE_IO_ABORT on the stream, but the file is still finished.
    bool WriteRAS(const Graphic &graphic, QxStream &stream, ProgressCallback callback, void *callerData,
                  FilterConfigItem *configItem);

private:
    bool ImplWriteHeader();
    void ImplWritePalette();
    void ImplWriteBody();
    void ImplWriteLength();
    bool ImplCallback(uint32_t row);
    void ImplPutByte(uint8_t byte)
    {
        if (m_repeatCount < 0) {
            m_repeatCount = 0;
            m_repeatValue = byte;
        } else if (byte == m_repeatValue && m_repeatCount != 255) {
            ++m_repeatCount;
        } else {
            ImplFlushRun();
            m_repeatCount = 0;
            m_repeatValue = byte;
        }
    }
    void ImplFlushRun();
    /// Feeds `count` bytes to the encoder exactly as `count` calls of
    /// ImplPutByte would, but collects the encoded bytes in `out` (which must
    /// hold 3 * count bytes) and writes them with one call.
    void ImplPutBytes(const uint8_t *bytes, size_t count, uint8_t *out);

    ProgressCallback m_callback = nullptr;
    void *m_callerData = nullptr;
    QxStream *m_stream = nullptr;
    uint16_t m_savedFormat = 0;
    bool m_status = true;
    BitmapReadAccess *m_access = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint16_t m_colourCount = 0;
    uint16_t m_bitCount = 0;
    int32_t m_repeatCount = -1;
    uint8_t m_repeatValue = 0;
    // Where the header's length field sits and how many encoded bytes followed
    // the colour map, so the field can hold the size actually written.
    uint64_t m_lengthPosition = 0;
    uint64_t m_encodedBytes = 0;
};
