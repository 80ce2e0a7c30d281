// filterhost: loads the filter plug-ins the way the office host does and runs
// one conversion per call.

#include "filters/host/filterhost.h"

#include "common/atomicfile.h"
#include "common/inputfile.h"
#include "common/samefile.h"
#include "filters/host/arguments.h"
#include "filters/host/diagnose.h"
#include "filters/host/pictureio.h"
#include "filters/host/picturemodule.h"
#include "filters/host/pluginloader.h"

#include "filters/common/qxhost.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace filterhost {
namespace {

// Which plug-in `convert` uses for a file name extension. Everything else goes
// through the picture reader and writer (PPM here, other types in the picture
// module).
struct ExtensionPlugin {
    const char *extension;
    const char *plugin;
};
constexpr ExtensionPlugin kImportByExtension[] = {
    {"ras", "rasread"},
    {"pcd", "pcdread"},
};
constexpr ExtensionPlugin kExportByExtension[] = {
    {"ras", "raswrite"},
    {"xpm", "xpmwrite"},
};

// Which plug-in `convert` imports a file with by its first bytes. The content
// is asked before the name, so a RAS file called .png still converts.
struct ContentPlugin {
    const char *kind; // for the message when the name says otherwise
    size_t offset;
    const char *signature;
    size_t length;
    const char *plugin;
};
constexpr ContentPlugin kImportByContent[] = {
    {"a RAS picture", 0, "\x59\xA6\x6A\x95", 4, "rasread"}, // the magic number, big-endian
    {"a Photo CD image pack", 2048, "PCD_IPI", 7, "pcdread"},
};

// Plug-ins that can tell why a file was refused.
struct PluginDiagnosis {
    const char *plugin;
    DiagnoseFile diagnose;
};
constexpr PluginDiagnosis kDiagnoses[] = {
    {"rasread", &DiagnoseRasFile},
};

constexpr const char *kUsage
    = "Usage: filterhost [OPTIONS] COMMAND ARGS...\n"
      "Converts pictures with the RAS, Photo CD and XPM filter plug-ins.\n"
      "\n"
      "Loads the filter plug-ins (rasread, raswrite, pcdread, xpmwrite) the way an office\n"
      "suite's graphics layer does and runs one conversion per call.\n"
      "\n"
      "Commands:\n"
      "  info PLUGIN             Prints the plug-in's version record and description.\n"
      "  import PLUGIN IN OUT    Imports IN with the plug-in and writes OUT (.ppm, .png, .bmp,\n"
      "                          ...).\n"
      "  export PLUGIN IN OUT    Reads the picture IN (.ppm, .png, .bmp, .gif, .jpg) and exports\n"
      "                          OUT with the plug-in.\n"
      "  convert IN OUT          Picks the import plug-in by IN's content (RAS, Photo CD), else\n"
      "                          by the extensions (.ras, .pcd, .xpm; others go through the\n"
      "                          picture reader and writer).\n"
      "\n"
      "Arguments:\n"
      "  PLUGIN                  A plug-in name (rasread, raswrite, pcdread, xpmwrite) or the\n"
      "                          path of a plug-in library.\n"
      "  IN                      The file to read.\n"
      "  OUT                     The file to write; - for standard output (binary PPM unless\n"
      "                          the command exports with a plug-in).\n"
      "\n"
      "Options:\n"
      "  -o, --output OUT        The file to write, instead of the last argument.\n"
      "  --plugin-dir DIR        Looks for plug-ins in DIR first.\n"
      "  --resolution N          The filter configuration value \"Resolution\" (Photo CD: 0, 1,\n"
      "                          2).\n"
      "  --progress              Shows a progress bar on standard error (default when it is a\n"
      "                          terminal).\n"
      "  --no-progress           Never shows the progress bar.\n";

struct Options {
    std::vector<std::string> pluginDirs;
    bool hasResolution = false;
    int32_t resolution = 0;
    bool progress = false;
    std::vector<std::string> arguments;
};

// The host layer reads input files through mapped windows. Should another
// program cut a file short while its window is being read, the system raises
// SIGBUS; filterhost then says so and exits with status 1 instead of crashing.
// (No output file exists yet at that point: OUT is opened after the import.)
const char *volatile gMappedInput = nullptr;

void WriteToStandardError(const char *text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    while (length > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void OnBusError(int)
{
    WriteToStandardError("filterhost: ");
    WriteToStandardError(gMappedInput ? gMappedInput : "the input file");
    WriteToStandardError(": the file was cut short while it was being read\n");
    _exit(kExitFailed);
}

// Names the input file for OnBusError while it is being read.
struct MappedInput {
    explicit MappedInput(const std::string &path) { gMappedInput = path.c_str(); }
    ~MappedInput() { gMappedInput = nullptr; }
    MappedInput(const MappedInput &) = delete;
    MappedInput &operator=(const MappedInput &) = delete;
};

// Draws one line on standard error that covers the whole conversion. The
// plug-ins report in percent of the whole conversion, as the office host
// expects; where a step reports nothing (reading a RAS file, or the host's
// own reading and writing of pictures) the host moves the bar on when the step
// is done. The bar only grows, ends at 100% on success and is erased when the
// conversion fails, so the message stands on a line of its own.
class ProgressBar {
public:
    bool enabled = false;

    static uint8_t Report(void *callerData, uint16_t percent)
    {
        static_cast<ProgressBar *>(callerData)->Show(percent > 100 ? 100 : percent);
        return 0;
    }
    void Begin(const std::string &label)
    {
        m_label = label;
        m_shown = -1;
        Show(0);
    }
    // Moves the bar to at least `percent` at the end of a step of the host.
    void Advance(int percent) { Show(percent); }
    // Completes the bar on success or erases it; returns `status`.
    int End(int status)
    {
        if (!enabled || m_shown < 0)
            return status;
        if (status == kExitOk) {
            Show(100);
            std::fputc('\n', stderr);
        } else {
            Erase();
        }
        m_shown = -1;
        std::fflush(stderr);
        return status;
    }
    // Clears the line before another message; the next report draws it again.
    void Erase()
    {
        if (!enabled || !m_drawn)
            return;
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_label.size()) + kWidth + 8, "");
        m_drawn = false;
    }

private:
    static constexpr int kWidth = 40;

    void Show(int percent)
    {
        if (!enabled || (percent <= m_shown && m_drawn))
            return;
        if (percent > m_shown)
            m_shown = percent;
        char bar[kWidth + 1];
        for (int i = 0; i < kWidth; ++i)
            bar[i] = i < m_shown * kWidth / 100 ? '#' : '.';
        bar[kWidth] = '\0';
        std::fprintf(stderr, "\r%s [%s] %3d%%", m_label.c_str(), bar, m_shown);
        std::fflush(stderr);
        m_drawn = true;
    }

    std::string m_label;
    int m_shown = -1;
    bool m_drawn = false;
};

// The bar of the running command, erased before any message.
ProgressBar gProgress;

void Fail(const std::string &subject, const std::string &what)
{
    gProgress.Erase();
    std::fprintf(stderr, "filterhost: %s: %s\n", subject.c_str(), what.c_str());
}

// The same for an input, except that a sentence that names the file itself
// ("f.ras is not a regular file", "cut.bmp is cut short") stands as it is.
void FailInput(const std::string &in, const std::string &what)
{
    if (what.compare(0, in.size() + 1, in + " ") == 0) {
        gProgress.Erase();
        std::fprintf(stderr, "filterhost: %s\n", what.c_str());
        return;
    }
    Fail(in, what);
}

// One line: the problem and where help is.
int UsageError(const std::string &message)
{
    std::fprintf(stderr, "filterhost: %s (try 'filterhost --help')\n", message.c_str());
    return kExitUsage;
}

// The file name without its directory.
std::string BaseName(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// The import plug-in whose signature the file's first bytes carry, or none.
// Only a regular file is looked into: the bytes of a pipe or a device would
// be gone for the import.
const ContentPlugin *ImporterByContent(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    unsigned char head[2048 + 16] = {};
    size_t size = 0;
    while (size < sizeof head) {
        const ssize_t n = ::read(fd, head + size, sizeof head - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    for (const ContentPlugin &entry : kImportByContent)
        if (entry.offset + entry.length <= size && std::memcmp(head + entry.offset, entry.signature, entry.length) == 0)
            return &entry;
    return nullptr;
}

class Host {
public:
    explicit Host(const Options &options) : m_options(options), m_module(SearchDirectories(options))
    {
        if (m_options.hasResolution)
            m_config.WriteInt32(OUString("Resolution"), m_options.resolution);
        m_progress.enabled = m_options.progress;
    }

    int Info(const std::string &name)
    {
        PluginLibrary plugin;
        if (!LoadPlugin(name, plugin))
            return kExitFailed;
        std::unique_ptr<VersionRecord> record(plugin.Version()());
        if (!record) {
            Fail(name, "no version record");
            return kExitFailed;
        }
        std::printf("library: %s\n", plugin.Path().c_str());
        std::printf("build time: %s\n", Field(record->time).c_str());
        std::printf("build date: %s\n", Field(record->date).c_str());
        std::printf("update: %s\n", Field(record->update).c_str());
        std::printf("minor: %c\n", record->minor);
        std::printf("build: %s\n", Field(record->build).c_str());
        std::printf("platform: %s\n", Field(record->platform).c_str());
        std::printf("conversion: %s\n", plugin.Import() ? "GraphicImport" : "GraphicExport");
        const char *description = plugin.Description()();
        std::printf("description:\n%s", description ? description : "");
        return kExitOk;
    }

    int Import(const std::string &name, const std::string &in, const std::string &out)
    {
        if (int status = CheckOutputType(out, false))
            return status;
        m_progress.Begin(PluginBaseName(name));
        Graphic graphic;
        if (int status = ImportWithPlugin(name, in, graphic))
            return m_progress.End(status);
        m_progress.Advance(50);
        return m_progress.End(WritePicture(graphic, out));
    }

    int Export(const std::string &name, const std::string &in, const std::string &out)
    {
        PluginLibrary plugin;
        if (!LoadPlugin(name, plugin, Role::Export))
            return kExitFailed;
        m_progress.Begin(PluginBaseName(name));
        Graphic graphic;
        if (int status = ReadPicture(in, graphic))
            return m_progress.End(status);
        return m_progress.End(ExportWithPlugin(plugin, name, graphic, out));
    }

    int Convert(const std::string &in, const std::string &out)
    {
        const char *importer = Lookup(kImportByExtension, in);
        if (const ContentPlugin *content = ImporterByContent(in)) {
            if (!importer || std::strcmp(importer, content->plugin) != 0)
                Fail(in,
                     std::string("note: the file holds ") + content->kind + " although its name says "
                         + (Extension(in).empty() ? "nothing of its type" : "." + Extension(in)) + "; reading it with "
                         + content->plugin);
            importer = content->plugin;
        }
        const char *exporter = Lookup(kExportByExtension, out);
        if (!exporter)
            if (int status = CheckOutputType(out, true))
                return status;
        PluginLibrary exportPlugin;
        if (exporter && !LoadPlugin(exporter, exportPlugin, Role::Export))
            return kExitFailed;
        m_progress.Begin(BaseName(in));
        Graphic graphic;
        if (int status = importer ? ImportWithPlugin(importer, in, graphic) : ReadPicture(in, graphic))
            return m_progress.End(status);
        // An export plug-in reports the rest itself.
        if (!exporter)
            m_progress.Advance(50);
        return m_progress.End(exporter ? ExportWithPlugin(exportPlugin, exporter, graphic, out)
                                       : WritePicture(graphic, out));
    }

private:
    enum class Role { Any, Import, Export };

    template <size_t N> static const char *Lookup(const ExtensionPlugin (&table)[N], const std::string &path)
    {
        const std::string ext = Extension(path);
        for (const ExtensionPlugin &entry : table)
            if (ext == entry.extension)
                return entry.plugin;
        return nullptr;
    }

    template <size_t N> static std::string Field(const char (&field)[N])
    {
        return std::string(field, strnlen(field, N));
    }

    // "rasread" for "rasread", "/x/librasread.so" and "librasread.so".
    static std::string PluginBaseName(const std::string &name)
    {
        std::string base = name.substr(name.rfind('/') + 1);
        if (base.rfind("lib", 0) == 0 && name.find('/') != std::string::npos)
            base.erase(0, 3);
        const size_t dot = base.find(".so");
        if (dot != std::string::npos)
            base.erase(dot);
        return base;
    }

    // --plugin-dir directories first, then the usual places.
    static std::vector<std::string> SearchDirectories(const Options &options)
    {
        std::vector<std::string> dirs = options.pluginDirs;
        for (std::string &dir : DefaultPluginDirectories())
            dirs.push_back(std::move(dir));
        return dirs;
    }

    // 0 when OUT's type can be written, else the exit status after the message,
    // which lists the types that can be (with the export plug-ins' types for
    // `convert`). Only types other than PPM need the picture module.
    int CheckOutputType(const std::string &out, bool withExportPlugins)
    {
        const std::string ext = OutputType(out);
        if (ext == "ppm" || ext == "bmp")
            return kExitOk;
        std::string error;
        const bool loaded = m_module.Load(error);
        if (!loaded && !ext.empty()) {
            Fail(out, "." + ext + " files need " + error);
            return kExitFailed;
        }
        if (loaded && !ext.empty() && m_module.CanWrite(ext))
            return kExitOk;
        std::vector<std::string> types = m_module.WritableTypes();
        types.push_back("ppm");
        if (withExportPlugins)
            for (const ExtensionPlugin &entry : kExportByExtension)
                types.push_back(entry.extension);
        std::sort(types.begin(), types.end());
        types.erase(std::unique(types.begin(), types.end()), types.end());
        std::string list;
        for (const std::string &type : types)
            list += (list.empty() ? "" : ", ") + type;
        Fail(out,
             (ext.empty() ? std::string("no extension to tell the output type") : "unsupported output type ." + ext)
                 + "; supported output types: " + list);
        return kExitFailed;
    }

    bool LoadPlugin(const std::string &name, PluginLibrary &plugin, Role role = Role::Any)
    {
        std::string error;
        if (!plugin.Load(name, SearchDirectories(m_options), error)) {
            gProgress.Erase();
            std::fprintf(stderr, "filterhost: %s\n", error.c_str());
            return false;
        }
        if (role == Role::Import && !plugin.Import()) {
            Fail(name, "not an import plug-in (no GraphicImport)");
            return false;
        }
        if (role == Role::Export && !plugin.Export()) {
            Fail(name, "not an export plug-in (no GraphicExport)");
            return false;
        }
        return true;
    }

    int ImportWithPlugin(const std::string &name, const std::string &in, Graphic &graphic)
    {
        PluginLibrary plugin;
        if (!LoadPlugin(name, plugin, Role::Import))
            return kExitFailed;
        const MappedInput reading(in);
        // Standard input is read where the command line names it
        // (/dev/stdin); any other FIFO or device is refused without waiting.
        std::string reason;
        const int fd = mason::openInput(in, &reason, mason::StandardInput::Allowed);
        if (fd < 0) {
            FailInput(in, "cannot open: " + reason);
            return kExitFailed;
        }
        QxFileStream stream(fd, QxFileStream::Mode::Read);
        stream.UseMappedReads(); // OnBusError covers a file cut short meanwhile
        const uint64_t start = stream.Tell();
        const bool ok = plugin.Import()(stream, graphic, &ProgressBar::Report, &m_progress,
                                        m_options.hasResolution ? &m_config : nullptr);
        if (!ok || graphic.IsNone()) {
            std::string reason;
            for (const PluginDiagnosis &entry : kDiagnoses)
                if (PluginBaseName(name) == entry.plugin)
                    reason = entry.diagnose(stream, start);
            Fail(in, reason.empty() ? PluginBaseName(name) + " could not import the file" : reason);
            return kExitFailed;
        }
        // A picture whose data ends early is refused, not filled in.
        if (stream.IsEof()) {
            graphic = Graphic();
            FailInput(in, in + " is cut short");
            return kExitFailed;
        }
        return kExitOk;
    }

    int ExportWithPlugin(PluginLibrary &plugin, const std::string &name, const Graphic &graphic, const std::string &out)
    {
        mason::AtomicFile file(out);
        if (!file.open()) {
            Fail(out, "cannot write: " + file.errorString());
            return kExitFailed;
        }
        bool ok = false;
        QxErrCode error = QXERRCODE_NONE;
        {
            QxFileStream stream(file.descriptor());
            ok = plugin.Export()(stream, graphic, &ProgressBar::Report, &m_progress,
                                 m_options.hasResolution ? &m_config : nullptr);
            stream.Flush();
            error = stream.GetError();
            if (error != QXERRCODE_NONE)
                file.setWriteError(stream.GetWriteErrno());
        }
        if (!ok) {
            Fail(out, PluginBaseName(name) + " could not write the picture");
            return kExitFailed;
        }
        if (error == QXERRCODE_IO_ABORT) {
            Fail(out, "cancelled");
            return kExitFailed;
        }
        if (error != QXERRCODE_NONE || !file.commit()) {
            Fail(out, "cannot write: " + file.errorString());
            return kExitFailed;
        }
        return kExitOk;
    }

    int ReadPicture(const std::string &in, Graphic &graphic)
    {
        std::string error;
        if (!ReadPictureFile(in, m_module, graphic, error)) {
            FailInput(in, error);
            return kExitFailed;
        }
        return kExitOk;
    }

    int WritePicture(const Graphic &graphic, const std::string &out)
    {
        std::string error;
        if (!WritePictureFile(graphic, out, m_module, error)) {
            Fail(out, error);
            return kExitFailed;
        }
        return kExitOk;
    }

    Options m_options;
    PictureModule m_module;
    FilterConfigItem m_config;
    ProgressBar &m_progress = gProgress;
};

bool ParseInt32(const std::string &text, int32_t &value)
{
    if (text.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

int RunCommand(int argc, char **argv)
{
    mason::installTemporaryFileCleanup();
    struct sigaction busError {};
    busError.sa_handler = &OnBusError;
    sigemptyset(&busError.sa_mask);
    sigaction(SIGBUS, &busError, nullptr);

    Options options;
    options.progress = isatty(STDERR_FILENO) == 1;
    std::string output;
    ArgumentReader reader(argc, argv);
    while (reader.Next()) {
        const std::string &key = reader.Name();
        const bool inlineValue = reader.HasInlineValue();
        std::string value;
        if (!reader.IsOption()) {
            options.arguments.push_back(reader.Argument());
        } else if ((key == "-h" || key == "--help") && !inlineValue) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelpClosing, stdout);
            return kExitOk;
        } else if (key == "--version" && !inlineValue) {
            std::printf("filterhost %s\n", FILTERHOST_VERSION);
            return kExitOk;
        } else if (key == "-o" || key == "--output") {
            if (const std::string error = reader.TakeOutput(output); !error.empty())
                return UsageError(error);
        } else if (key == "--plugin-dir") {
            if (!reader.TakeValue(value) || value.empty())
                return UsageError("--plugin-dir needs a directory");
            options.pluginDirs.push_back(value);
        } else if (key == "--resolution") {
            if (!reader.TakeValue(value) || !ParseInt32(value, options.resolution))
                return UsageError("--resolution needs a whole number");
            options.hasResolution = true;
        } else if (key == "--progress" && !inlineValue) {
            options.progress = true;
        } else if (key == "--no-progress" && !inlineValue) {
            options.progress = false;
        } else {
            return UsageError("unknown option " + reader.Argument());
        }
    }

    std::vector<std::string> &a = options.arguments;
    if (a.empty())
        return UsageError("missing command");
    const std::string command = a[0];
    // -o OUT stands for the last argument of the commands that write.
    if (!output.empty()) {
        if (command != "import" && command != "export" && command != "convert")
            return UsageError(command + " writes no file; -o does not go with it");
        a.push_back(output);
    }
    Host host(options);
    // An output that is the input would destroy it: refused before anything is read or written.
    if ((command == "import" && a.size() == 4) || (command == "export" && a.size() == 4)
        || (command == "convert" && a.size() == 3)) {
        if (const auto clash = mason::findOutputClash({a[a.size() - 2]}, {a.back()})) {
            gProgress.Erase();
            std::fprintf(stderr, "filterhost: %s\n", clash->c_str());
            return kExitFailed;
        }
    }
    if (command == "info" && a.size() == 2)
        return host.Info(a[1]);
    if (command == "import" && a.size() == 4)
        return host.Import(a[1], a[2], a[3]);
    if (command == "export" && a.size() == 4)
        return host.Export(a[1], a[2], a[3]);
    if (command == "convert" && a.size() == 3)
        return host.Convert(a[1], a[2]);
    if (command == "info" || command == "import" || command == "export" || command == "convert")
        return UsageError("wrong number of arguments for " + command);
    return UsageError("unknown command " + command);
}

} // namespace

int Run(int argc, char **argv)
{
    const int status = RunCommand(argc, argv);
    // What was printed must have reached standard output: a full disk or a
    // closed pipe is a failure, not a silent loss.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Fail("standard output", std::string("cannot write: ") + std::strerror(errno));
        return kExitFailed;
    }
    return status;
}

} // namespace filterhost
