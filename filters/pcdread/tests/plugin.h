/*
 * Loads a shared library with dlopen when constructed, looks up its exports by name through Entry,
 * and unloads it when destroyed. A failed load or lookup is reported as a non-fatal test failure
 * and leaves a null handle or a null function pointer. Rgb holds a graphic's picture as packed
 * red-green-blue bytes, row by row. PixelsOf fills an Rgb through a read access on the graphic's
 * bitmap, and Psnr compares two such byte vectors.
 */
#pragma once

// Loads a built plug-in with dlopen and finds its exports by name, as the host
// does. The tests of pcdread and xpmwrite share it.

#include "qxhost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

class PluginLibrary {
public:
    using ImportEntry = bool (*)(QxStream&, Graphic&, ProgressCallback, void*, FilterConfigItem*);
    using ExportEntry = bool (*)(QxStream&, const Graphic&, ProgressCallback, void*, FilterConfigItem*);
    using VersionEntry = VersionRecord* (*)();
    using DescriptionEntry = const char* (*)();

    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // at the first call. RTLD_LOCAL keeps the plug-in's symbols out of the lookup for libraries
    // loaded later.
    explicit PluginLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
    }
    ~PluginLibrary() {
        if (handle_) dlclose(handle_);
    }
    // Copying is deleted so that exactly one object owns the handle and calls dlclose on it.
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    template <class F>
    F Entry(const char* name) const {
        // With no handle this yields a null pointer plus a failure, so callers must check the
        // result before calling it.
        void* symbol = handle_ ? dlsym(handle_, name) : nullptr;
        if (!symbol) ADD_FAILURE() << "no export " << name;
        return reinterpret_cast<F>(symbol);
    }

private:
    void* handle_;
};

/// The picture of a graphic as rows of red, green, blue bytes.
struct Rgb {
    int64_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    BitmapColor At(int64_t x, int64_t y) const {
        // The byte offset is (y * width + x) * 3, so pixel (1, 1) of a 192-wide picture starts at
        // 579. Nothing checks the bounds, so x and y must lie inside the picture.
        const uint8_t* p = &pixels[size_t((y * width + x) * 3)];
        return BitmapColor(p[0], p[1], p[2]);
    }
};

inline Rgb PixelsOf(const Graphic& graphic) {
    Rgb out;
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    BitmapReadAccess* access = bitmap.AcquireReadAccess();
    // Without an access the result stays empty, with width and height 0.
    if (!access) return out;
    out.width = access->Width();
    out.height = access->Height();
    out.pixels.reserve(size_t(out.width * out.height * 3));
    for (int64_t y = 0; y < out.height; ++y)
        for (int64_t x = 0; x < out.width; ++x) {
            // GetColor takes the row first and then the column.
            const BitmapColor c = access->GetColor(y, x);
            out.pixels.insert(out.pixels.end(), {c.GetRed(), c.GetGreen(), c.GetBlue()});
        }
    bitmap.ReleaseAccess(access);
    return out;
}

inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0) return 99;
    // Example: two 3-byte vectors that differ by 1 in one byte give a sum of 1, so 10 *
    // log10(65025 * 3) ≈ 52.9 dB.
    return 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}
