#pragma once

#include <cstring>

#include "filters/common/qxhost.h"
#include "filters/rasformat/rasformat.h"

/// Reads one RAS raster file from a stream into a 1, 8 or 24-bit bitmap.
class RASReader {
public:
    RASReader();
    ~RASReader();
    RASReader(const RASReader &) = delete;
    RASReader &operator=(const RASReader &) = delete;

    /// The whole import. Reads from the stream's current position and leaves
    /// the stream big-endian. On success stores the picture into `graphic`; on
    /// failure leaves `graphic` as it was. The callback is never called.
    bool ReadRAS(QxStream &stream, Graphic &graphic, ProgressCallback callback, void *callerData);

private:
    bool ImplReadHeader();
    bool ImplReadBody();
    bool ImplReadPalette();
    /// Decodes one row of the file, pad bytes included, into the bitmap's row
    /// (one index byte per pixel, or red/green/blue), taking bytes from `next`.
    template <typename NextByte> void ImplDecodeRow(uint8_t *row, NextByte next)
    {
        switch (m_bitCount) {
        case 1: {
            uint8_t byte = 0;
            for (uint32_t x = 0; x < m_header.width; ++x) {
                if ((x & 7) == 0)
                    byte = next();
                row[x] = (byte >> (7 - (x & 7))) & 1;
            }
            if (((m_header.width + 7) / 8) & 1)
                next();
            break;
        }
        case 8:
            for (uint32_t x = 0; x < m_header.width; ++x)
                row[x] = next();
            if (m_header.width & 1)
                next();
            break;
        default: {
            const bool fourBytes = m_header.depth == 32;
            const bool rgbOrder = m_header.type == kTypeRgb;
            for (uint32_t x = 0; x < m_header.width; ++x, row += 3) {
                if (fourBytes)
                    next();
                const uint8_t first = next();
                const uint8_t second = next();
                const uint8_t third = next();
                row[0] = rgbOrder ? first : third;
                row[1] = second;
                row[2] = rgbOrder ? third : first;
            }
            if (!fourBytes && (m_header.width & 1))
                next();
            break;
        }
        }
    }
    // Whole uncompressed 24-bit rows: a plain copy or a swap of the outer bytes,
    // kept apart from the byte-wise decoder so that the compiler vectorises it.
    void ImplCopyRow24(uint8_t *__restrict row, const uint8_t *__restrict in) const
    {
        const size_t width = m_header.width;
        if (m_header.type == kTypeRgb) {
            std::memcpy(row, in, width * 3);
            return;
        }
        SwapOuterBytes(row, in, width);
    }
    static void SwapOuterBytes(uint8_t *__restrict row, const uint8_t *__restrict in, size_t pixels);
    uint8_t ImplGetByte()
    {
        uint8_t byte = 0;
        if (m_header.type != kTypeRunLength) {
            *m_stream >> byte;
            return byte;
        }
        if (m_repeatCount > 0) {
            --m_repeatCount;
            return m_repeatValue;
        }
        *m_stream >> byte;
        if (byte != kRunFlag)
            return byte;
        uint8_t count = 0;
        *m_stream >> count;
        if (count == 0)
            return kRunFlag;
        m_repeatCount = count;
        *m_stream >> m_repeatValue;
        return m_repeatValue;
    }

    static constexpr uint32_t kTypeRunLength = ras::kTypeRunLength;
    static constexpr uint32_t kTypeRgb = ras::kTypeRgb;
    static constexpr uint8_t kRunFlag = 0x80;

    ProgressCallback m_callback = nullptr;
    void *m_callerData = nullptr;
    QxStream *m_stream = nullptr;
    bool m_status = true;
    Bitmap m_bitmap;
    BitmapWriteAccess *m_access = nullptr;
    ras::Header m_header;
    uint16_t m_bitCount = 0;
    uint16_t m_colourCount = 0;
    uint8_t m_repeatCount = 0;
    uint8_t m_repeatValue = 0;
    bool m_paletteRead = false;
};
