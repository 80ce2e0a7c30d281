#include "spritedialogs.h"

#include "importdlg.h"

#include "core/spritecexport.h"
#include "core/spritewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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
    setWindowTitle(AboutTitle());
    useDialogFont(this);
    setFixedSize(dialogUnits(0, 0, 195, 81).size());
    auto *frame = new QGroupBox(this);
    frame->setGeometry(dialogUnits(3, 0, 189, 78));
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    icon->setGeometry(QRect(dialogUnits(9, 8, 0, 0).topLeft(), QSize(32, 32)));
    staticText(this, AboutProgramLine(), dialogUnits(10, 8, 175, 8), Qt::AlignHCenter)
        ->setObjectName(QStringLiteral("programLine"));
    staticText(this, AboutVersionLine(), dialogUnits(10, 17, 175, 8))->setObjectName(QStringLiteral("versionLine"));
    const QStringList maker = AboutMakerLines();
    for (int i = 0; i < maker.size() && i < 2; ++i)
        staticText(this, maker[i], dialogUnits(10, 26 + 9 * i, 175, 8))
            ->setObjectName(QStringLiteral("makerLine%1").arg(i + 1));
    m_webLine = staticText(this, MakerWebAddress(), dialogUnits(10, 44, 175, 8), Qt::AlignHCenter);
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
        QDesktopServices::openUrl(MakerWebUrl(QCoreApplication::applicationDirPath()));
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

CExportDlg::CExportDlg(const ExportSettings &defaults, Messages &messages, QWidget *parent)
    : QDialog(parent), m_messages(messages)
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
    if (const auto folder = m_messages.chooseFolder(ExportFolderTitle()))
        m_folder->setText(*folder);
}

QStringList NameFilters(const FileRequest &request)
{
    QStringList filters;
    for (const FileFilter &filter : request.filters) {
        // The dialog reads the patterns from the parentheses; the stored
        // patterns win over those written in the description ("*.*").
        QString description = filter.description;
        const qsizetype open = description.lastIndexOf(u'(');
        if (open > 0)
            description = description.left(open).trimmed();
        filters << description + QStringLiteral(" (") + filter.patterns.join(u' ') + u')';
    }
    return filters;
}

MessageAnswer QtMessages::show(const Message &message)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (message.icon) {
    case MessageIcon::Information: icon = QMessageBox::Information; break;
    case MessageIcon::Warning:
    case MessageIcon::Exclamation: icon = QMessageBox::Warning; break;
    case MessageIcon::Question: icon = QMessageBox::Question; break;
    case MessageIcon::None: break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (message.buttons == MessageButtons::YesNo)
        buttons = QMessageBox::Yes | QMessageBox::No;
    else if (message.buttons == MessageButtons::YesNoCancel)
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(icon, message.title, lineBreaks(message.text), buttons, m_parent);
    // A desktop application cannot block the whole desktop; a system-modal
    // box blocks every window of the program instead.
    box.setWindowModality(message.systemModal ? Qt::ApplicationModal : Qt::WindowModal);
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: break;
    }
    // Closing a question with its close box answers as its last button.
    switch (message.buttons) {
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
    case MessageButtons::Ok: break;
    }
    return MessageAnswer::Ok;
}

std::optional<QString> QtMessages::fileDialog(const FileRequest &request, bool forSaving)
{
    QFileDialog dialog(m_parent, request.title,
                       request.startDirectory.isEmpty() ? QDir::homePath() : request.startDirectory);
    dialog.setNameFilters(NameFilters(request));
    QString suffix = request.defaultExtension;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (forSaving) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.defaultName.isEmpty())
        dialog.selectFile(request.defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtMessages::openFile(const FileRequest &request)
{
    return fileDialog(request, false);
}

std::optional<QString> QtMessages::saveFile(const FileRequest &request)
{
    return fileDialog(request, true);
}

std::optional<QString> QtMessages::chooseFolder(const QString &title)
{
    const QString folder = QFileDialog::getExistingDirectory(m_parent, title, QDir::homePath());
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<ExportSettings> QtMessages::exportSettings(const ExportSettings &defaults)
{
    CExportDlg dialog(defaults, *this, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}

std::optional<ImportSettings> QtMessages::importSettings(const ImportDialogRequest &request)
{
    CImportSettingsDlg dialog(request, m_parent);
    dialog.exec();
    return dialog.answer();
}

void QtMessages::aboutBox()
{
    CAboutDlg dialog(m_parent);
    dialog.exec();
}

void QtMessages::quickHelp()
{
    CQuickHelpDlg dialog(m_parent);
    dialog.exec();
}

} // namespace spritemason
