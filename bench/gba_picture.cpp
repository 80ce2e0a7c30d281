// Writes the benchmark map of bench_gba (1024 x 1024 pixels, 16,384 cells of
// 300 tiles from four 15-colour banks, mirrored at random) as a binary PPM,
// so that whole programs can be timed on it (tools/bench-peers). Transparent
// pixels come out black.
#include "testsupport/gbapictures.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: bench_gba_picture OUT.ppm\n");
        return 2;
    }
    const mason::Image image = testsupport::repeatedTilesPicture(128, 128, 4, 300, 12, 1);
    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const mason::Argb c = image.pixel(x, y);
            const unsigned char rgb[3]
                = {static_cast<unsigned char>(mason::redOf(c)), static_cast<unsigned char>(mason::greenOf(c)),
                   static_cast<unsigned char>(mason::blueOf(c))};
            std::fwrite(rgb, 1, 3, out);
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
