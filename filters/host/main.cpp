#include "filters/host/filterhost.h"

// filterhost itself does not link Qt: the picture module that reads and writes
// PNG, BMP and the other Qt picture types is loaded only when such a file is
// involved, so RAS, Photo CD, XPM and PPM conversions start quickly.
int main(int argc, char **argv)
{
    return filterhost::Run(argc, argv);
}
