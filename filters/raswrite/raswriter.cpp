#include "raswriter.h"

#include "qxchecked.h"
#include "rasformat.h"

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
bool RowBytes(uint32_t width, uint16_t bitCount, uint64_t& bytes) {
    uint64_t bits = 0;
    if (!qxhost::CheckedMul(uint64_t{width}, uint64_t{bitCount}, bits)) return false;
    const uint64_t unpadded = bits / 8 + (bits % 8 != 0);
    return qxhost::CheckedAdd(unpadded, unpadded & 1, bytes);
}
}  // namespace

RASWriter::RASWriter() = default;
RASWriter::~RASWriter() = default;

bool RASWriter::WriteRAS(const Graphic& graphic, QxStream& stream, ProgressCallback callback, void* callerData,
                         FilterConfigItem* /*configItem: not used*/) {
    mCallback = callback;
    mCallerData = callerData;
    mStream = &stream;

    Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    if (bitmap.GetBitCount() == 4) bitmap.Convert(BMP_CONVERSION_8BIT_COLORS);
    mBitCount = bitmap.GetBitCount();

    mAccess = bitmap.AcquireReadAccess();
    if (!mAccess) {
        mStatus = false;
        return mStatus;
    }
    mSavedFormat = stream.GetNumberFormatInt();
    stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);
    if (ImplWriteHeader()) {
        if (mBitCount <= 8) ImplWritePalette();
        ImplWriteBody();
        ImplWriteLength();
    }
    bitmap.ReleaseAccess(mAccess);
    mAccess = nullptr;
    stream.SetNumberFormatInt(mSavedFormat);
    return mStatus;
}

bool RASWriter::ImplWriteHeader() {
    // Widths and heights of our bitmaps fit 32 bits: the byte cap is far below.
    mWidth = static_cast<uint32_t>(std::min<int64_t>(mAccess->Width(), UINT32_MAX));
    mHeight = static_cast<uint32_t>(std::min<int64_t>(mAccess->Height(), UINT32_MAX));
    if (mBitCount <= 8) {
        mColourCount = mAccess->HasPalette() ? mAccess->GetPaletteEntryCount() : 0;
        if (mColourCount == 0) mStatus = false;
        // A colour map has at least two entries for every reader: a one-entry
        // palette is written with a second, black entry.
        if (mColourCount == 1) mColourCount = 2;
    }
    uint64_t rowBytes = 0;
    uint64_t imageBytes = 0;
    if (mStatus && mWidth && mHeight && mBitCount && RowBytes(mWidth, mBitCount, rowBytes) &&
        qxhost::CheckedMul(rowBytes, uint64_t{mHeight}, imageBytes)) {
        // The length field is first written as the padded, unencoded size and
        // later replaced by the size of the encoded data (ImplWriteLength).
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(imageBytes, UINT32_MAX));
        mLengthPosition = mStream->Tell() + ras::kLengthFieldOffset;
        *mStream << ras::kMagic << mWidth << mHeight << uint32_t{mBitCount} << length << kTypeRunLength;
        if (mBitCount <= 8)
            *mStream << kMapRgb << uint32_t{mColourCount} * 3u;
        else
            *mStream << uint32_t{0} << uint32_t{0};
    } else {
        mStatus = false;
    }
    return mStatus;
}

void RASWriter::ImplWritePalette() {
    // Entries past the palette (the second of a one-entry palette) are black.
    for (uint16_t i = 0; i < mColourCount; ++i) *mStream << mAccess->GetPaletteColor(i).GetRed();
    for (uint16_t i = 0; i < mColourCount; ++i) *mStream << mAccess->GetPaletteColor(i).GetGreen();
    for (uint16_t i = 0; i < mColourCount; ++i) *mStream << mAccess->GetPaletteColor(i).GetBlue();
}

void RASWriter::ImplWriteBody() {
    mEncodedBytes = 0;
    const uint64_t dataStart = mStream->Tell();
    // Each row is laid out as in the file (pad byte included) and encoded in
    // one go; without working memory the bytes go to the encoder one by one.
    uint64_t rowBytes = 0;
    uint64_t encodedBytes = 0;
    uint8_t* row = nullptr;
    uint8_t* encoded = nullptr;
    if (RowBytes(mWidth, mBitCount, rowBytes) && rowBytes <= kRowBufferMaxBytes &&
        qxhost::CheckedMul(rowBytes, uint64_t{3}, encodedBytes)) {
        row = static_cast<uint8_t*>(QxMemAlloc(static_cast<size_t>(rowBytes), 1));
        encoded = row ? static_cast<uint8_t*>(QxMemAlloc(static_cast<size_t>(encodedBytes), 1)) : nullptr;
    }
    for (uint32_t y = 0; y < mHeight; ++y) {
        ImplCallback(y);
        const uint8_t* pixels = mAccess->GetScanline(y);
        size_t n = 0;
        auto put = [&](uint8_t byte) {
            if (encoded)
                row[n++] = byte;
            else
                ImplPutByte(byte);
        };
        switch (mBitCount) {
        case 24:
            for (uint32_t x = 0; x < mWidth; ++x, pixels += 3) {
                put(pixels[2]);
                put(pixels[1]);
                put(pixels[0]);
            }
            if (mWidth & 1) put(0);
            break;
        case 8:
            for (uint32_t x = 0; x < mWidth; ++x) put(pixels[x]);
            if (mWidth & 1) put(0);
            break;
        default: {
            uint8_t bits = 0;
            for (uint32_t x = 0; x < mWidth; ++x) {
                bits = static_cast<uint8_t>((bits << 1) | (pixels[x] & 1));
                if ((x & 7) == 7) put(bits);
            }
            if (mWidth & 7) put(static_cast<uint8_t>(bits << (8 - (mWidth & 7))));
            if (((mWidth + 7) / 8) & 1) put(0);
            break;
        }
        }
        if (encoded) ImplPutBytes(row, n, encoded);
    }
    QxMemFree(encoded);
    QxMemFree(row);
    // A different byte forces the pending run out; it is never written itself.
    ImplPutByte(static_cast<uint8_t>(mRepeatValue + 1));
    mEncodedBytes = mStream->Tell() - dataStart;
}

void RASWriter::ImplPutBytes(const uint8_t* bytes, size_t count, uint8_t* out) {
    // The encoder's state lives in locals here so the compiler can keep it in
    // registers; the rules are those of ImplPutByte and ImplFlushRun.
    int32_t repeatCount = mRepeatCount;
    uint8_t repeatValue = mRepeatValue;
    uint8_t* o = out;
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
                if (repeatValue == kRunFlag) *o++ = 0;
            }
            repeatCount = 0;
            repeatValue = b;
        }
    }
    mRepeatCount = repeatCount;
    mRepeatValue = repeatValue;
    mStream->Write(out, static_cast<size_t>(o - out));
}

void RASWriter::ImplWriteLength() {
    // Readers take the length field as the size of the image data that follows
    // (the encoded bytes), so it is patched once they are known.
    const uint64_t end = mStream->Tell();
    const auto length = static_cast<uint32_t>(std::min<uint64_t>(mEncodedBytes, UINT32_MAX));
    mStream->Seek(mLengthPosition);
    *mStream << length;
    mStream->Seek(end);
}

void RASWriter::ImplFlushRun() {
    if (mRepeatCount > 0) {
        *mStream << kRunFlag << static_cast<uint8_t>(mRepeatCount) << mRepeatValue;
    } else {
        *mStream << mRepeatValue;
        if (mRepeatValue == kRunFlag) *mStream << uint8_t{0};
    }
}

bool RASWriter::ImplCallback(uint32_t row) {
    if (!mCallback) return false;
    // 64-bit so that pictures taller than 42 949 672 rows still report 0 to 100.
    const auto percent = static_cast<uint16_t>(uint64_t{row} * 100u / mHeight);
    if (mCallback(mCallerData, percent) == 1) {
        mStream->SetError(QXERRCODE_IO_ABORT);
        return true;
    }
    return false;
}
