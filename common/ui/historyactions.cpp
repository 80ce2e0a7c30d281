/*
 * Wires a QUndoStack to its Undo and Redo actions: shortcuts, current text and enabled state are
 * set once, then four signal connections keep the text and enabled state current as the stack
 * changes.
 */
#include "common/ui/historyactions.h"

#include <QAction>
#include <QUndoStack>

namespace mason {

namespace {

// Joins verb and step name with a space, e.g. "&Undo" and "Paint" give "&Undo Paint"; an empty
// step gives the bare verb.
QString namedStep(const QString &verb, const QString &step)
{
    return step.isEmpty() ? verb : verb + u' ' + step;
}

} // namespace

void followHistory(const QUndoStack &history, QAction *undo, QAction *redo)
{
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    undo->setText(namedStep(QStringLiteral("&Undo"), history.undoText()));
    redo->setText(namedStep(QStringLiteral("&Redo"), history.redoText()));
    // Initial state is set by hand because the change signals only fire on later changes.
    undo->setEnabled(history.canUndo());
    redo->setEnabled(history.canRedo());
    // Each action is the connection's context object, so the link ends when that action is
    // destroyed.
    QObject::connect(&history, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    QObject::connect(&history, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    QObject::connect(&history, &QUndoStack::undoTextChanged, undo,
                     [undo](const QString &step) { undo->setText(namedStep(QStringLiteral("&Undo"), step)); });
    QObject::connect(&history, &QUndoStack::redoTextChanged, redo,
                     [redo](const QString &step) { redo->setText(namedStep(QStringLiteral("&Redo"), step)); });
}

} // namespace mason
