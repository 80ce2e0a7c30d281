/*
 * Checks the window rules that do not need a live window: the per-mode title and depth-radio
 * table, the selection labels, how selecting a sprite carries its depth and palette bank into the
 * creation settings, the fixed dialog texts, the quick help lines, the banner's font fitting and
 * the lookup of the local readme for the web link. Each test calls a free function on a project or
 * on plain values and compares its result with literal texts or sizes.
 */
#include "sprite_editor/core/spritecexport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spritewindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTemporaryDir>

using namespace spritemason;

TEST(SpriteWindowRules, ModeTableTitlesAndDepthRadios)
{
    // Create shares Edit's title; the depth radios are off only for Select, Edit and SpriteMap.
    const struct {
        AreaMode mode;
        bool radios;
        const char *title;
    } cases[] = {
        {AreaMode::Select, false, "Nocta Spritemason (select mode)"},
        {AreaMode::Edit, false, "Nocta Spritemason (edit mode)"},
        {AreaMode::Create, true, "Nocta Spritemason (edit mode)"},
        {AreaMode::SpriteImport, true, "Nocta Spritemason (sprite import mode)"},
        {AreaMode::SpriteExport, true, "Nocta Spritemason (not implemented YET)"},
        {AreaMode::TileImport, true, "Nocta Spritemason (not implemented YET)"},
        {AreaMode::TileExport, true, "Nocta Spritemason (not implemented YET)"},
        {AreaMode::TileMode, true, "Nocta Spritemason (not implemented YET)"},
        {AreaMode::SpriteMap, false, "Nocta Spritemason (not implemented YET)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(modeRuleFor(c.mode).mode, c.mode);
        EXPECT_EQ(modeRuleFor(c.mode).depthRadios, c.radios) << c.title;
        EXPECT_STREQ(modeRuleFor(c.mode).title, c.title);
    }
}

TEST(SpriteWindowRules, selectionLabels)
{
    SpriteProject project;
    project.setCreationDepth256(true);
    // 3 + 32 is one row and three columns, 2 by 4 blocks; in 256 colours that is 16x16 using 8
    // blocks.
    project.CreateSprite(0, 3 + 32); // 16x16 in 256 colours
    project.setCreationDepth256(false);
    for (int i = 1; i < 10; ++i)
        project.CreateSprite(100 + 2 * i, 100 + 2 * i);
    // 99 is 3 rows and 3 columns, so 4x4 blocks (32x32) in 16 colours using 16 blocks.
    project.CreateSprite(600, 600 + 99); // sprite 10: 32x32 in 16 colours
    project.SelectSprite(3);
    // Sprite 3 is deleted yet keeps its number label and delete button, while size, depth and
    // blocks read none.
    project.DeleteSprite();

    const struct {
        int sprite;
        const char *number, *size, *depth, *blocks;
        bool deleteEnabled;
    } cases[] = {
        {-1, "Sprite: none selected", "Size: none", "Colour depth: none", "Blocks used: none", false},
        {0, "Sprite: 0 (0x00)", "Size: 16x16", "Colour depth: 256", "Blocks used: 8", true},
        {10, "Sprite: 10 (0x0A)", "Size: 32x32", "Colour depth: 16", "Blocks used: 16", true},
        {3, "Sprite: 3 (0x03)", "Size: none", "Colour depth: none", "Blocks used: none", true},
    };
    for (const auto &c : cases) {
        const SelectionTexts texts = selectionLabels(project, c.sprite);
        EXPECT_EQ(texts.sprite, c.number);
        EXPECT_EQ(texts.size, c.size) << c.sprite;
        EXPECT_EQ(texts.depth, c.depth) << c.sprite;
        EXPECT_EQ(texts.blocks, c.blocks) << c.sprite;
        EXPECT_EQ(texts.deleteEnabled, c.deleteEnabled) << c.sprite;
    }
    // Numbers are shown with two upper-case hex digits.
    EXPECT_EQ(selectionLabels(project, 127).sprite, "Sprite: 127 (0x7F)");
}

TEST(SpriteWindowRules, SelectionBringsDepthAndBankAlong)
{
    SpriteProject project;
    project.SelectColour(0x30);
    // The selected colour 0x30 gives bank 3.
    project.CreateSprite(0, 0); // 16 colours, bank 3
    project.setCreationDepth256(true);
    project.CreateSprite(2, 3); // 256 colours
    project.setCreationDepth256(false);

    project.SelectSprite(1);
    // Returns true because following sprite 1 switches the creation depth to 256 colours; the
    // second call changes nothing and returns false.
    EXPECT_TRUE(followSelectedSprite(project));
    EXPECT_TRUE(project.creationDepth256());
    EXPECT_FALSE(followSelectedSprite(project)) << "already 256 colours";

    // Colour 0x17 is in bank 1; following sprite 0 moves it to bank 3, giving 0x37 with its low
    // nibble kept.
    project.SelectColour(0x17);
    project.SelectSprite(0);
    EXPECT_TRUE(followSelectedSprite(project));
    EXPECT_FALSE(project.creationDepth256());
    EXPECT_EQ(project.selectedColour(), 0x37);

    // With no sprite selected nothing is followed and the colour stays.
    project.SelectSprite(-1);
    EXPECT_FALSE(followSelectedSprite(project));
    EXPECT_EQ(project.selectedColour(), 0x37);
}

TEST(SpriteWindowRules, DeleteAndCompactMessages)
{
    // The sprite number is placed into the question text.
    const Message question = deleteQuestion(12);
    EXPECT_EQ(question.text, "Are you sure you wish to delete\r\nsprite 12 ?");
    EXPECT_EQ(question.title, "Confirm Delete operation");
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.icon, MessageIcon::Information);
    const Message compact = compactMessage();
    EXPECT_EQ(compact.text, "Compact function not yet availiable");
    EXPECT_EQ(compact.title, "NOT implemented YET");
    EXPECT_EQ(compact.buttons, MessageButtons::Ok);
    EXPECT_EQ(compact.icon, MessageIcon::Information);
}

TEST(SpriteWindowRules, QuickHelpHasItsTwentyOneLines)
{
    // The help text is compared line by line and literally.
    const QStringList lines = QuickHelpLines();
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines.front(), "Quick Help: (version 0.1.4)");
    EXPECT_EQ(lines[7], "         You can edit the sprite \"Zoomed\" the 1:1 sprite display is display only.");
    EXPECT_TRUE(lines[19].startsWith(" any problems, bugs, requests or docs.  email: "));
    EXPECT_GT(lines[19].size(), QString(" any problems, bugs, requests or docs.  email: ").size());
    EXPECT_EQ(lines.back(), "use at you own risk :) (try clicking on create!)");
    const QString text = QuickHelpText();
    // 21 lines joined by CR LF give 20 separators and no trailing line break.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 20);
    EXPECT_FALSE(text.endsWith('\n'));
}

TEST(SpriteWindowRules, BannerTextFitsItsRectangle)
{
    const QString text = bannerCredit();
    const QSize client(296, 45);
    // The text plus a one-pixel shadow must fit inside the client rectangle with a bold face.
    const BannerLayout layout = fitBanner(text, client, {0, 0}, true, 700);
    EXPECT_EQ(layout.font.family(), "Comic Sans MS");
    // What is drawn: the face asked for, or Comic Neue (the package's
    // dependency) where it is missing, whatever other fonts are installed.
    const QString drawn = QFontInfo(layout.font).family();
    EXPECT_TRUE(drawn == "Comic Sans MS" || drawn == "Comic Neue") << qPrintable(drawn);
    EXPECT_EQ(layout.font.weight(), QFont::Bold);
    EXPECT_LE(layout.textSize.width() + 1, client.width());
    EXPECT_LE(layout.textSize.height() + 1, client.height());
    EXPECT_GE(layout.textAt.x(), 0);
    EXPECT_GE(layout.textAt.y(), 0);
    // Centred: the spare room is split (the shadow takes one pixel).
    EXPECT_LE(std::abs(2 * layout.textAt.x() + layout.textSize.width() + 1 - client.width()), 1);

    // A {1, 1} offset moves the text at least one pixel right and still fits it.
    const BannerLayout pressed = fitBanner(text, client, {1, 1}, false, 700);
    EXPECT_LE(pressed.textSize.width() + 1, client.width());
    EXPECT_GE(pressed.textAt.x(), 1);

    // A narrow rectangle makes the loop shrink the font.
    const BannerLayout narrow = fitBanner(text, QSize(120, 45), {0, 0}, true, 700);
    EXPECT_LT(narrow.font.pixelSize(), layout.font.pixelSize());
    EXPECT_LE(narrow.textSize.width() + 1, 120);
    // An empty text measures nothing.
    EXPECT_EQ(fitBanner(QString(), client, {0, 0}, true, 700).textSize, QSize());
}

TEST(SpriteWindowRules, WebLinkFindsTheReadmeInstalledWithTheProgram)
{
    const QString address = QString::fromStdString(makerWebAddress());
    // When the address is already a URL it is returned as it is, whatever program folder is
    // passed.
    if (address.contains(QStringLiteral("://"))) {
        EXPECT_EQ(makerWebUrl(QStringLiteral("/nowhere")).toString(), address);
        return;
    }
    // An installed tree: bin/ and share/doc/mason/ under one prefix; a README
    // one or two folders up (a source tree holding the build) is not taken.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir prefix(dir.path());
    ASSERT_TRUE(prefix.mkpath(QStringLiteral("usr/bin")));
    ASSERT_TRUE(prefix.mkpath(QStringLiteral("usr/share/doc/mason")));
    // The program folder is usr/bin; the readme is looked for in usr/share/doc/mason under the
    // same prefix.
    const QString program = prefix.filePath(QStringLiteral("usr/bin"));
    for (const QString &elsewhere : {QStringLiteral("README.md"), QStringLiteral("usr/README.md")}) {
        QFile stray(prefix.filePath(elsewhere));
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    }
    // Readmes at the prefix or in usr/ are not used, so with none in the doc folder the URL is
    // empty.
    EXPECT_TRUE(makerWebUrl(program).isEmpty()) << "nothing installed, nothing to open";

    QFile readme(prefix.filePath(QStringLiteral("usr/share/doc/mason/README.md")));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.close();
    const QUrl url = makerWebUrl(program);
    ASSERT_TRUE(url.isLocalFile());
    // Both paths are compared in canonical form, so symbolic links in either do not matter.
    EXPECT_EQ(QFileInfo(url.toLocalFile()).canonicalFilePath(), QFileInfo(readme).canonicalFilePath());

    // The build tree holds the same layout, so a program run from it opens a
    // file that exists.
    const QUrl built = makerWebUrl(QStringLiteral(SPRITEMASON_BUILD_PROGRAMS));
    ASSERT_TRUE(built.isLocalFile());
    EXPECT_TRUE(QFileInfo(built.toLocalFile()).isFile());
}
