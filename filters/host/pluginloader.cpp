#include "pluginloader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace filterhost {

PluginLibrary::~PluginLibrary() {
    if (handle_) dlclose(handle_);
}

bool PluginLibrary::Load(const std::string& name, const std::vector<std::string>& directories, std::string& error) {
    std::vector<std::string> candidates;
    if (name.find('/') != std::string::npos) {
        candidates.push_back(name);
    } else {
        for (const std::string& dir : directories) candidates.push_back(dir + "/lib" + name + ".so");
    }
    std::string lastError = "no plug-in directory";
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), F_OK) != 0) {
            lastError = "not found";
            continue;
        }
        handle_ = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) {
            path_ = candidate;
            break;
        }
        const char* message = dlerror();
        lastError = message ? message : "cannot load";
    }
    if (!handle_) {
        error = "plug-in " + name + ": " + lastError;
        return false;
    }
    import_ = reinterpret_cast<PFilterImportCall>(dlsym(handle_, "GraphicImport"));
    export_ = reinterpret_cast<PFilterExportCall>(dlsym(handle_, "GraphicExport"));
    version_ = reinterpret_cast<PVersionInfoCall>(dlsym(handle_, "GetVersionInfo"));
    description_ = reinterpret_cast<PDescriptionCall>(dlsym(handle_, "component_getDescriptionFunc"));
    if (!version_ || !description_ || (!import_ && !export_)) {
        error = "plug-in " + name + " (" + path_ + "): not a filter plug-in";
        return false;
    }
    return true;
}

std::vector<std::string> DefaultPluginDirectories() {
    std::vector<std::string> dirs;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string exe(self, static_cast<size_t>(n));
        const size_t slash = exe.rfind('/');
        if (slash != std::string::npos) dirs.push_back(exe.substr(0, slash) + "/../lib");
    }
#ifdef FILTERHOST_BUILD_PLUGIN_DIR
    dirs.emplace_back(FILTERHOST_BUILD_PLUGIN_DIR);
#endif
    return dirs;
}

}  // namespace filterhost
