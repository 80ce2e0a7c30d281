/*
 * Maps a paint tool to its label; every tool yields "Normal Paint".
 */
#include "map_editor/core/mapdefines.h"

namespace tilemason {

QString toolLabel(PaintTool tool)
{
    switch (tool) {
    case PaintTool::NormalPaint: break;
    }
    return QStringLiteral("Normal Paint");
}

} // namespace tilemason
