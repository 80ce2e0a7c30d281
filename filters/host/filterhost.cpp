// filterhost: loads the filter plug-ins the way the office host does and runs
// one conversion per call.

#include "filterhost.h"

#include "atomicfile.h"
#include "diagnose.h"
#include "pictureio.h"
#include "picturemodule.h"
#include "pluginloader.h"

#include "qxhost.h"

#include <signal.h>
#include <unistd.h>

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
    const char* extension;
    const char* plugin;
};
constexpr ExtensionPlugin kImportByExtension[] = {
    {"ras", "rasread"},
    {"pcd", "pcdread"},
};
constexpr ExtensionPlugin kExportByExtension[] = {
    {"ras", "raswrite"},
    {"xpm", "xpmwrite"},
};

// Plug-ins that can tell why a file was refused.
struct PluginDiagnosis {
    const char* plugin;
    DiagnoseFile diagnose;
};
constexpr PluginDiagnosis kDiagnoses[] = {
    {"rasread", &DiagnoseRasFile},
};

constexpr const char* kUsage =
    "usage: filterhost [OPTIONS] COMMAND ARGS\n"
    "\n"
    "commands:\n"
    "  info PLUGIN             the plug-in's version record and description\n"
    "  import PLUGIN IN OUT    import IN with the plug-in, write OUT (.ppm, .png, .bmp, ...)\n"
    "  export PLUGIN IN OUT    read the picture IN (.ppm, .png, .bmp, .gif, .jpg), export OUT with the plug-in\n"
    "  convert IN OUT          pick the plug-ins by the extensions (.ras, .pcd, .xpm; others through the picture reader/writer)\n"
    "\n"
    "PLUGIN is a name such as rasread or raswrite, or the path of a plug-in library.\n"
    "OUT may be - for standard output (binary PPM unless the command exports with a plug-in).\n"
    "\n"
    "options:\n"
    "  --plugin-dir DIR        look for plug-ins in DIR first\n"
    "  --resolution N          the filter configuration value \"Resolution\" (Photo CD: 0, 1, 2)\n"
    "  --progress              show a progress bar on standard error (default when it is a terminal)\n"
    "  --no-progress           never show the progress bar\n"
    "  --help                  this text\n"
    "\n"
    "exit status: 0 success, 1 a conversion or a file failed, 2 usage error\n";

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
const char* volatile gMappedInput = nullptr;

void WriteToStandardError(const char* text) {
    size_t length = 0;
    while (text[length]) ++length;
    while (length > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void OnBusError(int) {
    WriteToStandardError("filterhost: ");
    WriteToStandardError(gMappedInput ? gMappedInput : "the input file");
    WriteToStandardError(": the file was cut short while it was being read\n");
    _exit(kExitFailed);
}

// Names the input file for OnBusError while it is being read.
struct MappedInput {
    explicit MappedInput(const std::string& path) { gMappedInput = path.c_str(); }
    ~MappedInput() { gMappedInput = nullptr; }
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;
};

void Fail(const std::string& subject, const std::string& what) {
    std::fprintf(stderr, "filterhost: %s: %s\n", subject.c_str(), what.c_str());
}

int UsageError(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "filterhost: %s\n", message.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Draws a bar on standard error from the plug-in's progress reports.
struct ProgressBar {
    bool enabled = false;
    std::string label;
    int last = -1;

    static uint8_t Report(void* callerData, uint16_t percent) {
        auto* self = static_cast<ProgressBar*>(callerData);
        if (!self->enabled || percent == self->last) return 0;
        self->last = percent;
        const int shown = percent > 100 ? 100 : percent;
        char bar[41];
        for (int i = 0; i < 40; ++i) bar[i] = i < shown * 40 / 100 ? '#' : '.';
        bar[40] = '\0';
        std::fprintf(stderr, "\r%s [%s] %3d%%", self->label.c_str(), bar, shown);
        std::fflush(stderr);
        return 0;
    }
    void Finish() {
        if (enabled && last >= 0) std::fputc('\n', stderr);
        last = -1;
    }
};

class Host {
public:
    explicit Host(const Options& options) : options_(options), module_(SearchDirectories(options)) {
        if (options_.hasResolution) config_.WriteInt32(OUString("Resolution"), options_.resolution);
        progress_.enabled = options_.progress;
    }

    int Info(const std::string& name) {
        PluginLibrary plugin;
        if (!LoadPlugin(name, plugin)) return kExitFailed;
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
        const char* description = plugin.Description()();
        std::printf("description:\n%s", description ? description : "");
        return kExitOk;
    }

    int Import(const std::string& name, const std::string& in, const std::string& out) {
        if (int status = CheckOutputType(out)) return status;
        Graphic graphic;
        if (int status = ImportWithPlugin(name, in, graphic)) return status;
        return WritePicture(graphic, out);
    }

    int Export(const std::string& name, const std::string& in, const std::string& out) {
        PluginLibrary plugin;
        if (!LoadPlugin(name, plugin, Role::Export)) return kExitFailed;
        Graphic graphic;
        if (int status = ReadPicture(in, graphic)) return status;
        return ExportWithPlugin(plugin, name, graphic, out);
    }

    int Convert(const std::string& in, const std::string& out) {
        const char* importer = Lookup(kImportByExtension, in);
        const char* exporter = Lookup(kExportByExtension, out);
        if (!exporter)
            if (int status = CheckOutputType(out)) return status;
        PluginLibrary exportPlugin;
        if (exporter && !LoadPlugin(exporter, exportPlugin, Role::Export)) return kExitFailed;
        Graphic graphic;
        if (int status = importer ? ImportWithPlugin(importer, in, graphic) : ReadPicture(in, graphic)) return status;
        return exporter ? ExportWithPlugin(exportPlugin, exporter, graphic, out) : WritePicture(graphic, out);
    }

private:
    enum class Role { Any, Import, Export };

    template <size_t N>
    static const char* Lookup(const ExtensionPlugin (&table)[N], const std::string& path) {
        const std::string ext = Extension(path);
        for (const ExtensionPlugin& entry : table)
            if (ext == entry.extension) return entry.plugin;
        return nullptr;
    }

    template <size_t N>
    static std::string Field(const char (&field)[N]) {
        return std::string(field, strnlen(field, N));
    }

    // "rasread" for "rasread", "/x/librasread.so" and "librasread.so".
    static std::string PluginBaseName(const std::string& name) {
        std::string base = name.substr(name.rfind('/') + 1);
        if (base.rfind("lib", 0) == 0 && name.find('/') != std::string::npos) base.erase(0, 3);
        const size_t dot = base.find(".so");
        if (dot != std::string::npos) base.erase(dot);
        return base;
    }

    // --plugin-dir directories first, then the usual places.
    static std::vector<std::string> SearchDirectories(const Options& options) {
        std::vector<std::string> dirs = options.pluginDirs;
        for (std::string& dir : DefaultPluginDirectories()) dirs.push_back(std::move(dir));
        return dirs;
    }

    // 0 when OUT's type can be written, else the exit status after the message.
    // Only types other than PPM need the picture module.
    int CheckOutputType(const std::string& out) {
        const std::string ext = OutputType(out);
        if (ext == "ppm") return kExitOk;
        std::string error;
        if (!module_.Load(error)) {
            Fail(out, "." + ext + " files need " + error);
            return kExitFailed;
        }
        if (!module_.CanWrite(ext)) return UsageError(out + ": unsupported output type");
        return kExitOk;
    }

    bool LoadPlugin(const std::string& name, PluginLibrary& plugin, Role role = Role::Any) {
        std::string error;
        if (!plugin.Load(name, SearchDirectories(options_), error)) {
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

    int ImportWithPlugin(const std::string& name, const std::string& in, Graphic& graphic) {
        PluginLibrary plugin;
        if (!LoadPlugin(name, plugin, Role::Import)) return kExitFailed;
        const MappedInput reading(in);
        QxFileStream stream(in, QxFileStream::Mode::Read);
        if (!stream.IsOpen()) {
            Fail(in, std::string("cannot open: ") + std::strerror(stream.GetOpenErrno()));
            return kExitFailed;
        }
        stream.UseMappedReads();  // OnBusError covers a file cut short meanwhile
        const uint64_t start = stream.Tell();
        progress_.label = PluginBaseName(name);
        const bool ok = plugin.Import()(stream, graphic, &ProgressBar::Report, &progress_,
                                        options_.hasResolution ? &config_ : nullptr);
        progress_.Finish();
        if (!ok || graphic.IsNone()) {
            std::string reason;
            for (const PluginDiagnosis& entry : kDiagnoses)
                if (PluginBaseName(name) == entry.plugin) reason = entry.diagnose(stream, start);
            Fail(in, reason.empty() ? PluginBaseName(name) + " could not import the file" : reason);
            return kExitFailed;
        }
        if (stream.IsEof())
            Fail(in, "warning: the file ended before the picture was complete; the rest is filled in");
        return kExitOk;
    }

    int ExportWithPlugin(PluginLibrary& plugin, const std::string& name, const Graphic& graphic,
                         const std::string& out) {
        AtomicFile file(out);
        if (!file.Open()) {
            Fail(out, "cannot write: " + file.ErrorString());
            return kExitFailed;
        }
        progress_.label = PluginBaseName(name);
        bool ok = false;
        QxErrCode error = QXERRCODE_NONE;
        {
            QxFileStream stream(file.Descriptor());
            ok = plugin.Export()(stream, graphic, &ProgressBar::Report, &progress_,
                                 options_.hasResolution ? &config_ : nullptr);
            stream.Flush();
            error = stream.GetError();
            if (error != QXERRCODE_NONE) file.SetWriteError(stream.GetWriteErrno());
        }
        progress_.Finish();
        if (!ok) {
            Fail(out, PluginBaseName(name) + " could not write the picture");
            return kExitFailed;
        }
        if (error == QXERRCODE_IO_ABORT) {
            Fail(out, "cancelled");
            return kExitFailed;
        }
        if (error != QXERRCODE_NONE || !file.Commit()) {
            Fail(out, "cannot write: " + file.ErrorString());
            return kExitFailed;
        }
        return kExitOk;
    }

    int ReadPicture(const std::string& in, Graphic& graphic) {
        std::string error;
        if (!ReadPictureFile(in, module_, graphic, error)) {
            Fail(in, error);
            return kExitFailed;
        }
        return kExitOk;
    }

    int WritePicture(const Graphic& graphic, const std::string& out) {
        std::string error;
        if (!WritePictureFile(graphic, out, module_, error)) {
            Fail(out, error);
            return kExitFailed;
        }
        return kExitOk;
    }

    Options options_;
    PictureModule module_;
    FilterConfigItem config_;
    ProgressBar progress_;
};

bool ParseInt32(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

int RunCommand(int argc, char** argv) {
    InstallTemporaryFileCleanup();
    struct sigaction busError {};
    busError.sa_handler = &OnBusError;
    sigemptyset(&busError.sa_mask);
    sigaction(SIGBUS, &busError, nullptr);

    Options options;
    options.progress = isatty(STDERR_FILENO) == 1;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            options.arguments.push_back(arg);
            continue;
        }
        std::string value;
        std::string key = arg;
        const size_t eq = arg.find('=');
        const bool inlineValue = eq != std::string::npos;
        if (inlineValue) {
            key = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        auto takeValue = [&]() {
            if (inlineValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        if (key == "--") {
            optionsEnded = true;
        } else if (key == "--help" || key == "-h") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (key == "--plugin-dir") {
            if (!takeValue() || value.empty()) return UsageError("--plugin-dir needs a directory");
            options.pluginDirs.push_back(value);
        } else if (key == "--resolution") {
            if (!takeValue() || !ParseInt32(value, options.resolution))
                return UsageError("--resolution needs a whole number");
            options.hasResolution = true;
        } else if (key == "--progress" && !inlineValue) {
            options.progress = true;
        } else if (key == "--no-progress" && !inlineValue) {
            options.progress = false;
        } else {
            return UsageError("unknown option " + arg);
        }
    }

    const std::vector<std::string>& a = options.arguments;
    if (a.empty()) return UsageError("");
    Host host(options);
    const std::string& command = a[0];
    if (command == "info" && a.size() == 2) return host.Info(a[1]);
    if (command == "import" && a.size() == 4) return host.Import(a[1], a[2], a[3]);
    if (command == "export" && a.size() == 4) return host.Export(a[1], a[2], a[3]);
    if (command == "convert" && a.size() == 3) return host.Convert(a[1], a[2]);
    if (command == "info" || command == "import" || command == "export" || command == "convert")
        return UsageError("wrong number of arguments for " + command);
    return UsageError("unknown command " + command);
}

}  // namespace

int Run(int argc, char** argv) {
    const int status = RunCommand(argc, argv);
    // What was printed must have reached standard output: a full disk or a
    // closed pipe is a failure, not a silent loss.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Fail("standard output", std::string("cannot write: ") + std::strerror(errno));
        return kExitFailed;
    }
    return status;
}

}  // namespace filterhost
