#pragma once

#include "sprite_editor/core/areaview.h"
#include "sprite_editor/core/dialogs.h"
#include "sprite_editor/core/projecthistory.h"
#include "sprite_editor/core/spriteproject.h"

#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;

namespace spritemason {

class CBannerText;
class CColourSwatch;
class CCurrentSpriteView;
class CPaletteView;
class CSpriteAreaView;

// spritemason's one window: the mode buttons, the sprite area, the current
// sprite view, the sprite information, the palettes and the colour editor,
// the depth and mapping radios and the command buttons, each at its pixel
// rectangle in a fixed 640 x 480 client area. It owns the project for the
// whole run and shows what the project's notifications report.
//
// Enter and Escape never close it (only Exit and the window's close box do);
// the about box is the one item of the context menu that a right click on
// the window's background opens.
class CSpriteDlg : public QWidget {
    Q_OBJECT
public:
    // With no dialogs given the window asks through real Qt dialogs.
    explicit CSpriteDlg(Dialogs *dialogs = nullptr, QWidget *parent = nullptr);
    ~CSpriteDlg() override;

    SpriteProject &project() { return m_project; }
    ProjectHistory &history() { return m_history; }
    // The project file last loaded or saved; empty before the first.
    const QString &projectPath() const { return m_projectPath; }
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }
    AreaView &area() { return *m_area; }
    Dialogs &dialogs() { return *m_dialogs; }
    CSpriteAreaView *areaView() const { return m_areaView; }
    CPaletteView *paletteView() const { return m_palette; }
    CPaletteView *startupPaletteView() const { return m_startupPalette; }
    CColourSwatch *swatch(int button) const { return m_swatches.at(static_cast<std::size_t>(button)); }
    CCurrentSpriteView *currentSpriteView() const { return m_currentSprite; }
    CBannerText *banner() const { return m_banner; }
    QLabel *statusLine() const { return m_statusLine; }
    QMenu *contextMenu() const { return m_contextMenu; }
    QAction *aboutAction() const { return m_aboutAction; }

    // The import entry run when an import rectangle is confirmed (the area
    // then returns to select mode); Import unless another is set.
    void setImportEntry(ImportEntry entry);
    // The picture import into a confirmed rectangle: picture file, settings
    // dialog, and on Import the pixels and colours written into the project.
    void Import(const AreaRectangle &rectangle, bool depth256);

    // Enters a mode: mode buttons, depth radios, the area's mode, the title.
    void EnterMode(AreaMode mode);
    // Writes the text into the window title and the status line.
    void SetStatusText(const QString &text);
    // Loads a project file as Load does after its dialog; a failure shows the
    // load message and changes nothing.
    void LoadFile(const QString &path);

public slots:
    void SelectButton();
    void EditButton();
    void Delete();
    void Compact();
    void Load();
    void Save();
    void Export();
    void Help();
    void About();
    void Exit();
    void Depth256();
    void Depth16();
    void undo();
    void redo();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void initialise();
    void SelectionChanged(int sprite);
    void ColourChanged();
    void trackbarMoved(int component, int position);
    void afterLoad(const QString &path);
    void buildHistoryActions();
    // A slider drag or a held arrow key on a trackbar is one palette step.
    void beginPaletteGesture(int component);
    void endPaletteGesture(int component);

    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs *m_dialogs = nullptr;
    SpriteProject m_project;
    ProjectHistory m_history{m_project};
    QString m_projectPath;
    std::unique_ptr<AreaView> m_area;
    std::array<bool, 3> m_paletteGestures{};

    std::array<QPushButton *, 9> m_modeButtons{};
    CSpriteAreaView *m_areaView = nullptr;
    CCurrentSpriteView *m_currentSprite = nullptr;
    std::array<CColourSwatch *, 3> m_swatches{};
    QLabel *m_spriteLabel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_depthLabel = nullptr;
    QLabel *m_blocksLabel = nullptr;
    CPaletteView *m_palette = nullptr;
    CPaletteView *m_startupPalette = nullptr;
    QLabel *m_selectedColourLabel = nullptr;
    std::array<QLabel *, 3> m_componentLabels{};
    std::array<QSlider *, 3> m_trackbars{};
    QGroupBox *m_statusFrame = nullptr;
    QLabel *m_statusLine = nullptr;
    CBannerText *m_banner = nullptr;
    QRadioButton *m_radio16 = nullptr;
    QRadioButton *m_radio256 = nullptr;
    QRadioButton *m_radio1D = nullptr;
    QRadioButton *m_radio2D = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QMenu *m_contextMenu = nullptr;
    QAction *m_aboutAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
};

} // namespace spritemason
