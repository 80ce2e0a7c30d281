#pragma once

#include <cstdint>

#include "filters/common/qxhost.h"

/// Reads one picture of a Kodak Photo CD image pack: one of the three smallest
/// stored resolutions, converted from PhotoYCC to 24-bit RGB and turned upright.
///
/// The object lives for one call on the entry's stack; ReadPCD starts from the
/// state the constructor gives.
class PCDReader {
public:
    PCDReader() = default;
    PCDReader(const PCDReader &) = delete;
    PCDReader &operator=(const PCDReader &) = delete;

    bool ReadPCD(QxStream &rStream, Graphic &rGraphic, ProgressCallback pCallback, void *pCallerData,
                 FilterConfigItem *pConfigItem);

private:
    bool m_status = true;
    ProgressCallback m_callback = nullptr;
    void *m_callerData = nullptr;
    uint32_t m_lastPercent = 0;
    QxStream *m_stream = nullptr;
    BitmapWriteAccess *m_access = nullptr;
    uint8_t m_orientation = 0;
    int32_t m_resolution = 2;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_imagePos = 0;
    uint32_t m_bmpWidth = 0;
    uint32_t m_bmpHeight = 0;

    void CheckPCDImagePacFile();
    void ReadOrientation();
    void ReadImage(uint32_t nMinPercent, uint32_t nMaxPercent);
    void MayCallback(uint32_t nPercent);
    bool ReadExact(void *pBuffer, uint32_t nCount);
};
