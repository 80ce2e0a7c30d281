/*
 * Builds the main spritemason window and connects it to the project, the area model and the
 * history, turning clicks, trackbar moves and keys into project commands. Every control is created
 * at a fixed pixel rectangle. Project changes come back through the subscribed ColourChanged and
 * SelectionChanged handlers and a pixel handler, which refresh labels, trackbars, palettes and
 * views. Edits are grouped into history steps: single changes go through a HistoryStep, while
 * trackbar drags and held keys use begin and end calls paired by a per-component flag. The dialogs
 * come either from the caller or from a QtDialogs that the window owns, and the destructor removes
 * every handler that points into the window.
 */
#include "sprite_editor/ui/spritedlg.h"

#include "sprite_editor/ui/placedcontrols.h"
#include "sprite_editor/ui/spritedialogs.h"
#include "sprite_editor/ui/spritewidgets.h"

#include "common/ui/historyactions.h"
#include "gba/colour.h"
#include "sprite_editor/core/exportcommand.h"
#include "sprite_editor/core/importcommand.h"
#include "sprite_editor/core/projectcommands.h"
#include "sprite_editor/core/spritedrawing.h"
#include "sprite_editor/core/spritewindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>

namespace spritemason {

namespace {

// One mode button: the area mode it enters, its tool tip and accessible name, its icon resource
// and its pixel rectangle.
struct ModeButton {
    AreaMode mode;
    const char *caption;
    const char *icon;
    QRect rect;
};

// Captions are the buttons' tool tips; the buttons show icons.
const ModeButton ModeButtons[9] = {
    {AreaMode::Select, "Sprite Select", ":/spritemason/icons/select.png", {9, 10, 42, 42}},
    {AreaMode::Edit, "Sprite Edit", ":/spritemason/icons/edit.png", {9, 55, 42, 42}},
    {AreaMode::Create, "Sprite Create", ":/spritemason/icons/create.png", {9, 100, 42, 42}},
    {AreaMode::TileMode, "Tile mode", ":/spritemason/icons/tilemode.png", {9, 145, 42, 42}},
    {AreaMode::SpriteMap, "Sprite MAP", ":/spritemason/icons/spritemap.png", {9, 190, 42, 42}},
    {AreaMode::SpriteImport, "Sprite import", ":/spritemason/icons/spriteimport.png", {9, 272, 42, 42}},
    {AreaMode::SpriteExport, "Sprite export", ":/spritemason/icons/spriteexport.png", {9, 317, 42, 42}},
    {AreaMode::TileImport, "Tile import", ":/spritemason/icons/tileimport.png", {9, 362, 42, 42}},
    {AreaMode::TileExport, "Tile export", ":/spritemason/icons/tileexport.png", {9, 407, 42, 42}},
};

// Adding the radio to group makes the radios of one group exclude each other, since QButtonGroup
// is exclusive by default.
QRadioButton *radio(QWidget *parent, QButtonGroup *group, const char *name, const QString &caption, QRect rect)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(rect);
    group->addButton(button);
    return button;
}

QString hexByte(int value)
{
    // Upper-case hex padded to two digits: 10 gives 0x0A and 255 gives 0xFF; larger values keep
    // all their digits.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

} // namespace

CSpriteDlg::CSpriteDlg(Dialogs *dialogs, QWidget *parent) : QWidget(parent)
{
    // With no dialogs given, the window owns a QtDialogs built with itself as the argument;
    // m_dialogs is set before the area is created, because the area is built with *m_dialogs.
    if (!dialogs) {
        m_ownDialogs = std::make_unique<QtDialogs>(this);
        dialogs = m_ownDialogs.get();
    }
    m_dialogs = dialogs;
    // Start-up: the project is reset (by its constructor) and the window's
    // two handlers are installed before the window initialises.
    m_area = std::make_unique<AreaView>(m_project, *m_dialogs);
    m_area->history = &m_history;
    setRefusalDialogs(m_project, m_dialogs);
    // Colour changes go to ColourChanged and selection changes to SelectionChanged; initialise's
    // SelectColour notifies ColourChanged, which uses the trackbars and labels, so buildControls
    // must run first.
    m_project.subscribe([this] { ColourChanged(); }, [this](int sprite) { SelectionChanged(sprite); });
    buildControls();
    initialise();
    // The project as started is the first unchanged state.
    m_history.startNew();
}

CSpriteDlg::~CSpriteDlg()
{
    // The handlers point into this window.
    m_project.subscribe({}, {});
    m_project.setPixelChangedHandler({});
    // The refusal dialogs are cleared as well, since m_dialogs may be the QtDialogs that this
    // window owns and destroys.
    setRefusalDialogs(m_project, nullptr);
}

void CSpriteDlg::buildControls()
{
    setObjectName(QStringLiteral("CSpriteDlg"));
    // The window is laid out in pixels for a small 8-point dialog font; a
    // narrower face keeps the longest labels inside their rectangles.
    QFont small(QStringLiteral("MS Sans Serif"));
    small.setStyleHint(QFont::SansSerif);
    small.setPointSize(8);
    small.setStretch(QFont::SemiCondensed);
    setFont(small);

    // Frames first, so that every control lies on top of its frame.
    groupBox(this, "modeFrame", {}, {5, 0, 50, 453});
    groupBox(this, "areaFrame", {}, {60, 0, 300, 305});
    groupBox(this, "currentSpriteFrame", {}, {369, 0, 74, 79});
    groupBox(this, "leftColourFrame", {}, {449, 0, 20, 29});
    groupBox(this, "middleColourFrame", {}, {449, 25, 20, 29});
    groupBox(this, "rightColourFrame", {}, {449, 50, 20, 29});
    groupBox(this, "spriteInfoFrame", {}, {502, 0, 126, 80});
    groupBox(this, "paletteFrame", {}, {502, 78, 126, 81});
    groupBox(this, "startupPaletteFrame", {}, {502, 162, 126, 81});
    groupBox(this, "colourEditorFrame", {}, {369, 78, 124, 164});
    // Only the status frame is kept; initialise clears its title.
    m_statusFrame = groupBox(this, "statusFrame", QStringLiteral("Status"), {369, 247, 259, 59});
    groupBox(this, "bannerFrame", {}, {192, 314, 306, 60});
    groupBox(this, "depthFrame", QStringLiteral("Creation Colour depth"), {60, 314, 124, 60});
    groupBox(this, "mappingFrame", QStringLiteral("Export Mapping Mode"), {504, 314, 124, 60});

    auto *modes = new QButtonGroup(this);
    modes->setExclusive(true);
    // Button i takes entry i of ModeButtons, so m_modeButtons and the table share one order;
    // EnterMode relies on that order to check the right button.
    for (std::size_t i = 0; i < m_modeButtons.size(); ++i) {
        const ModeButton &mode = ModeButtons[i];
        auto *button = new QPushButton(this);
        // The object name comes from the mode's rule, not from the table.
        button->setObjectName(QString::fromLatin1(modeRuleFor(mode.mode).buttonName));
        button->setGeometry(mode.rect);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setIcon(QIcon(QString::fromLatin1(mode.icon)));
        button->setIconSize(QSize(32, 32));
        button->setToolTip(QString::fromLatin1(mode.caption));
        button->setAccessibleName(QString::fromLatin1(mode.caption));
        modes->addButton(button);
        m_modeButtons[i] = button;
        const AreaMode target = mode.mode;
        // Select and Edit go through their own slots, which also set the status line; every other
        // mode goes straight to EnterMode.
        if (target == AreaMode::Select)
            connect(button, &QPushButton::clicked, this, &CSpriteDlg::SelectButton);
        else if (target == AreaMode::Edit)
            connect(button, &QPushButton::clicked, this, &CSpriteDlg::EditButton);
        else
            connect(button, &QPushButton::clicked, this, [this, target] { EnterMode(target); });
    }

    m_areaView = new CSpriteAreaView(*m_area, this);
    m_areaView->setObjectName(QStringLiteral("spriteArea"));
    m_areaView->setGeometry(65, 11, 289, 289);
    // The area reaches the window only through these callbacks: a mode change, a status text, and
    // the rectangle of the view to repaint.
    m_area->callbacks.enterMode = [this](AreaMode mode) { EnterMode(mode); };
    m_area->callbacks.setStatusText = [this](const QString &text) { SetStatusText(text); };
    m_area->callbacks.screenChanged = [this](const QRect &rect) { m_areaView->update(rect); };
    // Import requests from the area land in Import unless setImportEntry replaces this entry.
    m_area->importEntry = [this](const AreaRectangle &rectangle, bool depth256) { Import(rectangle, depth256); };

    m_currentSprite = new CCurrentSpriteView(m_project, this);
    m_currentSprite->setObjectName(QStringLiteral("currentSprite"));
    m_currentSprite->setGeometry(374, 10, 64, 64);
    // Any pixel change redraws the current sprite preview; the sprite number passed to the handler
    // is ignored.
    m_project.setPixelChangedHandler([this](int) { m_currentSprite->update(); });

    static const char *const swatchNames[3] = {"leftColour", "middleColour", "rightColour"};
    for (int button = 0; button < 3; ++button) {
        auto *swatch = new CColourSwatch(m_project, button, this);
        swatch->setObjectName(QString::fromLatin1(swatchNames[button]));
        // The swatches are stacked 25 pixels apart at y 9, 34 and 59, one for each of buttons 0 to
        // 2.
        swatch->setGeometry(452, 9 + 25 * button, 13, 16);
        m_swatches[static_cast<std::size_t>(button)] = swatch;
    }

    m_spriteLabel = label(this, "spriteLabel", QStringLiteral("Sprite: 00 (0x00)"), {507, 10, 110, 15});
    m_sizeLabel = label(this, "sizeLabel", QStringLiteral("Size: 32x32"), {507, 27, 110, 15});
    m_depthLabel = label(this, "depthLabel", QStringLiteral("Colour depth: 256"), {507, 44, 110, 15});
    m_blocksLabel = label(this, "blocksLabel", QStringLiteral("Blocks used 16"), {507, 61, 110, 15});

    m_palette = new CPaletteView(m_project, this);
    m_palette->setObjectName(QStringLiteral("palette"));
    m_palette->setGeometry(507, 88, 114, 67);
    m_startupPalette = new CPaletteView(m_project, this);
    m_startupPalette->setObjectName(QStringLiteral("startupPalette"));
    m_startupPalette->setGeometry(507, 172, 114, 67);

    m_selectedColourLabel
        = label(this, "selectedColourLabel", QStringLiteral("Selected colour: 0x00"), {374, 91, 116, 14});
    static const char *const componentNames[3][3] = {{"redValue", "redTrackbar", "Red"},
                                                     {"greenValue", "greenTrackbar", "Green"},
                                                     {"blueValue", "blueTrackbar", "Blue"}};
    for (int component = 0; component < 3; ++component) {
        // The columns are 40 pixels apart, at x 373, 413 and 453 for red, green and blue.
        const int x = 373 + 40 * component;
        m_componentLabels[static_cast<std::size_t>(component)]
            = label(this, componentNames[component][0], QStringLiteral("0x00"), {x, 110, 38, 14});
        auto *trackbar = new QSlider(Qt::Vertical, this);
        trackbar->setObjectName(QString::fromLatin1(componentNames[component][1]));
        trackbar->setGeometry(x, 121, 38, 100);
        // Position 0 is at the top; the component is 31 - position.
        trackbar->setInvertedAppearance(true);
        // Inverting the controls makes keys and the wheel move the handle in the direction that
        // the inverted appearance shows.
        trackbar->setInvertedControls(true);
        // Every value change, including one made by setValue, reaches trackbarMoved and writes the
        // component; this is why initialise blocks the signals while it sets the start position.
        connect(trackbar, &QSlider::valueChanged, this,
                [this, component](int position) { trackbarMoved(component, position); });
        // A press opens a palette history step and the release closes it, so a whole drag is one
        // step.
        connect(trackbar, &QSlider::sliderPressed, this, [this, component] { beginPaletteGesture(component); });
        connect(trackbar, &QSlider::sliderReleased, this, [this, component] { endPaletteGesture(component); });
        // The window filters each trackbar's keys and focus loss, so that a held arrow key forms
        // one step.
        trackbar->installEventFilter(this);
        m_trackbars[static_cast<std::size_t>(component)] = trackbar;
        // The caption under each trackbar gets an empty object name.
        label(this, "", QString::fromLatin1(componentNames[component][2]), {x, 219, 38, 14});
    }

    // Aligned to the top left with word wrap, a long message uses the whole 44-pixel height.
    m_statusLine = label(this, "statusLine", welcomeText(), {374, 257, 249, 44});
    m_statusLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_statusLine->setWordWrap(true);
    m_banner = new CBannerText(this);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setGeometry(197, 324, 296, 45);

    auto *depth = new QButtonGroup(this);
    m_radio16 = radio(this, depth, "depth16", QStringLiteral("16 colour"), {65, 328, 100, 19});
    m_radio256 = radio(this, depth, "depth256", QStringLiteral("256 colour"), {65, 350, 100, 19});
    connect(m_radio16, &QRadioButton::clicked, this, &CSpriteDlg::Depth16);
    connect(m_radio256, &QRadioButton::clicked, this, &CSpriteDlg::Depth256);
    auto *mapping = new QButtonGroup(this);
    // The mapping radios have no handlers; Export reads the 2D radio when it runs.
    m_radio1D = radio(this, mapping, "mapping1D", QStringLiteral("1D"), {509, 328, 100, 19});
    m_radio2D = radio(this, mapping, "mapping2D", QStringLiteral("2D"), {509, 350, 100, 19});

    connect(commandButton(this, "helpButton", QStringLiteral("Help"), {63, 428, 50, 25}), &QPushButton::clicked, this,
            &CSpriteDlg::Help);
    connect(commandButton(this, "compactButton", QStringLiteral("Compact"), {174, 428, 56, 25}), &QPushButton::clicked,
            this, &CSpriteDlg::Compact);
    m_deleteButton = commandButton(this, "deleteButton", QStringLiteral("Delete"), {244, 428, 50, 25});
    connect(m_deleteButton, &QPushButton::clicked, this, &CSpriteDlg::Delete);
    connect(commandButton(this, "loadButton", QStringLiteral("Load"), {314, 428, 50, 25}), &QPushButton::clicked, this,
            &CSpriteDlg::Load);
    connect(commandButton(this, "saveButton", QStringLiteral("Save"), {372, 428, 50, 25}), &QPushButton::clicked, this,
            &CSpriteDlg::Save);
    connect(commandButton(this, "exportButton", QStringLiteral("Export"), {433, 428, 50, 25}), &QPushButton::clicked,
            this, &CSpriteDlg::Export);
    connect(commandButton(this, "exitButton", QStringLiteral("Exit"), {578, 428, 50, 25}), &QPushButton::clicked, this,
            &CSpriteDlg::Exit);

    // X11 and Wayland give a program no item of its own in the window menu;
    // the about item lives in the background's context menu instead.
    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("contextMenu"));
    // The history actions must exist before the menu adds them.
    buildHistoryActions();
    m_contextMenu->addAction(m_undoAction);
    m_contextMenu->addAction(m_redoAction);
    m_contextMenu->addSeparator();
    m_aboutAction = m_contextMenu->addAction(QStringLiteral("&About spritemason..."));
    m_aboutAction->setObjectName(QStringLiteral("aboutAction"));
    connect(m_aboutAction, &QAction::triggered, this, &CSpriteDlg::About);
}

void CSpriteDlg::buildHistoryActions()
{
    m_undoAction = new QAction(QStringLiteral("&Undo"), this);
    m_undoAction->setObjectName(QStringLiteral("undoAction"));
    m_redoAction = new QAction(QStringLiteral("&Redo"), this);
    m_redoAction->setObjectName(QStringLiteral("redoAction"));
    mason::followHistory(m_history.stack, m_undoAction, m_redoAction);
    // The keys work whichever control of the window has the focus.
    addAction(m_undoAction);
    addAction(m_redoAction);
    connect(m_undoAction, &QAction::triggered, this, &CSpriteDlg::undo);
    connect(m_redoAction, &QAction::triggered, this, &CSpriteDlg::redo);
}

void CSpriteDlg::initialise()
{
    setWindowTitle(startTitle());
    setWindowIcon(QIcon(QStringLiteral(":/spritemason/icons/spritemason.png")));
    m_startupPalette->setStartupPalette(true);

    setFixedSize(640, 480);
    // Centres the 640 by 480 window in the screen's available area; with no screen, the position
    // is left as it is.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The frame was built with the title Status; the title is cleared here.
    m_statusFrame->setTitle(QString());
    m_banner->setText(bannerCredit());
    m_banner->setShadow(true);

    m_deleteButton->setEnabled(false);
    // Entry 0 of the table is Select, so the window starts with the Select button checked.
    m_modeButtons[0]->setChecked(true);
    m_radio16->setChecked(true);
    m_radio2D->setChecked(true);

    for (QSlider *trackbar : m_trackbars) {
        // Only the selected colour moves a trackbar from its start position;
        // setting that position must not write 31 - 16 into the palette.
        const QSignalBlocker quiet(trackbar);
        // Positions 0 to 31 cover a component's range of 31 down to 0; the start position 16
        // stands for component 15.
        trackbar->setRange(0, 31);
        // With a page step of 1, a click on the track moves the handle one position.
        trackbar->setPageStep(1);
        trackbar->setValue(16);
    }
    // The swatches draw their borders from the project's active button.
    m_project.setActiveButton(0);
    // SelectColour notifies ColourChanged, which moves the trackbars to the selected colour's
    // components.
    m_project.SelectColour(7);
    // -1 selects no sprite; Delete treats a negative selection as nothing to delete.
    m_project.SelectSprite(-1);
    m_area->repaint();
}

void CSpriteDlg::setImportEntry(ImportEntry entry)
{
    m_area->importEntry = std::move(entry);
}

void CSpriteDlg::Import(const AreaRectangle &rectangle, bool depth256)
{
    // The write ends with SelectColour, whose notification refreshes the
    // palette, the swatches, the colour editor, the current sprite and the
    // area; the sprite labels follow the selected sprite, which may have
    // moved to another bank.
    if (importCommand(m_project, *m_dialogs, rectangle, depth256))
        SelectionChanged(m_project.selectedSprite());
}

void CSpriteDlg::EnterMode(AreaMode mode)
{
    const ModeRule &rule = modeRuleFor(mode);
    // Checks the button whose table entry has this mode, and the exclusive group unchecks the
    // rest; a mode with no entry leaves the buttons unchanged.
    for (std::size_t i = 0; i < m_modeButtons.size(); ++i)
        if (ModeButtons[i].mode == mode)
            m_modeButtons[i]->setChecked(true);
    // The creation depth radios can be used only in modes whose rule allows them.
    m_radio16->setEnabled(rule.depthRadios);
    m_radio256->setEnabled(rule.depthRadios);
    m_area->setMode(mode);
    // The title is set last: entering create mode shows the edit title even
    // though the area's first drawing wrote its status text.
    setWindowTitle(QString::fromLatin1(rule.title));
}

void CSpriteDlg::SetStatusText(const QString &text)
{
    // The text is shown both in the window title and in the status line.
    setWindowTitle(text);
    m_statusLine->setText(text);
}

void CSpriteDlg::SelectButton()
{
    // The status line gets the mode's title, which EnterMode by itself puts only in the window
    // title.
    SetStatusText(QString::fromLatin1(modeRuleFor(AreaMode::Select).title));
    EnterMode(AreaMode::Select);
}

void CSpriteDlg::EditButton()
{
    SetStatusText(QString::fromLatin1(modeRuleFor(AreaMode::Edit).title));
    EnterMode(AreaMode::Edit);
}

void CSpriteDlg::SelectionChanged(int)
{
    // The argument is ignored; the labels always follow the project's current selection.
    const int sprite = m_project.selectedSprite();
    const SelectionTexts texts = selectionLabels(m_project, sprite);
    m_spriteLabel->setText(texts.sprite);
    m_deleteButton->setEnabled(texts.deleteEnabled);
    m_sizeLabel->setText(texts.size);
    m_depthLabel->setText(texts.depth);
    m_blocksLabel->setText(texts.blocks);
    // When followSelectedSprite returns true, the depth radios are reset from the project's
    // creation depth and the palette is redrawn; setChecked emits no clicked signal, so Depth16
    // and Depth256 do not run.
    if (followSelectedSprite(m_project)) {
        (m_project.creationDepth256() ? m_radio256 : m_radio16)->setChecked(true);
        m_palette->update();
    }
    m_currentSprite->update();
    m_area->repaint();
}

void CSpriteDlg::ColourChanged()
{
    m_selectedColourLabel->setText(QStringLiteral("Selected colour: ") + hexByte(m_project.selectedColour()));
    const std::uint16_t colour = m_project.selectedColourValue();
    const int components[3] = {gba::red(colour), gba::green(colour), gba::blue(colour)};
    for (std::size_t i = 0; i < 3; ++i) {
        // setValue is called only when the position differs from 31 minus the component.
        if (m_trackbars[i]->value() != 31 - components[i])
            m_trackbars[i]->setValue(31 - components[i]);
        // The label is read back from the trackbar: a red of 20 puts its trackbar at 11, which
        // shows 0x14.
        m_componentLabels[i]->setText(hexByte(31 - m_trackbars[i]->value()));
    }
    for (CColourSwatch *swatch : m_swatches)
        swatch->update();
    // The selected 16-colour sprite always shows in the bank being edited;
    // moving it to another bank changes the project.
    const int sprite = m_project.selectedSprite();
    // Only a defined 16-colour sprite is moved: for example, selecting colour 37 sets that
    // sprite's bank to 37 / 16 = 2.
    if (sprite >= 0 && m_project.entry(sprite).defined() && !m_project.entry(sprite).is256) {
        const HistoryStep step(&m_history, QStringLiteral("Colour Pick"));
        m_project.setPaletteBank(sprite, m_project.selectedColour() / 16);
    }
    const bool enabled = trackbarsEnabled(m_project);
    for (QSlider *trackbar : m_trackbars)
        trackbar->setEnabled(enabled);
    m_palette->update();
    m_currentSprite->update();
    m_area->redraw();
}

void CSpriteDlg::trackbarMoved(int component, int position)
{
    // Position 0, at the top, gives 31, and position 31 gives 0.
    const int value = 31 - position;
    m_componentLabels[static_cast<std::size_t>(component)]->setText(hexByte(value));
    // Outside a drag or a held key each move (a click on the track, the
    // wheel) is a step of its own.
    const HistoryStep step(&m_history, QStringLiteral("Palette Edit"));
    // Component 0 is red and 1 is green; any other value writes blue.
    switch (component) {
    case 0: m_project.SetSelectedRed(value); break;
    case 1: m_project.SetSelectedGreen(value); break;
    default: m_project.SetSelectedBlue(value); break;
    }
}

void CSpriteDlg::Depth256()
{
    // Choosing the depth that is already set does nothing; switching to 256 only redraws the area
    // and opens no history step.
    if (m_project.creationDepth256())
        return;
    m_project.setCreationDepth256(true);
    m_area->redraw();
}

void CSpriteDlg::Depth16()
{
    if (!m_project.creationDepth256())
        return;
    m_project.setCreationDepth256(false);
    // Selecting the same colour again runs ColourChanged inside a Colour Pick step, which can move
    // the selected 16-colour sprite's palette bank.
    const HistoryStep step(&m_history, QStringLiteral("Colour Pick"));
    m_project.SelectColour(m_project.selectedColour());
}

void CSpriteDlg::Delete()
{
    const int sprite = m_project.selectedSprite();
    if (sprite < 0)
        return;
    // Only a Yes answer deletes the sprite; any other answer leaves the project as it is.
    if (m_dialogs->message(deleteQuestion(sprite)) != MessageAnswer::Yes)
        return;
    const HistoryStep step(&m_history, QStringLiteral("Delete Sprite"));
    m_project.DeleteSprite();
    m_area->redraw();
}

void CSpriteDlg::Compact()
{
    // Compact only shows a message and changes nothing in the project.
    m_dialogs->message(compactMessage());
}

void CSpriteDlg::afterLoad(const QString &path)
{
    // A loaded project starts a new history, and exports may not replace it.
    m_projectPath = path;
    m_history.startNew();
    // A loaded project changes pixels, palette and table; every view shows it.
    m_palette->update();
    for (CColourSwatch *swatch : m_swatches)
        swatch->update();
    m_currentSprite->update();
    // Entering Select mode last also sets Select's window title.
    EnterMode(AreaMode::Select);
}

void CSpriteDlg::Load()
{
    // Unsaved changes are dealt with first; a Cancel or a failed save stops the load before any
    // file dialog appears.
    if (!saveChangesFirst(m_project, m_history, *m_dialogs, m_projectPath))
        return;
    if (const std::optional<QString> path = loadProjectCommand(m_project, *m_dialogs))
        afterLoad(*path);
}

void CSpriteDlg::LoadFile(const QString &path)
{
    // Loads the given path without a file dialog and without asking about unsaved changes.
    if (loadProjectPath(m_project, *m_dialogs, path))
        afterLoad(path);
}

void CSpriteDlg::Save()
{
    // Only a completed save updates the path and the saved mark; a cancelled save leaves both
    // unchanged.
    if (const std::optional<QString> path = saveProjectCommand(m_project, *m_dialogs)) {
        m_projectPath = *path;
        m_history.markSaved();
    }
}

void CSpriteDlg::Export()
{
    // The project file is the one input of an export: its .h and .c must
    // never replace it.
    const QStringList inputs = m_projectPath.isEmpty() ? QStringList() : QStringList{m_projectPath};
    exportCommand(m_project, *m_dialogs, m_radio2D->isChecked(), QDir::homePath(), inputs);
}

void CSpriteDlg::undo()
{
    m_history.undo();
}

void CSpriteDlg::redo()
{
    m_history.redo();
}

void CSpriteDlg::beginPaletteGesture(int component)
{
    // One flag per component keeps begin and end paired: a second begin while a step is open, or
    // an end with none open, does nothing.
    bool &open = m_paletteGestures[static_cast<std::size_t>(component)];
    if (open)
        return;
    open = true;
    m_history.begin(QStringLiteral("Palette Edit"));
}

void CSpriteDlg::endPaletteGesture(int component)
{
    bool &open = m_paletteGestures[static_cast<std::size_t>(component)];
    if (!open)
        return;
    open = false;
    m_history.end();
}

bool CSpriteDlg::eventFilter(QObject *watched, QEvent *event)
{
    // A held arrow key repeats; its first press opens the step and its
    // final release closes it.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        for (std::size_t i = 0; i < m_trackbars.size(); ++i) {
            // Auto-repeated presses and releases are skipped, so only the first press and the
            // final release count.
            if (watched != m_trackbars[i] || key->isAutoRepeat())
                continue;
            if (event->type() == QEvent::KeyPress)
                beginPaletteGesture(static_cast<int>(i));
            else
                endPaletteGesture(static_cast<int>(i));
        }
    }
    if (event->type() == QEvent::FocusOut) {
        for (std::size_t i = 0; i < m_trackbars.size(); ++i)
            if (watched == m_trackbars[i] && !m_trackbars[i]->isSliderDown())
                endPaletteGesture(static_cast<int>(i));
    }
    // The event is not consumed, so the trackbar still handles the key itself.
    return QWidget::eventFilter(watched, event);
}

void CSpriteDlg::Help()
{
    m_dialogs->quickHelp();
}

void CSpriteDlg::About()
{
    m_dialogs->aboutBox();
}

void CSpriteDlg::Exit()
{
    // The close event asks about unsaved changes.
    close();
}

void CSpriteDlg::closeEvent(QCloseEvent *event)
{
    // Exit and the close box ask before a changed project is thrown away;
    // Cancel (or a failed save) keeps the window open.
    if (saveChangesFirst(m_project, m_history, *m_dialogs, m_projectPath))
        event->accept();
    else
        event->ignore();
}

void CSpriteDlg::keyPressEvent(QKeyEvent *event)
{
    // Keys that reach the window itself are swallowed, Enter and Escape too.
    event->accept();
}

void CSpriteDlg::keyReleaseEvent(QKeyEvent *event)
{
    // Key releases are swallowed as well, matching keyPressEvent.
    event->accept();
}

void CSpriteDlg::contextMenuEvent(QContextMenuEvent *event)
{
    // Only the background opens the menu: the window itself, its frames and
    // its text. A right click over a control (a button, a radio, a trackbar,
    // a palette, the banner) passes a control's own event up here, and opens
    // nothing.
    const QWidget *under = childAt(event->pos());
    // childAt returns null over the window itself, and that opens the menu, as a frame or a label
    // does.
    if (under && !qobject_cast<const QGroupBox *>(under) && !qobject_cast<const QLabel *>(under)) {
        event->ignore();
        return;
    }
    // popup shows the menu at the click's screen position and returns at once, without waiting for
    // a choice.
    m_contextMenu->popup(event->globalPos());
    event->accept();
}

} // namespace spritemason
