// RAS decode and encode of a 4000 x 3000 picture, in bytes of pixel data per
// second: 24 bits (run-length encoded and standard) and 8 bits.

#include "filters/rasread/rasreader.h"
#include "filters/raswrite/raswriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The picture has 12,000,000 pixels, so the 24-bit runs handle 36,000,000 bytes of pixel data per
// iteration and the 8-bit runs 12,000,000; Standard also writes these two values into its header.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photo-like picture: smooth gradients with a little noise, so runs are rare
// as in real photographs. The 8-bit one is its palette version (a grey ramp).
Bitmap Photo(uint16_t bits)
{
    Bitmap bitmap(Size(kWidth, kHeight), bits);
    BitmapWriteAccess *access = bitmap.AcquireWriteAccess();
    // The fixed seed gives every run the same picture, so the encoded files and their file_MB
    // figures stay the same from run to run.
    std::minstd_rand random(1);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t *row = access->GetScanline(y);
        for (int x = 0; x < kWidth; ++x) {
            // random() % 5 gives 0 to 4, so the noise lies in -2 to 2.
            const int noise = static_cast<int>(random() % 5) - 2;
            if (bits == 24) {
                // Masking with 0xFF wraps values that the noise pushes out of the byte range: at x
                // = 0 with noise -2, -2 & 0xFF is 254.
                row[3 * x] = static_cast<uint8_t>((x * 255 / kWidth + noise) & 0xFF);
                row[3 * x + 1] = static_cast<uint8_t>((y * 255 / kHeight + noise) & 0xFF);
                row[3 * x + 2] = static_cast<uint8_t>(((x + y) / 28 + noise) & 0xFF);
            } else {
                // The 8-bit picture uses the same diagonal ramp as the third 24-bit byte, which
                // reaches (3999 + 2999) / 28 = 249 before noise.
                row[x] = static_cast<uint8_t>(((x + y) / 28 + noise) & 0xFF);
            }
        }
    }
    // The access is released before the bitmap is returned, so no write access is still held when
    // callers use it.
    bitmap.ReleaseAccess(access);
    return bitmap;
}

std::vector<uint8_t> Encode(const Bitmap &bitmap)
{
    QxMemoryStream stream;
    RASWriter writer;
    // Decode uses this writer's output as its run-length file.
    writer.WriteRAS(Graphic(bitmap), stream, nullptr, nullptr, nullptr);
    return stream.GetData();
}

// The same picture as a standard (type 1) file, written here byte by byte.
std::vector<uint8_t> Standard(const Bitmap &bitmap)
{
    QxMemoryStream stream;
    // Big-endian output puts the most significant byte of each header word first.
    stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    const uint32_t bits = access->GetBitCount();
    // Rows are rounded up to an even byte count. For 24 bits, (4000 * 24 + 15) / 16 * 2 = 12,000
    // bytes, and for 8 bits 4,000 bytes, so neither width needs padding.
    const uint32_t rowBytes = ((kWidth * bits + 15) / 16) * 2;
    stream << uint32_t{0x59A66A95} << uint32_t{kWidth} << uint32_t{kHeight} << bits << rowBytes * kHeight << uint32_t{1}
           << uint32_t{0} << uint32_t{0};
    // The row buffer is zeroed once, and the loop overwrites only the pixel bytes, so any padding
    // bytes stay zero.
    std::vector<uint8_t> row(rowBytes, 0);
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t *in = access->GetScanline(y);
        for (int x = 0; x < kWidth; ++x) {
            if (bits == 24) {
                // The first and third byte of each pixel change places, so the file holds each
                // pixel's bytes in the reverse of scanline order.
                row[3 * x] = in[3 * x + 2];
                row[3 * x + 1] = in[3 * x + 1];
                row[3 * x + 2] = in[3 * x];
            } else {
                row[x] = in[x];
            }
        }
        stream.Write(row.data(), row.size());
    }
    bitmap.ReleaseAccess(access);
    return stream.GetData();
}

// A stream that only counts what is written, so the encode figures measure
// the encoder rather than the growth of an output buffer.
class CountingStream final : public QxStream {
public:
    // The flush runs here because, once this class is destroyed, a base-class destructor would no
    // longer reach this DevWrite.
    ~CountingStream() override { FlushBeforeClose(); }
    uint64_t Size()
    {
        // Flushing first counts bytes still held in the stream's buffer.
        Flush();
        return m_size;
    }

protected:
    size_t DevRead(void *, size_t) override { return 0; }
    size_t DevWrite(const void *, size_t count) override
    {
        // m_size keeps the highest position reached, so rewriting after a seek back does not add
        // to it: 10 bytes written, a seek to 0, then 4 bytes leaves a size of 10.
        m_position += count;
        m_size = std::max(m_size, m_position);
        return count;
    }
    bool DevSeek(uint64_t position) override
    {
        m_position = position;
        return true;
    }
    uint64_t DevSize() override { return m_size; }

private:
    uint64_t m_position = 0;
    uint64_t m_size = 0;
};

int64_t PixelBytes(uint16_t bits)
{
    // This counts pixel bytes, not file bytes, so run-length and standard decodes compare on the
    // same basis.
    return int64_t{kWidth} * kHeight * (bits / 8);
}

void Decode(benchmark::State &state, uint16_t bits, bool runLength)
{
    const Bitmap photo = Photo(bits);
    // The file is built once, outside the timed loop, so only decoding is measured.
    const std::vector<uint8_t> file = runLength ? Encode(photo) : Standard(photo);
    for (auto _ : state) {
        // A new stream each iteration starts reading at the file's first byte.
        QxMemoryStream stream(file.data(), file.size());
        Graphic graphic;
        RASReader reader;
        if (!reader.ReadRAS(stream, graphic, nullptr, nullptr))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(graphic);
    }
    // file_MB shows how large the decoded file was beside the pixel throughput.
    state.SetBytesProcessed(state.iterations() * PixelBytes(bits));
    state.counters["file_MB"] = double(file.size()) / 1e6;
}

void EncodeBench(benchmark::State &state, uint16_t bits)
{
    // Building the Graphic once keeps picture creation out of the encode timing.
    const Graphic photo{Photo(bits)};
    size_t size = 0;
    for (auto _ : state) {
        CountingStream stream;
        RASWriter writer;
        if (!writer.WriteRAS(photo, stream, nullptr, nullptr, nullptr))
            state.SkipWithError("encode failed");
        // Each iteration encodes the same picture, so the last size stands for all of them.
        size = stream.Size();
    }
    state.SetBytesProcessed(state.iterations() * PixelBytes(bits));
    state.counters["file_MB"] = double(size) / 1e6;
}

void BM_RasDecode24RunLength(benchmark::State &state)
{
    Decode(state, 24, true);
}
void BM_RasDecode24Standard(benchmark::State &state)
{
    Decode(state, 24, false);
}
void BM_RasDecode8RunLength(benchmark::State &state)
{
    Decode(state, 8, true);
}
void BM_RasDecode8Standard(benchmark::State &state)
{
    Decode(state, 8, false);
}
void BM_RasEncode24(benchmark::State &state)
{
    EncodeBench(state, 24);
}
void BM_RasEncode8(benchmark::State &state)
{
    EncodeBench(state, 8);
}

BENCHMARK(BM_RasDecode24RunLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasDecode24Standard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasDecode8RunLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasDecode8Standard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasEncode24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasEncode8)->Unit(benchmark::kMillisecond);

} // namespace
