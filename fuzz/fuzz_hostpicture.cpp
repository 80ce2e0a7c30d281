// Feeds arbitrary bytes to the host's own BMP reader (of its own kinds, and
// of every kind the picture module reads) and, where libpng is built in, the
// picture module's PNG reader, as a file (the readers take a descriptor), and
// walks the picture they return.
// Replay one file: ./fuzz_hostpicture crash-file

#include "filters/host/bitmapaccess.h"
#include "filters/host/bmpfile.h"
#ifdef FUZZ_WITH_PNG
#include "filters/host/pngfile.h"
#endif
#include "filters/common/qxhost.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

void Walk(const Graphic &graphic)
{
    const BitmapEx bitmapEx = graphic.GetBitmapEx();
    const Bitmap bitmap = bitmapEx.GetBitmap();
    auto access = filterhost::ReadAccess(bitmap);
    if (!access)
        __builtin_trap(); // a picture read always has pixels
    if (graphic.IsTransparent() && bitmapEx.GetMask().GetSizePixel().Width() != access->Width())
        __builtin_trap();
    unsigned sum = 0;
    for (int64_t y = 0; y < access->Height(); y += 7)
        for (int64_t x = 0; x < access->Width(); x += 5)
            sum += access->GetColor(y, x).GetRed();
    [[maybe_unused]] static volatile unsigned sink;
    sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Small pictures keep each run fast; the cap logic is the same at 1 GiB.
    qxhost::SetBitmapByteCap(uint64_t{3} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = memfd_create("picture", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    Graphic graphic;
    std::string error;
    if (filterhost::ReadBmp(fd, size, "fuzz.bmp", graphic, error) == filterhost::BmpRead::Read)
        Walk(graphic);
    Graphic module;
    if (filterhost::ReadBmpFrom(mason::FileSource(fd, size), "fuzz.bmp", module, error, mason::BmpScope::Pictures)
        == filterhost::BmpRead::Read)
        Walk(module);
#ifdef FUZZ_WITH_PNG
    Graphic png;
    if (filterhost::ReadPng(fd, size, "fuzz.png", png, error) == filterhost::PngRead::Read)
        Walk(png);
#endif
    ::close(fd);
    return 0;
}
