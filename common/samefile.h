#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mason {

/// True when the two paths name the same file: the same device and inode when
/// both exist, otherwise the same path once resolved (symbolic links followed,
/// dangling ones included, and "." and ".." taken out), so that two outputs that
/// do not exist yet are caught too.
bool sameFile(const std::string &a, const std::string &b);

/// Checks, before anything is written, that no output is one of the inputs or
/// another output. Outputs written directly ("-", devices, FIFOs) are not files
/// that could be lost and are left out. Returns the message for the user
/// ("OUT is also an input (IN)", "OUT is also an output (OTHER)") or nothing.
std::optional<std::string> findOutputClash(const std::vector<std::string> &inputs,
                                           const std::vector<std::string> &outputs);

} // namespace mason
