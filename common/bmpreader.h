#pragma once
#include "common/bytesource.h"
#include "common/image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The house's one BMP decoder. It handles bytes only (BMP is little-endian on
// every machine) and needs no library, so the builds for big-endian machines
// have it too. It reads row by row into whatever the caller keeps the picture
// in: the picture reader's mason::Image, or filterhost's bitmap, so that a
// picture as large as the host's cap is held once.
//
// Two callers take different sets of files, and judgeBmp() is told which:
// the picture reader takes what Qt's reader took before it (so that every
// conversion of mason and the editors stays as it was), filterhost the kinds
// it always read itself, leaving the rest to its picture module.

namespace mason {

/// Which BMP files a reader takes.
enum class BmpScope {
    /// The picture reader's: every header Qt's reader took (the 12-byte core
    /// header, 40, 64, 108 and 124 bytes), 1, 4, 8, 16, 24 and 32 bits,
    /// 8- and 4-bit run-length data, bit fields with any masks (alpha where a
    /// mask names it), bottom-up or top-down rows.
    Pictures,
    /// filterhost's own: headers of 12, 40, 52, 56, 108 and 124 bytes, 1, 4, 8,
    /// 24 and 32 bits, bottom-up run-length data, bit fields in the usual byte
    /// order only; anything else is left to its picture module.
    Host,
};

enum class BmpCompression { None, RunLength8, RunLength4, BitFields };

/// One channel of 16- and 32-bit pixels: ((pixel & mask) >> shift) * scale,
/// as Qt's reader widened a channel of fewer than 8 bits.
struct BmpChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t scale = 0;
    int of(std::uint32_t pixel) const { return static_cast<int>(((pixel & mask) >> shift) * scale) & 0xFF; }
};

/// What a BMP's headers say, once judged.
struct BmpLayout {
    BmpScope scope = BmpScope::Pictures;
    std::uint32_t headerBytes = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    /// The first stored row is the top one.
    bool topDown = false;
    /// 1, 4, 8, 16, 24 or 32.
    int bits = 0;
    BmpCompression compression = BmpCompression::None;
    /// 16- and 32-bit pixels: their channels, and whether alpha is one of them.
    BmpChannel red, green, blue, alpha;
    bool hasAlpha = false;
    /// The colour table of 1-, 4- and 8-bit pictures.
    std::uint64_t tableAt = 0;
    int entryBytes = 4;
    int entries = 0;
    /// Where the pixels start.
    std::uint64_t dataAt = 0;

    bool indexed() const { return bits <= 8; }
    bool runLength() const
    {
        return compression == BmpCompression::RunLength8 || compression == BmpCompression::RunLength4;
    }
    /// The bytes of one uncompressed stored row: whole 32-bit words.
    std::uint64_t rowBytes() const
    {
        return (static_cast<std::uint64_t>(width) * static_cast<unsigned>(bits) + 31) / 32 * 4;
    }
};

enum class BmpVerdict {
    /// A BMP of a kind the scope takes: the layout says how to read it.
    Taken,
    /// No BMP at all.
    NotBmp,
    /// A BMP of a kind the scope does not take (filterhost: its picture module's).
    Other,
    /// The headers, the colour table or the pixels the headers declare end
    /// before the file does.
    CutShort,
    /// A BMP that cannot be read: `reason` says why in a few words.
    Refused,
};

struct BmpJudgement {
    BmpVerdict verdict = BmpVerdict::NotBmp;
    BmpLayout layout;
    std::string reason;
};

/// Reads and judges the headers. Only the headers are read; the sizes are
/// judged against the file's length, not against any caller's caps.
BmpJudgement judgeBmp(const ByteSource &source, BmpScope scope);

/// The colour table in file order, every entry opaque; false when the file
/// ends inside it.
bool readBmpColourTable(const ByteSource &source, const BmpLayout &layout, std::vector<Argb> &colours);

/// Where the decoded rows go. Rows are numbered from the top; each row is
/// handed over once, in the order the file stores them.
class BmpRows {
public:
    virtual ~BmpRows() = default;
    /// Palette pictures: the place for row `y`'s `width` indices, which the
    /// reader fills in whole (pixels run-length data skips are 0).
    virtual std::uint8_t *indexRow(std::int64_t y) = 0;
    /// 16-, 24- and 32-bit pictures: `count` colours of row `y` from column
    /// `x` on (alpha 255 unless the pixels carry alpha). A long row comes in
    /// pieces, left to right, so that no row is held twice.
    virtual void colourRow(std::int64_t y, std::int64_t x, const Argb *colours, std::int64_t count) = 0;
};

enum class BmpPixels {
    Read,
    /// The pixel data ends early: uncompressed rows short of the height
    /// (filterhost), run-length data before its end-of-picture code and last row.
    CutShort,
};

/// Decodes the pixels of a judged BMP into `rows`, reading the file in
/// pieces of about 1 MiB. In the picture reader's scope the pixels may start
/// after where the header points (Qt's reader never went back into the
/// colour table for them), so that fewer rows may follow than the header
/// counts: those are 0.
BmpPixels readBmpPixels(const ByteSource &source, const BmpLayout &layout, BmpRows &rows);

} // namespace mason
