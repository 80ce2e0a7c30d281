/*
 * Writes a graphic as XPM text into a stream. WriteXPM first brings the bitmap to palette form,
 * painting masked areas with a marker colour when the graphic is transparent. It then holds a read
 * access in mpAcc while the header, palette and body are written in that order, each reading mpAcc
 * and writing to pOStm. mbStatus starts true and turns false only on a missing access or a refused
 * header, and WriteXPM returns it.
 */
#include "filters/xpmwrite/xpmwriter.h"

namespace {

// Painted where the graphic is transparent, then written as "c none".
const Color kTransparentMarker(0x00FC03FB);

} // namespace

XPMWriter::XPMWriter()
    : pCallback(nullptr), pCallerData(nullptr), pOStm(nullptr), nOldFormat(0), mbStatus(true), mbTrans(false),
      mpAcc(nullptr), mnWidth(0), mnHeight(0), mnColors(0)
{}

XPMWriter::~XPMWriter() = default;

bool XPMWriter::ImplCallback(uint16_t nPercent)
{
    // A callback answer of 1 cancels: the stream gets QXERRCODE_IO_ABORT and true comes back. With
    // no callback the result is false.
    if (pCallback && pCallback(pCallerData, nPercent) == 1) {
        pOStm->SetError(QXERRCODE_IO_ABORT);
        return true;
    }
    return false;
}

bool XPMWriter::WriteXPM(const Graphic &rGraphic, QxStream &rTargetStream, ProgressCallback pCb, void *pData,
                         FilterConfigItem *)
{
    pOStm = &rTargetStream;
    pCallback = pCb;
    pCallerData = pData;

    const BitmapEx aBmpEx(rGraphic.GetBitmapEx());
    Bitmap aBmp(aBmpEx.GetBitmap(nullptr));

    if (rGraphic.IsTransparent()) {
        mbTrans = true;
        // Pictures of 7 bits or fewer go to the 4-bit transparent form and the others to the 8-bit
        // one; opaque pictures of 8 bits or fewer are left as they are.
        aBmp.Convert(aBmp.GetBitCount() <= 7 ? BMP_CONVERSION_4BIT_TRANS : BMP_CONVERSION_8BIT_TRANS);
        aBmp.Replace(aBmpEx.GetMask(), kTransparentMarker);
    } else if (aBmp.GetBitCount() > 8)
        aBmp.Convert(BMP_CONVERSION_8BIT_COLORS);

    mpAcc = aBmp.AcquireReadAccess();
    if (mpAcc) {
        // No palette means zero colours, which makes the header refuse the picture.
        mnColors = mpAcc->HasPalette() ? mpAcc->GetPaletteEntryCount() : 0;
        nOldFormat = pOStm->GetNumberFormatInt();
        // The integer format is forced to 0 only while writing; the saved value is restored after
        // the access is released.
        pOStm->SetNumberFormatInt(0);

        // The palette, body and closing line follow only a written header.
        if (ImplWriteHeader()) {
            ImplWritePalette();
            ImplWriteBody();
            *pOStm << "\"XPMENDEXT\"\n};";
        }
        aBmp.ReleaseAccess(mpAcc);
        mpAcc = nullptr;
        pOStm->SetNumberFormatInt(nOldFormat);
    } else
        mbStatus = false;

    return mbStatus;
}

bool XPMWriter::ImplWriteHeader()
{
    mnWidth = mpAcc->Width();
    mnHeight = mpAcc->Height();
    if (mnWidth && mnHeight && mnColors) {
        *pOStm << "/* XPM */\nstatic char * image[] = \n{\n\"";
        ImplWriteNumber(mnWidth);
        *pOStm << ' ';
        ImplWriteNumber(mnHeight);
        *pOStm << ' ';
        ImplWriteNumber(mnColors);
        *pOStm << ' ';
        // Two letters per pixel above 26 colours: at 256 colours the last index, 255, becomes 'J'
        // (255/26 = 9) and 'V' (255%26 = 21).
        ImplWriteNumber(mnColors > 26 ? 2 : 1);
        *pOStm << "\",\n";
    } else
        mbStatus = false;
    return mbStatus;
}

void XPMWriter::ImplWritePalette()
{
    // 0xFFFF stands for no transparent entry in an opaque graphic.
    uint16_t nTransIndex = 0xFFFF;
    if (mbTrans)
        nTransIndex = uint16_t(mpAcc->GetBestPaletteIndex(BitmapColor(kTransparentMarker)));
    for (uint16_t i = 0; i < mnColors; ++i) {
        *pOStm << uint8_t('"');
        ImplWritePixel(i);
        *pOStm << ' ';
        if (i != nTransIndex)
            ImplWriteColor(i);
        else
            *pOStm << "c none";
        *pOStm << "\",\n";
    }
}

void XPMWriter::ImplWriteBody()
{
    for (int32_t y = 0; y < mnHeight; ++y) {
        // Percent of rows done before this row: row 50 of 200 reports 25, and 100 is never
        // reported.
        ImplCallback(uint16_t(uint32_t(y) * 100 / uint32_t(mnHeight)));
        *pOStm << uint8_t('"');
        for (int32_t x = 0; x < mnWidth; ++x)
            ImplWritePixel(mpAcc->GetPixel(y, x).GetIndex());
        *pOStm << "\",\n";
    }
}

void XPMWriter::ImplWriteNumber(long nNumber)
{
    *pOStm << ByteString::CreateFromInt32(int32_t(nNumber), 10).GetBuffer();
}

void XPMWriter::ImplWritePixel(unsigned long nIndex)
{
    // One letter per pixel up to 26 colours, two letters above.
    if (mnColors > 26) {
        *pOStm << uint8_t('A' + nIndex / 26);
        *pOStm << uint8_t('A' + nIndex % 26);
    } else
        *pOStm << uint8_t('A' + nIndex);
}

void XPMWriter::ImplWriteColor(uint16_t nIndex)
{
    // "c #RRGGBB" with capital hexadecimal digits.
    static const char kHex[] = "0123456789ABCDEF";
    const BitmapColor aColor = mpAcc->GetPaletteColor(nIndex);
    *pOStm << "c #";
    for (uint8_t nByte : {aColor.GetRed(), aColor.GetGreen(), aColor.GetBlue()}) {
        *pOStm << uint8_t(kHex[nByte >> 4]);
        *pOStm << uint8_t(kHex[nByte & 15]);
    }
}
