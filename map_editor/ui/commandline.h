#pragma once

#include "common/editorcommandline.h"

namespace tilemason {

// tilemason's words for the command line both editors share: its summary,
// description and what FILE is.
const mason::EditorProgram &commandLineProgram();

} // namespace tilemason
