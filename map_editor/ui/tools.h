#pragma once

#include "map_editor/core/editor.h"

#include <QMainWindow>

#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace tilemason {

class PictureBox;

// The tool window: tile picker, preview of the picked tile, current tool,
// pointer coordinates, mini map and block selection. Fixed size, glued to
// the main window's right edge.
class Tools : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int InnerWidth = 151;

    Tools(Editor &editor, std::function<void()> changed, QWidget *parent = nullptr);

    // Shows what the editor holds.
    void refresh();
    // Lets the window close (the program is ending).
    void allowClose() { m_closable = true; }
    // Sets the window's height (the main window's) keeping its width.
    void matchHeight(int height);

    PictureBox *pickerBox() const { return m_pickerBox; }
    PictureBox *previewBox() const { return m_previewBox; }
    PictureBox *miniMap() const { return m_miniMap; }

public slots:
    void loadTiles();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    template <typename F> void guarded(F &&work);

    Editor &m_editor;
    std::function<void()> m_changed;
    PictureBox *m_pickerBox = nullptr;
    PictureBox *m_previewBox = nullptr;
    PictureBox *m_miniMap = nullptr;
    QScrollBar *m_hscroll = nullptr;
    QScrollBar *m_vscroll = nullptr;
    QLabel *m_pointerColumn = nullptr;
    QLabel *m_pointerRow = nullptr;
    QLabel *m_pickedTile = nullptr;
    QLabel *m_tool = nullptr;
    QRadioButton *m_blockOn = nullptr;
    QRadioButton *m_blockOff = nullptr;
    QLineEdit *m_topLeftBox = nullptr;
    QLineEdit *m_lowRightBox = nullptr;
    bool m_closable = false;
    bool m_syncing = false;
};

} // namespace tilemason
