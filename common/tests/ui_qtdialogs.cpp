/*
 * Checks the Qt side of the dialog layer: how makeMessageBox turns a Message into a QMessageBox,
 * how messageAnswer maps a dialog result back to a MessageAnswer, and how setUpFileDialog applies
 * a FileRequest to a QFileDialog. Table tests pair each input with the Qt state the dialog must
 * end up with, so a new icon or button set needs a new row here.
 */
#include "common/ui/qtdialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mason;

// The boxes are set up and judged without exec(), so no test waits on them.

TEST(QtDialogs, MessageBoxesShowTheMessage)
{
    // Expected Qt state for one Message: the icon, button set and modality the box must carry.
    struct Case {
        Message message;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality;
    };
    // One row per icon and every button set; Exclamation and Warning both expect
    // QMessageBox::Warning, and the saveChangesMessage row expects a window-modal warning with
    // Save, Discard and Cancel.
    const Case cases[] = {
        {{"Saved", "Tilemason", MessageIcon::None, MessageButtons::Ok, MessageModality::Application},
         QMessageBox::NoIcon,
         QMessageBox::Ok,
         Qt::ApplicationModal},
        {{"Gone", "Sure?", MessageIcon::Information, MessageButtons::YesNo, MessageModality::Window},
         QMessageBox::Information,
         QMessageBox::Yes | QMessageBox::No,
         Qt::WindowModal},
        {{"Why?", "Q", MessageIcon::Question, MessageButtons::OkCancel, MessageModality::Window},
         QMessageBox::Question,
         QMessageBox::Ok | QMessageBox::Cancel,
         Qt::WindowModal},
        {{"Overlap", "Unable", MessageIcon::Exclamation, MessageButtons::YesNoCancel, MessageModality::Window},
         QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         Qt::WindowModal},
        {{"Unable", "File Error", MessageIcon::Warning, MessageButtons::Ok, MessageModality::Application},
         QMessageBox::Warning,
         QMessageBox::Ok,
         Qt::ApplicationModal},
        {saveChangesMessage("castle.map", "Tilemason"), QMessageBox::Warning,
         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, Qt::WindowModal},
        {{"Broken", "Tilemason", MessageIcon::Critical, MessageButtons::Ok, MessageModality::Application},
         QMessageBox::Critical,
         QMessageBox::Ok,
         Qt::ApplicationModal},
    };
    // Parent for every box, so the last check can confirm makeMessageBox passes the parent on.
    QWidget window;
    for (const Case &c : cases) {
        const auto box = makeMessageBox(c.message, &window);
        // Tags any failure with the case's message text, since the loop gives no row number of its
        // own.
        SCOPED_TRACE(c.message.text.toStdString());
        EXPECT_EQ(box->text(), c.message.text);
        EXPECT_EQ(box->windowTitle(), c.message.title);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        EXPECT_EQ(box->windowModality(), c.modality);
        EXPECT_EQ(box->parentWidget(), &window);
    }
}

TEST(QtDialogs, TheUnsavedChangesQuestionSavesOnEnterAndCancelsOnEscape)
{
    // Built without a parent, as the box is only inspected; the full path passed in must appear
    // unchanged in the question.
    const auto box = makeMessageBox(saveChangesMessage("/home/u/castle.map", "Tilemason"), nullptr);
    EXPECT_EQ(box->text(), "Save changes to /home/u/castle.map?");
    ASSERT_NE(box->defaultButton(), nullptr);
    // Enter presses the default button, so it must be Save; Escape must map to Cancel, never to
    // Discard.
    EXPECT_EQ(box->standardButton(box->defaultButton()), QMessageBox::Save);
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->standardButton(qobject_cast<QAbstractButton *>(box->escapeButton())), QMessageBox::Cancel);
}

TEST(QtDialogs, MessageLineBreaksAreShownAsLineBreaks)
{
    // A Windows-style \r\n pair is expected to reach the box as a single \n.
    const auto box = makeMessageBox({"Unable to Save to\r\nfile path:/tmp/a", "File Error", MessageIcon::Warning,
                                     MessageButtons::Ok, MessageModality::Application},
                                    nullptr);
    EXPECT_EQ(box->text(), "Unable to Save to\nfile path:/tmp/a");
}

// A result that matches no standard button, such as -1 below, falls back to the last button of the
// set: No for YesNo, Cancel wherever Cancel is offered, and Ok when Ok stands alone.
TEST(QtDialogs, AnswersAreTheButtonsAndClosingAnswersAsTheLastButton)
{
    struct Case {
        int result;
        MessageButtons buttons;
        MessageAnswer answer;
    };
    // clang-format off
    const Case cases[] = {
        {QMessageBox::Ok,     MessageButtons::Ok,          MessageAnswer::Ok},
        {QMessageBox::Ok,     MessageButtons::OkCancel,    MessageAnswer::Ok},
        {QMessageBox::Cancel, MessageButtons::OkCancel,    MessageAnswer::Cancel},
        {QMessageBox::Yes,    MessageButtons::YesNo,       MessageAnswer::Yes},
        {QMessageBox::No,     MessageButtons::YesNoCancel, MessageAnswer::No},
        {QMessageBox::Cancel, MessageButtons::YesNoCancel, MessageAnswer::Cancel},
        {QMessageBox::Save,    MessageButtons::SaveDiscardCancel, MessageAnswer::Save},
        {QMessageBox::Discard, MessageButtons::SaveDiscardCancel, MessageAnswer::Discard},
        {QMessageBox::Cancel,  MessageButtons::SaveDiscardCancel, MessageAnswer::Cancel},
        // Closed without a button.
        {-1,                  MessageButtons::Ok,          MessageAnswer::Ok},
        {-1,                  MessageButtons::OkCancel,    MessageAnswer::Cancel},
        {-1,                  MessageButtons::YesNo,       MessageAnswer::No},
        {-1,                  MessageButtons::YesNoCancel, MessageAnswer::Cancel},
        {-1,                  MessageButtons::SaveDiscardCancel, MessageAnswer::Cancel},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(messageAnswer(c.result, c.buttons), c.answer) << c.result << " " << int(c.buttons);
}

TEST(QtDialogs, FileDialogsFollowTheRequest)
{
    // A real, existing folder, because the start directory is read back from the dialog and
    // compared.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileRequest request;
    request.title = "Save Map";
    request.filters = {{"Map files (*.map)", {"*.map"}}, {"All Files (*.*)", {"*"}}};
    request.defaultExtension = "map";
    request.defaultName = "castle.map";
    request.startDirectory = dir.path();

    QFileDialog save;
    setUpFileDialog(save, FileDialogMode::Save, request);
    EXPECT_EQ(save.windowTitle(), "Save Map");
    // The second filter's label "All Files (*.*)" is expected back as "All Files (*)", matching
    // its one pattern "*" rather than the label it was given.
    EXPECT_EQ(save.nameFilters(), (QStringList{"Map files (*.map)", "All Files (*)"}));
    EXPECT_EQ(save.defaultSuffix(), "map");
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save.fileMode(), QFileDialog::AnyFile);
    // confirmOverwrite is left at the request's default here, which must keep the overwrite prompt
    // on.
    EXPECT_FALSE(save.testOption(QFileDialog::DontConfirmOverwrite));
    // Compared as canonical paths so two spellings of the same temporary folder still match.
    EXPECT_EQ(QDir(save.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());

    // Turning confirmation off must set Qt's inverse option, DontConfirmOverwrite.
    request.confirmOverwrite = false;
    QFileDialog unconfirmed;
    setUpFileDialog(unconfirmed, FileDialogMode::Save, request);
    EXPECT_TRUE(unconfirmed.testOption(QFileDialog::DontConfirmOverwrite));

    // fileMustExist only changes Open dialogs: true demands an existing file, false accepts any
    // name.
    for (const bool mustExist : {true, false}) {
        request.fileMustExist = mustExist;
        QFileDialog open;
        setUpFileDialog(open, FileDialogMode::Open, request);
        EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(open.fileMode(), mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
}

TEST(QtDialogs, FileDialogsWithoutAStartDirectoryStartWhereQtChooses)
{
    // An untouched dialog shows the directory Qt picks by itself; a request with an empty start
    // directory must leave that choice as it is.
    QFileDialog plain;
    QFileDialog requested;
    setUpFileDialog(requested, FileDialogMode::Open, FileRequest());
    EXPECT_EQ(requested.directory(), plain.directory());
}
