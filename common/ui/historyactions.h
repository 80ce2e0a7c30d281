#pragma once

class QAction;
class QUndoStack;

namespace mason {

// Keeps an editor's Undo and Redo actions in step with its history: each is
// enabled while there is a step to undo or redo and names it ("&Undo Paint",
// plain "&Undo" when there is none). Redo answers Ctrl+Shift+Z and Ctrl+Y,
// Undo Ctrl+Z.
void followHistory(const QUndoStack &history, QAction *undo, QAction *redo);

} // namespace mason
