#include "scripteddialogs.h"

#include <optional>

#include <gtest/gtest.h>

using namespace tilemason;

TEST(NameFilters, SplitsDescriptionPatternPairs)
{
    EXPECT_EQ(NameFilters("BMP files (*.bmp)|*.bmp|All Files (*.*)|*.*"),
              (QStringList{"BMP files (*.bmp)", "All Files (*.*)"}));
    EXPECT_EQ(NameFilters("Pictures|*.bmp;*.png"), QStringList{"Pictures (*.bmp *.png)"});
    EXPECT_TRUE(NameFilters("").isEmpty());
}

TEST(WithDefaultExtension, AddsOnlyWhenTheNameHasNone)
{
    EXPECT_EQ(WithDefaultExtension("/tmp/castle", "map"), "/tmp/castle.map");
    EXPECT_EQ(WithDefaultExtension("/tmp/castle.txt", "map"), "/tmp/castle.txt");
    EXPECT_EQ(WithDefaultExtension("/tmp.d/castle", "map"), "/tmp.d/castle.map");
    EXPECT_EQ(WithDefaultExtension("", "map"), "");
}

TEST(ScriptedDialogs, RecordsMessagesAndAnswersFromTheQueue)
{
    ScriptedDialogs dialogs;
    dialogs.messageAnswers = {MessageAnswer::Cancel};
    EXPECT_EQ(dialogs.message("first", "Tilemason", MessageIcon::Critical, MessageButtons::OkCancel),
              MessageAnswer::Cancel);
    EXPECT_EQ(dialogs.message("second", "", MessageIcon::None, MessageButtons::Ok), MessageAnswer::Ok);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].title, "Tilemason");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(dialogs.messages[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"first", "second"}));
}

TEST(ScriptedDialogs, FileDialogCancelIsNoAnswer)
{
    ScriptedDialogs dialogs;
    dialogs.chooseFile("/tmp/a");
    dialogs.cancelFile();
    FileDialogSettings settings;
    settings.title = "Open Map";
    settings.defaultExtension = "map";
    EXPECT_EQ(dialogs.saveFile(settings), "/tmp/a.map");
    EXPECT_EQ(dialogs.openFile(settings), std::nullopt);
    EXPECT_EQ(dialogs.openFile(settings), std::nullopt); // empty queue: cancelled too
    ASSERT_EQ(dialogs.fileRequests.size(), 3u);
    EXPECT_EQ(dialogs.fileRequests[0].mode, FileDialogMode::Save);
    EXPECT_EQ(dialogs.fileRequests[1].settings.title, "Open Map");
}

TEST(ScriptedDialogs, PropertiesDialogAnswersFromTheQueueAndCancelsWhenEmpty)
{
    ScriptedDialogs dialogs;
    dialogs.propertiesAnswers.push_back(MapPropertiesAnswer{"field", 36, 24});
    const MapPropertiesRequest request{"castle.map", 31, 31, PropertiesOpening::ByProperties};
    const std::optional<MapPropertiesAnswer> first = dialogs.mapProperties(request);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->mapName, "field");
    EXPECT_EQ(first->maxX, 36);
    EXPECT_EQ(first->maxY, 24);
    EXPECT_FALSE(dialogs.mapProperties(request));
    ASSERT_EQ(dialogs.propertiesRequests.size(), 2u);
    EXPECT_EQ(dialogs.propertiesRequests[0].mapName, "castle.map");
    EXPECT_EQ(dialogs.propertiesRequests[0].opening, PropertiesOpening::ByProperties);
}
