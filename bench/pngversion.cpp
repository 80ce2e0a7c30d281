// The yardstick of a converter's start-up: a program that links only libpng
// and prints its version, as a plain C tool would. `mason --version` is
// measured beside it by tools/bench-peers.
#include <png.h>

#include <cstdio>

int main()
{
    std::printf("pngversion %s\n", png_get_libpng_ver(nullptr));
    return 0;
}
