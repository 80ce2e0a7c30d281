#include "filters/pcdread/pcdreader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Where each of the three smallest pictures lies in the image pack, and its size.
struct Resolution {
    uint32_t width, height, offset;
};
constexpr Resolution kResolutions[3] = {
    {192, 128, 8192},
    {384, 256, 47104},
    {768, 512, 196608},
};

constexpr uint32_t kSignaturePos = 2048;
constexpr uint32_t kOrientationPos = 194635;

// PhotoYCC to RGB with 16 fraction bits; the shift rounds towards minus
// infinity, which the constant 32768 turns into rounding to nearest.
inline uint8_t clampByte(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

inline void ycc(int32_t y, int32_t c1, int32_t c2, uint8_t *pRGB)
{
    c1 -= 156;
    c2 -= 137;
    const int32_t l = 89024 * y + 32768;
    pRGB[0] = clampByte((l + 119374 * c2) >> 16);
    pRGB[1] = clampByte((l - 28198 * c1 - 60761 * c2) >> 16);
    pRGB[2] = clampByte((l + 145352 * c1) >> 16);
}

// A buffer from the host's memory service that goes back to it by itself.
struct HostFree {
    void operator()(uint8_t *p) const { QxMemFree(p); }
};
using HostBuffer = std::unique_ptr<uint8_t, HostFree>;

HostBuffer hostBuffer(uint32_t bytes)
{
    return HostBuffer(static_cast<uint8_t *>(QxMemAlloc(bytes, 1)));
}

// The stored lines of one row pair: two luma lines and the pair's two chroma
// lines at half the width. Each chroma line has one extra slot so that the
// last odd column can look one sample to the right.
struct RowPair {
    explicit RowPair(uint32_t width)
        : luma0(hostBuffer(width)), luma1(hostBuffer(width)), cb(hostBuffer(width / 2 + 1)),
          cr(hostBuffer(width / 2 + 1))
    {}
    bool IsValid() const { return luma0 && luma1 && cb && cr; }

    HostBuffer luma0, luma1, cb, cr;
};

} // namespace

bool PCDReader::ReadExact(void *pBuffer, uint32_t nCount)
{
    // A short read leaves the rest of the buffer stale, so it fails the read
    // just like an error reported by the stream. The result tells whether the
    // buffer was filled.
    const bool bFilled = m_stream->Read(pBuffer, nCount) == nCount;
    if (!bFilled || m_stream->GetError())
        m_status = false;
    return bFilled;
}

bool PCDReader::ReadPCD(QxStream &rStream, Graphic &rGraphic, ProgressCallback pCb, void *pData,
                        FilterConfigItem *pConfigItem)
{
    m_status = true;
    m_callback = pCb;
    m_callerData = pData;
    m_lastPercent = 0;
    m_stream = &rStream;
    m_access = nullptr;
    m_orientation = 0;

    CheckPCDImagePacFile();
    ReadOrientation();

    m_resolution = 2;
    if (pConfigItem) {
        const int32_t nResolution = pConfigItem->ReadInt32(String("Resolution"), 2);
        if (nResolution == 1)
            m_resolution = 1;
        else if (nResolution == 0)
            m_resolution = 0;
    }
    m_width = kResolutions[m_resolution].width;
    m_height = kResolutions[m_resolution].height;
    m_imagePos = kResolutions[m_resolution].offset;

    if (!m_status)
        return false;

    if (m_orientation == 1 || m_orientation == 3) {
        m_bmpWidth = m_height;
        m_bmpHeight = m_width;
    } else {
        m_bmpWidth = m_width;
        m_bmpHeight = m_height;
    }
    Bitmap aBmp(Size(m_bmpWidth, m_bmpHeight), 24);
    m_access = aBmp.AcquireWriteAccess();
    if (!m_access)
        return false;

    ReadImage(5, 65);

    aBmp.ReleaseAccess(m_access);
    m_access = nullptr;
    rGraphic = Graphic(aBmp);
    return m_status;
}

void PCDReader::MayCallback(uint32_t nPercent)
{
    if (nPercent >= m_lastPercent + 3) {
        m_lastPercent = nPercent;
        if (m_callback && nPercent <= 100 && m_status) {
            if (m_callback(m_callerData, uint16_t(nPercent)) == 1)
                m_status = false;
        }
    }
}

void PCDReader::CheckPCDImagePacFile()
{
    char aBuf[7];
    m_stream->Seek(kSignaturePos);
    if (m_stream->Read(aBuf, 7) != 7 || std::memcmp(aBuf, "PCD_IPI", 7) != 0)
        m_status = false;
}

void PCDReader::ReadOrientation()
{
    if (!m_status)
        return;
    m_stream->Seek(kOrientationPos);
    uint8_t nByte = 0;
    if (ReadExact(&nByte, 1) && m_status)
        m_orientation = nByte & 0x03;
}

void PCDReader::ReadImage(uint32_t nMinPercent, uint32_t nMaxPercent)
{
    if (!m_status)
        return;

    const uint32_t nW2 = m_width / 2;
    const uint32_t nPairs = m_height / 2;
    // The bitmap is 24 bits deep and at least 128 rows high.
    const ptrdiff_t nStride = m_access->GetScanline(1) - m_access->GetScanline(0);

    // Two row pairs are held at a time: the current one and the next, whose
    // chroma the lower line of the current pair interpolates towards.
    RowPair current(m_width), next(m_width);

    // Reads the following pair into the next buffers; false when they could
    // not all be filled.
    auto readPair = [&]() {
        if (!(ReadExact(next.luma0.get(), m_width) && ReadExact(next.luma1.get(), m_width)
              && ReadExact(next.cb.get(), nW2) && ReadExact(next.cr.get(), nW2)))
            return false;
        next.cb.get()[nW2] = next.cb.get()[nW2 - 1];
        next.cr.get()[nW2] = next.cr.get()[nW2 - 1];
        return true;
    };

    if (!current.IsValid() || !next.IsValid())
        m_status = false;
    else {
        m_stream->Seek(m_imagePos);
        readPair();
    }

    for (uint32_t nPair = 0; m_status && nPair < nPairs; ++nPair) {
        std::swap(current, next);
        const uint8_t *pL0 = current.luma0.get();
        const uint8_t *pL1 = current.luma1.get();
        const uint8_t *pCb = current.cb.get();
        const uint8_t *pCr = current.cr.get();
        uint8_t *pCbN = next.cb.get();
        uint8_t *pCrN = next.cr.get();

        bool bNextFilled = true;
        if (nPair < nPairs - 1)
            bNextFilled = readPair();
        else {
            std::memcpy(pCbN, pCb, nW2 + 1);
            std::memcpy(pCrN, pCr, nW2 + 1);
        }
        // A short read of the next pair leaves its buffers incomplete; the
        // current pair is still whole and is placed before the read stops,
        // its lower line then keeping its own chroma as in the last pair.
        const uint8_t *pCbBelow = bNextFilled ? pCbN : pCb;
        const uint8_t *pCrBelow = bNextFilled ? pCrN : pCr;

        for (uint32_t nLine = 0; nLine < 2; ++nLine) {
            const uint32_t nY = 2 * nPair + nLine;
            const uint8_t *pLuma = nLine == 0 ? pL0 : pL1;

            // Where stored column 0 of this line lands, and how far apart
            // neighbouring stored columns land in the bitmap.
            uint8_t *pFirst;
            ptrdiff_t nStep;
            switch (m_orientation) {
            case 0:
                pFirst = m_access->GetScanline(nY);
                nStep = 3;
                break;
            case 1:
                pFirst = m_access->GetScanline(m_width - 1) + 3 * nY;
                nStep = -nStride;
                break;
            case 2:
                pFirst = m_access->GetScanline(m_height - 1 - nY) + 3 * (m_width - 1);
                nStep = -3;
                break;
            default:
                pFirst = m_access->GetScanline(0) + 3 * (m_height - 1 - nY);
                nStep = nStride;
                break;
            }
            auto put = [&](uint32_t nX, int32_t nCb, int32_t nCr) {
                uint8_t *p = pFirst + ptrdiff_t(nX) * nStep;
                ycc(pLuma[nX], nCb, nCr, p);
            };

            for (uint32_t k = 0; k < nW2; ++k) {
                if (nLine == 0) {
                    put(2 * k, pCb[k], pCr[k]);
                    put(2 * k + 1, (pCb[k] + pCb[k + 1]) / 2, (pCr[k] + pCr[k + 1]) / 2);
                } else {
                    put(2 * k, (pCb[k] + pCbBelow[k]) / 2, (pCr[k] + pCrBelow[k]) / 2);
                    put(2 * k + 1, (pCb[k] + pCb[k + 1] + pCbBelow[k] + pCbBelow[k + 1]) / 4,
                        (pCr[k] + pCr[k + 1] + pCrBelow[k] + pCrBelow[k + 1]) / 4);
                }
            }
        }

        MayCallback(nMinPercent + (nMaxPercent - nMinPercent) * nPair / nPairs);
    }
}
