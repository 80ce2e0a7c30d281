/*
 * Holds bitmap pixels in reference-counted stores that copies of a Bitmap share until one of them
 * takes a write access, which then gets its own copy. Stores are sized by BitmapStoreBytes and
 * refused above the process-wide byte cap. Small stores come zero-filled from calloc and large
 * ones from an anonymous mapping, and the size alone decides both how a store is taken and how it
 * is given back. Read and write accesses point straight into a store and are released through the
 * bitmap. Convert builds a new store at the target depth: it keeps a palette that fits, else
 * collects the exact colours, else quantizes.
 */
#include "filters/common/qxbitmap.h"

#include "filters/common/quantize.h"
#include "filters/common/qxchecked.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Stores of a few MiB and more are mapped directly and asked for huge pages:
// a 36 MB picture then costs tens instead of thousands of page faults.
constexpr size_t kMapThreshold = size_t{4} << 20;

// Anonymous mappings come back zero-filled, so both branches give the zeroed store NewData
// promises. Example: 1000 by 1000 at 24 bits is 3,000,000 bytes, under the 4,194,304-byte
// threshold, so it uses calloc; 2000 by 2000 is 12,000,000 bytes and is mapped.
uint8_t *AllocateStore(size_t bytes)
{
    if (bytes < kMapThreshold)
        return static_cast<uint8_t *>(std::calloc(bytes, 1));
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // The result is ignored: huge pages are only asked for, and the store works without them.
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<uint8_t *>(p);
}

// Must get the same byte count the store was allocated with, since that count alone picks free or
// munmap; BitmapData keeps it for this.
void FreeStore(uint8_t *pixels, size_t bytes)
{
    if (!pixels)
        return;
    if (bytes < kMapThreshold)
        std::free(pixels);
    else
        munmap(pixels, bytes);
}
} // namespace

// Owns one pixel store; copying is deleted so sharing happens only through Bitmap's shared_ptr,
// and the destructor hands the pixels back. Rows are packed with no padding.
struct BitmapData {
    int64_t width = 0;
    int64_t height = 0;
    uint16_t bitCount = 0;
    size_t stride = 0;
    size_t bytes = 0;
    uint8_t *pixels = nullptr;
    BitmapPalette palette;

    BitmapData() = default;
    BitmapData(const BitmapData &) = delete;
    BitmapData &operator=(const BitmapData &) = delete;
    ~BitmapData() { FreeStore(pixels, bytes); }
};

namespace qxhost {
namespace {
// Atomic so that SetBitmapByteCap and allocations on other threads do not race; each NewData and
// QxMemAlloc reads the current value.
std::atomic<uint64_t> g_byteCap{uint64_t{1} << 30};

// A bitmap store of the given size, zero-filled; null over the cap or when
// memory runs out.
std::shared_ptr<BitmapData> NewData(int64_t width, int64_t height, uint16_t bitCount)
{
    uint64_t bytes = 0;
    // The SIZE_MAX test matters where size_t is narrower than 64 bits, where the casts below could
    // otherwise truncate.
    if (!BitmapStoreBytes(width, height, bitCount, bytes) || bytes > GetBitmapByteCap() || bytes > SIZE_MAX)
        return nullptr;
    std::shared_ptr<BitmapData> data;
    try {
        data = std::make_shared<BitmapData>();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    // On failure the shared_ptr deletes the BitmapData, and FreeStore skips its null pixels.
    data->pixels = AllocateStore(static_cast<size_t>(bytes));
    if (!data->pixels)
        return nullptr;
    data->bytes = static_cast<size_t>(bytes);
    data->width = width;
    data->height = height;
    data->bitCount = bitCount;
    // One byte per palette pixel even at 1 or 4 bits, so the stride is width or width times three
    // and never needs rounding.
    data->stride = static_cast<size_t>(width) * (bitCount == 24 ? 3 : 1);
    return data;
}

// Evenly spaced greys from 0 to 255: at 1 bit the entries are 0 and 255, at 4 bits they go up in
// steps of 17. It is reached only for 1, 4 or 8 bits, so n is at least 2 and n - 1 is never zero.
BitmapPalette GreyPalette(uint16_t bitCount)
{
    const uint16_t n = static_cast<uint16_t>(1u << bitCount);
    BitmapPalette palette(n);
    for (uint16_t i = 0; i < n; ++i) {
        const auto v = static_cast<uint8_t>(255u * i / (n - 1u));
        palette.SetEntry(i, BitmapColor(v, v, v));
    }
    return palette;
}

// Colour key for hashing, with one bit above the 24 colour bits marking use.
constexpr uint32_t kUsed = 0x01000000u;

// A tiny open-addressing table from colour to palette index for up to 256
// colours, used to find the exact palette of a picture.
class ExactColours {
public:
    explicit ExactColours(unsigned limit) : m_limit(limit) {}
    // Index of `rgb`, adding it when new; -1 when it would be one too many.
    int Lookup(uint32_t rgb)
    {
        // Multiplicative hash: the product wraps in 32 bits and its top ten bits pick one of 1024
        // slots. With at most 256 colours the table stays at most a quarter full, so probing
        // always reaches an empty slot.
        size_t slot = (rgb * 2654435761u) >> (32 - kTableBits);
        // A zero key marks an empty slot; the kUsed bit keeps black, whose rgb is 0, apart from
        // it.
        while (m_keys[slot]) {
            if (m_keys[slot] == (rgb | kUsed))
                return m_values[slot];
            slot = (slot + 1) & (kTable - 1);
        }
        // The limit is checked only for new colours, so colours already stored still resolve once
        // the table is full.
        if (m_order.size() >= m_limit)
            return -1;
        m_keys[slot] = rgb | kUsed;
        // Indexes follow first appearance, and Order keeps the same sequence, so the palette built
        // from it lines up with the indexes.
        m_values[slot] = static_cast<uint8_t>(m_order.size());
        m_order.push_back(rgb);
        return m_values[slot];
    }
    const std::vector<uint32_t> &Order() const { return m_order; }

private:
    static constexpr int kTableBits = 10;
    static constexpr size_t kTable = size_t{1} << kTableBits;
    unsigned m_limit;
    uint32_t m_keys[kTable] = {};
    uint8_t m_values[kTable] = {};
    std::vector<uint32_t> m_order;
};

// A palette mask counts as set by its index, not its palette colour; a 24-bit mask is set when any
// channel is non-zero.
bool MaskSet(const BitmapReadAccess &mask, int64_t row, int64_t column)
{
    const BitmapColor c = mask.GetPixel(row, column);
    return c.IsIndex() ? c.GetIndex() != 0 : (c.GetRed() | c.GetGreen() | c.GetBlue()) != 0;
}

} // namespace

uint64_t GetBitmapByteCap()
{
    return g_byteCap.load();
}
void SetBitmapByteCap(uint64_t bytes)
{
    g_byteCap.store(bytes);
}

// Example: 100 by 50 pixels at 4 bits is 5,000 bytes, and at 24 bits 15,000.
bool BitmapStoreBytes(int64_t width, int64_t height, uint16_t bitCount, uint64_t &bytes)
{
    if (width <= 0 || height <= 0)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return false;
    return CheckedMul3(static_cast<uint64_t>(width), static_cast<uint64_t>(height), bitCount == 24 ? 3u : 1u, bytes);
}

} // namespace qxhost

using namespace qxhost;

// ------------------------------------------------------------ palette

uint16_t BitmapPalette::GetBestIndex(const BitmapColor &color) const
{
    // Nearest by squared distance over red, green and blue, at most 3 times 255 squared. Ties go
    // to the lower index, an exact match ends the search, and an empty palette gives 0.
    uint16_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const BitmapColor &e = m_entries[i];
        const int dr = int{e.GetRed()} - color.GetRed();
        const int dg = int{e.GetGreen()} - color.GetGreen();
        const int db = int{e.GetBlue()} - color.GetBlue();
        const auto d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint16_t>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

// ------------------------------------------------------------ accesses

BitmapReadAccess::BitmapReadAccess(BitmapData &data)
    : m_data(data), m_pixels(data.pixels), m_palette(&data.palette), m_stride(data.stride), m_width(data.width),
      m_height(data.height), m_bitCount(data.bitCount),
      m_indexMask(static_cast<uint8_t>(data.bitCount >= 8 ? 0xFF : (1u << data.bitCount) - 1u))
{}

BitmapReadAccess::~BitmapReadAccess() = default;

// ------------------------------------------------------------ bitmap

Bitmap::Bitmap() = default;
Bitmap::Bitmap(const Bitmap &) = default;
Bitmap &Bitmap::operator=(const Bitmap &) = default;
Bitmap::~Bitmap() = default;

// On any failure m_data stays null, so the bitmap is empty rather than half built.
Bitmap::Bitmap(const Size &size, uint16_t bitCount, const BitmapPalette *palette)
{
    auto data = NewData(size.Width(), size.Height(), bitCount);
    if (!data)
        return;
    if (bitCount != 24) {
        try {
            data->palette = palette ? *palette : GreyPalette(bitCount);
        } catch (const std::bad_alloc &) {
            return;
        }
    }
    m_data = std::move(data);
}

bool Bitmap::IsEmpty() const
{
    return !m_data;
}
Size Bitmap::GetSizePixel() const
{
    return m_data ? Size(m_data->width, m_data->height) : Size();
}
uint16_t Bitmap::GetBitCount() const
{
    return m_data ? m_data->bitCount : 0;
}

BitmapReadAccess *Bitmap::AcquireReadAccess() const
{
    if (!m_data)
        return nullptr;
    return new (std::nothrow) BitmapReadAccess(*m_data);
}

BitmapWriteAccess *Bitmap::AcquireWriteAccess()
{
    if (!m_data)
        return nullptr;
    // The access holds a reference to the store, so the copy must be in m_data before the access
    // is made; other owners keep the old store alive.
    if (m_data.use_count() > 1) {
        // Shared with another bitmap: write into a copy of our own.
        auto copy = NewData(m_data->width, m_data->height, m_data->bitCount);
        if (!copy)
            return nullptr;
        std::memcpy(copy->pixels, m_data->pixels, m_data->bytes);
        try {
            copy->palette = m_data->palette;
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        m_data = std::move(copy);
    }
    return new (std::nothrow) BitmapWriteAccess(*m_data);
}

void Bitmap::ReleaseAccess(BitmapReadAccess *access) const
{
    delete access;
}

bool Bitmap::IsEqual(const Bitmap &other) const
{
    // The same store, or two empty bitmaps, are equal without comparing pixels.
    if (m_data == other.m_data)
        return true;
    if (!m_data || !other.m_data)
        return false;
    const BitmapData &a = *m_data;
    const BitmapData &b = *other.m_data;
    // Equal width, height and bit count imply equal byte counts, so a.bytes covers both stores.
    return a.width == b.width && a.height == b.height && a.bitCount == b.bitCount && a.palette == b.palette
        && std::memcmp(a.pixels, b.pixels, a.bytes) == 0;
}

bool Bitmap::Convert(BmpConversion conversion)
{
    if (!m_data)
        return false;
    uint16_t targetBits = 8;
    unsigned maxColours = 256;
    switch (conversion) {
    case BMP_CONVERSION_8BIT_COLORS:
        targetBits = 8;
        maxColours = 256;
        break;
    case BMP_CONVERSION_4BIT_TRANS:
        targetBits = 4;
        maxColours = 15;
        break;
    case BMP_CONVERSION_8BIT_TRANS:
        targetBits = 8;
        maxColours = 255;
        break;
    default: return false;
    }
    // m_data is replaced only after every step has succeeded, so a false return leaves the bitmap
    // as it was.
    const BitmapData &src = *m_data;
    const uint16_t entries = src.palette.GetEntryCount();

    // A palette bitmap whose palette fits keeps its palette and indexes.
    if (src.bitCount != 24 && src.bitCount <= targetBits
        && (conversion == BMP_CONVERSION_8BIT_COLORS || entries <= maxColours)) {
        // Moving from 1 or 4 bits to 8 copies the bytes as they are, since every palette depth
        // stores one byte per index. A 4-bit target takes only 1- or 4-bit sources here; an 8-bit
        // palette source goes through the colour path.
        auto data = NewData(src.width, src.height, targetBits);
        if (!data)
            return false;
        std::memcpy(data->pixels, src.pixels, src.bytes);
        try {
            data->palette = src.palette;
        } catch (const std::bad_alloc &) {
            return false;
        }
        // Keeps the palette within what one byte per pixel can index.
        if (data->palette.GetEntryCount() > 256)
            data->palette.SetEntryCount(256);
        m_data = std::move(data);
        return true;
    }

    // Otherwise work from the picture's colours.
    const uint8_t *rgb = src.pixels;
    std::unique_ptr<uint8_t, decltype(&std::free)> expanded(nullptr, &std::free);
    // Palette pixels are expanded to red, green and blue through their palette, so both later
    // passes see one packed 24-bit picture.
    if (src.bitCount != 24) {
        uint64_t bytes = 0;
        if (!BitmapStoreBytes(src.width, src.height, 24, bytes) || bytes > SIZE_MAX)
            return false;
        expanded.reset(static_cast<uint8_t *>(std::malloc(static_cast<size_t>(bytes))));
        if (!expanded)
            return false;
        uint8_t *out = expanded.get();
        for (size_t i = 0; i < src.bytes; ++i, out += 3) {
            const BitmapColor &c = src.palette[src.pixels[i]];
            out[0] = c.GetRed();
            out[1] = c.GetGreen();
            out[2] = c.GetBlue();
        }
        rgb = expanded.get();
    }
    const size_t width = static_cast<size_t>(src.width);
    const size_t height = static_cast<size_t>(src.height);
    const size_t rgbStride = width * 3;

    auto data = NewData(src.width, src.height, targetBits);
    if (!data)
        return false;
    auto exact = std::make_unique<ExactColours>(maxColours);
    // Example: with BMP_CONVERSION_4BIT_TRANS the limit is 15. A picture of 10 colours gets a
    // 10-entry palette in first-seen order. One of 20 stops at its 16th new colour and goes whole
    // to QuantizeColours, which overwrites the indexes already written.
    bool fits = true;
    for (size_t y = 0; y < height && fits; ++y) {
        const uint8_t *p = rgb + y * rgbStride;
        uint8_t *out = data->pixels + y * width;
        for (size_t x = 0; x < width; ++x, p += 3) {
            const int index = exact->Lookup(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
            if (index < 0) {
                fits = false;
                break;
            }
            out[x] = static_cast<uint8_t>(index);
        }
    }
    if (fits) {
        const auto &order = exact->Order();
        data->palette.SetEntryCount(static_cast<uint16_t>(order.size()));
        for (size_t i = 0; i < order.size(); ++i)
            data->palette.SetEntry(static_cast<uint16_t>(i), BitmapColor(Color(order[i])));
    } else if (!QuantizeColours(rgb, width, height, rgbStride, maxColours, data->palette, data->pixels, width)) {
        return false;
    }
    m_data = std::move(data);
    return true;
}

bool Bitmap::Replace(const Bitmap &mask, const Color &color)
{
    if (!m_data || !mask.m_data)
        return false;
    // The mask is opened first; if the write access then fails, the mask access is released before
    // returning.
    BitmapReadAccess *maskAccess = mask.AcquireReadAccess();
    BitmapWriteAccess *access = maskAccess ? AcquireWriteAccess() : nullptr;
    if (!access) {
        mask.ReleaseAccess(maskAccess);
        return false;
    }
    BitmapColor paint(color);
    // A palette target needs an index: an entry of exactly this colour, else a new entry appended
    // while the palette has fewer than 2^bits, else the nearest entry. Example: a 4-bit bitmap
    // with 16 entries and no match paints the nearest one.
    if (access->GetBitCount() != 24) {
        const BitmapColor wanted(color);
        const uint16_t count = access->GetPaletteEntryCount();
        uint16_t index = access->GetBestPaletteIndex(wanted);
        if (count == 0 || !(access->GetPaletteColor(index) == wanted)) {
            if (count < (1u << access->GetBitCount())) {
                access->SetPaletteEntryCount(static_cast<uint16_t>(count + 1));
                access->SetPaletteColor(count, wanted);
                index = count;
            }
        }
        paint = BitmapColor(static_cast<uint8_t>(index));
    }
    // Only the overlap of the two sizes is painted.
    const int64_t width = std::min(access->Width(), maskAccess->Width());
    const int64_t height = std::min(access->Height(), maskAccess->Height());
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            if (MaskSet(*maskAccess, y, x))
                access->SetPixel(y, x, paint);
    ReleaseAccess(access);
    mask.ReleaseAccess(maskAccess);
    return true;
}

// ------------------------------------------------------------ BitmapEx

BitmapEx::BitmapEx() = default;
BitmapEx::BitmapEx(const Bitmap &bitmap) : m_bitmap(bitmap)
{}
BitmapEx::BitmapEx(const Bitmap &bitmap, const Bitmap &mask) : m_bitmap(bitmap)
{
    // A mismatched or empty mask leaves m_mask empty, so the result is not transparent.
    if (!mask.IsEmpty() && mask.GetSizePixel() == bitmap.GetSizePixel())
        m_mask = mask;
}
BitmapEx::BitmapEx(const BitmapEx &) = default;
BitmapEx &BitmapEx::operator=(const BitmapEx &) = default;
BitmapEx::~BitmapEx() = default;

Bitmap BitmapEx::GetBitmap(const Color *transparentReplace) const
{
    // The copy shares the store, but Replace takes a write access, which copies it first, so
    // m_bitmap itself is never painted.
    Bitmap result = m_bitmap;
    if (transparentReplace && !m_mask.IsEmpty())
        result.Replace(m_mask, *transparentReplace);
    return result;
}
Bitmap BitmapEx::GetMask() const
{
    return m_mask;
}
bool BitmapEx::IsTransparent() const
{
    return !m_mask.IsEmpty();
}
bool BitmapEx::IsEmpty() const
{
    return m_bitmap.IsEmpty();
}
Size BitmapEx::GetSizePixel() const
{
    return m_bitmap.GetSizePixel();
}

// ------------------------------------------------------------ Graphic

Graphic::Graphic() = default;
Graphic::Graphic(const Bitmap &bitmap) : m_bitmapEx(bitmap)
{}
Graphic::Graphic(const BitmapEx &bitmapEx) : m_bitmapEx(bitmapEx)
{}
Graphic::Graphic(const Graphic &) = default;
Graphic &Graphic::operator=(const Graphic &) = default;
Graphic::~Graphic() = default;

// A Graphic holds only a BitmapEx, and these queries pass straight to it.
bool Graphic::IsNone() const
{
    return m_bitmapEx.IsEmpty();
}
BitmapEx Graphic::GetBitmapEx() const
{
    return m_bitmapEx;
}
bool Graphic::IsTransparent() const
{
    return m_bitmapEx.IsTransparent();
}
