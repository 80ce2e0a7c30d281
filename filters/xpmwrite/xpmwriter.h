#pragma once

#include <cstdint>

#include "filters/common/qxhost.h"

/// Writes a graphic as XPM text: a header line, one line per palette entry,
/// one line per pixel row and a closing extension line. Pictures of more than
/// eight bits are first reduced to a palette of at most 256 colours.
class XPMWriter {
public:
    XPMWriter();
    ~XPMWriter();

    bool WriteXPM(const Graphic &rGraphic, QxStream &rTargetStream, ProgressCallback pCallback, void *pCallerData,
                  FilterConfigItem *pConfigItem);

private:
    ProgressCallback pCallback;
    void *pCallerData;
    QxStream *pOStm;
    uint16_t nOldFormat;
    bool mbStatus;
    bool mbTrans;
    BitmapReadAccess *mpAcc;
    int32_t mnWidth, mnHeight;
    uint16_t mnColors;

    bool ImplCallback(uint16_t nPercent);
    bool ImplWriteHeader();
    void ImplWritePalette();
    void ImplWriteColor(uint16_t nIndex);
    void ImplWriteBody();
    void ImplWriteNumber(long nNumber);
    void ImplWritePixel(unsigned long nIndex);
};
