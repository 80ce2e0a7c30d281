#pragma once

#include "core/editor.h"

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

    PictureBox *picDisplay() const { return m_picDisplay; }
    PictureBox *picSelected() const { return m_picSelected; }
    PictureBox *miniMap() const { return m_miniMap; }

public slots:
    void LoadTiles();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    template <typename F> void guarded(F &&work);

    Editor &m_editor;
    std::function<void()> m_changed;
    PictureBox *m_picDisplay = nullptr;
    PictureBox *m_picSelected = nullptr;
    PictureBox *m_miniMap = nullptr;
    QScrollBar *m_hscroll = nullptr;
    QScrollBar *m_vscroll = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_label3 = nullptr;
    QLabel *m_tool = nullptr;
    QRadioButton *m_on = nullptr;
    QRadioButton *m_off = nullptr;
    QLineEdit *m_text1 = nullptr;
    QLineEdit *m_text2 = nullptr;
    bool m_closable = false;
    bool m_syncing = false;
};

} // namespace tilemason
