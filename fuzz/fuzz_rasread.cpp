// Feeds arbitrary bytes to rasread's reader, as the plug-in's import entry
// does, and walks the picture it returns. Replay one file: ./fuzz_rasread crash-file

#include "filters/common/qxhost.h"
#include "filters/rasread/rasreader.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Small pictures keep each run fast; the cap logic is the same at 1 GiB.
    qxhost::SetBitmapByteCap(uint64_t{3} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QxMemoryStream stream(data, size);
    Graphic graphic;
    RASReader reader;
    if (!reader.ReadRAS(stream, graphic, nullptr, nullptr))
        return 0;
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    if (!access)
        __builtin_trap(); // a successful import always has a picture
    unsigned sum = 0;
    for (int64_t y = 0; y < access->Height(); y += 7)
        for (int64_t x = 0; x < access->Width(); x += 5)
            sum += access->GetColor(y, x).GetRed();
    bitmap.ReleaseAccess(access);
    return static_cast<int>(sum & 0);
}
