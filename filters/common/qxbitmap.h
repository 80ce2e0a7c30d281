#pragma once

#include "filters/common/qxexport.h"
#include "filters/common/qxtypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qxhost {
/// Largest pixel store one bitmap may have, in bytes (default 1 GiB). A bitmap
/// that would need more is not created: it stays empty and has no access. The
/// cap is process-wide; tests and fuzzers lower it.
QXHOST_API uint64_t GetBitmapByteCap();
QXHOST_API void SetBitmapByteCap(uint64_t bytes);
/// Bytes a bitmap of this size and bit count would store, false when that
/// overflows 64 bits, the size is not positive or the bit count is not 1, 4, 8
/// or 24. Pixels of 1, 4 and 8 bits take one byte each; 24 bits take three.
QXHOST_API bool BitmapStoreBytes(int64_t width, int64_t height, uint16_t bitCount, uint64_t &bytes);
} // namespace qxhost

/// Conversion codes of `Bitmap::Convert`.
enum BmpConversion : uint16_t {
    /// To 8 bits with a palette of at most 256 colours: a palette bitmap keeps
    /// its palette and indexes; a 24-bit one gets its exact colours when it has
    /// 256 or fewer, else a quantized palette.
    BMP_CONVERSION_8BIT_COLORS = 6,
    /// To 4 bits with at most 15 colours, leaving one entry free.
    BMP_CONVERSION_4BIT_TRANS = 8,
    /// To 8 bits with at most 255 colours, leaving one entry free.
    BMP_CONVERSION_8BIT_TRANS = 9,
};

struct BitmapData;

/// Read access to a bitmap's pixels and palette. Coordinates outside the
/// bitmap read as black (or index 0).
class QXHOST_API BitmapReadAccess {
public:
    virtual ~BitmapReadAccess();
    int64_t Width() const { return m_width; }
    int64_t Height() const { return m_height; }
    uint16_t GetBitCount() const { return m_bitCount; }

    /// True when the palette has at least one entry.
    bool HasPalette() const { return m_palette->GetEntryCount() != 0; }
    uint16_t GetPaletteEntryCount() const { return m_palette->GetEntryCount(); }
    /// An index beyond the entry count reads as black.
    const BitmapColor &GetPaletteColor(uint16_t index) const { return (*m_palette)[index]; }
    const BitmapPalette &GetPalette() const { return *m_palette; }
    uint16_t GetBestPaletteIndex(const BitmapColor &color) const { return m_palette->GetBestIndex(color); }

    /// A palette index for bit counts 1, 4 and 8, red/green/blue for 24.
    BitmapColor GetPixel(int64_t row, int64_t column) const
    {
        if (!Inside(row, column))
            return m_bitCount == 24 ? BitmapColor(0, 0, 0) : BitmapColor(uint8_t{0});
        const uint8_t *p = m_pixels + static_cast<size_t>(row) * m_stride;
        if (m_bitCount == 24) {
            p += static_cast<size_t>(column) * 3;
            return BitmapColor(p[0], p[1], p[2]);
        }
        return BitmapColor(p[column]);
    }
    /// The pixel as red/green/blue, through the palette for palette bitmaps.
    BitmapColor GetColor(int64_t row, int64_t column) const
    {
        const BitmapColor c = GetPixel(row, column);
        return c.IsIndex() ? GetPaletteColor(c.GetIndex()) : c;
    }
    /// One row of the store: one index byte per pixel (1, 4, 8 bits) or red,
    /// green, blue per pixel (24 bits); null outside the bitmap.
    const uint8_t *GetScanline(int64_t row) const
    {
        return row >= 0 && row < m_height ? m_pixels + static_cast<size_t>(row) * m_stride : nullptr;
    }

protected:
    explicit BitmapReadAccess(BitmapData &data);
    bool Inside(int64_t row, int64_t column) const
    {
        return static_cast<uint64_t>(row) < static_cast<uint64_t>(m_height)
            && static_cast<uint64_t>(column) < static_cast<uint64_t>(m_width);
    }

    BitmapData &m_data;
    uint8_t *m_pixels;
    BitmapPalette *m_palette;
    size_t m_stride;
    int64_t m_width;
    int64_t m_height;
    uint16_t m_bitCount;
    uint8_t m_indexMask;

    friend class Bitmap;
};

/// Read and write access. Writes outside the bitmap are ignored.
class QXHOST_API BitmapWriteAccess final : public BitmapReadAccess {
public:
    /// A palette bitmap takes an index (masked to its bit count) or, for a
    /// colour, the nearest palette index; a 24-bit bitmap takes a colour or, for
    /// an index, that palette entry's colour.
    void SetPixel(int64_t row, int64_t column, const BitmapColor &color)
    {
        if (!Inside(row, column))
            return;
        uint8_t *p = m_pixels + static_cast<size_t>(row) * m_stride;
        if (m_bitCount == 24) {
            const BitmapColor &c = color.IsIndex() ? GetPaletteColor(color.GetIndex()) : color;
            p += static_cast<size_t>(column) * 3;
            p[0] = c.GetRed();
            p[1] = c.GetGreen();
            p[2] = c.GetBlue();
        } else {
            const uint16_t index = color.IsIndex() ? color.GetIndex() : GetBestPaletteIndex(color);
            p[column] = static_cast<uint8_t>(index) & m_indexMask;
        }
    }
    /// Keeps the old entries that fit and fills new ones with black.
    void SetPaletteEntryCount(uint16_t count) { m_palette->SetEntryCount(count); }
    void SetPaletteColor(uint16_t index, const BitmapColor &color) { m_palette->SetEntry(index, color); }
    uint8_t *GetScanline(int64_t row)
    {
        return row >= 0 && row < m_height ? m_pixels + static_cast<size_t>(row) * m_stride : nullptr;
    }

private:
    explicit BitmapWriteAccess(BitmapData &data) : BitmapReadAccess(data) {}
    friend class Bitmap;
};

/// A raster picture of 1, 4, 8 or 24 bits per pixel. Copies share the pixels
/// until one of them is written (a write access makes its own copy first).
class QXHOST_API Bitmap {
public:
    Bitmap();
    /// A bitmap of 1, 4, 8 or 24 bits, all pixels 0. Without `palette`, a
    /// palette bitmap gets 2^bits grey entries from black to white. When the
    /// pixels would exceed the byte cap (or memory runs out) the bitmap stays
    /// empty and no access can be had.
    Bitmap(const Size &size, uint16_t bitCount, const BitmapPalette *palette = nullptr);
    Bitmap(const Bitmap &);
    Bitmap &operator=(const Bitmap &);
    ~Bitmap();

    bool IsEmpty() const;
    Size GetSizePixel() const;
    /// 1, 4, 8 or 24; 0 for an empty bitmap.
    uint16_t GetBitCount() const;

    /// Converts in place (see BmpConversion); false, with the bitmap unchanged,
    /// for an empty bitmap, an unknown code or lack of memory.
    bool Convert(BmpConversion conversion);
    /// Paints `color` wherever `mask` (a bitmap of the same size) has a non-zero
    /// pixel. A palette bitmap uses an entry of exactly that colour, adds one when
    /// its palette has room, or else takes the nearest entry.
    bool Replace(const Bitmap &mask, const Color &color);

    /// Null for an empty bitmap. Release with ReleaseAccess.
    BitmapReadAccess *AcquireReadAccess() const;
    /// Null for an empty bitmap or when a shared store cannot be copied.
    BitmapWriteAccess *AcquireWriteAccess();
    /// Takes back either kind of access; null is allowed.
    void ReleaseAccess(BitmapReadAccess *access) const;

    /// Same pixels and palette.
    bool IsEqual(const Bitmap &other) const;

private:
    std::shared_ptr<BitmapData> m_data;
};

/// A bitmap with an optional transparency mask.
class QXHOST_API BitmapEx {
public:
    BitmapEx();
    explicit BitmapEx(const Bitmap &bitmap);
    /// `mask` is non-zero where the picture is transparent; a mask of another
    /// size than the bitmap is dropped.
    BitmapEx(const Bitmap &bitmap, const Bitmap &mask);
    BitmapEx(const BitmapEx &);
    BitmapEx &operator=(const BitmapEx &);
    ~BitmapEx();

    /// With a null colour: the bitmap without its transparency. With a colour:
    /// a copy with the transparent pixels painted in that colour.
    Bitmap GetBitmap(const Color *transparentReplace = nullptr) const;
    /// The 1-bit mask (index 1, white, where transparent); empty when none.
    Bitmap GetMask() const;
    bool IsTransparent() const;
    bool IsEmpty() const;
    Size GetSizePixel() const;

private:
    Bitmap m_bitmap;
    Bitmap m_mask;
};

/// What the host hands to a filter: here always a bitmap picture or nothing.
class QXHOST_API Graphic {
public:
    Graphic();
    explicit Graphic(const Bitmap &bitmap);
    explicit Graphic(const BitmapEx &bitmapEx);
    Graphic(const Graphic &);
    Graphic &operator=(const Graphic &);
    ~Graphic();

    /// True while the graphic holds no picture.
    bool IsNone() const;
    BitmapEx GetBitmapEx() const;
    bool IsTransparent() const;

private:
    BitmapEx m_bitmapEx;
};
