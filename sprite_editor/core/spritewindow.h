#pragma once

#include "sprite_editor/core/dialogs.h"
#include "sprite_editor/core/spritearea.h"

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>

namespace spritemason {

class SpriteProject;

// The rules and texts of spritemason's main dialog, its about box and its
// quick help, kept apart from the widgets that show them.

// The template caption, which the window shows until the first mode change.
QString startTitle();
// The status line at start.
QString welcomeText();

// One of the nine modes: the object name of its button, whether the two
// creation-depth radios are enabled in it, and the window title it sets.
struct ModeRule {
    AreaMode mode;
    const char *buttonName;
    bool depthRadios;
    const char *title;
};
const std::array<ModeRule, 9> &modeRules();
const ModeRule &modeRuleFor(AreaMode mode);

// The four sprite information labels and the Delete button's state for the
// selected sprite (-1: none).
struct SelectionTexts {
    QString sprite;
    QString size;
    QString depth;
    QString blocks;
    bool deleteEnabled = false;
};
SelectionTexts selectionLabels(const SpriteProject &project, int sprite);

// The creation depth follows the selected sprite, and a 16-colour sprite
// moves the colour selection into its bank. Returns true when the creation
// depth changed (the window then sets its radios and redraws the palette).
bool followSelectedSprite(SpriteProject &project);

Message deleteQuestion(int sprite);
Message compactMessage();

// The banner: one line of text as large as its rectangle allows.
QString bannerCredit();
struct BannerLayout {
    QFont font;
    QPoint textAt;  // top-left corner of the text
    QSize textSize; // what the font measures for the text
};
// The fitting loop: start with character width min(width / length, height /
// 6) and height three times that, then shrink both (width by 1, height by 3)
// while the text, the pressed offset and the shadow do not fit and the width
// is at least 3. The text is centred, plus the pressed offset.
BannerLayout fitBanner(const QString &text, QSize client, QPoint pressedOffset, bool shadow, int weight);

// About box and quick help.
QString aboutTitle();
QString aboutProgramLine();
QString aboutVersionLine();
QStringList aboutMakerLines();
// Where questions and reports go (the contact line of the quick help).
QString contactAddress();
// The 21 lines of the quick help.
QStringList QuickHelpLines();
// The quick help lines joined by CR LF.
QString QuickHelpText();
// The page the about box's web line opens: the build's web address when it
// names a scheme, otherwise the file it names, found in the documentation
// folder installed beside the program's folder (`programDirectory`/../share/
// doc/mason/README.md). Empty when that file is not there.
QUrl makerWebUrl(const QString &programDirectory);

} // namespace spritemason
