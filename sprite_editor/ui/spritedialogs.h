#pragma once

#include "sprite_editor/core/dialogs.h"

#include "common/ui/qtdialogs.h"

#include <QDialog>
#include <QUrl>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace spritemason {

// The secondary dialogs of spritemason, created per use and discarded. The
// main window never opens them itself: it asks through Dialogs, whose Qt
// implementation (QtDialogs below) runs them modally.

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
    // What the web line opens; empty when there is nothing to open.
    QUrl m_webUrl;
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

// The export dialog: name, folder (chosen with Browse through the dialogs) and
// whether comment lines are written.
class CExportDlg : public QDialog {
    Q_OBJECT
public:
    CExportDlg(const ExportSettings &defaults, mason::Dialogs &dialogs, QWidget *parent = nullptr);
    ExportSettings settings() const;

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *folderEdit() const { return m_folder; }
    QPushButton *browseButton() const { return m_browse; }
    QCheckBox *commentsBox() const { return m_comments; }

    void Browse();

private:
    mason::Dialogs &m_dialogs;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_browse = nullptr;
    QCheckBox *m_comments = nullptr;
};

// The program's dialogs: the shared message boxes, file dialogs and folder
// browser, and spritemason's own dialogs (those above and importdlg.h), modal
// to the main window.
class QtDialogs : public Dialogs, public mason::QtDialogs {
public:
    using mason::QtDialogs::QtDialogs;

    std::optional<ExportSettings> exportSettings(const ExportSettings &defaults) override;
    std::optional<ImportSettings> importSettings(const ImportDialogRequest &request) override;
    void aboutBox() override;
    void quickHelp() override;
};

} // namespace spritemason
