#include "filters/rasread/rasreader.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {
using ras::kMapNone;
using ras::kMapRaw;
using ras::kMapRgb;

// Rows of more bytes than this are fetched in pieces of this size.
constexpr uint64_t kRowBufferMaxBytes = uint64_t{4} << 20;
} // namespace

RASReader::RASReader() = default;

RASReader::~RASReader()
{
    m_bitmap.ReleaseAccess(m_access);
}

bool RASReader::ReadRAS(QxStream &stream, Graphic &graphic, ProgressCallback callback, void *callerData)
{
    if (stream.GetError())
        return false;
    m_callback = callback;
    m_callerData = callerData;
    m_stream = &stream;
    if (!ImplReadHeader())
        return false;

    m_bitmap = Bitmap(Size(m_header.width, m_header.height), m_bitCount);
    m_access = m_bitmap.AcquireWriteAccess();
    if (!m_access)
        return false;

    if (m_bitCount <= 8) {
        m_status = ImplReadPalette();
    } else if (m_header.mapType != kMapNone) {
        stream.Seek(stream.Tell() + m_header.mapLength);
    }
    if (m_status)
        m_status = ImplReadBody();

    m_bitmap.ReleaseAccess(m_access);
    m_access = nullptr;
    if (!m_status)
        return false;
    graphic = Graphic(m_bitmap);
    return true;
}

bool RASReader::ImplReadHeader()
{
    // RAS integers are big-endian whatever the machine; the header is judged
    // by the same rules the host's diagnostics name.
    m_header = ras::ReadHeader(*m_stream);
    if (!ras::HeaderProblem(m_header).empty())
        m_status = false;
    m_bitCount = ras::BitmapBitCount(m_header.depth);
    return m_status;
}

bool RASReader::ImplReadPalette()
{
    const uint32_t entriesMax = 1u << m_header.depth;
    switch (m_header.mapType) {
    case kMapRaw: m_stream->Seek(m_stream->Tell() + m_header.mapLength); break;
    case kMapRgb: {
        // The header check has bounded the length to 2..2^depth entries.
        const uint32_t n = m_header.mapLength / 3;
        m_colourCount = static_cast<uint16_t>(n);
        uint8_t planes[3][256];
        for (auto &plane : planes)
            m_stream->Read(plane, n);
        m_access->SetPaletteEntryCount(m_colourCount);
        for (uint16_t i = 0; i < m_colourCount; ++i)
            m_access->SetPaletteColor(i, BitmapColor(planes[0][i], planes[1][i], planes[2][i]));
        m_paletteRead = true;
        break;
    }
    case kMapNone: break;
    default: return false;
    }
    if (!m_paletteRead) {
        // Without a colour map index 0 is white and the last index black.
        m_colourCount = static_cast<uint16_t>(entriesMax);
        m_access->SetPaletteEntryCount(m_colourCount);
        for (uint32_t i = 0; i < entriesMax; ++i) {
            const auto grey = static_cast<uint8_t>(255 - (255 * i) / (entriesMax - 1));
            m_access->SetPaletteColor(static_cast<uint16_t>(i), BitmapColor(grey, grey, grey));
        }
    }
    return true;
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Five pixels a step with one byte shuffle; the sixteenth byte written is the
// next pixel's first, which the next step (or the plain loop) writes again.
__attribute__((target("ssse3"))) size_t SwapOuterBytesSsse3(uint8_t *__restrict row, const uint8_t *__restrict in,
                                                            size_t pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t x = 0;
    for (; x + 6 <= pixels; x += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(row + 3 * x), _mm_shuffle_epi8(v, order));
    }
    return x;
}
#endif

} // namespace

// Blue-green-red pixels to red-green-blue: the hot loop of a 24-bit import.
void RASReader::SwapOuterBytes(uint8_t *__restrict row, const uint8_t *__restrict in, size_t pixels)
{
    size_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("ssse3"))
        x = SwapOuterBytesSsse3(row, in, pixels);
#endif
    for (; x < pixels; ++x) {
        row[3 * x] = in[3 * x + 2];
        row[3 * x + 1] = in[3 * x + 1];
        row[3 * x + 2] = in[3 * x];
    }
}

bool RASReader::ImplReadBody()
{
    // Uncompressed rows are fetched whole, which is much faster than byte by
    // byte; a row that runs past the end of the file is filled with zeros just
    // as single-byte reads would be. A row longer than kRowBufferMaxBytes is
    // fetched in pieces of that size, so that a picture of one very long row
    // needs no second buffer of its own size beside the bitmap. Run-length
    // data is decoded byte by byte.
    const uint64_t width = m_header.width;
    uint64_t rowBytes = 0;
    switch (m_header.depth) {
    case 1: rowBytes = (width + 7) / 8; break;
    case 8: rowBytes = width; break;
    case 24: rowBytes = width * 3; break;
    default: rowBytes = width * 4; break;
    }
    if (m_header.depth != 32)
        rowBytes += rowBytes & 1;
    const bool whole = rowBytes <= kRowBufferMaxBytes;
    const size_t bufferBytes = static_cast<size_t>(whole ? rowBytes : kRowBufferMaxBytes);
    uint8_t *raw = nullptr;
    if (m_header.type != kTypeRunLength)
        raw = static_cast<uint8_t *>(QxMemAlloc(bufferBytes, 1));
    for (uint32_t y = 0; y < m_header.height; ++y) {
        if (raw && whole) {
            const uint8_t *row = m_stream->ReadInPlace(static_cast<size_t>(rowBytes));
            if (!row) {
                m_stream->Read(raw, static_cast<size_t>(rowBytes));
                row = raw;
            }
            if (m_header.depth == 24) {
                ImplCopyRow24(m_access->GetScanline(y), row);
                continue;
            }
            const uint8_t *next = row;
            ImplDecodeRow(m_access->GetScanline(y), [&next] { return *next++; });
        } else if (raw) {
            // The decoder takes exactly the row's bytes, so a piece is fetched
            // only while some of the row is left.
            uint64_t left = rowBytes;
            const uint8_t *next = nullptr;
            const uint8_t *end = nullptr;
            ImplDecodeRow(m_access->GetScanline(y), [&] {
                if (next == end) {
                    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, bufferBytes));
                    next = m_stream->ReadInPlace(n);
                    if (!next) {
                        m_stream->Read(raw, n);
                        next = raw;
                    }
                    end = next + n;
                    left -= n;
                }
                return *next++;
            });
        } else {
            ImplDecodeRow(m_access->GetScanline(y), [this] { return ImplGetByte(); });
        }
    }
    QxMemFree(raw);
    return m_status;
}
