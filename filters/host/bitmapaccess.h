#pragma once

#include "filters/common/qxbitmap.h"

#include <memory>

namespace filterhost {

/// Bitmap accesses that give themselves back when they go out of scope.
struct AccessDeleter {
    const Bitmap *bitmap;
    void operator()(BitmapReadAccess *access) const { bitmap->ReleaseAccess(access); }
};
using ReadAccessPtr = std::unique_ptr<BitmapReadAccess, AccessDeleter>;
using WriteAccessPtr = std::unique_ptr<BitmapWriteAccess, AccessDeleter>;

inline ReadAccessPtr ReadAccess(const Bitmap &bitmap)
{
    return ReadAccessPtr(bitmap.AcquireReadAccess(), AccessDeleter{&bitmap});
}
inline WriteAccessPtr WriteAccess(Bitmap &bitmap)
{
    return WriteAccessPtr(bitmap.AcquireWriteAccess(), AccessDeleter{&bitmap});
}

} // namespace filterhost
