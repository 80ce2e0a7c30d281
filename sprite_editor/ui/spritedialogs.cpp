#include "spritedialogs.h"

#include "importdlg.h"

#include "core/spritecexport.h"
#include "core/spritewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace spritemason {

namespace {

// Dialog units of the 8-point dialog font: a quarter of its average character
// width (6 pixels) across, an eighth of its height (13 pixels) down.
QRect dialogUnits(int x, int y, int width, int height)
{
    const auto across = [](int units) { return (units * 6 + 2) / 4; };
    const auto down = [](int units) { return (units * 13 + 4) / 8; };
    return QRect(across(x), down(y), across(width), down(height));
}

void useDialogFont(QWidget *dialog)
{
    QFont small = dialog->font();
    small.setPointSize(8);
    dialog->setFont(small);
}

QLabel *staticText(QWidget *parent, const QString &text, QRect rect, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(rect);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QPushButton *makeDoneButton(QDialog *dialog, QRect rect)
{
    auto *button = new QPushButton(QStringLiteral("Done"), dialog);
    button->setObjectName(QStringLiteral("doneButton"));
    button->setGeometry(rect);
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    return button;
}

QString lineBreaks(const QString &text)
{
    QString shown = text;
    return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(aboutTitle());
    useDialogFont(this);
    setFixedSize(dialogUnits(0, 0, 195, 81).size());
    auto *frame = new QGroupBox(this);
    frame->setGeometry(dialogUnits(3, 0, 189, 78));
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    icon->setGeometry(QRect(dialogUnits(9, 8, 0, 0).topLeft(), QSize(32, 32)));
    staticText(this, aboutProgramLine(), dialogUnits(10, 8, 175, 8), Qt::AlignHCenter)
        ->setObjectName(QStringLiteral("programLine"));
    staticText(this, aboutVersionLine(), dialogUnits(10, 17, 175, 8))->setObjectName(QStringLiteral("versionLine"));
    const QStringList maker = aboutMakerLines();
    for (int i = 0; i < maker.size() && i < 2; ++i)
        staticText(this, maker[i], dialogUnits(10, 26 + 9 * i, 175, 8))
            ->setObjectName(QStringLiteral("makerLine%1").arg(i + 1));
    m_webLine = staticText(this, makerWebAddress(), dialogUnits(10, 44, 175, 8), Qt::AlignHCenter);
    m_webLine->setObjectName(QStringLiteral("webLine"));
    m_webLine->setCursor(Qt::PointingHandCursor);
    m_webLine->installEventFilter(this);
    m_done = makeDoneButton(this, dialogUnits(71, 58, 51, 14));
}

bool CAboutDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_webLine && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The result is ignored: without a browser nothing opens.
        QDesktopServices::openUrl(makerWebUrl(QCoreApplication::applicationDirPath()));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

CQuickHelpDlg::CQuickHelpDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CQuickHelpDlg"));
    setWindowTitle(QStringLiteral("Quick Help"));
    useDialogFont(this);
    setFixedSize(dialogUnits(0, 0, 284, 212).size());
    auto *frame = new QGroupBox(this);
    frame->setGeometry(dialogUnits(3, 0, 278, 209));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("helpText"));
    m_text->setGeometry(dialogUnits(8, 8, 268, 174));
    m_text->setReadOnly(true);
    // Read-only, but the text can be selected with mouse or keyboard and copied.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setPlainText(lineBreaks(QuickHelpText()));
    m_done = makeDoneButton(this, dialogUnits(117, 189, 50, 14));
    m_done->setFocus();
}

CExportDlg::CExportDlg(const ExportSettings &defaults, mason::Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("CExportDlg"));
    setWindowTitle(QStringLiteral("Export as \"C\" source"));
    useDialogFont(this);
    setFixedSize(360, 150);
    staticText(this, QStringLiteral("Export name"), QRect(10, 10, 90, 22));
    m_name = new QLineEdit(defaults.name, this);
    m_name->setObjectName(QStringLiteral("exportName"));
    m_name->setGeometry(105, 10, 245, 22);
    staticText(this, QStringLiteral("Export folder"), QRect(10, 40, 90, 22));
    m_folder = new QLineEdit(defaults.folder, this);
    m_folder->setObjectName(QStringLiteral("exportFolder"));
    m_folder->setGeometry(105, 40, 170, 22);
    m_folder->setReadOnly(true);
    m_browse = new QPushButton(QStringLiteral("Browse"), this);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    m_browse->setGeometry(280, 40, 70, 22);
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &CExportDlg::Browse);
    m_comments = new QCheckBox(QStringLiteral("Include comments in the exported files"), this);
    m_comments->setObjectName(QStringLiteral("commentsBox"));
    m_comments->setGeometry(10, 72, 340, 22);
    m_comments->setChecked(defaults.comments);
    auto *exportButton = new QPushButton(QStringLiteral("Export"), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setGeometry(190, 110, 75, 25);
    exportButton->setDefault(true);
    connect(exportButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setGeometry(275, 110, 75, 25);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ExportSettings CExportDlg::settings() const
{
    ExportSettings settings;
    settings.name = m_name->text();
    settings.folder = m_folder->text();
    settings.comments = m_comments->isChecked();
    return settings;
}

void CExportDlg::Browse()
{
    if (const auto folder = m_dialogs.chooseFolder(exportFolderTitle(), QDir::homePath()))
        m_folder->setText(*folder);
}

std::optional<ExportSettings> QtDialogs::exportSettings(const ExportSettings &defaults)
{
    CExportDlg dialog(defaults, *this, parentWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}

std::optional<ImportSettings> QtDialogs::importSettings(const ImportDialogRequest &request)
{
    CImportSettingsDlg dialog(request, parentWindow());
    dialog.exec();
    return dialog.answer();
}

void QtDialogs::aboutBox()
{
    CAboutDlg dialog(parentWindow());
    dialog.exec();
}

void QtDialogs::quickHelp()
{
    CQuickHelpDlg dialog(parentWindow());
    dialog.exec();
}

} // namespace spritemason
