// pnmfilter: converts one file with a filter plug-in, with binary PGM and PPM
// as the only picture types. It needs no Qt, so it runs wherever the host
// layer and the plug-ins are built, the big-endian cross builds included, and
// tools/test-bigendian compares its outputs across machines.

#include "common/atomicfile.h"
#include "common/samefile.h"
#include "filters/host/arguments.h"
#include "filters/host/pluginloader.h"
#include "filters/pnmfilter/pnmfile.h"

#include "filters/common/qxhost.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The exit status is 0 on success, 1 when a conversion step or the output check fails, and 2 when
// the command line is wrong.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char *kUsage
    = "Usage: pnmfilter [OPTIONS] import PLUGIN IN OUT\n"
      "       pnmfilter [OPTIONS] export PLUGIN IN OUT\n"
      "Converts one binary PGM or PPM picture with a filter plug-in, without Qt.\n"
      "\n"
      "The filter plug-ins' driver for machines without Qt: it reads and writes binary\n"
      "PGM and PPM only, and writes the same bytes on every machine.\n"
      "\n"
      "Commands:\n"
      "  import PLUGIN IN OUT    Reads IN through the plug-in's GraphicImport; writes OUT as\n"
      "                          binary PPM, or binary PGM when its name ends in .pgm (the\n"
      "                          picture must then be grey).\n"
      "  export PLUGIN IN OUT    Reads IN, a binary PGM or PPM with 8-bit samples, and writes OUT\n"
      "                          through the plug-in's GraphicExport.\n"
      "\n"
      "Arguments:\n"
      "  PLUGIN                  A plug-in name (rasread, raswrite, pcdread, xpmwrite) or the\n"
      "                          path of a plug-in library.\n"
      "  IN                      The file to read.\n"
      "  OUT                     The file to write.\n"
      "\n"
      "Options:\n"
      "  -o, --output OUT        The file to write, instead of the last argument.\n"
      "  --bits N                What export hands the plug-in: 24 bits, or 1, 4 or 8 with a\n"
      "                          palette of the picture's colours in the order they first\n"
      "                          appear (default: 24 for a PPM, 8 with the 256 greys for a PGM).\n"
      "  --plugin-dir DIR        Looks for plug-ins in DIR first.\n";

// One line: the problem and where help is.
int UsageError(const std::string &message)
{
    // The message goes to stderr as one line, and the usage status is returned so callers can
    // write return UsageError(...).
    std::fprintf(stderr, "pnmfilter: %s (try 'pnmfilter --help')\n", message.c_str());
    return kExitUsage;
}

int Fail(const std::string &what, const std::string &why)
{
    // Prints "pnmfilter: what: why", naming the file or plug-in first, and returns the failure
    // status.
    std::fprintf(stderr, "pnmfilter: %s: %s\n", what.c_str(), why.c_str());
    return kExitFailed;
}

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &bytes, std::string &error)
{
    struct stat st {};
    // stat runs before the file is opened, so a file that is too big is refused without reading a
    // byte. Only regular files are measured, because the size stat gives for a pipe or device says
    // nothing about how much it yields; those are read whole.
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
    // The file is read to its end in one pass. Reaching the end sets eofbit and failbit, which is
    // expected, so only bad() counts as a read error.
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "read error";
        return false;
    }
    return true;
}

bool EndsWith(const std::string &text, const std::string &end)
{
    // The size test comes first so the offset text.size() - end.size() cannot wrap. The match is
    // case-sensitive: "out.PGM" gets a PPM.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int Import(filterhost::PluginLibrary &plugin, const std::string &in, const std::string &out)
{
    // A library without GraphicImport gives a null here, so it is refused before the call.
    if (!plugin.Import())
        return Fail(plugin.Path(), "not an import plug-in (no GraphicImport)");
    QxFileStream stream(in, QxFileStream::Mode::Read);
    if (!stream.IsOpen())
        return Fail(in, std::string("cannot open: ") + std::strerror(stream.GetOpenErrno()));
    Graphic graphic;
    // A plug-in that reports success but leaves the graphic empty also counts as a failure.
    if (!plugin.Import()(stream, graphic, nullptr, nullptr, nullptr) || graphic.IsNone())
        return Fail(in, "the plug-in could not import the file");
    std::vector<uint8_t> bytes;
    std::string error;
    // The output name alone picks P5 over P6, and the whole file is encoded before the output is
    // opened, so an encoding error leaves no output behind.
    if (!pnmfilter::EncodePnm(graphic, EndsWith(out, ".pgm"), bytes, error))
        return Fail(out, error);
    mason::AtomicFile file(out);
    // open, writeAll and commit run in that order, and the first to fail stops the chain; its
    // errorString goes into the message.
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
    // The input is read into memory whole because DecodePnm works on a byte vector.
    if (!ReadWholeFile(in, bytes, error))
        return Fail(in, error);
    pnmfilter::PnmPicture picture;
    Graphic graphic;
    if (!pnmfilter::DecodePnm(bytes, picture, error) || !pnmfilter::GraphicFromPnm(picture, bits, graphic, error))
        return Fail(in, error);
    // The output is opened before the plug-in runs, because the plug-in writes straight into a
    // stream on the output's descriptor.
    mason::AtomicFile file(out);
    if (!file.open())
        return Fail(out, "cannot write: " + file.errorString());
    bool ok = false;
    QxErrCode streamError = QXERRCODE_NONE;
    {
        // The stream lives only in this block, so it is gone before the file is committed. Flush
        // runs before GetError so that failures of buffered writes are counted too. The stream's
        // errno is handed to the file for errorString.
        QxFileStream stream(file.descriptor());
        ok = plugin.Export()(stream, graphic, nullptr, nullptr, nullptr);
        stream.Flush();
        streamError = stream.GetError();
        if (streamError != QXERRCODE_NONE)
            file.setWriteError(stream.GetWriteErrno());
    }
    // A plug-in failure is reported ahead of any stream error, and nothing is committed on either
    // path.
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
    std::string output;
    filterhost::ArgumentReader reader(argc, argv);
    while (reader.Next()) {
        const std::string &key = reader.Name();
        // An option such as --help=x carries an inline value, so it is not taken as help and ends
        // as an unknown option.
        const bool inlineValue = reader.HasInlineValue();
        std::string value;
        if (!reader.IsOption()) {
            args.push_back(reader.Argument());
        } else if ((key == "-h" || key == "--help") && !inlineValue) {
            std::fputs(kUsage, stdout);
            std::fputs(filterhost::kHelpClosing, stdout);
            return kExitOk;
        } else if (key == "--version" && !inlineValue) {
            std::printf("pnmfilter %s\n", FILTERHOST_VERSION);
            return kExitOk;
        } else if (key == "--plugin-dir") {
            if (!reader.TakeValue(value) || value.empty())
                return UsageError("--plugin-dir needs a directory");
            pluginDirs.push_back(value);
        } else if (key == "--bits") {
            // Only the four exact strings pass, so the stoi below always succeeds.
            if (!reader.TakeValue(value) || (value != "1" && value != "4" && value != "8" && value != "24"))
                return UsageError("--bits takes 1, 4, 8 or 24");
            bits = std::stoi(value);
        } else if (key == "-o" || key == "--output") {
            // TakeOutput returns an empty string on success and a message otherwise.
            if (const std::string error = reader.TakeOutput(output); !error.empty())
                return UsageError(error);
        } else {
            return UsageError("unknown option " + reader.Argument());
        }
    }
    // The -o value is appended as the last argument, so "-o OUT import PLUGIN IN" counts the same
    // as the four positional arguments.
    if (!output.empty())
        args.push_back(output);
    if (args.empty())
        return UsageError("missing command");
    if (args[0] != "import" && args[0] != "export")
        return UsageError("unknown command " + args[0]);
    // The four arguments are command, plugin, input and output. For example, "import rasread
    // a.ras" with no output fails here.
    if (args.size() != 4)
        return UsageError("wrong number of arguments for " + args[0]);
    // An output that is the input would destroy it: refused before anything is written.
    if (const auto clash = mason::findOutputClash({args[2]}, {args[3]})) {
        std::fprintf(stderr, "pnmfilter: %s\n", clash->c_str());
        return kExitFailed;
    }
    // The directories given on the command line come before the defaults, so they are searched
    // first.
    for (std::string &dir : filterhost::DefaultPluginDirectories())
        pluginDirs.push_back(std::move(dir));
    filterhost::PluginLibrary plugin;
    std::string error;
    // args[1] is either a plug-in name or the path of a library.
    if (!plugin.Load(args[1], pluginDirs, error))
        return Fail(args[1], error);
    // bits only reaches Export; import ignores it.
    return args[0] == "import" ? Import(plugin, args[2], args[3]) : Export(plugin, bits, args[2], args[3]);
}
