// mason gba-obj run in-process on a project whose 128 sprites fill the whole
// sprite memory (16 and 256 colours), from reading the project to writing the
// outputs: in each mapping, and with every array compressed by auto; and the
// one-dimensional layout alone.
#include "cli/commands.h"
#include "gba/objects.h"
#include "gba/sprites.h"
#include "sprite_editor/core/spriteprojectfile.h"
#include "testsupport/spriteprojects.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Holds a temporary directory that contains the saved project file.
struct FullProject {
    std::string directory;
    std::string path;

    FullProject()
    {
        // mkdtemp rewrites the XXXXXX in the string in place, so pattern holds the name of the
        // created directory.
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_gba_obj.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            directory = pattern;
        path = directory + "/full.velk";
        spritemason::saveProjectFile(testsupport::fullSpriteProject(5), path);
    }
    ~FullProject()
    {
        // An empty directory means none was created, so there is nothing to remove.
        if (!directory.empty()) {
            // The error_code overload keeps removal failures from throwing out of the destructor.
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        }
    }
};

FullProject &fullProject()
{
    // The project is written once, on first use, shared by every command benchmark, and removed at
    // program exit.
    static FullProject project;
    return project;
}

void runCommand(benchmark::State &state, const mason::Arguments &options)
{
    FullProject &project = fullProject();
    // Each benchmark's own options are appended after the project path, --quiet and the output
    // directory.
    mason::Arguments args{project.path, "--quiet", "-o", project.directory + "/out"};
    args.insert(args.end(), options.begin(), options.end());
    for (auto _ : state) {
        // Every iteration runs the whole command, from reading the project to writing the outputs.
        // A non-zero result stops the benchmark.
        if (mason::runGbaObj(args) != 0) {
            state.SkipWithError("gba-obj failed");
            return;
        }
    }
}

void BM_GbaObjFullProject1d(benchmark::State &state)
{
    runCommand(state, {"--format", "bin"});
}
BENCHMARK(BM_GbaObjFullProject1d)->Unit(benchmark::kMillisecond);

void BM_GbaObjFullProject1dC(benchmark::State &state)
{
    runCommand(state, {"--format", "c"});
}
BENCHMARK(BM_GbaObjFullProject1dC)->Unit(benchmark::kMillisecond);

void BM_GbaObjFullProject2d(benchmark::State &state)
{
    runCommand(state, {"--format", "bin", "--mapping", "2d"});
}
BENCHMARK(BM_GbaObjFullProject2d)->Unit(benchmark::kMillisecond);

void BM_GbaObjFullProjectCompressAuto(benchmark::State &state)
{
    runCommand(state, {"--format", "bin", "--compress", "auto"});
}
BENCHMARK(BM_GbaObjFullProjectCompressAuto)->Unit(benchmark::kMillisecond);

void BM_LayoutSprites1d(benchmark::State &state)
{
    const spritemason::SpriteProject project = testsupport::fullSpriteProject(5);
    std::vector<gba::ObjSprite> sprites;
    // The sprite list is built once, outside the loop, so only layoutSprites is timed.
    for (int i = 0; i < spritemason::SpriteCount; ++i) {
        const spritemason::SpriteInfo info = project.GetSpriteInfo(i);
        sprites.push_back({i, *gba::objSizeOf(info.width, info.height), info.is256, info.paletteBank, info.tileBase});
    }
    for (auto _ : state) {
        std::string error;
        const auto set = gba::layoutSprites(project.tileStore(), sprites, gba::ObjMapping::OneD, &error);
        benchmark::DoNotOptimize(set);
    }
}
// This benchmark reports in microseconds; the command benchmarks report in milliseconds.
BENCHMARK(BM_LayoutSprites1d)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
