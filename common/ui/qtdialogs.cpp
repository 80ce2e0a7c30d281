/*
 * Maps the toolkit-neutral Message and FileRequest descriptions onto Qt's QMessageBox and
 * QFileDialog. makeMessageBox and setUpFileDialog only configure a dialog and messageAnswer only
 * translates a result, so each can be checked without showing anything; the QtDialogs members join
 * them with exec() on the stored parent widget.
 */
#include "common/ui/qtdialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace mason {

namespace {

// Exclamation and Warning share Qt's warning icon; None gives NoIcon.
QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Exclamation:
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Ok, the one single-button set, comes out as QMessageBox::Ok alone.
QMessageBox::StandardButtons toQt(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::SaveDiscardCancel: return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    case MessageButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const Message &message, QWidget *parent)
{
    QString text = message.text;
    // Each \r\n pair becomes one \n before the box is built, so the text shows one break per line
    // end.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto box = std::make_unique<QMessageBox>(toQt(message.icon), message.title, text, toQt(message.buttons), parent);
    // Enter must never throw work away: it saves, Escape cancels.
    if (message.buttons == MessageButtons::SaveDiscardCancel) {
        box->setDefaultButton(QMessageBox::Save);
        box->setEscapeButton(QMessageBox::Cancel);
    }
    // WindowModal blocks only the parent window; ApplicationModal blocks every window of the
    // program.
    box->setWindowModality(message.modality == MessageModality::Application ? Qt::ApplicationModal : Qt::WindowModal);
    return box;
}

MessageAnswer messageAnswer(int result, MessageButtons buttons)
{
    // Any value matching no standard button, as when the box is closed without one, drops through
    // to the second switch.
    switch (result) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Save: return MessageAnswer::Save;
    case QMessageBox::Discard: return MessageAnswer::Discard;
    default: break;
    }
    // Closed with the window's close button: the answer of its last button.
    switch (buttons) {
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
    case MessageButtons::SaveDiscardCancel: return MessageAnswer::Cancel;
    case MessageButtons::Ok: break;
    }
    return MessageAnswer::Ok;
}

void setUpFileDialog(QFileDialog &dialog, FileDialogMode mode, const FileRequest &request)
{
    dialog.setWindowTitle(request.title);
    // With no start directory the dialog keeps the folder Qt chose for it.
    if (!request.startDirectory.isEmpty())
        dialog.setDirectory(request.startDirectory);
    dialog.setNameFilters(nameFilters(request.filters));
    dialog.setDefaultSuffix(request.defaultExtension);
    if (mode == FileDialogMode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's option is the inverse of confirmOverwrite, so false turns the overwrite prompt off.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    // Preselects the suggested name, which the user can accept or edit.
    if (!request.defaultName.isEmpty())
        dialog.selectFile(request.defaultName);
}

MessageAnswer QtDialogs::message(const Message &message)
{
    // The box is owned here and deleted on return, even though it also has a parent.
    const std::unique_ptr<QMessageBox> box = makeMessageBox(message, m_parent);
    return messageAnswer(box->exec(), message.buttons);
}

std::optional<QString> QtDialogs::fileDialog(FileDialogMode mode, const FileRequest &request)
{
    QFileDialog dialog(m_parent);
    setUpFileDialog(dialog, mode, request);
    // A cancelled dialog, or an accepted one with nothing selected, yields nullopt; otherwise only
    // the first selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::chooseFolder(const QString &title, const QString &startDirectory)
{
    // An empty result, as on cancel, becomes nullopt.
    const QString folder = QFileDialog::getExistingDirectory(m_parent, title, startDirectory);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

} // namespace mason
