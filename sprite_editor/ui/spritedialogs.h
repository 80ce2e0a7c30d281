#pragma once

#include "core/spritemessages.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace spritemason {

// The secondary dialogs of spritemason, created per use and discarded. The
// main window never opens them itself: it asks through Messages, whose Qt
// implementation (QtMessages below) runs them modally.

// The about box: program, version, the project's lines and its web address,
// which opens in the desktop's browser when clicked.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
    QLabel *webLine() const { return m_webLine; }
    QPushButton *doneButton() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_webLine = nullptr;
    QPushButton *m_done = nullptr;
};

// The quick help: a fixed text in a read-only box that can be selected and
// copied.
class CQuickHelpDlg : public QDialog {
    Q_OBJECT
public:
    explicit CQuickHelpDlg(QWidget *parent = nullptr);
    QPlainTextEdit *textBox() const { return m_text; }
    QPushButton *doneButton() const { return m_done; }

private:
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_done = nullptr;
};

// The export dialog: name, folder (chosen with Browse through Messages) and
// whether comment lines are written.
class CExportDlg : public QDialog {
    Q_OBJECT
public:
    CExportDlg(const ExportSettings &defaults, Messages &messages, QWidget *parent = nullptr);
    ExportSettings settings() const;

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *folderEdit() const { return m_folder; }
    QPushButton *browseButton() const { return m_browse; }
    QCheckBox *commentsBox() const { return m_comments; }

    void Browse();

private:
    Messages &m_messages;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_browse = nullptr;
    QCheckBox *m_comments = nullptr;
};

// Message boxes, file dialogs and the dialogs above, modal to the main
// window. File dialogs start in the request's directory or the user's home
// directory, the folder browser in the user's home directory.
class QtMessages : public Messages {
public:
    explicit QtMessages(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    MessageAnswer show(const Message &message) override;
    std::optional<QString> openFile(const FileRequest &request) override;
    std::optional<QString> saveFile(const FileRequest &request) override;
    std::optional<QString> chooseFolder(const QString &title) override;
    std::optional<ExportSettings> exportSettings(const ExportSettings &defaults) override;
    std::optional<ImportSettings> importSettings(const ImportDialogRequest &request) override;
    void aboutBox() override;
    void quickHelp() override;

private:
    std::optional<QString> fileDialog(const FileRequest &request, bool forSaving);
    QPointer<QWidget> m_parent;
};

// The name filters of a file request in the file dialog's form
// ("Spritemason Sprite Project (*.velk)").
QStringList NameFilters(const FileRequest &request);

} // namespace spritemason
