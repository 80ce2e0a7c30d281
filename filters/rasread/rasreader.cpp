#include "rasreader.h"

namespace {
constexpr uint32_t kRasMagic = 0x59A66A95;
constexpr uint32_t kTypeRgb = 3;
constexpr uint32_t kMapNone = 0;
constexpr uint32_t kMapRgb = 1;
constexpr uint32_t kMapRaw = 2;
}  // namespace

RASReader::RASReader() = default;

RASReader::~RASReader() { mBitmap.ReleaseAccess(mAccess); }

bool RASReader::ReadRAS(QxStream& stream, Graphic& graphic, ProgressCallback callback, void* callerData) {
    if (stream.GetError()) return false;
    mCallback = callback;
    mCallerData = callerData;
    mStream = &stream;
    // RAS integers are big-endian whatever the machine.
    stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);

    uint32_t magic = 0;
    stream >> magic;
    if (magic != kRasMagic) return false;
    if (!ImplReadHeader()) return false;

    mBitmap = Bitmap(Size(mWidth, mHeight), mBitCount);
    mAccess = mBitmap.AcquireWriteAccess();
    if (!mAccess) return false;

    if (mBitCount <= 8) {
        mStatus = ImplReadPalette();
    } else if (mMapType != kMapNone) {
        stream.Seek(stream.Tell() + mMapLength);
    }
    if (mStatus) mStatus = ImplReadBody();

    mBitmap.ReleaseAccess(mAccess);
    mAccess = nullptr;
    if (!mStatus) return false;
    graphic = Graphic(mBitmap);
    return true;
}

bool RASReader::ImplReadHeader() {
    *mStream >> mWidth >> mHeight >> mDepth >> mLength >> mType >> mMapType >> mMapLength;
    // A header cut short would read as zeros and could pass for a valid one.
    if (mStream->GetError()) mStatus = false;
    if (mWidth == 0 || mHeight == 0) mStatus = false;
    switch (mDepth) {
    case 1:
    case 8:
    case 24: mBitCount = static_cast<uint16_t>(mDepth); break;
    case 32: mBitCount = 24; break;
    default: mStatus = false;
    }
    if (mType > kTypeRgb) mStatus = false;
    return mStatus;
}

bool RASReader::ImplReadPalette() {
    const uint32_t entriesMax = 1u << mDepth;
    switch (mMapType) {
    case kMapRaw:
        mStream->Seek(mStream->Tell() + mMapLength);
        break;
    case kMapRgb: {
        const uint32_t n = mMapLength / 3;
        if (n < 2 || n > entriesMax || n * 3 != mMapLength) return false;
        mColourCount = static_cast<uint16_t>(n);
        uint8_t planes[3][256];
        for (auto& plane : planes) mStream->Read(plane, n);
        mAccess->SetPaletteEntryCount(mColourCount);
        for (uint16_t i = 0; i < mColourCount; ++i)
            mAccess->SetPaletteColor(i, BitmapColor(planes[0][i], planes[1][i], planes[2][i]));
        mPaletteRead = true;
        break;
    }
    case kMapNone: break;
    default: return false;
    }
    if (!mPaletteRead) {
        // Without a colour map index 0 is white and the last index black.
        mColourCount = static_cast<uint16_t>(entriesMax);
        mAccess->SetPaletteEntryCount(mColourCount);
        for (uint32_t i = 0; i < entriesMax; ++i) {
            const auto grey = static_cast<uint8_t>(255 - (255 * i) / (entriesMax - 1));
            mAccess->SetPaletteColor(static_cast<uint16_t>(i), BitmapColor(grey, grey, grey));
        }
    }
    return true;
}

bool RASReader::ImplReadBody() {
    // Rows are written straight into the bitmap's store: one index byte per
    // pixel for palette bitmaps, red/green/blue for 24 bits.
    for (uint32_t y = 0; y < mHeight; ++y) {
        uint8_t* row = mAccess->GetScanline(y);
        switch (mBitCount) {
        case 1: {
            uint8_t byte = 0;
            for (uint32_t x = 0; x < mWidth; ++x) {
                if ((x & 7) == 0) byte = ImplGetByte();
                row[x] = (byte >> (7 - (x & 7))) & 1;
            }
            if (((mWidth + 7) / 8) & 1) ImplGetByte();
            break;
        }
        case 8:
            for (uint32_t x = 0; x < mWidth; ++x) row[x] = ImplGetByte();
            if (mWidth & 1) ImplGetByte();
            break;
        default: {
            const bool fourBytes = mDepth == 32;
            const bool rgbOrder = mType == kTypeRgb;
            for (uint32_t x = 0; x < mWidth; ++x, row += 3) {
                if (fourBytes) ImplGetByte();
                const uint8_t first = ImplGetByte();
                const uint8_t second = ImplGetByte();
                const uint8_t third = ImplGetByte();
                row[0] = rgbOrder ? first : third;
                row[1] = second;
                row[2] = rgbOrder ? third : first;
            }
            if (!fourBytes && (mWidth & 1)) ImplGetByte();
            break;
        }
        }
    }
    return mStatus;
}
