#pragma once
#include "common/error.h"

#include <string>

namespace mason {

/// Whether an input may be the process's standard input when that is no
/// regular file: a name (such as /dev/stdin) that leads to the file open as
/// descriptor 0. Only a command that documents reading standard input
/// allows it.
enum class StandardInput { Refused, Allowed };

/// "PATH is not a regular file": the refusal of openInput().
std::string notRegularFileMessage(const std::string &path);

/// Opens PATH for reading, close-on-exec, without waiting for a writer: a
/// FIFO or a device would otherwise block the program in open() or in its
/// first read. Anything but a regular file is refused ("PATH is not a regular
/// file"), except standard input where allowed. Returns the descriptor, in
/// blocking mode again once the file is judged, or -1 with `error` set to the
/// system's reason or the refusal.
int openInput(const std::string &path, Error *error, StandardInput standardInput = StandardInput::Refused);

} // namespace mason
