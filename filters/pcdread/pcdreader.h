#pragma once

#include <cstdint>

#include "qxhost.h"

/// Reads one picture of a Kodak Photo CD image pack: one of the three smallest
/// stored resolutions, converted from PhotoYCC to 24-bit RGB and turned upright.
///
/// The reader has no constructor of its own: ReadPCD sets every field it uses,
/// and the object lives for one call on the entry's stack.
class PCDReader
{
public:
    bool ReadPCD(QxStream& rStream, Graphic& rGraphic, ProgressCallback pCallback,
                 void* pCallerData, FilterConfigItem* pConfigItem);

private:
    bool                bStatus;
    ProgressCallback    pCallback;
    void*               pCallerData;
    uint32_t            nLastPercent;
    QxStream*           pPCD;
    BitmapWriteAccess*  pAcc;
    uint8_t             nOrientation;
    int32_t             eResolution;
    uint32_t            nWidth, nHeight;
    uint32_t            nImagePos;
    uint32_t            nBMPWidth, nBMPHeight;

    void CheckPCDImagePacFile();
    void ReadOrientation();
    void ReadImage(uint32_t nMinPercent, uint32_t nMaxPercent);
    void MayCallback(uint32_t nPercent);
    bool ReadExact(void* pBuffer, uint32_t nCount);
};
