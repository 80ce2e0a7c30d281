#pragma once

#include <string>

namespace filterhost {

/// Why an import plug-in may have refused a file: one short phrase for the
/// user ("not a RAS file", "unsupported depth 16", "picture too large"), or an
/// empty text when the file's header shows no reason.
using DiagnoseFile = std::string (*)(const std::string& path);

/// The RAS header checks of the reader, in its order, with the bitmap size cap.
std::string DiagnoseRasFile(const std::string& path);

}  // namespace filterhost
