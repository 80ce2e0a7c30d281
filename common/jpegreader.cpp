// The picture reader's JPEG decoder: libjpeg with the settings Qt's reader
// used (the accurate integer transform, smooth upsampling, the library's own
// colour conversion), so that every pixel stays as callers saw it. Errors
// end in a longjmp back here instead of the library's exit(), and its
// warnings are not printed.
#include "common/picturedecoding.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace mason::decoding {

namespace {

// More scans than any encoder writes: each one costs a pass over the whole
// picture's coefficients, so a small file of many scans could cost minutes.
constexpr int MaxScans = 1000;

std::uint32_t big16(const std::uint8_t *at)
{
    return std::uint32_t(at[0]) << 8 | at[1];
}

// True when a JPEG's segments and entropy-coded data end before its EOI
// marker. libjpeg would fill the rest with grey and only warn.
bool jpegCutShort(ByteView bytes)
{
    const std::uint8_t *data = bytes.data();
    const std::uint64_t size = bytes.size();
    std::uint64_t at = 2;
    while (true) {
        if (size < at + 2)
            return true;
        if (data[at] != 0xFF)
            return false; // not a marker: the decoder judges
        const int marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9)
            return false;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (size < at + 2)
            return true;
        const std::uint64_t length = big16(data + at);
        if (length < 2)
            return false;
        if (length > size - at)
            return true;
        at += length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: 0xFF is followed by a stuffed zero or a
        // restart marker, anything else starts the next marker.
        while (size >= at + 2) {
            if (data[at] == 0xFF && data[at + 1] != 0 && data[at + 1] != 0xFF
                && !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7))
                break;
            ++at;
        }
    }
}

struct JpegErrors : jpeg_error_mgr {
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info)
{
    auto *errors = static_cast<JpegErrors *>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr, int)
{}

void onOutput(j_common_ptr)
{}

void onProgress(j_common_ptr info)
{
    auto *decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > MaxScans) {
        auto *errors = static_cast<JpegErrors *>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "the JPEG holds more than %d scans", MaxScans);
        std::longjmp(errors->jump, 1);
    }
}

void makeImage(Image &image, int width, int height)
{
    image = Image::argb32(width, height);
}

// All libjpeg calls that may fail, behind one setjmp: no local of this frame
// needs a destructor, so the library's longjmp skips none.
bool decodeRows(jpeg_decompress_struct *info, JpegErrors *errors, jpeg_progress_mgr *progress, ByteView bytes,
                const PictureLimits &limits, Image *image, std::string *reason)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(info, TRUE);
    if (const auto tooMuch = declaresTooMuch(info->image_width, info->image_height, limits)) {
        *reason = *tooMuch;
        return false;
    }
    jpeg_calc_output_dimensions(info);
    const int components = info->output_components;
    if (components != 1 && components != 3 && components != 4) {
        *reason = "a JPEG of " + std::to_string(components) + " colour components is not taken";
        return false;
    }
    const int width = static_cast<int>(info->output_width);
    const int height = static_cast<int>(info->output_height);
    if (const auto tooMuch = needsTooMuch(width, height, components == 1 ? 8 : 32, limits)) {
        *reason = *tooMuch;
        return false;
    }
    makeImage(*image, width, height);
    JSAMPARRAY rows = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                 static_cast<JDIMENSION>(width * components), 1);
    info->progress = progress;
    jpeg_start_decompress(info);
    while (info->output_scanline < info->output_height) {
        const auto y = static_cast<std::size_t>(info->output_scanline);
        jpeg_read_scanlines(info, rows, 1);
        const JSAMPLE *in = rows[0];
        Argb *out = image->pixels.data() + y * static_cast<std::size_t>(width);
        if (components == 3) {
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = argb(in[0], in[1], in[2]);
        } else if (info->out_color_space == JCS_CMYK) {
            // Inverted CMYK as Adobe's encoders store it.
            for (int x = 0; x < width; ++x, in += 4) {
                const int k = in[3];
                out[x] = argb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
        } else if (components == 1) {
            for (int x = 0; x < width; ++x)
                out[x] = argb(in[x], in[x], in[x]);
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

} // namespace

Picture decodeJpeg(ByteView bytes, const std::string &name, const PictureLimits &limits)
{
    if (jpegCutShort(bytes))
        return cutShort(name);
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = onError;
    errors.emit_message = onMessage;
    errors.output_message = onOutput;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = onProgress;
    // Creating the decompressor can fail too (no memory).
    if (setjmp(errors.jump))
        return failed(PictureFault::Format, errors.message);
    jpeg_create_decompress(&info);

    Picture picture;
    std::string reason;
    bool decoded = false;
    try {
        decoded = decodeRows(&info, &errors, &progress, bytes, limits, &picture.image, &reason);
    } catch (const std::bad_alloc &) {
        const auto width = info.image_width;
        const auto height = info.image_height;
        jpeg_destroy_decompress(&info);
        return outOfMemory(width, height);
    }
    jpeg_destroy_decompress(&info);
    if (!decoded)
        return failed(PictureFault::Format, reason.empty() ? std::string(errors.message) : reason);
    return picture;
}

} // namespace mason::decoding
