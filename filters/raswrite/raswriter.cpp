#include "filters/raswrite/raswriter.h"

#include "filters/common/qxchecked.h"
#include "filters/rasformat/rasformat.h"

#include <algorithm>

namespace {
using ras::kMapRgb;
using ras::kTypeRunLength;
constexpr uint8_t kRunFlag = 0x80;
// Rows of more bytes than this are not laid out in working memory: their bytes
// go to the encoder one by one, so a picture of one very long row needs no
// buffers of its own size beside the bitmap.
constexpr uint64_t kRowBufferMaxBytes = uint64_t{4} << 20;

// Bytes of one row in the file, its pad byte to an even count included.
bool RowBytes(uint32_t width, uint16_t bitCount, uint64_t &bytes)
{
    uint64_t bits = 0;
    if (!qxhost::CheckedMul(uint64_t{width}, uint64_t{bitCount}, bits))
        return false;
    const uint64_t unpadded = bits / 8 + (bits % 8 != 0);
    return qxhost::CheckedAdd(unpadded, unpadded & 1, bytes);
}
} // namespace

RASWriter::RASWriter() = default;
RASWriter::~RASWriter() = default;

bool RASWriter::WriteRAS(const Graphic &graphic, QxStream &stream, ProgressCallback callback, void *callerData,
                         FilterConfigItem * /*configItem: not used*/)
{
    m_callback = callback;
    m_callerData = callerData;
    m_stream = &stream;

    Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    if (bitmap.GetBitCount() == 4)
        bitmap.Convert(BMP_CONVERSION_8BIT_COLORS);
    m_bitCount = bitmap.GetBitCount();

    m_access = bitmap.AcquireReadAccess();
    if (!m_access) {
        m_status = false;
        return m_status;
    }
    m_savedFormat = stream.GetNumberFormatInt();
    stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);
    if (ImplWriteHeader()) {
        if (m_bitCount <= 8)
            ImplWritePalette();
        ImplWriteBody();
        ImplWriteLength();
    }
    bitmap.ReleaseAccess(m_access);
    m_access = nullptr;
    stream.SetNumberFormatInt(m_savedFormat);
    return m_status;
}

bool RASWriter::ImplWriteHeader()
{
    // Widths and heights of our bitmaps fit 32 bits: the byte cap is far below.
    m_width = static_cast<uint32_t>(std::min<int64_t>(m_access->Width(), UINT32_MAX));
    m_height = static_cast<uint32_t>(std::min<int64_t>(m_access->Height(), UINT32_MAX));
    if (m_bitCount <= 8) {
        m_colourCount = m_access->HasPalette() ? m_access->GetPaletteEntryCount() : 0;
        if (m_colourCount == 0)
            m_status = false;
        // A colour map has at least two entries for every reader: a one-entry
        // palette is written with a second, black entry.
        if (m_colourCount == 1)
            m_colourCount = 2;
    }
    uint64_t rowBytes = 0;
    uint64_t imageBytes = 0;
    if (m_status && m_width && m_height && m_bitCount && RowBytes(m_width, m_bitCount, rowBytes)
        && qxhost::CheckedMul(rowBytes, uint64_t{m_height}, imageBytes)) {
        // The length field is first written as the padded, unencoded size and
        // later replaced by the size of the encoded data (ImplWriteLength).
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(imageBytes, UINT32_MAX));
        m_lengthPosition = m_stream->Tell() + ras::kLengthFieldOffset;
        *m_stream << ras::kMagic << m_width << m_height << uint32_t{m_bitCount} << length << kTypeRunLength;
        if (m_bitCount <= 8)
            *m_stream << kMapRgb << uint32_t{m_colourCount} * 3u;
        else
            *m_stream << uint32_t{0} << uint32_t{0};
    } else {
        m_status = false;
    }
    return m_status;
}

void RASWriter::ImplWritePalette()
{
    // Entries past the palette (the second of a one-entry palette) are black.
    for (uint16_t i = 0; i < m_colourCount; ++i)
        *m_stream << m_access->GetPaletteColor(i).GetRed();
    for (uint16_t i = 0; i < m_colourCount; ++i)
        *m_stream << m_access->GetPaletteColor(i).GetGreen();
    for (uint16_t i = 0; i < m_colourCount; ++i)
        *m_stream << m_access->GetPaletteColor(i).GetBlue();
}

void RASWriter::ImplWriteBody()
{
    m_encodedBytes = 0;
    const uint64_t dataStart = m_stream->Tell();
    // Each row is laid out as in the file (pad byte included) and encoded in
    // one go; without working memory the bytes go to the encoder one by one.
    uint64_t rowBytes = 0;
    uint64_t encodedBytes = 0;
    uint8_t *row = nullptr;
    uint8_t *encoded = nullptr;
    if (RowBytes(m_width, m_bitCount, rowBytes) && rowBytes <= kRowBufferMaxBytes
        && qxhost::CheckedMul(rowBytes, uint64_t{3}, encodedBytes)) {
        row = static_cast<uint8_t *>(QxMemAlloc(static_cast<size_t>(rowBytes), 1));
        encoded = row ? static_cast<uint8_t *>(QxMemAlloc(static_cast<size_t>(encodedBytes), 1)) : nullptr;
    }
    for (uint32_t y = 0; y < m_height; ++y) {
        ImplCallback(y);
        const uint8_t *pixels = m_access->GetScanline(y);
        size_t n = 0;
        auto put = [&](uint8_t byte) {
            if (encoded)
                row[n++] = byte;
            else
                ImplPutByte(byte);
        };
        switch (m_bitCount) {
        case 24:
            for (uint32_t x = 0; x < m_width; ++x, pixels += 3) {
                put(pixels[2]);
                put(pixels[1]);
                put(pixels[0]);
            }
            if (m_width & 1)
                put(0);
            break;
        case 8:
            for (uint32_t x = 0; x < m_width; ++x)
                put(pixels[x]);
            if (m_width & 1)
                put(0);
            break;
        default: {
            uint8_t bits = 0;
            for (uint32_t x = 0; x < m_width; ++x) {
                bits = static_cast<uint8_t>((bits << 1) | (pixels[x] & 1));
                if ((x & 7) == 7)
                    put(bits);
            }
            if (m_width & 7)
                put(static_cast<uint8_t>(bits << (8 - (m_width & 7))));
            if (((m_width + 7) / 8) & 1)
                put(0);
            break;
        }
        }
        if (encoded)
            ImplPutBytes(row, n, encoded);
    }
    QxMemFree(encoded);
    QxMemFree(row);
    // A different byte forces the pending run out; it is never written itself.
    ImplPutByte(static_cast<uint8_t>(m_repeatValue + 1));
    m_encodedBytes = m_stream->Tell() - dataStart;
}

void RASWriter::ImplPutBytes(const uint8_t *bytes, size_t count, uint8_t *out)
{
    // The encoder's state lives in locals here so the compiler can keep it in
    // registers; the rules are those of ImplPutByte and ImplFlushRun.
    int32_t repeatCount = m_repeatCount;
    uint8_t repeatValue = m_repeatValue;
    uint8_t *o = out;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (repeatCount < 0) {
            repeatCount = 0;
            repeatValue = b;
        } else if (b == repeatValue && repeatCount != 255) {
            ++repeatCount;
        } else {
            if (repeatCount > 0) {
                *o++ = kRunFlag;
                *o++ = static_cast<uint8_t>(repeatCount);
                *o++ = repeatValue;
            } else {
                *o++ = repeatValue;
                if (repeatValue == kRunFlag)
                    *o++ = 0;
            }
            repeatCount = 0;
            repeatValue = b;
        }
    }
    m_repeatCount = repeatCount;
    m_repeatValue = repeatValue;
    m_stream->Write(out, static_cast<size_t>(o - out));
}

void RASWriter::ImplWriteLength()
{
    // Readers take the length field as the size of the image data that follows
    // (the encoded bytes), so it is patched once they are known.
    const uint64_t end = m_stream->Tell();
    const auto length = static_cast<uint32_t>(std::min<uint64_t>(m_encodedBytes, UINT32_MAX));
    m_stream->Seek(m_lengthPosition);
    *m_stream << length;
    m_stream->Seek(end);
}

void RASWriter::ImplFlushRun()
{
    if (m_repeatCount > 0) {
        *m_stream << kRunFlag << static_cast<uint8_t>(m_repeatCount) << m_repeatValue;
    } else {
        *m_stream << m_repeatValue;
        if (m_repeatValue == kRunFlag)
            *m_stream << uint8_t{0};
    }
}

bool RASWriter::ImplCallback(uint32_t row)
{
    if (!m_callback)
        return false;
    // 64-bit so that pictures taller than 42 949 672 rows still report 0 to 100.
    const auto percent = static_cast<uint16_t>(uint64_t{row} * 100u / m_height);
    if (m_callback(m_callerData, percent) == 1) {
        m_stream->SetError(QXERRCODE_IO_ABORT);
        return true;
    }
    return false;
}
