#pragma once

#include "map_editor/core/dialogs.h"
#include "map_editor/core/scrollbar.h"

#include <QScrollBar>

#include <exception>

namespace tilemason {

// Runs one event handler of a window. An arithmetic error of the editor's
// 16-bit rules is shown in a message box instead of ending the program.
template <typename F> void RunGuarded(Dialogs &dialogs, F &&work)
{
    try {
        work();
    } catch (const std::exception &error) {
        dialogs.inform(QString::fromUtf8(error.what()), QStringLiteral("Tilemason"), MessageIcon::Critical);
    }
}

// Shows a scroll bar's range, value and enabled state on its widget.
inline void ShowScrollBar(QScrollBar *bar, const ScrollRange &range, int value)
{
    bar->setRange(0, std::max(range.Max, 0));
    bar->setValue(value);
    bar->setEnabled(range.Enabled);
}

} // namespace tilemason
