#include "filters/host/pluginloader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace filterhost {

PluginLibrary::~PluginLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

bool PluginLibrary::Load(const std::string &name, const std::vector<std::string> &directories, std::string &error)
{
    std::vector<std::string> candidates;
    if (name.find('/') != std::string::npos) {
        candidates.push_back(name);
    } else {
        for (const std::string &dir : directories)
            candidates.push_back(dir + "/lib" + name + ".so");
    }
    std::string lastError = "no plug-in directory";
    for (const std::string &candidate : candidates) {
        if (access(candidate.c_str(), F_OK) != 0) {
            lastError = "not found";
            continue;
        }
        m_handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle) {
            m_path = candidate;
            break;
        }
        const char *message = dlerror();
        lastError = message ? message : "cannot load";
    }
    if (!m_handle) {
        error = "plug-in " + name + ": " + lastError;
        return false;
    }
    m_import = reinterpret_cast<PFilterImportCall>(dlsym(m_handle, "GraphicImport"));
    m_export = reinterpret_cast<PFilterExportCall>(dlsym(m_handle, "GraphicExport"));
    m_version = reinterpret_cast<PVersionInfoCall>(dlsym(m_handle, "GetVersionInfo"));
    m_description = reinterpret_cast<PDescriptionCall>(dlsym(m_handle, "component_getDescriptionFunc"));
    if (!m_version || !m_description || (!m_import && !m_export)) {
        error = "plug-in " + name + " (" + m_path + "): not a filter plug-in";
        return false;
    }
    return true;
}

std::vector<std::string> DefaultPluginDirectories()
{
    // The plug-ins lie at the same place relative to the program wherever the
    // tree was installed: the private folder (lib/mason, or the distribution's
    // library folder's mason/) once installed, ../lib in the build tree.
    // The build tree's folder is asked only when the installed one is absent,
    // so an installed program never looks into the system's library folder.
    std::vector<std::string> dirs;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return dirs;
    const std::string exe(self, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return dirs;
    const std::string bin = exe.substr(0, slash);
    const std::string installed = bin + "/" FILTERHOST_PLUGIN_DIR_FROM_BIN;
    struct stat st {};
    if (::stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        dirs.push_back(installed);
    else
        dirs.push_back(bin + "/../lib");
    return dirs;
}

} // namespace filterhost
