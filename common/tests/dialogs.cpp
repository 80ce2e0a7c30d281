/*
 * Tests the formatting of file filters and the default-extension helper, and checks that
 * ScriptedDialogs records every request and answers from queues the test fills, with fixed answers
 * once a queue is empty.
 */
#include "testsupport/scripteddialogs.h"

#include <gtest/gtest.h>

using namespace mason;

// Whatever the description puts in brackets is replaced by the patterns joined with spaces, and a
// description without brackets gets them appended; a lone "*" pattern shows as "(*)".
TEST(NameFilters, ThePatternsStandInTheBrackets)
{
    struct Case {
        FileFilter filter;
        QString shown;
    };
    // clang-format off
    const Case cases[] = {
        {{"Map files (*.map)", {"*.map"}},            "Map files (*.map)"},
        {{"All Files (*.*)", {"*.*"}},                "All Files (*.*)"},
        {{"All Files (*.*)", {"*"}},                  "All Files (*)"},
        {{"JPeg (*.jpeg,*.jpg)", {"*.jpeg", "*.jpg"}}, "JPeg (*.jpeg *.jpg)"},
        {{"Pictures", {"*.bmp", "*.png"}},            "Pictures (*.bmp *.png)"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(nameFilters({c.filter}), QStringList{c.shown}) << c.filter.description.toStdString();
    // Each filter gives one entry, in order, and no filters give an empty list.
    EXPECT_EQ(nameFilters({{"A (*.a)", {"*.a"}}, {"B", {"*.b"}}}), (QStringList{"A (*.a)", "B (*.b)"}));
    EXPECT_TRUE(nameFilters({}).isEmpty());
}

// The extension is added only when the last path component has no dot: the dot in the directory
// "/tmp.d" does not count. An empty extension or an empty path leaves the path unchanged.
TEST(WithDefaultExtension, AddsOnlyWhenTheNameHasNone)
{
    EXPECT_EQ(withDefaultExtension("/tmp/castle", "map"), "/tmp/castle.map");
    EXPECT_EQ(withDefaultExtension("/tmp/castle.txt", "map"), "/tmp/castle.txt");
    EXPECT_EQ(withDefaultExtension("/tmp.d/castle", "map"), "/tmp.d/castle.map");
    EXPECT_EQ(withDefaultExtension("/tmp/castle", ""), "/tmp/castle");
    EXPECT_EQ(withDefaultExtension("", "map"), "");
}

TEST(ScriptedDialogs, RecordsMessagesAndAnswersFromTheQueue)
{
    ScriptedDialogs dialogs;
    // The answer queue is used from the front, one answer per message or question.
    dialogs.messageAnswers = {MessageAnswer::Cancel};
    EXPECT_EQ(dialogs.message({"first", "Tilemason", MessageIcon::Critical, MessageButtons::OkCancel}),
              MessageAnswer::Cancel);
    // An empty queue answers Ok, or Yes to a question.
    EXPECT_EQ(dialogs.message({"second", "", MessageIcon::None, MessageButtons::Ok}), MessageAnswer::Ok);
    // With the queue empty, a question answers Yes, whatever its buttons.
    EXPECT_EQ(dialogs.question("third", "Sure?", MessageIcon::Exclamation, MessageButtons::YesNo), MessageAnswer::Yes);
    EXPECT_EQ(dialogs.question("fourth", "Sure?", MessageIcon::Question, MessageButtons::YesNoCancel),
              MessageAnswer::Yes);
    // The unsaved-changes question answers Cancel: a test that did not
    // expect it throws no work away.
    EXPECT_EQ(dialogs.askToSaveChanges("castle.map", "Tilemason"), MessageAnswer::Cancel);
    dialogs.messageAnswers = {MessageAnswer::Discard};
    EXPECT_EQ(dialogs.askToSaveChanges("castle.map", "Tilemason"), MessageAnswer::Discard);
    // Six entries: four from message() and question(), and two from askToSaveChanges(), the first
    // of which is at index 4.
    ASSERT_EQ(dialogs.messages.size(), 6u);
    EXPECT_EQ(dialogs.messages[4].text, "Save changes to castle.map?");
    EXPECT_EQ(dialogs.messages[4].buttons, MessageButtons::SaveDiscardCancel);
    EXPECT_EQ(dialogs.messages[4].title, "Tilemason");
    // Dropping the two save questions leaves messageTexts() covering only the first four.
    dialogs.messages.resize(4);
    EXPECT_EQ(dialogs.messages[0].title, "Tilemason");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(dialogs.messages[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(dialogs.messages[2].icon, MessageIcon::Exclamation);
    EXPECT_EQ(dialogs.messages[2].modality, MessageModality::Window);
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"first", "second", "third", "fourth"}));
}

TEST(ScriptedDialogs, FileDialogsAddTheDefaultExtensionAndCancelWhenEmpty)
{
    ScriptedDialogs dialogs;
    // One queue answers both file dialogs in order: the chosen path, the chosen path again, then a
    // cancel.
    dialogs.chooseFile("/tmp/a");
    dialogs.chooseFile("/tmp/b.txt");
    dialogs.cancelFile();
    FileRequest request;
    request.title = "Open Map";
    request.defaultExtension = "map";
    // "/tmp/a" gets the default extension; "/tmp/b.txt" already has one and is left as it is.
    EXPECT_EQ(dialogs.saveFile(request), "/tmp/a.map");
    EXPECT_EQ(dialogs.openFile(request), "/tmp/b.txt");
    EXPECT_EQ(dialogs.openFile(request), std::nullopt);
    EXPECT_EQ(dialogs.openFile(request), std::nullopt); // empty queue: cancelled too
    // Four requests: the call answered from the empty queue is recorded too.
    ASSERT_EQ(dialogs.fileRequests.size(), 4u);
    EXPECT_EQ(dialogs.fileRequests[0].mode, FileDialogMode::Save);
    EXPECT_EQ(dialogs.fileRequests[1].mode, FileDialogMode::Open);
    EXPECT_EQ(dialogs.fileRequests[1].request.title, "Open Map");
}

TEST(ScriptedDialogs, FolderBrowserRecordsWhereItStartsAndCancelsWhenEmpty)
{
    ScriptedDialogs dialogs;
    // An explicit nullopt cancels just as an empty queue does; all three calls are recorded.
    dialogs.folderAnswers = {"/chosen", std::nullopt};
    EXPECT_EQ(dialogs.chooseFolder("Pick", "/start"), "/chosen");
    EXPECT_EQ(dialogs.chooseFolder("Pick", ""), std::nullopt);
    EXPECT_EQ(dialogs.chooseFolder("Pick", ""), std::nullopt);
    ASSERT_EQ(dialogs.folderRequests.size(), 3u);
    EXPECT_EQ(dialogs.folderRequests[0].title, "Pick");
    EXPECT_EQ(dialogs.folderRequests[0].startDirectory, "/start");
}
