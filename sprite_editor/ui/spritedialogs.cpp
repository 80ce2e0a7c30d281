/*
 * Builds spritemason's about box, quick help and export dialog, and implements the Qt side of the
 * Dialogs interface by running each of them modally over parentWindow() and handing back what the
 * user chose. The about box sizes itself from its layout. The quick help places its controls at
 * rectangles converted from dialog units by dialogUnits, and the export dialog places its controls
 * at fixed pixel rectangles. Export settings are read from the widgets only after exec returns
 * Accepted; a rejected export yields no settings.
 */
#include "sprite_editor/ui/spritedialogs.h"

#include "sprite_editor/ui/importdlg.h"

#include "sprite_editor/core/exportcommand.h"
#include "sprite_editor/core/spritewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace spritemason {

namespace {

// Dialog units of the 8-point dialog font: a quarter of its average character
// width (6 pixels) across, an eighth of its height (13 pixels) down.
QRect dialogUnits(int x, int y, int width, int height)
{
    // Each lambda rounds to the nearest pixel: across(284) is (1704 + 2) / 4 = 426 and down(212)
    // is (2756 + 4) / 8 = 345.
    const auto across = [](int units) { return (units * 6 + 2) / 4; };
    const auto down = [](int units) { return (units * 13 + 4) / 8; };
    return QRect(across(x), down(y), across(width), down(height));
}

void useDialogFont(QWidget *dialog)
{
    // Only the point size changes; the family and style stay the ones the dialog already has.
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
    // As the default button, Done is pressed by Enter, so Enter closes the dialog through accept
    // just as a click does.
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    return button;
}

QString lineBreaks(const QString &text)
{
    // Windows line ends become single newlines; a lone carriage return is left as it is.
    QString shown = text;
    return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(aboutTitle());
    useDialogFont(this);
    // The box keeps the template's order (frame, icon at the top left, the
    // lines, Done below) but is laid out from what its texts measure in the
    // font at hand, so that no line is clipped and the icon covers none.
    auto *frame = new QGroupBox(this);
    auto *icon = new QLabel(frame);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    // The icon is the application-wide window icon drawn at 32 by 32; if no icon is set, the label
    // shows nothing.
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    icon->setFixedSize(32, 32);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Each line is a child of the frame and is stacked in call order in lines; the label is
    // returned so that the web line can be kept.
    const auto addLine = [&](const QString &text, const QString &name, Qt::Alignment alignment) {
        auto *line = new QLabel(text, frame);
        line->setObjectName(name);
        line->setAlignment(alignment | Qt::AlignVCenter);
        lines->addWidget(line);
        return line;
    };
    addLine(aboutProgramLine(), QStringLiteral("programLine"), Qt::AlignHCenter);
    addLine(aboutVersionLine(), QStringLiteral("versionLine"), Qt::AlignLeft);
    const QStringList maker = aboutMakerLines();
    // At most two maker lines are shown, named makerLine1 and makerLine2; with fewer lines, only
    // those are added.
    for (int i = 0; i < maker.size() && i < 2; ++i)
        addLine(maker[i], QStringLiteral("makerLine%1").arg(i + 1), Qt::AlignLeft);
    // The address that is shown comes from makerWebAddress, while the one that is opened is
    // derived from the application's folder, so the two are computed separately.
    m_webUrl = makerWebUrl(QCoreApplication::applicationDirPath());
    m_webLine = addLine(QString::fromStdString(makerWebAddress()), QStringLiteral("webLine"), Qt::AlignHCenter);
    // The line is a link only when it leads somewhere.
    if (!m_webUrl.isEmpty()) {
        m_webLine->setCursor(Qt::PointingHandCursor);
        m_webLine->setToolTip(m_webUrl.toDisplayString());
        // After this call, eventFilter below sees the label's events; without an address the
        // filter is never installed, and clicking the line does nothing.
        m_webLine->installEventFilter(this);
    }
    auto *inside = new QHBoxLayout(frame);
    inside->addWidget(icon, 0, Qt::AlignTop);
    inside->addSpacing(8);
    inside->addLayout(lines);

    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(frame);
    outer->addWidget(m_done, 0, Qt::AlignHCenter);
    // SetFixedSize gives the dialog its layout's size hint and prevents resizing, so the box
    // always fits the measured texts.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

bool CAboutDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the web line opens the address; presses, other buttons and
    // other objects fall through to QDialog.
    if (watched == m_webLine && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The result is ignored: without a browser nothing opens.
        QDesktopServices::openUrl(m_webUrl);
        // Returning true consumes the release, so the label does not handle it any further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

CQuickHelpDlg::CQuickHelpDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CQuickHelpDlg"));
    setWindowTitle(QStringLiteral("Quick Help"));
    useDialogFont(this);
    // Fixed at 284 by 212 dialog units, which is 426 by 345 pixels; the frame, the text and Done
    // are placed in the same units.
    setFixedSize(dialogUnits(0, 0, 284, 212).size());
    auto *frame = new QGroupBox(this);
    frame->setGeometry(dialogUnits(3, 0, 278, 209));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("helpText"));
    m_text->setGeometry(dialogUnits(8, 8, 268, 174));
    m_text->setReadOnly(true);
    // Read-only, but the text can be selected with mouse or keyboard and copied.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Long lines wrap at the box's edge (between words) instead of running
    // out of sight behind a scroll bar.
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setPlainText(lineBreaks(QuickHelpText()));
    m_done = makeDoneButton(this, dialogUnits(117, 189, 50, 14));
    // Focus starts on Done rather than in the text box.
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
    m_name = new QLineEdit(QString::fromStdString(defaults.name), this);
    m_name->setObjectName(QStringLiteral("exportName"));
    m_name->setGeometry(105, 10, 245, 22);
    staticText(this, QStringLiteral("Export folder"), QRect(10, 40, 90, 22));
    m_folder = new QLineEdit(QString::fromStdString(defaults.folder), this);
    m_folder->setObjectName(QStringLiteral("exportFolder"));
    m_folder->setGeometry(105, 40, 170, 22);
    // The folder can only change through Browse, so settings() never returns a typed-in folder.
    m_folder->setReadOnly(true);
    m_browse = new QPushButton(QStringLiteral("Browse"), this);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    m_browse->setGeometry(280, 40, 70, 22);
    // Browse and Cancel are not auto-default, so Enter goes to Export, the default, even while one
    // of them has the focus.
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

// Reads the widgets as they stand when called; QtDialogs calls it only after the dialog has been
// accepted.
ExportSettings CExportDlg::settings() const
{
    ExportSettings settings;
    settings.name = m_name->text().toStdString();
    settings.folder = m_folder->text().toStdString();
    settings.comments = m_comments->isChecked();
    return settings;
}

void CExportDlg::Browse()
{
    // The folder browser opens at the home folder; an empty result, from a cancelled browser,
    // leaves the current folder unchanged.
    if (const auto folder = m_dialogs.chooseFolder(exportFolderTitle(), QDir::homePath()))
        m_folder->setText(*folder);
}

std::optional<ExportSettings> QtDialogs::exportSettings(const ExportSettings &defaults)
{
    CExportDlg dialog(defaults, *this, parentWindow());
    // Any result other than Accepted, such as Cancel or the close box, gives no settings.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}

std::optional<ImportSettings> QtDialogs::importSettings(const ImportDialogRequest &request)
{
    CImportSettingsDlg dialog(request, parentWindow());
    // The result of exec is not checked; the dialog's answer, which may be empty, is returned as
    // it is.
    dialog.exec();
    return dialog.answer();
}

void QtDialogs::aboutBox()
{
    CAboutDlg dialog(parentWindow());
    // exec blocks until Done or the close box is used; the dialog is a local and is destroyed when
    // the call returns.
    dialog.exec();
}

void QtDialogs::quickHelp()
{
    CQuickHelpDlg dialog(parentWindow());
    dialog.exec();
}

} // namespace spritemason
