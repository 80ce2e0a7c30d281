#include "common/samefile.h"

#include "common/atomicfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace mason {

namespace {

// Where a path leads: its device and inode when the file exists, and its
// resolved path either way (the directory resolved by the kernel, the last
// component followed through links by hand, as the writer does).
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved;
};

std::string resolvedPath(const std::string &path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return buffer;
    // A file that does not exist yet: its directory resolved, its name kept.
    const OutputDecision decision = decideOutput(path);
    const std::string target = decision.target.empty() ? path : decision.target;
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (::realpath(directory.c_str(), buffer))
        return std::string(buffer) + (std::string(buffer) == "/" ? "" : "/") + name;
    return target;
}

Identity identityOf(const std::string &path)
{
    Identity identity;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        identity.exists = true;
        identity.device = st.st_dev;
        identity.inode = st.st_ino;
    }
    identity.resolved = resolvedPath(path);
    return identity;
}

bool same(const Identity &a, const Identity &b)
{
    if (a.exists && b.exists)
        return a.device == b.device && a.inode == b.inode;
    return a.resolved == b.resolved;
}

} // namespace

bool sameFile(const std::string &a, const std::string &b)
{
    return same(identityOf(a), identityOf(b));
}

std::optional<std::string> findOutputClash(const std::vector<std::string> &inputs,
                                           const std::vector<std::string> &outputs)
{
    std::vector<Identity> inputIds;
    for (const std::string &input : inputs)
        inputIds.push_back(identityOf(input));
    std::vector<std::pair<std::string, Identity>> seen;
    for (const std::string &output : outputs) {
        if (output.empty() || decideOutput(output).kind == OutputKind::Direct)
            continue;
        const Identity id = identityOf(output);
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (same(id, inputIds[i]))
                return output + " is also an input (" + inputs[i] + ")";
        }
        for (const auto &[other, otherId] : seen) {
            if (same(id, otherId))
                return output + " is also an output (" + other + ")";
        }
        seen.emplace_back(output, id);
    }
    return std::nullopt;
}

} // namespace mason
