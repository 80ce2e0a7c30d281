/*
 * Checks how ScriptedDialogs records the program's dialogs. Every message box is kept with its
 * text, title and icon, an OK button and application modality. The map properties dialog returns
 * queued answers in order, reports a cancel once the queue is empty, and logs every request either
 * way.
 */
#include "map_editor/tests/support/scriptedmapdialogs.h"

#include <optional>

#include <gtest/gtest.h>

using namespace tilemason;

TEST(Dialogs, EveryBoxOfTilemasonHasAnOkButtonAndBlocksTheProgram)
{
    ScriptedDialogs dialogs;
    dialogs.inform("Load a Tile Bitmap First", "Tilemason", MessageIcon::None);
    dialogs.inform("Map was not exported", "Tilemason", MessageIcon::Critical);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"Load a Tile Bitmap First", "Map was not exported"}));
    EXPECT_EQ(dialogs.messages[1].title, "Tilemason");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Critical);
    // Neither call passes buttons or modality, so both values come from inform itself.
    for (const Message &message : dialogs.messages) {
        EXPECT_EQ(message.buttons, MessageButtons::Ok);
        EXPECT_EQ(message.modality, MessageModality::Application);
    }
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
    // The queue held one answer, so the second call reads as a cancel but is still logged as a
    // request.
    EXPECT_FALSE(dialogs.mapProperties(request));
    ASSERT_EQ(dialogs.propertiesRequests.size(), 2u);
    EXPECT_EQ(dialogs.propertiesRequests[0].mapName, "castle.map");
    EXPECT_EQ(dialogs.propertiesRequests[0].opening, PropertiesOpening::ByProperties);
}
