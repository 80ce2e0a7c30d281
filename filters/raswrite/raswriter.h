#pragma once

#include "qxhost.h"

/// Writes a bitmap as a run-length encoded RAS file (type 2) at 1, 8 or 24 bits.
class RASWriter {
public:
    RASWriter();
    ~RASWriter();
    RASWriter(const RASWriter&) = delete;
    RASWriter& operator=(const RASWriter&) = delete;

    /// The whole export, at the stream's current position. Transparency is
    /// dropped; a 4-bit picture is written at 8 bits. A callback answer of 1 sets
    /// QXERRCODE_IO_ABORT on the stream, but the file is still finished.
    bool WriteRAS(const Graphic& graphic, QxStream& stream, ProgressCallback callback, void* callerData,
                  FilterConfigItem* configItem);

private:
    bool ImplWriteHeader();
    void ImplWritePalette();
    void ImplWriteBody();
    void ImplWriteLength();
    bool ImplCallback(uint32_t row);
    void ImplPutByte(uint8_t byte) {
        if (mRepeatCount < 0) {
            mRepeatCount = 0;
            mRepeatValue = byte;
        } else if (byte == mRepeatValue && mRepeatCount != 255) {
            ++mRepeatCount;
        } else {
            ImplFlushRun();
            mRepeatCount = 0;
            mRepeatValue = byte;
        }
    }
    void ImplFlushRun();
    /// Feeds `count` bytes to the encoder exactly as `count` calls of
    /// ImplPutByte would, but collects the encoded bytes in `out` (which must
    /// hold 3 * count bytes) and writes them with one call.
    void ImplPutBytes(const uint8_t* bytes, size_t count, uint8_t* out);

    ProgressCallback mCallback = nullptr;
    void* mCallerData = nullptr;
    QxStream* mStream = nullptr;
    uint16_t mSavedFormat = 0;
    bool mStatus = true;
    BitmapReadAccess* mAccess = nullptr;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint16_t mColourCount = 0;
    uint16_t mBitCount = 0;
    int32_t mRepeatCount = -1;
    uint8_t mRepeatValue = 0;
    // Where the header's length field sits and how many encoded bytes followed
    // the colour map, so the field can hold the size actually written.
    uint64_t mLengthPosition = 0;
    uint64_t mEncodedBytes = 0;
};
