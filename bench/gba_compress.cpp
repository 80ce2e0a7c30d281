// The BIOS compression encoders on 64 KiB of real tile data (a screen shot of
// tilemason at 4 bits per pixel). The counters give the stream sizes: the
// optimal LZ77 beside the greedy one with the same limits.
#include "gba/compress/compression.h"
#include "gba/compress/huffman.h"
#include "gba/compress/lz77.h"
#include "gba/compress/rle.h"
#include "gba/compress/tests/biosdecoders.h"
#include "gba/compress/tests/samples.h"

#include <benchmark/benchmark.h>

namespace {

// The function-local static builds the tile data on the first call only, and every benchmark
// shares it.
const std::vector<std::uint8_t> &tiles()
{
    static const std::vector<std::uint8_t> data = gbatest::screenTiles();
    return data;
}

void setSizes(benchmark::State &state, std::size_t written)
{
    // Throughput is measured against the raw input. The counters give the input size and the
    // output size.
    state.SetBytesProcessed(std::int64_t(state.iterations() * tiles().size()));
    state.counters["raw"] = double(tiles().size());
    state.counters["written"] = double(written);
}

void BM_Lz77Optimal(benchmark::State &state)
{
    // Arg(1) runs with vramSafe set and Arg(0) without.
    const bool vramSafe = state.range(0) != 0;
    std::size_t written = 0;
    for (auto _ : state) {
        auto stream = gba::encodeLz77(tiles(), {.vramSafe = vramSafe});
        written = stream->size();
        benchmark::DoNotOptimize(stream->data());
    }
    setSizes(state, written);
    // The greedy size is computed once, after the timed loop, with limit 2 for the vramSafe case
    // and 1 otherwise.
    state.counters["greedy"] = double(gbatest::encodeGreedyLz77(tiles(), vramSafe ? 2 : 1).size());
}
BENCHMARK(BM_Lz77Optimal)->ArgName("vram")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Lz77Greedy(benchmark::State &state)
{
    std::size_t written = 0;
    for (auto _ : state) {
        // The greedy encoder always gets limit 2 here, the same value the vram=1 case of
        // BM_Lz77Optimal uses for comparison.
        auto stream = gbatest::encodeGreedyLz77(tiles(), 2);
        written = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    setSizes(state, written);
}
BENCHMARK(BM_Lz77Greedy)->Unit(benchmark::kMillisecond);

void BM_Rle(benchmark::State &state)
{
    std::size_t written = 0;
    for (auto _ : state) {
        auto stream = gba::encodeRle(tiles());
        written = stream->size();
        benchmark::DoNotOptimize(stream->data());
    }
    setSizes(state, written);
}
BENCHMARK(BM_Rle)->Unit(benchmark::kMillisecond);

void BM_Huffman(benchmark::State &state)
{
    // bits comes from Arg(4) or Arg(8).
    const int bits = int(state.range(0));
    std::size_t written = 0;
    for (auto _ : state) {
        auto stream = gba::encodeHuffman(tiles(), bits);
        written = stream->size();
        benchmark::DoNotOptimize(stream->data());
    }
    setSizes(state, written);
}
BENCHMARK(BM_Huffman)->ArgName("bits")->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_Auto(benchmark::State &state)
{
    std::size_t written = 0;
    for (auto _ : state) {
        auto encoded = gba::encodeAuto(tiles());
        // The size is that of the encoding encodeAuto returns, in its bytes member.
        written = encoded->bytes.size();
        benchmark::DoNotOptimize(encoded->bytes.data());
    }
    setSizes(state, written);
}
BENCHMARK(BM_Auto)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
