#pragma once

#include "filters/common/qxfilter.h"

#include <string>
#include <vector>

namespace filterhost {

/// One loaded plug-in library and its exports, found by name as the office
/// host does. The library stays loaded while this object lives.
class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    /// `name` is a plug-in name ("rasread", looked up as librasread.so in each of
    /// `directories` in turn) or a path to a library file (it contains a '/').
    /// On failure returns false with `error` set.
    bool Load(const std::string &name, const std::vector<std::string> &directories, std::string &error);

    const std::string &Path() const { return m_path; }
    /// Null when the library does not have that export.
    PFilterImportCall Import() const { return m_import; }
    PFilterExportCall Export() const { return m_export; }
    PVersionInfoCall Version() const { return m_version; }
    PDescriptionCall Description() const { return m_description; }

private:
    void *m_handle = nullptr;
    std::string m_path;
    PFilterImportCall m_import = nullptr;
    PFilterExportCall m_export = nullptr;
    PVersionInfoCall m_version = nullptr;
    PDescriptionCall m_description = nullptr;
};

/// Where plug-ins are looked for when no --plugin-dir is given: the installed
/// private folder relative to the running executable (../lib/mason), or the
/// build tree's ../lib when that folder does not exist.
std::vector<std::string> DefaultPluginDirectories();

} // namespace filterhost
