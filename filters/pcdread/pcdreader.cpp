#include "pcdreader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Where each of the three smallest pictures lies in the image pack, and its size.
struct Resolution { uint32_t width, height, offset; };
constexpr Resolution kResolutions[3] = {
    {192, 128, 8192},
    {384, 256, 47104},
    {768, 512, 196608},
};

constexpr uint32_t kSignaturePos = 2048;
constexpr uint32_t kOrientationPos = 194635;

// PhotoYCC to RGB with 16 fraction bits; the shift rounds towards minus
// infinity, which the constant 32768 turns into rounding to nearest.
inline uint8_t clampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

inline void ycc(int32_t y, int32_t c1, int32_t c2, uint8_t* pRGB)
{
    c1 -= 156;
    c2 -= 137;
    const int32_t l = 89024 * y + 32768;
    pRGB[0] = clampByte((l + 119374 * c2) >> 16);
    pRGB[1] = clampByte((l - 28198 * c1 - 60761 * c2) >> 16);
    pRGB[2] = clampByte((l + 145352 * c1) >> 16);
}

} // namespace

bool PCDReader::ReadExact(void* pBuffer, uint32_t nCount)
{
    // A short read leaves the rest of the buffer stale, so it fails the read
    // just like an error reported by the stream. The result tells whether the
    // buffer was filled.
    const bool bFilled = pPCD->Read(pBuffer, nCount) == nCount;
    if (!bFilled || pPCD->GetError())
        bStatus = false;
    return bFilled;
}

bool PCDReader::ReadPCD(QxStream& rStream, Graphic& rGraphic, ProgressCallback pCb,
                        void* pData, FilterConfigItem* pConfigItem)
{
    bStatus = true;
    pCallback = pCb;
    pCallerData = pData;
    nLastPercent = 0;
    pPCD = &rStream;
    pAcc = nullptr;
    nOrientation = 0;

    CheckPCDImagePacFile();
    ReadOrientation();

    eResolution = 2;
    if (pConfigItem)
    {
        const int32_t nResolution = pConfigItem->ReadInt32(String("Resolution"), 2);
        if (nResolution == 1)
            eResolution = 1;
        else if (nResolution == 0)
            eResolution = 0;
    }
    nWidth = kResolutions[eResolution].width;
    nHeight = kResolutions[eResolution].height;
    nImagePos = kResolutions[eResolution].offset;

    if (!bStatus)
        return false;

    if (nOrientation == 1 || nOrientation == 3)
    {
        nBMPWidth = nHeight;
        nBMPHeight = nWidth;
    }
    else
    {
        nBMPWidth = nWidth;
        nBMPHeight = nHeight;
    }
    Bitmap aBmp(Size(nBMPWidth, nBMPHeight), 24);
    pAcc = aBmp.AcquireWriteAccess();
    if (!pAcc)
        return false;

    ReadImage(5, 65);

    aBmp.ReleaseAccess(pAcc);
    pAcc = nullptr;
    rGraphic = Graphic(aBmp);
    return bStatus;
}

void PCDReader::MayCallback(uint32_t nPercent)
{
    if (nPercent >= nLastPercent + 3)
    {
        nLastPercent = nPercent;
        if (pCallback && nPercent <= 100 && bStatus)
        {
            if (pCallback(pCallerData, uint16_t(nPercent)) == 1)
                bStatus = false;
        }
    }
}

void PCDReader::CheckPCDImagePacFile()
{
    char aBuf[7];
    pPCD->Seek(kSignaturePos);
    if (pPCD->Read(aBuf, 7) != 7 || std::memcmp(aBuf, "PCD_IPI", 7) != 0)
        bStatus = false;
}

void PCDReader::ReadOrientation()
{
    if (!bStatus)
        return;
    pPCD->Seek(kOrientationPos);
    uint8_t nByte = 0;
    if (ReadExact(&nByte, 1) && bStatus)
        nOrientation = nByte & 0x03;
}

void PCDReader::ReadImage(uint32_t nMinPercent, uint32_t nMaxPercent)
{
    if (!bStatus)
        return;

    const uint32_t nW2 = nWidth / 2;
    const uint32_t nPairs = nHeight / 2;
    // The bitmap is 24 bits deep and at least 128 rows high.
    const ptrdiff_t nStride = pAcc->GetScanline(1) - pAcc->GetScanline(0);

    // Two row pairs are held at a time: the current one and the next, whose
    // chroma the lower line of the current pair interpolates towards. Each
    // chroma plane has one extra slot so that the last odd column can look one
    // sample to the right.
    uint8_t* pL0 = static_cast<uint8_t*>(QxMemAlloc(nWidth, 1));
    uint8_t* pL1 = static_cast<uint8_t*>(QxMemAlloc(nWidth, 1));
    uint8_t* pCb = static_cast<uint8_t*>(QxMemAlloc(nW2 + 1, 1));
    uint8_t* pCr = static_cast<uint8_t*>(QxMemAlloc(nW2 + 1, 1));
    uint8_t* pL0N = static_cast<uint8_t*>(QxMemAlloc(nWidth, 1));
    uint8_t* pL1N = static_cast<uint8_t*>(QxMemAlloc(nWidth, 1));
    uint8_t* pCbN = static_cast<uint8_t*>(QxMemAlloc(nW2 + 1, 1));
    uint8_t* pCrN = static_cast<uint8_t*>(QxMemAlloc(nW2 + 1, 1));

    // Reads the following pair into the next buffers; false when they could
    // not all be filled.
    auto readPair = [&]() {
        if (!(ReadExact(pL0N, nWidth) && ReadExact(pL1N, nWidth) && ReadExact(pCbN, nW2)
              && ReadExact(pCrN, nW2)))
            return false;
        pCbN[nW2] = pCbN[nW2 - 1];
        pCrN[nW2] = pCrN[nW2 - 1];
        return true;
    };

    if (!pL0 || !pL1 || !pCb || !pCr || !pL0N || !pL1N || !pCbN || !pCrN)
        bStatus = false;
    else
    {
        pPCD->Seek(nImagePos);
        readPair();
    }

    for (uint32_t nPair = 0; bStatus && nPair < nPairs; ++nPair)
    {
        std::swap(pL0, pL0N);
        std::swap(pL1, pL1N);
        std::swap(pCb, pCbN);
        std::swap(pCr, pCrN);

        bool bNextFilled = true;
        if (nPair < nPairs - 1)
            bNextFilled = readPair();
        else
        {
            std::memcpy(pCbN, pCb, nW2 + 1);
            std::memcpy(pCrN, pCr, nW2 + 1);
        }
        // A short read of the next pair leaves its buffers incomplete; the
        // current pair is still whole and is placed before the read stops,
        // its lower line then keeping its own chroma as in the last pair.
        const uint8_t* pCbBelow = bNextFilled ? pCbN : pCb;
        const uint8_t* pCrBelow = bNextFilled ? pCrN : pCr;

        for (uint32_t nLine = 0; nLine < 2; ++nLine)
        {
            const uint32_t nY = 2 * nPair + nLine;
            const uint8_t* pLuma = nLine == 0 ? pL0 : pL1;

            // Where stored column 0 of this line lands, and how far apart
            // neighbouring stored columns land in the bitmap.
            uint8_t* pFirst;
            ptrdiff_t nStep;
            switch (nOrientation)
            {
            case 0: pFirst = pAcc->GetScanline(nY); nStep = 3; break;
            case 1: pFirst = pAcc->GetScanline(nWidth - 1) + 3 * nY; nStep = -nStride; break;
            case 2: pFirst = pAcc->GetScanline(nHeight - 1 - nY) + 3 * (nWidth - 1); nStep = -3; break;
            default: pFirst = pAcc->GetScanline(0) + 3 * (nHeight - 1 - nY); nStep = nStride; break;
            }
            auto put = [&](uint32_t nX, int32_t nCb, int32_t nCr) {
                uint8_t* p = pFirst + ptrdiff_t(nX) * nStep;
                ycc(pLuma[nX], nCb, nCr, p);
            };

            for (uint32_t k = 0; k < nW2; ++k)
            {
                if (nLine == 0)
                {
                    put(2 * k, pCb[k], pCr[k]);
                    put(2 * k + 1, (pCb[k] + pCb[k + 1]) / 2, (pCr[k] + pCr[k + 1]) / 2);
                }
                else
                {
                    put(2 * k, (pCb[k] + pCbBelow[k]) / 2, (pCr[k] + pCrBelow[k]) / 2);
                    put(2 * k + 1, (pCb[k] + pCb[k + 1] + pCbBelow[k] + pCbBelow[k + 1]) / 4,
                        (pCr[k] + pCr[k + 1] + pCrBelow[k] + pCrBelow[k + 1]) / 4);
                }
            }
        }

        MayCallback(nMinPercent + (nMaxPercent - nMinPercent) * nPair / nPairs);
    }

    QxMemFree(pL0);
    QxMemFree(pL1);
    QxMemFree(pCb);
    QxMemFree(pCr);
    QxMemFree(pL0N);
    QxMemFree(pL1N);
    QxMemFree(pCbN);
    QxMemFree(pCrN);
}
