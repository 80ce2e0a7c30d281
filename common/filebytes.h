#pragma once
#include "common/bytes.h"
#include "common/error.h"
#include "common/inputfile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mason {

/// Reads a whole input file of at most `maxBytes` bytes, opened as
/// openInput() opens it: anything but a regular file is refused without
/// waiting (standard input only where `standardInput` allows it). The bytes
/// are read in steps and counted as they come, so that a small file costs
/// little whatever the cap, and a file that grows while it is read is still
/// refused past the cap ("the file is larger than N bytes").
std::optional<Bytes> loadFileBytes(const std::string &path, std::int64_t maxBytes, Error *error,
                                   StandardInput standardInput = StandardInput::Refused);

/// The same from an open descriptor (which it does not close).
std::optional<Bytes> readAllBytes(int fd, std::int64_t maxBytes, Error *error);

} // namespace mason
