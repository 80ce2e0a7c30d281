/*
 * Builds the titles, labels, messages and layouts that the sprite window shows, from fixed strings
 * and from the project's state. Apart from followSelectedSprite, which brings the creation depth
 * and the colour selection into line with the selected sprite, the functions only read. modeRules
 * is a static table that modeRuleFor searches. fitBanner sizes a banner font by shrinking it until
 * the text fits. makerWebUrl turns the maker address into either a web address or a local file
 * URL.
 */
#include "sprite_editor/core/spritewindow.h"

#include "sprite_editor/core/spritecexport.h"
#include "sprite_editor/core/spriteproject.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>

namespace spritemason {

QString startTitle()
{
    return QStringLiteral("Nocta Spritemason (select mode)");
}

QString welcomeText()
{
    return QStringLiteral("Welcome Spritemason");
}

// The table is built on the first call and then shared by reference; each AreaMode appears in it
// once.
const std::array<ModeRule, 9> &modeRules()
{
    static constexpr const char *NotImplemented = "Nocta Spritemason (not implemented YET)";
    // Create mode shows the edit-mode title; the program has always done so.
    static const std::array<ModeRule, 9> rules = {{
        {AreaMode::Select, "spriteSelectButton", false, "Nocta Spritemason (select mode)"},
        {AreaMode::Edit, "spriteEditButton", false, "Nocta Spritemason (edit mode)"},
        {AreaMode::Create, "spriteCreateButton", true, "Nocta Spritemason (edit mode)"},
        {AreaMode::SpriteImport, "spriteImportButton", true, "Nocta Spritemason (sprite import mode)"},
        {AreaMode::SpriteExport, "spriteExportButton", true, NotImplemented},
        {AreaMode::TileImport, "tileImportButton", true, NotImplemented},
        {AreaMode::TileExport, "tileExportButton", true, NotImplemented},
        {AreaMode::TileMode, "tileModeButton", true, NotImplemented},
        {AreaMode::SpriteMap, "spriteMapButton", false, NotImplemented},
    }};
    return rules;
}

const ModeRule &modeRuleFor(AreaMode mode)
{
    const auto &rules = modeRules();
    const auto found
        = std::find_if(rules.begin(), rules.end(), [mode](const ModeRule &rule) { return rule.mode == mode; });
    // A mode that is not in the table gets the first rule, the select-mode one.
    return found == rules.end() ? rules.front() : *found;
}

SelectionTexts selectionLabels(const SpriteProject &project, int sprite)
{
    SelectionTexts texts;
    texts.size = QStringLiteral("Size: none");
    texts.depth = QStringLiteral("Colour depth: none");
    texts.blocks = QStringLiteral("Blocks used: none");
    // An out-of-range value, including -1 for no selection, keeps every label at "none" and
    // deletion disabled.
    if (sprite < 0 || sprite >= SpriteCount) {
        texts.sprite = QStringLiteral("Sprite: none selected");
        return texts;
    }
    // Any in-range sprite enables deletion, even one whose entry is undefined; only its size,
    // depth and block labels then stay "none". Sprite 10 reads "Sprite: 10 (0x0A)".
    texts.deleteEnabled = true;
    texts.sprite = QStringLiteral("Sprite: %1 (0x%2)")
                       .arg(sprite)
                       .arg(QString::number(sprite, 16).toUpper().rightJustified(2, u'0'));
    const SpriteEntry &entry = project.entry(sprite);
    if (!entry.defined())
        return texts;
    texts.size = QStringLiteral("Size: ") + QString::fromStdString(sizeName(entry.shape, entry.size));
    texts.depth = entry.is256 ? QStringLiteral("Colour depth: 256") : QStringLiteral("Colour depth: 16");
    texts.blocks = QStringLiteral("Blocks used: %1").arg(BlocksUsed(entry));
    return texts;
}

bool followSelectedSprite(SpriteProject &project)
{
    const int sprite = project.selectedSprite();
    // The function returns before the entry is read, so the -1 of no selection never reaches
    // entry(), whose at() would throw.
    if (sprite < 0 || !project.entry(sprite).defined())
        return false;
    const SpriteEntry &entry = project.entry(sprite);
    const bool depth256 = entry.is256 != 0;
    const bool changed = project.creationDepth256() != depth256;
    project.setCreationDepth256(depth256);
    // A 256-colour sprite leaves the colour selection alone. For a 16-colour sprite, the colour
    // keeps its place within a bank and moves to the sprite's bank: with bank 3 and colour 37, 3 *
    // 16 + 37 % 16 gives 53. The return value reports only the depth change.
    if (!depth256)
        project.SelectColour((entry.paletteBank & 15) * 16 + project.selectedColour() % 16);
    return changed;
}

Message deleteQuestion(int sprite)
{
    Message message;
    // The sprite number is shown in decimal, with a CR LF break before it.
    message.text = QStringLiteral("Are you sure you wish to delete\r\nsprite %1 ?").arg(sprite);
    message.title = QStringLiteral("Confirm Delete operation");
    message.icon = MessageIcon::Information;
    message.buttons = MessageButtons::YesNo;
    return message;
}

Message compactMessage()
{
    Message message;
    message.text = QStringLiteral("Compact function not yet availiable");
    message.title = QStringLiteral("NOT implemented YET");
    message.icon = MessageIcon::Information;
    return message;
}

QString bannerCredit()
{
    return QStringLiteral("Spritemason by the sprite editor team");
}

BannerLayout fitBanner(const QString &text, QSize client, QPoint pressedOffset, bool shadow, int weight)
{
    BannerLayout layout;
    // The family is asked for by name; where it is missing the font system
    // substitutes a casual face, and the loop works with whatever it gives.
    // Where "Comic Sans MS" is missing (every free system), the font system's
    // own fallback would decide how the banner looks (a thin script face on a
    // machine with Ghostscript's fonts): Comic Neue, a dependency of the
    // package drawn after it, stands in for it everywhere alike.
    static const bool substituted = [] {
        // Being a static local, this runs once, on the first call. When the requested family is
        // absent, it registers a substitute for that name, so every later font asking for it gets
        // the same face.
        if (!QFontDatabase::hasFamily(QStringLiteral("Comic Sans MS")))
            QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
        return true;
    }();
    Q_UNUSED(substituted);
    layout.font = QFont(QStringLiteral("Comic Sans MS"));
    layout.font.setStyleHint(QFont::Cursive);
    // QFont accepts weights from 1 to 1000, so a value outside that range is clamped.
    layout.font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    if (text.isEmpty() || client.isEmpty())
        return layout;
    // width is the target character width and the pixel height is three times it, so the height /
    // 6 bound starts the glyphs at no more than half the client height. With a 300 x 120 client
    // and 10 characters, min(30, 20) gives 20, which is pixel size 60.
    int width = std::min(client.width() / static_cast<int>(text.size()), client.height() / 6);
    const int extra = shadow ? 1 : 0;
    for (;;) {
        const int height = std::max(3 * width, 1);
        layout.font.setPixelSize(height);
        layout.font.setStretch(QFont::Unstretched);
        // The character width is the font's average width, reached by stretching.
        const int natural = QFontMetrics(layout.font).averageCharWidth();
        // The unstretched average is scaled to width by percentage stretch: a natural width of 25
        // and a target of 20 give 80, kept within QFont's range of 1 to 4000. At width 0 the
        // stretch is skipped.
        if (width > 0 && natural > 0)
            layout.font.setStretch(std::clamp(100 * width / natural, 1, 4000));
        const QFontMetrics metrics(layout.font);
        layout.textSize = QSize(metrics.horizontalAdvance(text), metrics.height());
        // The pressed offset and the one-pixel shadow have to fit along with the text.
        const int spareWidth = client.width() - layout.textSize.width() - pressedOffset.x() - extra;
        const int spareHeight = client.height() - layout.textSize.height() - pressedOffset.y() - extra;
        // Each pass shrinks the character width by one pixel. Below 3 the shrinking stops, and the
        // last layout is kept whether it fits or not.
        if ((spareWidth < 0 || spareHeight < 0) && width >= 3) {
            --width;
            continue;
        }
        // The text is centred in the remaining space and then shifted by the pressed offset.
        layout.textAt = QPoint(spareWidth / 2 + pressedOffset.x(), spareHeight / 2 + pressedOffset.y());
        return layout;
    }
}

QString aboutTitle()
{
    return QStringLiteral("About spritemason");
}

QString aboutProgramLine()
{
    return QStringLiteral("Spritemason");
}

QString aboutVersionLine()
{
    return QStringLiteral("Version 0.1.6 Beta");
}

QStringList aboutMakerLines()
{
    return {QStringLiteral("Made by the mason project's sprite editor team."),
            QStringLiteral("Questions and reports: see the project's README.")};
}

QString contactAddress()
{
    // The same string ends the next-to-last line of the quick help.
    return QStringLiteral("see ") + QString::fromStdString(makerWebAddress());
}

QStringList QuickHelpLines()
{
    return {
        QStringLiteral("Quick Help: (version 0.1.4)"),
        QStringLiteral("  Areas:     Sprite selection/edit/create: (The large area on the left)"),
        QStringLiteral("       In select mode -"),
        QStringLiteral("         It operated in 2d mode at all times, later it will export in 1d mode,"),
        QStringLiteral("         if you do the sprite bases will also get remapped."),
        QStringLiteral("         (sprites will be exported in order read the comments in the exported file)."),
        QStringLiteral("       In edit mode -"),
        QStringLiteral("         You can edit the sprite \"Zoomed\" the 1:1 sprite display is display only."),
        QStringLiteral("       In Create mode -"),
        QStringLiteral("         You can add a new sprite to the system. left click to select the top left corner"),
        QStringLiteral("         left click again moves the top left corner, right click to confirm."),
        QStringLiteral("         to cancel change to edit or select mode."),
        QStringLiteral("  Current Sprite display:"),
        QStringLiteral("       This shows the currently selected sprite, 1:1. this can not be used to edit."),
        QStringLiteral("  Display Mode: switchs the main area between select and edit mode"),
        QStringLiteral("  Export Mapping mode: set the way the sprite data should be exported"),
        QStringLiteral("  Colour Depth: set the colour depth of the next sprite you create."),
        QStringLiteral("  Compact: WILL remap the sprite number, removing any holes created by deletion"),
        QStringLiteral("This is beta code, and currently only support sprites in 2d mode"),
        QStringLiteral(" any problems, bugs, requests or docs.  email: ") + contactAddress(),
        QStringLiteral("use at you own risk :) (try clicking on create!)"),
    };
}

QString QuickHelpText()
{
    // The lines are joined with CR LF, the same break the delete question uses.
    return QuickHelpLines().join(QStringLiteral("\r\n"));
}

QUrl makerWebUrl(const QString &programDirectory)
{
    const QString address = QString::fromStdString(makerWebAddress());
    // Strict parsing makes an address with illegal characters invalid instead of repairing it, so
    // it falls to the file case below. A path such as C:/doc/help.html parses with the scheme "c",
    // which is why only a scheme longer than one letter counts as a web address.
    const QUrl url(address, QUrl::StrictMode);
    // A one-letter scheme is a drive letter, not a web address.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    // A file: as named when the name is absolute, otherwise the one installed
    // with the program (the build tree lays its files out alike). Nothing is
    // guessed: a file that is not there opens nothing.
    const QString path = QFileInfo(address).isAbsolute()
        ? address
        : QDir(programDirectory).absoluteFilePath(QStringLiteral(SPRITEMASON_DOC_FROM_PROGRAM) + u'/' + address);
    // A missing file gives an empty QUrl; cleanPath removes "." and ".." segments before the URL
    // is formed.
    if (!QFileInfo(path).isFile())
        return {};
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

} // namespace spritemason
