// Photo CD decoding at each resolution, XPM encoding of a 1024 x 768 8-bit
// picture, and the reduction of a 1024 x 768 photo to 256 colours.

#include "filters/common/quantize.h"
#include "filters/common/qxhost.h"
#include "filters/host/pluginloader.h"
#include "filters/tests/support/pcdpack.h"
#include "filters/tests/support/testphoto.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Any name other than "pcdread" selects the xpmwrite library.
filterhost::PluginLibrary &Plugin(const char *name)
{
    static filterhost::PluginLibrary pcdread, xpmwrite;
    filterhost::PluginLibrary &library = std::string(name) == "pcdread" ? pcdread : xpmwrite;
    // An empty Path means the library is not loaded yet. Loading happens on the first call, and a
    // failure aborts the program after printing the error.
    if (library.Path().empty()) {
        std::string error;
        if (!library.Load(name, {FILTER_PLUGIN_DIR}, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
    }
    return library;
}

// A pack with photo-like content in all three pictures.
const std::string &Pack()
{
    // The immediately invoked lambda fills the static once, so the pack is built on first use
    // only.
    static const std::string pack = [] {
        pcdpack::Content content;
        content.luma = [](uint32_t x, uint32_t y) { return uint8_t((x * 7 + y * 3 + (x * y) % 13) & 0xFF); };
        // The chroma values stay within 110 to 199 here and within 100 to 179 on the next line.
        content.chroma1 = [](uint32_t k, uint32_t pair) { return uint8_t(110 + (k + pair) % 90); };
        content.chroma2 = [](uint32_t k, uint32_t pair) { return uint8_t(100 + (k * 3 + pair) % 80); };
        return pcdpack::makePack(0, content);
    }();
    return pack;
}

void BM_PcdDecode(benchmark::State &state)
{
    const PFilterImportCall import = Plugin("pcdread").Import();
    const std::string &pack = Pack();
    FilterConfigItem config;
    // The same argument, 0, 1 or 2, selects the entry of pcdpack::kPlanes used for the label and
    // the pixel count.
    config.WriteInt32("Resolution", int32_t(state.range(0)));
    for (auto _ : state) {
        // A new stream each iteration starts reading at the pack's first byte.
        QxMemoryStream stream(pack.data(), pack.size());
        Graphic graphic;
        if (!import(stream, graphic, nullptr, nullptr, &config))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(graphic);
    }
    const pcdpack::Plane &plane = pcdpack::kPlanes[state.range(0)];
    state.SetLabel(std::to_string(plane.width) + "x" + std::to_string(plane.height));
    // Items are the pixels of the chosen resolution, so the figures are comparable across
    // resolutions.
    state.SetItemsProcessed(state.iterations() * int64_t(plane.width) * plane.height);
}
BENCHMARK(BM_PcdDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_XpmEncode8Bit(benchmark::State &state)
{
    const PFilterExportCall exportEntry = Plugin("xpmwrite").Export();
    Bitmap picture = testphoto::Make(1024, 768);
    // The picture is converted once, outside the loop, so only the export is timed.
    picture.Convert(BMP_CONVERSION_8BIT_COLORS);
    const Graphic graphic(picture);
    size_t bytes = 0;
    for (auto _ : state) {
        QxMemoryStream stream;
        if (!exportEntry(stream, graphic, nullptr, nullptr, nullptr))
            state.SkipWithError("export failed");
        // bytes holds the output size of the last iteration, and throughput is reported in output
        // bytes.
        bytes = stream.GetData().size();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_XpmEncode8Bit)->Unit(benchmark::kMillisecond);

// Bitmap::Convert with code 6 on a 1024 x 768 photo: the exact-colour test
// that fails on a photo, then the quantizer.
void BM_ConvertPhotoTo256Colours(benchmark::State &state)
{
    const Bitmap photo = testphoto::Make(1024, 768);
    for (auto _ : state) {
        // Copying each iteration makes Convert always start from the full-colour photo. The copy
        // is part of the timed work.
        Bitmap reduced = photo;
        if (!reduced.Convert(BMP_CONVERSION_8BIT_COLORS))
            state.SkipWithError("convert failed");
        benchmark::DoNotOptimize(reduced);
    }
}
BENCHMARK(BM_ConvertPhotoTo256Colours)->Unit(benchmark::kMillisecond);

} // namespace
