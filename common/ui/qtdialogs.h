#pragma once

#include "common/dialogs.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QFileDialog;
class QMessageBox;

namespace mason {

// The message boxes, file dialogs and folder browser of the Qt programs,
// modal to a parent window. The editors derive their own dialogs from it.
class QtDialogs : public virtual Dialogs {
public:
    explicit QtDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    QWidget *parentWindow() const { return m_parent; }

    MessageAnswer message(const Message &message) override;
    std::optional<QString> fileDialog(FileDialogMode mode, const FileRequest &request) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &startDirectory) override;

private:
    QPointer<QWidget> m_parent;
};

// The message box that shows a message, set up but not yet shown.
std::unique_ptr<QMessageBox> makeMessageBox(const Message &message, QWidget *parent);

// What a message box with these buttons answers when exec() returned result
// (a QMessageBox::StandardButton, or something else when it was closed).
MessageAnswer messageAnswer(int result, MessageButtons buttons);

// Sets up an Open or Save dialog for a request: title, start directory, type
// list, default extension, preset name, and whether the file must exist or an
// existing one needs confirming.
void setUpFileDialog(QFileDialog &dialog, FileDialogMode mode, const FileRequest &request);

} // namespace mason
