#pragma once

#include "filters/common/qxstream.h"

#include <cstdint>
#include <string>

namespace filterhost {

/// Why an import plug-in may have refused the file it read from `stream`
/// (which started at `start`): one short phrase for the user ("not a RAS
/// file", "unsupported depth 16", "picture too large"), or an empty text when
/// the file's header shows no reason. It reads the header again from the
/// stream, which still holds it when the input is a pipe.
using DiagnoseFile = std::string (*)(QxStream &stream, uint64_t start);

/// The RAS reader's own header checks (rasformat.h).
std::string DiagnoseRasFile(QxStream &stream, uint64_t start);

} // namespace filterhost
