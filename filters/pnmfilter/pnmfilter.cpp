// pnmfilter: converts one file with a filter plug-in, with binary PGM and PPM
// as the only picture types. It needs no Qt, so it runs wherever the host
// layer and the plug-ins are built, the big-endian cross builds included, and
// tools/test-bigendian compares its outputs across machines.

#include "atomicfile.h"
#include "pluginloader.h"
#include "pnmfile.h"
#include "samefile.h"

#include "qxhost.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char *kUsage
    = "usage: pnmfilter [--plugin-dir DIR] [--bits N] import PLUGIN IN OUT\n"
      "       pnmfilter [--plugin-dir DIR] [--bits N] export PLUGIN IN OUT\n"
      "\n"
      "import  IN through the plug-in's GraphicImport; OUT binary PPM, or binary PGM\n"
      "        when its name ends in .pgm (the picture must then be grey)\n"
      "export  IN a binary PGM or PPM with 8-bit samples; OUT through GraphicExport\n"
      "\n"
      "--bits N        what export hands the plug-in: 24 bits, or 1, 4 or 8 with a\n"
      "                palette of the picture's colours in the order they first\n"
      "                appear (default: 24 for a PPM, 8 with the 256 greys for a PGM)\n"
      "--plugin-dir D  look for plug-ins in D first\n"
      "\n"
      "exit status: 0 success, 1 a conversion or a file failed, 2 usage error\n";

int Fail(const std::string &what, const std::string &why)
{
    std::fprintf(stderr, "pnmfilter: %s: %s\n", what.c_str(), why.c_str());
    return kExitFailed;
}

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &bytes, std::string &error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // A PNM holds at most the capped pixels and a short header.
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > qxhost::GetBitmapByteCap() + 4096) {
        error = "file too large";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "read error";
        return false;
    }
    return true;
}

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int Import(filterhost::PluginLibrary &plugin, const std::string &in, const std::string &out)
{
    if (!plugin.Import())
        return Fail(plugin.Path(), "not an import plug-in (no GraphicImport)");
    QxFileStream stream(in, QxFileStream::Mode::Read);
    if (!stream.IsOpen())
        return Fail(in, std::string("cannot open: ") + std::strerror(stream.GetOpenErrno()));
    Graphic graphic;
    if (!plugin.Import()(stream, graphic, nullptr, nullptr, nullptr) || graphic.IsNone())
        return Fail(in, "the plug-in could not import the file");
    std::vector<uint8_t> bytes;
    std::string error;
    if (!pnmfilter::EncodePnm(graphic, EndsWith(out, ".pgm"), bytes, error))
        return Fail(out, error);
    mason::AtomicFile file(out);
    if (!file.open() || !file.writeAll(bytes.data(), bytes.size()) || !file.commit())
        return Fail(out, "cannot write: " + file.errorString());
    return kExitOk;
}

int Export(filterhost::PluginLibrary &plugin, int bits, const std::string &in, const std::string &out)
{
    if (!plugin.Export())
        return Fail(plugin.Path(), "not an export plug-in (no GraphicExport)");
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(in, bytes, error))
        return Fail(in, error);
    pnmfilter::PnmPicture picture;
    Graphic graphic;
    if (!pnmfilter::DecodePnm(bytes, picture, error) || !pnmfilter::GraphicFromPnm(picture, bits, graphic, error))
        return Fail(in, error);
    mason::AtomicFile file(out);
    if (!file.open())
        return Fail(out, "cannot write: " + file.errorString());
    bool ok = false;
    QxErrCode streamError = QXERRCODE_NONE;
    {
        QxFileStream stream(file.descriptor());
        ok = plugin.Export()(stream, graphic, nullptr, nullptr, nullptr);
        stream.Flush();
        streamError = stream.GetError();
        if (streamError != QXERRCODE_NONE)
            file.setWriteError(stream.GetWriteErrno());
    }
    if (!ok)
        return Fail(out, "the plug-in could not write the picture");
    if (streamError != QXERRCODE_NONE || !file.commit())
        return Fail(out, "cannot write: " + file.errorString());
    return kExitOk;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> pluginDirs;
    int bits = 0;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--plugin-dir" || arg == "--bits") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--plugin-dir") {
                pluginDirs.push_back(value);
            } else if (value == "1" || value == "4" || value == "8" || value == "24") {
                bits = std::stoi(value);
            } else {
                std::fputs(kUsage, stderr);
                return kExitUsage;
            }
        } else if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() != 4 || (args[0] != "import" && args[0] != "export")) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // An output that is the input would destroy it: refused before anything is written.
    if (const auto clash = mason::findOutputClash({args[2]}, {args[3]})) {
        std::fprintf(stderr, "pnmfilter: %s\n", clash->c_str());
        return kExitFailed;
    }
    for (std::string &dir : filterhost::DefaultPluginDirectories())
        pluginDirs.push_back(std::move(dir));
    filterhost::PluginLibrary plugin;
    std::string error;
    if (!plugin.Load(args[1], pluginDirs, error))
        return Fail(args[1], error);
    return args[0] == "import" ? Import(plugin, args[2], args[3]) : Export(plugin, bits, args[2], args[3]);
}
